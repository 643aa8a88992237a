// ProDOS volume writing, checked byte by byte against the layout in Apple's
// ProDOS 8 Technical Reference (Appendix B) and the 2IMG format notes. Every
// expected value here is worked out by hand from those documents.
#include "prodos/prodos_volume.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr std::size_t block_size = 512;

// 2026-12-16 13:45 UTC: date 0011010 1100 10000, time 000 01101 00 101101.
constexpr prodos_timestamp stamp{0x3590, 0x0D2D};
// 1999-12-31 23:59 UTC: date 1100011 1100 11111, time 000 10111 00 111011.
constexpr prodos_timestamp older_stamp{0xC79F, 0x173B};

// Turns a block number and an offset within it into an image offset, for example block 6 offset 3
// is 6 * 512 + 3 = 3075.
std::size_t at(std::size_t block, std::size_t offset = 0) { return block * block_size + offset; }

// Compares bytes from offset on; reports the first that differs.
void expect_bytes(const std::vector<unsigned char>& image, std::size_t offset,
                  std::initializer_list<int> bytes, const char* what)
{
    // ASSERT_LE returns from this void helper on failure, so the loop below never reads past the
    // end of the image.
    ASSERT_LE(offset + bytes.size(), image.size()) << what;
    std::size_t i = 0;
    for (int expected : bytes) {
        // The unsigned char is promoted to int, so expected values must be given as 0..255.
        if (image[offset + i] != expected) {
            ADD_FAILURE() << what << ": byte " << i << " (image offset 0x" << std::hex << offset + i
                          << ") is 0x" << int(image[offset + i]) << ", expected 0x" << expected;
            // Only the first differing byte is reported, which keeps the output of a badly shifted
            // layout short.
            return;
        }
        ++i;
    }
}

// Checks the half-open range [from, to) and reports only the first nonzero byte.
void expect_zero(const std::vector<unsigned char>& image, std::size_t from, std::size_t to, const char* what)
{
    for (std::size_t i = from; i < to; ++i)
        if (image[i] != 0) {
            ADD_FAILURE() << what << ": image offset 0x" << std::hex << i << " is 0x" << int(image[i]);
            return;
        }
}

int pointer_at(const std::vector<unsigned char>& image, std::size_t offset)
{
    // Reads a little-endian 16-bit pointer, for example bytes 0x07 0x00 give 7.
    return image[offset] | image[offset + 1] << 8;
}

// Index block pointer n: low byte at n, high byte at 256 + n.
int index_pointer(const std::vector<unsigned char>& image, std::size_t block, std::size_t n)
{
    // A pointer of 256 is stored as 0x00 at offset n and 0x01 at offset 256 + n.
    return image[at(block, n)] | image[at(block, 256 + n)] << 8;
}

bool block_is_free(const std::vector<unsigned char>& image, std::size_t block)
{
    // The bit map starts at block 6 with one bit per block, most significant bit first, and a set
    // bit means free; block 9 is byte 1, mask 0x80 >> 1 = 0x40.
    return (image[at(6) + block / 8] & (0x80 >> (block % 8))) != 0;
}

std::size_t free_blocks(const std::vector<unsigned char>& image, std::size_t map_blocks)
{
    std::size_t count = 0;
    // Counts set bits over map_blocks whole bit-map blocks from block 6, so bits past the volume's
    // last block must be clear for the count to match.
    for (std::size_t i = at(6); i < at(6 + map_blocks); ++i)
        count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(image[i])));
    return count;
}

std::vector<unsigned char> pattern(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 512 + 1);
    return bytes;
}

// A fixed timestamp keeps every written image the same from run to run.
prodos_volume_description volume_named(const char* name)
{
    prodos_volume_description v;
    v.name = name;
    v.timestamp = stamp;
    return v;
}

