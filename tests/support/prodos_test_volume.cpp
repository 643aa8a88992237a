// The tests' hand-laid ProDOS volume.
#include "prodos_test_volume.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t block_bytes = 512;
// Packs 24 << 9 | 5 << 5 | 6 = 12288 + 160 + 6 = 12454; the reader maps year 24 to 2024.
constexpr std::uint16_t made_date = 24 << 9 | 5 << 5 | 6; // 2024-05-06
constexpr std::uint16_t made_time = 10 << 8 | 20;         // 10:20

struct layout {
    std::string& image;

    // Writes go straight into the string with no bounds check, so the image must already hold
    // every block addressed; make_prodos_test_volume sizes it before building a layout.
    unsigned char* at(std::size_t offset) { return reinterpret_cast<unsigned char*>(image.data()) + offset; }
    unsigned char* block(std::uint32_t n) { return at(n * block_bytes); }

    // Little-endian, low byte first: 0x1234 is stored as 34 12. Only the low 16 bits of value are
    // kept.
    void word(unsigned char* p, unsigned value)
    {
        p[0] = static_cast<unsigned char>(value);
        p[1] = static_cast<unsigned char>(value >> 8);
    }

    // Sets a directory block's previous pointer at +$00 and next pointer at +$02.
    void links(std::uint32_t n, std::uint32_t previous, std::uint32_t next)
    {
        word(block(n), previous);
        word(block(n) + 2, next);
    }

    // Packs the storage type into the high nibble and the name length into the low one: storage 1
    // with "README" gives $16.
    void name(unsigned char* entry, int storage, const std::string& text)
    {
        entry[0] = static_cast<unsigned char>(storage << 4 | static_cast<int>(text.size()));
        std::memcpy(entry + 1, text.data(), text.size());
    }

    // A directory header in the key block: volume ($F) or subdirectory ($E).
    void header(std::uint32_t key, int storage, const std::string& text, int file_count)
    {
        // Fills entry 1 of the key block, with access $E3, entry_length $27 and 13 entries per
        // block. The volume's bit map and total_blocks, or a subdirectory's parent fields, are
        // left to the caller.
        unsigned char* h = at(prodos_test_entry_at(key, 1));
        name(h, storage, text);
        if (storage == 0xE)
            h[0x10] = 0x75;
        word(h + 0x18, made_date);
        word(h + 0x1A, made_time);
        h[0x1E] = 0xE3;
        h[0x1F] = 0x27;
        h[0x20] = 0x0D;
        word(h + 0x21, static_cast<unsigned>(file_count));
    }

    // The modification time is made_time + 1 (10:21), so creation and modification fields can be
    // told apart.
    void entry(std::uint32_t block_number, int number, int storage, const std::string& text, int file_type,
               unsigned key, unsigned blocks_used, std::uint32_t eof, unsigned aux_type, unsigned header_pointer)
    {
        unsigned char* e = at(prodos_test_entry_at(block_number, number));
        name(e, storage, text);
        e[0x10] = static_cast<unsigned char>(file_type);
        word(e + 0x11, key);
        word(e + 0x13, blocks_used);
        e[0x15] = static_cast<unsigned char>(eof);
        e[0x16] = static_cast<unsigned char>(eof >> 8);
        e[0x17] = static_cast<unsigned char>(eof >> 16);
        word(e + 0x18, made_date);
        word(e + 0x1A, made_time);
        e[0x1E] = 0xE3;
        word(e + 0x1F, aux_type);
        word(e + 0x21, made_date);
        word(e + 0x23, made_time + 1);
        word(e + 0x25, header_pointer);
    }

    // An index block holds pointer slot's low byte at slot and its high byte at 256 + slot.
    void pointer(std::uint32_t index, int slot, unsigned to)
    {
        block(index)[slot] = static_cast<unsigned char>(to);
        block(index)[256 + slot] = static_cast<unsigned char>(to >> 8);
    }
};

// Gives deterministic bytes per seed. The i / 251 term stops the sequence from repeating every 256
// bytes, as i * 7 alone would.
std::string pattern(std::size_t size, int seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 31 + i / 251) & 0xFF);
    return s;
}