TEST(ProdosWriteVolume, OneSeedlingFileGivesTheReferenceLayoutByteForByte)
{
    const unsigned char text[] = {'H', 'I', 0x0D};
    prodos_volume_description v = volume_named("TEST");
    v.entries.push_back(prodos_file("HELLO", 0x04, 0x1234, older_stamp, text));

    std::vector<unsigned char> image;
    // A 280-block volume must give exactly 280 * 512 = 143360 bytes.
    ASSERT_EQ(prodos_write_volume(v, 280, image), 0);
    ASSERT_EQ(image.size(), 280 * block_size);

    // Starts all zero, so any byte the test does not put must also be zero in the image.
    std::vector<unsigned char> expected(280 * block_size, 0);
    // Writes the listed bytes one after another from offset, advancing it.
    auto put = [&](std::size_t offset, std::initializer_list<int> bytes) {
        for (int b : bytes)
            expected[offset++] = static_cast<unsigned char>(b);
    };
    // Block 0: the boot block, assembled by hand at $800 from the 6502
    // opcode table (it is run in boot_block_test.cpp); block 1 zero.
    put(at(0), {0x01,
                0xBD, 0x88, 0xC0,  // $801 LDA $C088,X
                0x20, 0x84, 0xFE,  // $804 JSR SETNORM
                0x20, 0x2F, 0xFB,  // $807 JSR INIT
                0x20, 0x93, 0xFE,  // $80A JSR SETVID
                0x20, 0x58, 0xFC,  // $80D JSR HOME
                0xA2, 0x00,        // $810 LDX #0
                0xBD, 0x20, 0x08,  // $812 LDA $0820,X
                0xF0, 0x06,        // $815 BEQ $081D
                0x20, 0xED, 0xFD,  // $817 JSR COUT
                0xE8,              // $81A INX
                0xD0, 0xF5,        // $81B BNE $0812
                0x4C, 0x1D, 0x08}); // $81D JMP $081D
    // The message sits at $820, where the loop at $812 reads it; each character gets its high bit
    // set, and the zero byte after it ends the loop through BEQ.
    std::size_t message_at = at(0, 0x20);
    for (char c : std::string("VANTREL DATA DISK\rSTART FROM A PRODOS DISK"))
        expected[message_at++] = static_cast<unsigned char>(c | 0x80);
    // Volume directory blocks 2..5, linked previous / next.
    put(at(2), {0, 0, 3, 0});
    // Each directory block starts with the previous and next block pointers, little-endian; 0 ends
    // the chain at either end.
    put(at(3), {2, 0, 4, 0});
    put(at(4), {3, 0, 5, 0});
    put(at(5), {4, 0, 0, 0});
    // Volume directory header.
    put(at(2, 0x04), {0xF4, 'T', 'E', 'S', 'T'});
    // Each timestamp is stored date low, date high, time low, time high, so 0x3590 becomes 0x90
    // 0x35.
    put(at(2, 0x1C), {0x90, 0x35, 0x2D, 0x0D}); // creation
    // From $20: version and minimum version, access 0xC3, entry length 0x27, 0x0D entries per
    // block, file_count 1, bit-map pointer 6 and total blocks 0x0118 = 280.
    put(at(2, 0x20), {0x00, 0x00, 0xC3, 0x27, 0x0D, 0x01, 0x00, 0x06, 0x00, 0x18, 0x01});
    // File entry 2 at $2B: seedling, key block 7 (the first after the bit map).
    put(at(2, 0x2B), {0x15, 'H', 'E', 'L', 'L', 'O'});
    // From $10: file type, key pointer 7, blocks_used 1 and the three-byte EOF 3.
    put(at(2, 0x2B + 0x10), {0x04, 0x07, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00});
    // From $18: creation time from older_stamp, two version bytes, access 0xC3 and aux type 0x1234
    // low byte first.
    put(at(2, 0x2B + 0x18), {0x9F, 0xC7, 0x3B, 0x17, 0x00, 0x00, 0xC3, 0x34, 0x12});
    // From $21: last-modified time, then header_pointer 2, the volume directory's key block.
    put(at(2, 0x2B + 0x21), {0x9F, 0xC7, 0x3B, 0x17, 0x02, 0x00});
    // Bit map: blocks 0..7 in use, 8..279 free, no bits past 279.
    for (std::size_t i = 1; i < 35; ++i)
        expected[at(6, i)] = 0xFF;
    // The data block.
    put(at(7), {'H', 'I', 0x0D});

    // Checked across the whole image, so bit-map byte 0 (blocks 0..7) and bytes from 35 on (past
    // block 279) must stay zero; stops at the first difference.
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (image[i] != expected[i]) {
            ADD_FAILURE() << "block " << i / block_size << " byte 0x" << std::hex << i % block_size << " is 0x"
                          << int(image[i]) << ", expected 0x" << int(expected[i]);
            break;
        }
}

TEST(ProdosWriteVolume, AccessAndTypesComeFromTheEntry)
{
    const unsigned char byte[] = {1};
    prodos_volume_description v = volume_named("V");
    v.entries.push_back(prodos_file("LOCKED", 0x08, 0x4000, stamp, byte));
    v.entries.back().access = prodos_access_read;

    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(v, 280, image), 0);
    // Entries start at $2B, so $10 into the entry is the file type.
    expect_bytes(image, at(2, 0x2B + 0x10), {0x08}, "file_type");
    // $1E into the entry is access, here read only (0x01), followed by aux type 0x4000 stored as
    // 0x00 0x40.
    expect_bytes(image, at(2, 0x2B + 0x1E), {0x01, 0x00, 0x40}, "access, aux_type");
}

struct size_case {
    std::size_t size;
    int storage_type;
    // Counts the master index, index and data blocks the file takes, but not its directory entry.
    int blocks_used; // index blocks + data blocks
};

TEST(ProdosWriteVolume, FileSizesChooseStorageTypeAndBlocksUsed)
{
    // 513 bytes need 2 data blocks plus an index block, 3 in all; 131073 bytes need 257 data
    // blocks, ceil(257 / 256) = 2 index blocks and a master, 260; 262145 bytes need 513 data, 3
    // index and a master, 517.
    const size_case cases[] = {
        {0, 0x1, 1},         // an empty file keeps its one data block
        {1, 0x1, 1},
        {512, 0x1, 1},       // seedling: EOF <= $200
        {513, 0x2, 3},       // sapling: index + 2 data blocks
        {1024, 0x2, 3},
        {1025, 0x2, 4},
        {131072, 0x2, 257},  // sapling: EOF <= $20000, index + 256 data
        {131073, 0x3, 260},  // tree: master + 2 index + 257 data
        {262144, 0x3, 515},  // master + 2 index + 512 data
        {262145, 0x3, 517},  // master + 3 index + 513 data
    };
    for (const size_case& c : cases) {
        // Patterned data lets a misplaced block change the bytes compared below.
        std::vector<unsigned char> data = pattern(c.size);
        prodos_volume_description v = volume_named("SIZES");
        v.entries.push_back(prodos_file("F", 0x06, 0, stamp, data));

        EXPECT_EQ(prodos_file_blocks(c.size), static_cast<std::uint32_t>(c.blocks_used)) << c.size;
        // Loader 2 + directory 4 + bit map 1 come first.
        EXPECT_EQ(prodos_blocks_needed(v, 1600), static_cast<std::uint32_t>(7 + c.blocks_used)) << c.size;

        std::vector<unsigned char> image;
        ASSERT_EQ(prodos_write_volume(v, 1600, image), 0) << c.size;
        const std::size_t entry = at(2, 0x2B);
        // Storage type in the high nibble, name length 1 for "F" in the low.
        EXPECT_EQ(image[entry], c.storage_type << 4 | 1) << c.size;
        // The key block is the first one after the bit map whatever the size.
        EXPECT_EQ(pointer_at(image, entry + 0x11), 7) << c.size;
        EXPECT_EQ(pointer_at(image, entry + 0x13), c.blocks_used) << c.size;
        // EOF is three bytes low first, so 131073 gives 0x01 0x00 0x02.
        expect_bytes(image, entry + 0x15,
                     {int(c.size & 0xFF), int(c.size >> 8 & 0xFF), int(c.size >> 16 & 0xFF)}, "EOF");
        // One bit-map block covers all 1600 blocks; for 513 bytes 1600 - 7 - 3 = 1590 are free.
        EXPECT_EQ(free_blocks(image, 1), 1600u - 7u - static_cast<std::size_t>(c.blocks_used)) << c.size;
        // Blocks are allocated contiguously from 7, so for 1025 bytes blocks 7..10 are used and 11
        // is the first free one.
        EXPECT_FALSE(block_is_free(image, 6 + static_cast<std::size_t>(c.blocks_used))) << c.size;
        EXPECT_TRUE(block_is_free(image, 7 + static_cast<std::size_t>(c.blocks_used))) << c.size;
    }
}

TEST(ProdosWriteVolume, SaplingIndexBlockPointsToTheDataInOrder)
{
    std::vector<unsigned char> data = pattern(513);
    prodos_volume_description v = volume_named("S");
    v.entries.push_back(prodos_file("F", 0x06, 0, stamp, data));
    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(v, 280, image), 0);

    // Key block 7 is the index block; data blocks 8 and 9.
    EXPECT_EQ(index_pointer(image, 7, 0), 8);
    EXPECT_EQ(index_pointer(image, 7, 1), 9);
    // Index pointers past the last data block are zero in both halves.
    for (std::size_t n = 2; n < 256; ++n)
        ASSERT_EQ(index_pointer(image, 7, n), 0) << n;
    EXPECT_EQ(std::memcmp(&image[at(8)], &data[0], 512), 0);
    EXPECT_EQ(image[at(9)], data[512]);
    // Only one byte of the second data block belongs to the file; the rest must be zero.
    expect_zero(image, at(9, 1), at(10), "past EOF");
}