// Copies at most one block, starting at from, which must not exceed data.size(). A short tail
// leaves the rest of the block zero: PICTURE's third block gets 1500 - 1024 = 476 bytes.
void copy_into(layout& l, std::uint32_t block_number, const std::string& data, std::size_t from)
{
    const std::size_t n = data.size() - from < block_bytes ? data.size() - from : block_bytes;
    std::memcpy(l.block(block_number), data.data() + from, n);
}

} // namespace

std::size_t prodos_test_entry_at(std::uint32_t block, int number)
{
    // The 4 skips the block's link words. For example, block 2 entry 3 is at 1024 + 4 + 2 * 39 =
    // 1106.
    return block * block_bytes + 4 + static_cast<std::size_t>(number - 1) * 0x27;
}

prodos_test_volume make_prodos_test_volume(bool full_directory, std::uint32_t total)
{
    prodos_test_volume v;
    // Zero fill makes unwritten entries free, unset index pointers sparse and the bit map all-used
    // until it is set.
    v.image.assign(total * block_bytes, '\0');
    layout l{v.image};
    for (std::size_t i = 0; i < 2 * block_bytes; ++i)
        v.image[i] = static_cast<char>(0xA0 + i % 7);

    // Volume directory, blocks 2..5.
    for (std::uint32_t b = 2; b <= 5; ++b)
        l.links(b, b == 2 ? 0 : b - 1, b == 5 ? 0 : b + 1);
    // Counts README, PICTURE, SPARSE, BIG, DOCS and LAST; the deleted OLD is not counted.
    int volume_files = 6;
    l.header(2, 0xF, "TEST.VOL", 0);
    unsigned char* vh = l.at(prodos_test_entry_at(2, 1));
    l.word(vh + 0x23, 6);     // bit map
    l.word(vh + 0x25, total); // total_blocks

    auto put = [&](const std::string& path, std::string data) { v.data[path] = std::move(data); };

    put("README", pattern(100, 1));
    l.entry(2, 2, 1, "README", 0x04, 7, 1, 100, 0, 2);
    copy_into(l, 7, v.data["README"], 0);

    // A deleted entry: storage type and name length zero, the rest left.
    l.entry(2, 3, 1, "OLD", 0x04, 8, 1, 30, 0, 2);
    // Clearing byte 0 erases the storage type and name length but keeps the rest of the entry.
    // Block 8 gets non-zero bytes and is marked free below.
    l.at(prodos_test_entry_at(2, 3))[0] = 0;
    std::memset(l.block(8), 0x55, block_bytes);

    put("PICTURE", pattern(1500, 2));
    // 1500 bytes need 3 data blocks, plus index 9, for 4 blocks used.
    l.entry(2, 4, 2, "PICTURE", 0x06, 9, 4, 1500, 0x2000, 2);
    for (int n = 0; n < 3; ++n) {
        l.pointer(9, n, 10 + static_cast<unsigned>(n));
        copy_into(l, 10 + static_cast<std::uint32_t>(n), v.data["PICTURE"], static_cast<std::size_t>(n) * block_bytes);
    }

    // 5000 bytes span data blocks 0..9, but only blocks 0 and 9 are stored; block 9 holds 5000 -
    // 4608 = 392 bytes. Blocks used are 3: the index plus 2 data blocks.
    std::string sparse(5000, '\0');
    std::string some = pattern(512, 3);
    std::memcpy(sparse.data(), some.data(), 512);
    std::memcpy(sparse.data() + 9 * 512, some.data(), 5000 - 9 * 512);
    put("SPARSE", sparse);
    l.entry(2, 5, 2, "SPARSE", 0x06, 13, 3, 5000, 0x4000, 2);
    l.pointer(13, 0, 14);
    l.pointer(13, 9, 15);
    copy_into(l, 14, sparse, 0);
    copy_into(l, 15, sparse, 9 * 512);

    // 200000 bytes need 391 blocks, which is over 256, so the file is a tree. Data block 261 falls
    // under index 261 / 256 = 1, at slot 5. Blocks used are 5: the master block, 2 index blocks
    // and 2 data blocks.
    std::string big(200000, '\0');
    const std::string first = pattern(512, 4), later = pattern(512, 5);
    std::memcpy(big.data(), first.data(), 512);
    std::memcpy(big.data() + 261 * 512, later.data(), 512);
    put("BIG", big);
    l.entry(2, 6, 3, "BIG", 0x00, 16, 5, 200000, 0, 2);
    l.pointer(16, 0, 17);
    l.pointer(17, 0, 18);
    l.pointer(16, 1, 19);
    l.pointer(19, 261 - 256, 20);
    copy_into(l, 18, big, 0);
    copy_into(l, 20, big, 261 * 512);

    l.entry(2, 7, 0xD, "DOCS", 0x0F, 21, 2, 2 * 512, 0, 2);
    l.links(21, 0, 22);
    l.links(22, 21, 0);
    // The file count of 4 is NOTE, INNER, EMPTY and LATE; GONE is deleted.
    l.header(21, 0xE, "DOCS", 4);
    unsigned char* dh = l.at(prodos_test_entry_at(21, 1));
    l.word(dh + 0x23, 2); // parent: block 2, entry 7
    dh[0x25] = 7;
    dh[0x26] = 0x27;
    put("DOCS/NOTE", pattern(300, 6));
    l.entry(21, 2, 1, "NOTE", 0x04, 23, 1, 300, 0, 21);
    copy_into(l, 23, v.data["DOCS/NOTE"], 0);
    l.entry(21, 3, 1, "GONE", 0x04, 29, 1, 10, 0, 21);
    l.at(prodos_test_entry_at(21, 3))[0] = 0;
    l.entry(21, 4, 0xD, "INNER", 0x0F, 24, 1, 512, 0, 21);
    l.links(24, 0, 0);
    l.header(24, 0xE, "INNER", 1);
    unsigned char* ih = l.at(prodos_test_entry_at(24, 1));
    l.word(ih + 0x23, 21);
    ih[0x25] = 4;
    ih[0x26] = 0x27;
    put("DOCS/INNER/DEEP", pattern(40, 7));
    l.entry(24, 2, 1, "DEEP", 0x06, 25, 1, 40, 0x0800, 24);
    copy_into(l, 25, v.data["DOCS/INNER/DEEP"], 0);
    put("DOCS/EMPTY", "");
    // Even with eof 0, the seedling owns key block 26 and counts it in blocks_used.
    l.entry(21, 5, 1, "EMPTY", 0x04, 26, 1, 0, 0, 21);
    put("DOCS/LATE", pattern(7, 8));
    // Block 22 has no header, so entry 1 holds a file, and its header_pointer still names key
    // block 21.
    l.entry(22, 1, 1, "LATE", 0x04, 27, 1, 7, 0, 21);
    copy_into(l, 27, v.data["DOCS/LATE"], 0);

    put("LAST", pattern(512, 9));
    // Puts an entry past the volume directory's key block.
    l.entry(3, 1, 1, "LAST", 0x06, 28, 1, 512, 0x2000, 2);
    copy_into(l, 28, v.data["LAST"], 0);

    std::uint32_t next_free = 29;
    // Each free entry in blocks 2..5 gets a file, including the deleted OLD slot: 7 + 12 + 13 + 13
    // = 45 files, on keys 29..73.
    if (full_directory) {
        for (std::uint32_t b = 2; b <= 5; ++b) {
            for (int number = 1; number <= 13; ++number) {
                unsigned char* e = l.at(prodos_test_entry_at(b, number));
                if ((b == 2 && number == 1) || (e[0] >> 4) != 0)
                    continue;
                // N is the key block minus 28, so block 29 holds FILL.1. Its one data byte is the
                // low byte of the key.
                const std::string path = "FILL." + std::to_string(next_free - 28);
                put(path, std::string(1, static_cast<char>(next_free)));
                l.entry(b, number, 1, path, 0x04, next_free, 1, 1, 0, 2);
                l.block(next_free)[0] = static_cast<unsigned char>(next_free);
                ++next_free;
                ++volume_files;
            }
        }
    }
    // The volume file_count is written only after the fill, so it includes the FILL files.
    l.word(vh + 0x21, static_cast<unsigned>(volume_files));

    // Bit map: 1 is free. Every block below next_free is in use but for 8,
    // the deleted file's.
    unsigned char* map = l.block(6);
    // A set bit means free, with the most significant bit first: block 8 sets 0x80 in byte 1. A
    // single map block covers at most 4096 blocks.
    for (std::uint32_t b = 0; b < total; ++b)
        if (b >= next_free || b == 8)
            map[b / 8] = static_cast<unsigned char>(map[b / 8] | 0x80 >> (b % 8));
    // Blocks 0..next_free - 1 minus block 8, which is next_free - 1 blocks: 28 without the fill.
    v.used_blocks = next_free - 1;
    return v;
}