TEST(ProdosWriteVolume, TreeMasterIndexAndIndexBlocksUseBothPointerHalves)
{
    // 131073 bytes is one byte past the sapling limit, so it takes the tree form.
    std::vector<unsigned char> data = pattern(131073);
    prodos_volume_description v = volume_named("T");
    v.entries.push_back(prodos_file("BIG", 0x06, 0, stamp, data));
    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(v, 280, image), 0);

    // Master index 7 -> index 8 (data 9..264) and index 265 (data 266).
    expect_bytes(image, at(7, 0), {0x08, 0x09, 0x00}, "master index low bytes");
    // Index block 265 is 0x0109, so its high byte 0x01 sits at 256 + 1.
    expect_bytes(image, at(7, 256), {0x00, 0x01, 0x00}, "master index high bytes");
    expect_zero(image, at(7, 2), at(7, 256), "master index past 2 pointers");
    expect_zero(image, at(7, 258), at(8), "master index past 2 pointers");
    EXPECT_EQ(index_pointer(image, 8, 0), 9);
    // Pointer 246 is 9 + 246 = 255, the last with a zero high byte; pointer 247 is 256, the first
    // with a high byte of 1.
    EXPECT_EQ(index_pointer(image, 8, 246), 255);
    EXPECT_EQ(index_pointer(image, 8, 247), 256);
    EXPECT_EQ(index_pointer(image, 8, 255), 264);
    EXPECT_EQ(index_pointer(image, 265, 0), 266);
    EXPECT_EQ(index_pointer(image, 265, 1), 0);
    EXPECT_EQ(std::memcmp(&image[at(9)], &data[0], 512), 0);
    // Block 264 holds data chunk 264 - 9 = 255, the last one under the first index block.
    EXPECT_EQ(std::memcmp(&image[at(264)], &data[255 * 512], 512), 0);
    // Byte 131072 starts chunk 256, the only one under the second index block.
    EXPECT_EQ(image[at(266)], data[131072]);
    EXPECT_FALSE(block_is_free(image, 266));
    EXPECT_TRUE(block_is_free(image, 267));
}

TEST(ProdosWriteVolume, SubdirectoryOfThirteenFilesTakesTwoLinkedBlocks)
{
    const unsigned char one[] = {0xAA};
    prodos_volume_description v = volume_named("LIB");
    // A directory's entries are filled in on its own entries vector before it is added to the
    // volume.
    prodos_entry dir = prodos_directory("ART", older_stamp);
    const char* names[] = {"F01", "F02", "F03", "F04", "F05", "F06", "F07",
                           "F08", "F09", "F10", "F11", "F12", "F13"};
    for (const char* name : names)
        dir.entries.push_back(prodos_file(name, 0x06, 0, stamp, one));
    v.entries.push_back(dir);

    // The key block's header takes one of its 13 entry slots, so 12 entries fit in one block and
    // the 13th needs another.
    EXPECT_EQ(prodos_directory_blocks(12), 1u);
    EXPECT_EQ(prodos_directory_blocks(13), 2u);
    // 7 fixed blocks, 2 directory blocks and 13 one-block files make 22.
    EXPECT_EQ(prodos_blocks_needed(v, 280), 7u + 2u + 13u);

    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(v, 280, image), 0);

    // Entry in the volume directory: subdirectory at key block 7, two blocks.
    expect_bytes(image, at(2, 0x25), {0x01, 0x00}, "volume file_count");
    // 0xD3 is storage type D, a subdirectory entry, with name length 3.
    expect_bytes(image, at(2, 0x2B), {0xD3, 'A', 'R', 'T'}, "storage_type, name");
    // From $10: type 0x0F, key block 7, 2 blocks, EOF 0x000400 = 1024 (two 512-byte blocks),
    // times, versions, access 0xC3, aux 0, and header_pointer 2.
    expect_bytes(image, at(2, 0x2B + 0x10),
                 {0x0F, 0x07, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00, 0x9F, 0xC7, 0x3B, 0x17, 0x00, 0x00, 0xC3,
                  0x00, 0x00, 0x9F, 0xC7, 0x3B, 0x17, 0x02, 0x00},
                 "subdirectory entry");
    // Its blocks 7 and 8, linked.
    expect_bytes(image, at(7), {0, 0, 8, 0}, "key block pointers");
    expect_bytes(image, at(8), {7, 0, 0, 0}, "second block pointers");
    // Subdirectory header: parent is block 2, entry 2.
    expect_bytes(image, at(7, 0x04), {0xE3, 'A', 'R', 'T'}, "header name");
    expect_zero(image, at(7, 0x08), at(7, 0x14), "header name padding");
    // After the creation time, versions, access, entry length and entries per block come
    // file_count 13, parent block 2, parent entry 2 (the ART entry at $2B) and parent entry length
    // 0x27.
    expect_bytes(image, at(7, 0x14),
                 {0x75, 0, 0, 0, 0, 0, 0, 0, 0x9F, 0xC7, 0x3B, 0x17, 0x00, 0x00, 0xC3, 0x27, 0x0D, 0x0D, 0x00,
                  0x02, 0x00, 0x02, 0x27},
                 "subdirectory header");
    // Files 1..12 are entries 2..13 of block 7, file 13 entry 1 of block 8.
    for (int k = 0; k < 12; ++k) {
        // Entry k + 1 of block 7 begins at 4 + 39 * (k + 1), so the first file is at $2B.
        const std::size_t entry = at(7, 0x04 + 0x27 * static_cast<std::size_t>(k + 1));
        EXPECT_EQ(image[entry], 0x13) << names[k];
        EXPECT_EQ(std::memcmp(&image[entry + 1], names[k], 3), 0) << names[k];
        // Data blocks 9..20 follow the two directory blocks 7 and 8.
        EXPECT_EQ(pointer_at(image, entry + 0x11), 9 + k) << names[k];
        // Every entry's header_pointer at $25 is the directory's key block, even in later blocks.
        EXPECT_EQ(pointer_at(image, entry + 0x25), 7) << names[k];
        EXPECT_EQ(image[at(9 + static_cast<std::size_t>(k))], 0xAA) << names[k];
    }
    expect_bytes(image, at(8, 0x04), {0x13, 'F', '1', '3'}, "thirteenth entry");
    EXPECT_EQ(pointer_at(image, at(8, 0x04 + 0x11)), 21);
    EXPECT_EQ(pointer_at(image, at(8, 0x04 + 0x25)), 7) << "header_pointer is the key block";
    expect_zero(image, at(8, 0x04 + 0x27), at(9), "unused entries of block 8");
    // 4 + 13 * 39 = 511 bytes are used, leaving byte $1FF zero.
    expect_zero(image, at(7, 0x1FF), at(7, 0x200), "last byte of block 7");
    // 22 blocks are used, as counted by prodos_blocks_needed above.
    EXPECT_EQ(free_blocks(image, 1), 280u - 22u);
    EXPECT_FALSE(block_is_free(image, 21));
}

TEST(ProdosWriteVolume, ParentOfASubdirectoryIsTheBlockHoldingItsEntry)
{
    const unsigned char one[] = {1};
    prodos_volume_description v = volume_named("DEEP");
    // Twelve root files plus the volume header fill all 13 slots of block 2.
    const char* names[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "A12"};
    for (const char* name : names)
        v.entries.push_back(prodos_file(name, 0x06, 0, stamp, one));
    prodos_entry outer = prodos_directory("OUTER", stamp);
    // Names only need to differ within one directory.
    outer.entries.push_back(prodos_file("A1", 0x06, 0, stamp, one)); // a name may repeat elsewhere
    outer.entries.push_back(prodos_directory("INNER", stamp));
    v.entries.push_back(outer);

    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(v, 280, image), 0);
    // The 13th root entry is entry 1 of block 3; files take blocks 7..18.
    expect_bytes(image, at(3, 0x04), {0xD5, 'O', 'U', 'T', 'E', 'R'}, "OUTER entry");
    EXPECT_EQ(pointer_at(image, at(3, 0x04 + 0x11)), 19);
    // header_pointer stays 2 though the entry is in block 3.
    EXPECT_EQ(pointer_at(image, at(3, 0x04 + 0x25)), 2) << "header_pointer is the volume key block";
    // At $27 of OUTER's header: parent block 3, entry 1, entry length 0x27.
    expect_bytes(image, at(19, 0x04 + 0x23), {0x03, 0x00, 0x01, 0x27}, "OUTER parent");
    // OUTER's file at 20, then INNER at 21: entry 3 of block 19.
    expect_bytes(image, at(19, 0x04 + 2 * 0x27), {0xD5, 'I', 'N', 'N', 'E', 'R'}, "INNER entry");
    EXPECT_EQ(pointer_at(image, at(19, 0x04 + 2 * 0x27 + 0x11)), 21);
    expect_bytes(image, at(21, 0x04), {0xE5, 'I', 'N', 'N', 'E', 'R'}, "INNER header");
    // At $25 of INNER's header: file_count 0, parent block 0x13 = 19, parent entry 3 (entries
    // counted from 1, header first), length 0x27.
    expect_bytes(image, at(21, 0x04 + 0x21), {0x00, 0x00, 0x13, 0x00, 0x03, 0x27}, "INNER count, parent");
    // 7 fixed blocks, 12 root files, OUTER, A1's data and INNER make 22.
    EXPECT_EQ(free_blocks(image, 1), 280u - 22u);
}

TEST(ProdosWriteVolume, BitMapSizeFollowsTheVolumeSize)
{
    prodos_volume_description v = volume_named("EMPTY");
    // One bit map block for every 4096 blocks or fraction thereof.
    EXPECT_EQ(prodos_blocks_needed(v, 280), 7u);
    EXPECT_EQ(prodos_blocks_needed(v, 1600), 7u);
    EXPECT_EQ(prodos_blocks_needed(v, 4096), 7u);
    // 4097 blocks need two bit-map blocks; 65535 need ceil(65535 / 4096) = 16, so 6 + 16 = 22.
    EXPECT_EQ(prodos_blocks_needed(v, 4097), 8u);
    EXPECT_EQ(prodos_blocks_needed(v, 65535), 22u);

    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(v, 4100, image), 0);
    // file_count 0, bit map at 6, total 0x1004 = 4100.
    expect_bytes(image, at(2, 0x25), {0x00, 0x00, 0x06, 0x00, 0x04, 0x10}, "file_count, bit map, total");
    // Two bit-map blocks, 6 and 7, so blocks 0..7 are in use and byte 0 is 0x00.
    expect_bytes(image, at(6), {0x00, 0xFF}, "first bit map block");
    EXPECT_EQ(image[at(6, 511)], 0xFF);
    // The second bit-map block starts at block 4096; only 4096..4099 exist, giving 0xF0.
    expect_bytes(image, at(7), {0xF0, 0x00}, "blocks 4096..4099 free, 4100.. not there");
    expect_zero(image, at(7, 1), at(8), "second bit map block past the volume");

    ASSERT_EQ(prodos_write_volume(v, 65535, image), 0);
    // Blocks 0..15 clear the first two bytes; byte 2 covers 16..23, of which 22 and 23 are free,
    // giving 0x03.
    expect_bytes(image, at(6), {0x00, 0x00, 0x03, 0xFF}, "blocks 0..21 in use");
    // Block 21 is the 16th bit-map block, starting at 61440; byte 511 covers 65528..65535, and
    // 65535 does not exist.
    expect_bytes(image, at(21, 510), {0xFF, 0xFE}, "block 65535 is past the volume");
    EXPECT_EQ(free_blocks(image, 16), 65535u - 22u);
}

TEST(ProdosWriteVolume, VolumeThatDoesNotFitIsRefused)
{
    // 10 blocks leave 7, 8 and 9 for files.
    std::vector<unsigned char> fits = pattern(1024), too_big = pattern(1025);
    prodos_volume_description v = volume_named("SMALL");
    v.entries.push_back(prodos_file("F", 0x06, 0, stamp, fits));
    std::vector<unsigned char> image;
    // 1024 bytes make a sapling in blocks 7, 8 and 9, filling the volume exactly.
    EXPECT_EQ(prodos_write_volume(v, 10, image), 0);
    EXPECT_EQ(image.size(), 10 * block_size);
    EXPECT_EQ(free_blocks(image, 1), 0u);

    v.entries[0].data = too_big;
    EXPECT_EQ(prodos_blocks_needed(v, 10), 11u);
    // 1025 bytes need 4 blocks, 11 in all; the call fails and leaves the image empty.
    EXPECT_EQ(prodos_write_volume(v, 10, image), -1);
    EXPECT_TRUE(image.empty());

    prodos_volume_description empty = volume_named("E");
    // An empty volume needs 7 blocks: 2 loader, 4 directory, 1 bit map.
    EXPECT_EQ(prodos_write_volume(empty, 7, image), 0);
    EXPECT_EQ(prodos_write_volume(empty, 6, image), -1) << "no room for the bit map";
    EXPECT_EQ(prodos_write_volume(empty, 5, image), -1);
    // Total blocks is held in two bytes, so 65535 is the largest size accepted.
    EXPECT_EQ(prodos_write_volume(empty, 65536, image), -1);
    EXPECT_EQ(prodos_write_volume(empty, 65535, image), 0);
}

TEST(ProdosWriteVolume, VolumeDirectoryHoldsFiftyOneEntries)
{
    prodos_volume_description v = volume_named("FULL");
    for (int i = 0; i < 51; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'D');
        v.entries.push_back(prodos_directory(name, stamp));
    }
    // Each empty subdirectory takes one block.
    EXPECT_EQ(prodos_blocks_needed(v, 280), 7u + 51u);
    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(v, 280, image), 0);
    // Block 2 holds 12 entries and blocks 3..5 hold 13 each, so D50, the 51st, is slot 12 of block
    // 5.
    expect_bytes(image, at(5, 0x04 + 12 * 0x27), {0xD3, 'D', '5', '0'}, "last entry of block 5");

    v.entries.push_back(prodos_directory("D51", stamp));
    // A 52nd entry is refused whatever the volume size.
    EXPECT_EQ(prodos_blocks_needed(v, 65535), prodos_never_fits);
    EXPECT_EQ(prodos_write_volume(v, 65535, image), -1);
}

TEST(ProdosWriteVolume, FileOverSixteenMegabytesNeverFits)
{
    // The largest file: 1 master + 128 index + 32768 data blocks.
    EXPECT_EQ(prodos_file_blocks(0xFFFFFF), 32897u);
    // 0x1000000 bytes cannot be held in the three-byte EOF.
    std::vector<unsigned char> huge(0x1000000);
    prodos_volume_description v = volume_named("HUGE");
    v.entries.push_back(prodos_file("F", 0x06, 0, stamp, huge));
    EXPECT_EQ(prodos_blocks_needed(v, 65535), prodos_never_fits);
    std::vector<unsigned char> image;
    EXPECT_EQ(prodos_write_volume(v, 65535, image), -1);
}

TEST(ProdosWriteVolume, InvalidOrRepeatedNamesAreRefused)
{
    const unsigned char one[] = {1};
    struct name_case {
        const char* what;
        const char* volume;
        const char* first;
        const char* second;
        const char* nested; // inside a subdirectory SUB
    };
    const name_case cases[] = {
        {"lower-case volume", "test", "A", "B", "C"},
        {"empty volume name", "", "A", "B", "C"},
        {"digit first", "V", "1A", "B", "C"},
        {"sixteen characters", "V", "ABCDEFGHIJKLMNOP", "B", "C"},
        {"space", "V", "A B", "B", "C"},
        {"repeated name", "V", "A", "A", "C"},
        {"repeats the subdirectory", "V", "SUB", "B", "C"},
        {"invalid inside a subdirectory", "V", "A", "B", "c"},
    };
    for (const name_case& c : cases) {
        prodos_volume_description v = volume_named(c.volume);
        // Each case has just one bad or repeated name, so the failure comes from that name.
        v.entries.push_back(prodos_file(c.first, 0x06, 0, stamp, one));
        v.entries.push_back(prodos_file(c.second, 0x06, 0, stamp, one));
        v.entries.push_back(prodos_directory("SUB", stamp));
        v.entries.back().entries.push_back(prodos_file(c.nested, 0x06, 0, stamp, one));
        // Starts nonempty so the test shows a refused write clears the image.
        std::vector<unsigned char> image(3, 0);
        EXPECT_EQ(prodos_write_volume(v, 280, image), -1) << c.what;
        EXPECT_TRUE(image.empty()) << c.what;
    }
}

TEST(ProdosWriteVolume, SameDescriptionGivesTheSameBytesWhateverTheImageHeld)
{
    std::vector<unsigned char> a = pattern(700), b = pattern(200000);
    prodos_volume_description v = volume_named("SAME");
    v.entries.push_back(prodos_file("A", 0x06, 0, stamp, a));
    v.entries.push_back(prodos_directory("D", stamp));
    v.entries.back().entries.push_back(prodos_file("B", 0x06, 0, stamp, b));

    // second starts full-sized and filled with 0xEE, so any byte left unwritten would differ from
    // first.
    std::vector<unsigned char> first, second(1600 * block_size, 0xEE);
    ASSERT_EQ(prodos_write_volume(v, 1600, first), 0);
    ASSERT_EQ(prodos_write_volume(v, 1600, second), 0);
    EXPECT_TRUE(first == second);
    // Every block the description takes is marked, and no other.
    EXPECT_EQ(free_blocks(first, 1), 1600u - prodos_blocks_needed(v, 1600));
    // Files are packed from the start, so every block past those needed is zero.
    expect_zero(first, at(prodos_blocks_needed(v, 1600)), first.size(), "free blocks");
}

struct time_case {
    const char* when; // UTC
    std::int64_t unix_seconds;
    std::uint16_t date;
    std::uint16_t time;
};

// The date word is year << 9 | month << 5 | day and the time word is hour << 8 | minute; seconds
// are dropped, and years 40..99 mean 1940..1999 while 0..39 mean 2000..2039.
TEST(ProdosTimeOf, PacksYearMonthDayHourMinute)
{
    const time_case cases[] = {
        // year 99 = 1100011, month 12 = 1100, day 31 = 11111; 23 h, 59 min
        {"1999-12-31 23:59", 946684740, 0xC79F, 0x173B},
        // year 26 = 0011010, month 12, day 16 = 10000; 13 h = 01101, 45 min = 101101
        {"2026-12-16 13:45", 1797428700, 0x3590, 0x0D2D},
        {"2026-12-16 13:45:59", 1797428759, 0x3590, 0x0D2D},
        // year 0 for 2000
        {"2000-01-01 00:00", 946684800, 0x0021, 0x0000},
        // year 70 = 1000110
        {"1970-01-01 00:00", 0, 0x8C21, 0x0000},
        // year 69 = 1000101, month 7 = 0111, day 20 = 10100; 20 h = 10100, 17 min
        {"1969-07-20 20:17", -14182980, 0x8AF4, 0x1411},
        // year 24 = 0011000, month 2 = 0010, day 29 = 11101
        {"2024-02-29 12:00", 1709208000, 0x305D, 0x0C00},
        // year 40 = 0101000: the first storable day
        {"1940-01-01 00:00", -946771200, 0x5021, 0x0000},
        // year 39 = 0100111: the last storable minute
        {"2039-12-31 23:59:59", 2208988799, 0x4F9F, 0x173B},
    };
    for (const time_case& c : cases) {
        prodos_timestamp t = prodos_time_of(c.unix_seconds);
        EXPECT_EQ(t.date, c.date) << c.when;
        EXPECT_EQ(t.time, c.time) << c.when;
    }
}

// Times before the first storable minute clamp to it, and times after the last clamp to the last.
TEST(ProdosTimeOf, TimesOutsideTheStorableYearsAreClamped)
{
    const time_case cases[] = {
        {"1939-12-31 23:59:59", -946771201, 0x5021, 0x0000},
        {"far past", INT64_MIN, 0x5021, 0x0000},
        {"2040-01-01 00:00", 2208988800, 0x4F9F, 0x173B},
        {"far future", INT64_MAX, 0x4F9F, 0x173B},
    };
    for (const time_case& c : cases) {
        prodos_timestamp t = prodos_time_of(c.unix_seconds);
        EXPECT_EQ(t.date, c.date) << c.when;
        EXPECT_EQ(t.time, c.time) << c.when;
    }
}

TEST(ProdosNameIsValid, Cases)
{
    // Valid names are 1..15 characters, start with an upper-case letter and go on with upper-case
    // letters, digits or periods.
    const std::pair<const char*, bool> cases[] = {
        {"A", true},           {"ABCDEFGHIJKLMNO", true}, {"A1.B", true},  {"PIC.A1", true},
        {"ABCDEFGHIJKLMNOP", false}, {"", false},         {"1A", false},   {".A", false},
        {"a", false},          {"Ab", false},             {"A B", false},  {"A-B", false},
        {"A_B", false},        {"A/B", false},
    };
    for (auto [name, valid] : cases)
        EXPECT_EQ(prodos_name_is_valid(name), valid) << '"' << name << '"';
}

TEST(ProdosFitName, MakesEveryNameValid)
{
    struct fit_case {
        const char* in;
        const char* out;
        bool changed;
    };
    // Lower case is raised, any other bad byte becomes a period, X is put before a name that does
    // not start with a letter, and the result is cut to 15 characters.
    const fit_case cases[] = {
        {"HELLO", "HELLO", false},
        {"A.B.C", "A.B.C", false},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", false},
        {"hello", "HELLO", true},
        {"My Pic-1", "MY.PIC.1", true},
        {"x_mas/tree", "X.MAS.TREE", true},
        {"1ST", "X1ST", true},
        {".DOT", "X.DOT", true},
        {"_A", "X.A", true},
        {"", "X", true},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO", true},
        {"123456789012345", "X12345678901234", true},
        {"caf\xC3\xA9", "CAF..", true}, // each byte of a UTF-8 letter
        {"\xC3\x84" "B", "X..B", true},
    };
    for (const fit_case& c : cases) {
        // 16 bytes hold 15 characters and a terminator; filling them with 0x55 shows the function
        // writes its own terminator.
        char out[16];
        std::memset(out, 0x55, sizeof out);
        EXPECT_EQ(prodos_fit_name(c.in, out), c.changed) << '"' << c.in << '"';
        EXPECT_STREQ(out, c.out) << '"' << c.in << '"';
        EXPECT_TRUE(prodos_name_is_valid(out)) << '"' << c.in << '"';
    }
}

TEST(Prodos2mgHeader, FieldsOfAProdosOrderImage)
{
    // 280 * 512 = 143360 = 0x023000, stored low byte first.
    std::array<unsigned char, 64> expected{
        '2', 'I', 'M', 'G', 'V', 'N', 'T', 'R', // magic, creator
        0x40, 0x00, 0x01, 0x00,                 // header size 64, version 1
        0x01, 0x00, 0x00, 0x00,                 // ProDOS order
        0x00, 0x00, 0x00, 0x00,                 // flags
        0x18, 0x01, 0x00, 0x00,                 // 280 blocks
        0x40, 0x00, 0x00, 0x00,                 // data at 64
        0x00, 0x30, 0x02, 0x00,                 // 143360 bytes
    };
    EXPECT_EQ(prodos_2mg_header(280), expected);

    // 65535 blocks, 33553920 bytes
    expected[0x14] = 0xFF;
    expected[0x15] = 0xFF;
    expected[0x1D] = 0xFE;
    expected[0x1E] = 0xFF;
    expected[0x1F] = 0x01;
    EXPECT_EQ(prodos_2mg_header(65535), expected);
}

} // namespace
