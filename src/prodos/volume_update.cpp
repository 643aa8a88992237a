// Adding subdirectories to a volume: free blocks taken lowest first, the
// entries written as the volume writer writes them, the bit map brought along.
#include "prodos/volume_update.h"
#include "prodos/prodos_layout.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace prodos_layout;

namespace {




// Writes the low 16 bits of value little-endian, low byte first, as every number on the volume is
// stored; higher bits are dropped, so 0x12345 goes out as 0x45, 0x23.
void put16(unsigned char* p, std::uint32_t value)
{
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Three bytes little-endian, the width of an entry's EOF: 0x012345 goes out as 0x45, 0x23, 0x01.
void put24(unsigned char* p, std::uint32_t value)
{
    put16(p, value);
    p[2] = static_cast<unsigned char>((value >> 16) & 0xFF);
}

// The date word comes first, then the time word, matching the four-byte date, time fields of
// headers and entries.
void put_timestamp(unsigned char* p, prodos_timestamp when)
{
    put16(p, when.date);
    put16(p + 2, when.time);
}

// Packs the storage type into the high nibble and the name length into the low one. Only the
// name's own bytes are copied, so the rest of the 15-byte field keeps the zeros the caller left
// there.
void put_name(unsigned char* entry, std::uint8_t storage_type, const std::string& name)
{
    entry[0] = static_cast<unsigned char>(storage_type << 4 | name.size());
    std::memcpy(entry + 1, name.data(), name.size());
}

// An index block keeps each pointer split in two. Slot 3 holding block 300 (0x12C) gets 0x2C at
// byte 3 and 0x01 at byte pointers_per_index + 3.
void put_pointer(unsigned char* index_block, std::uint32_t slot, std::uint32_t block)
{
    index_block[slot] = static_cast<unsigned char>(block & 0xFF);
    index_block[pointers_per_index + slot] = static_cast<unsigned char>(block >> 8);
}

// Whether every name under entries is valid, none repeats in its directory,
// and every file fits.
bool entries_are_valid(const std::vector<prodos_entry>& entries)
{
    // Each level's names are gathered as views into entries and checked for repeats by sorting and
    // looking for equal neighbours. The comparison is byte for byte.
    std::vector<std::string_view> names;
    for (const prodos_entry& entry : entries) {
        if (!prodos_name_is_valid(entry.name))
            return false;
        // A subdirectory is checked by recursing into its own list; a file is checked only by its
        // size.
        if (entry.is_directory ? !entries_are_valid(entry.entries) : entry.data.size() > prodos_max_file_size)
            return false;
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// Gathers the blocks of an entry and of everything beneath it, depth first, parent's blocks before
// its children's. For a directory being replaced, this is every block the replacement frees.
void collect_blocks(const prodos_read_entry& entry, std::vector<std::uint16_t>& blocks)
{
    blocks.insert(blocks.end(), entry.blocks.begin(), entry.blocks.end());
    for (const prodos_read_entry& child : entry.entries)
        collect_blocks(child, blocks);
}

// Writes new trees onto the volume, drawing blocks from free in ascending order through next. Each
// block taken is zeroed and marked used at once, so the trees fill the lowest free blocks.
struct adder {
    prodos_blocks& image;
    std::uint32_t bit_map_pointer;
    prodos_contents_hook* hook;
    std::vector<std::uint16_t> free; // ascending
    std::size_t next = 0;

    // Block number, to be changed.
    unsigned char* block(std::uint32_t number) const { return image.change(number); }

    // A block's bit lies in bit map block number / bits_per_block, at byte (number %
    // bits_per_block) / 8, under mask 0x80 >> number % 8, with a set bit meaning free. With 4096
    // bits per block, block 5000 lies in the second bit map block, at byte 113, mask 0x80.
    void mark(std::uint32_t number, bool is_free)
    {
        unsigned char& byte = block(bit_map_pointer + number / bits_per_block)[number % bits_per_block / 8];
        const auto bit = static_cast<unsigned char>(0x80u >> (number % 8));
        byte = static_cast<unsigned char>(is_free ? byte | bit : byte & ~bit);
    }

    // Overwriting zeroes the block, so a new index block starts with every pointer zero, and a
    // partly filled last data block holds zeros past the data.
    std::uint32_t allocate()
    {
        const std::uint32_t number = free[next++];
        image.overwrite(number);
        mark(number, false);
        return number;
    }

    struct stored {
        std::uint8_t storage_type;
        std::uint32_t key;
        std::uint32_t blocks_used;
    };

    // Copies the n-th 512-byte piece of data into block number. The last piece may be shorter, and
    // a block past the data's end keeps the zeros from allocate, as the key block of an empty
    // seedling does.
    void copy_data(std::uint32_t number, std::span<const unsigned char> data, std::uint32_t n)
    {
        const std::size_t at = static_cast<std::size_t>(n) * prodos_block_size;
        if (at < data.size())
            std::memcpy(block(number), data.data() + at, std::min<std::size_t>(prodos_block_size, data.size() - at));
    }

    stored write_file(std::span<const unsigned char> data)
    {
        const auto size = static_cast<std::uint32_t>(data.size());
        // data_blocks is at least 1, so an empty file still gets a block; 1300 bytes give (1300 +
        // 511) / 512 = 3. The key is taken first, so it gets the lowest free block.
        const std::uint32_t data_blocks = std::max<std::uint32_t>(1, (size + prodos_block_size - 1) / prodos_block_size);
        const std::uint32_t key = allocate();
        if (size <= seedling_max) {
            copy_data(key, data, 0);
            return {prodos_storage_seedling, key, 1};
        }
        if (size <= sapling_max) {
            // The key indexes the data blocks directly: 1300 bytes take the key plus 3 data
            // blocks, blocks_used is 4, and the last block holds 276 bytes.
            for (std::uint32_t n = 0; n < data_blocks; ++n) {
                const std::uint32_t b = allocate();
                put_pointer(block(key), n, b);
                copy_data(b, data, n);
            }
            return {prodos_storage_sapling, key, 1 + data_blocks};
        }
        // The key becomes the master index. Each index block is followed at once by its own data
        // blocks, so the two kinds interleave. With 256 pointers per index, 391 data blocks need 2
        // index blocks, and blocks_used is 1 + 2 + 391 = 394.
        const std::uint32_t index_blocks = (data_blocks + pointers_per_index - 1) / pointers_per_index;
        for (std::uint32_t i = 0; i < index_blocks; ++i) {
            const std::uint32_t index = allocate();
            put_pointer(block(key), i, index);
            for (std::uint32_t n = i * pointers_per_index; n < data_blocks && n < (i + 1) * pointers_per_index; ++n) {
                const std::uint32_t b = allocate();
                put_pointer(block(index), n % pointers_per_index, b);
                copy_data(b, data, n);
            }
        }
        return {prodos_storage_tree, key, 1 + index_blocks + data_blocks};
    }

    // Writes e, and everything under it, into the entry at entry_block,
    // entry_number (1..13) of the directory whose key block is directory_key.
    void write_entry(const prodos_entry& e, std::uint32_t entry_block, int entry_number, std::uint32_t directory_key)
    {
        stored s;
        std::uint32_t eof;
        std::vector<std::uint32_t> chain;
        if (e.is_directory) {
            // The whole chain is taken before any pointer is written, so each block's next is
            // already known. The first block's previous and the last block's next stay 0.
            const std::uint32_t count = prodos_directory_blocks(e.entries.size());
            for (std::uint32_t i = 0; i < count; ++i)
                chain.push_back(allocate());
            for (std::uint32_t i = 0; i < count; ++i) {
                put16(block(chain[i]), i == 0 ? 0 : chain[i - 1]);
                put16(block(chain[i]) + 2, i + 1 == count ? 0 : chain[i + 1]);
            }
            // The header goes in the chain's key block. Its parent pointer and entry number name
            // the slot that will hold this entry, which the reader checks against where the header
            // lies.
            unsigned char* header = block(chain[0]) + entries_start;
            put_name(header, storage_subdirectory_header, e.name);
            header[at_mark] = subdirectory_mark;
            put_timestamp(header + at_creation, e.timestamp);
            header[at_access] = e.access;
            header[at_entry_length] = prodos_entry_length;
            header[at_entries_per_block] = prodos_entries_per_block;
            put16(header + at_file_count, static_cast<std::uint32_t>(e.entries.size()));
            put16(header + at_parent_pointer, entry_block);
            header[at_parent_entry_number] = static_cast<unsigned char>(entry_number);
            header[at_parent_entry_length] = prodos_entry_length;
            s = {prodos_storage_subdirectory, chain[0], count};
            // A directory's EOF is its chain length in bytes: 3 blocks give 1536.
            eof = count * prodos_block_size;
        } else {
            s = write_file(e.data);
            eof = static_cast<std::uint32_t>(e.data.size());
        }

        unsigned char* entry = block(entry_block) + entries_start + (entry_number - 1) * prodos_entry_length;
        // Zeroing first clears whatever the slot held, which matters when a replaced directory
        // reuses its old slot.
        std::memset(entry, 0, prodos_entry_length);
        put_name(entry, s.storage_type, e.name);
        entry[at_file_type] = e.is_directory ? prodos_file_type_directory : e.file_type;
        put16(entry + at_key_pointer, s.key);
        put16(entry + at_blocks_used, s.blocks_used);
        put24(entry + at_eof, eof);
        put_timestamp(entry + at_creation, e.timestamp);
        entry[at_version] = 0;
        entry[at_min_version] = 0;
        entry[at_access] = e.access;
        put16(entry + at_aux_type, e.is_directory ? 0 : e.aux_type);
        put_timestamp(entry + at_last_mod, e.timestamp);
        put16(entry + at_header_pointer, directory_key);

        // The hook hears of each directory after its own entry is written and before any of its
        // children are.
        if (e.is_directory && hook != nullptr)
            hook->entering(e);
        for (std::size_t i = 0; i < e.entries.size(); ++i) {
            // Slot 0 of the key block is the header, so child i goes to slot i + 1, in block slot
            // / 13 as entry slot % 13 + 1. Child 0 lands in chain[0] as entry 2; child 12 reaches
            // slot 13, which is chain[1], entry 1.
            const std::size_t slot = i + 1; // the header is slot 0
            write_entry(e.entries[i], chain[slot / prodos_entries_per_block],
                        static_cast<int>(slot % prodos_entries_per_block) + 1, chain[0]);
        }
    }
};

} // namespace

int prodos_add_directories(std::span<unsigned char> blocks, const prodos_volume_view& volume,
                           const std::vector<prodos_entry>& directories, bool replace,
                           prodos_add_outcome& outcome, prodos_contents_hook* hook)
{
    // Wraps the image in prodos_span_blocks, so both forms share one path.
    prodos_span_blocks image(blocks);
    return prodos_add_directories(image, volume, directories, replace, outcome, hook);
}

int prodos_add_directories(prodos_blocks& blocks, const prodos_volume_view& volume,
                           const std::vector<prodos_entry>& directories, bool replace,
                           prodos_add_outcome& outcome, prodos_contents_hook* hook)
{
    // The outcome is reset so that nothing from an earlier call remains; replaced holds one flag
    // per requested directory.
    outcome = prodos_add_outcome{};
    outcome.replaced.assign(directories.size(), false);
    auto failed = [&](prodos_add_status status, const std::string& name) {
        outcome.status = status;
        outcome.name = name;
        return -1;
    };

    std::vector<const prodos_read_entry*> old(directories.size(), nullptr);
    std::vector<std::uint16_t> freed;
    std::uint64_t needed = 0;
    int new_entries = 0;
    // Everything is checked and counted before a byte changes, so a refusal leaves the volume as
    // it was. Names within the request are compared exactly, while the lookup in the volume goes
    // through prodos_find_in.
    for (std::size_t i = 0; i < directories.size(); ++i) {
        const prodos_entry& d = directories[i];
        if (!d.is_directory || !entries_are_valid({d}))
            return failed(prodos_add_status::invalid, d.name);
        for (std::size_t j = 0; j < i; ++j)
            if (directories[j].name == d.name)
                return failed(prodos_add_status::invalid, d.name);
        old[i] = prodos_find_in(volume.entries, d.name);
        if (old[i] != nullptr && !old[i]->is_directory())
            return failed(prodos_add_status::not_a_directory, d.name);
        if (old[i] != nullptr && !replace)
            return failed(prodos_add_status::name_taken, d.name);
        // A replaced directory keeps its old slot and so does not count against free_entries; its
        // blocks count as room.
        if (old[i] != nullptr) {
            collect_blocks(*old[i], freed);
            outcome.replaced[i] = true;
        } else if (++new_entries > volume.free_entries) {
            return failed(prodos_add_status::directory_full, d.name);
        }
        needed += prodos_tree_blocks(d);
    }
    // Room includes the blocks of directories being replaced. blocks_needed is capped at
    // prodos_never_fits to fit its 32 bits.
    outcome.blocks_free = volume.free_blocks + static_cast<std::uint32_t>(freed.size());
    outcome.blocks_needed = needed >= prodos_never_fits ? prodos_never_fits : static_cast<std::uint32_t>(needed);
    if (needed > outcome.blocks_free)
        return failed(prodos_add_status::no_room, directories.empty() ? std::string() : directories[0].name);

    // Nothing can fail from here on: the blocks are changed in place.
    adder a{blocks, volume.bit_map_pointer, hook, {}, 0};
    // The freed blocks are zeroed and marked free first, so the scan below lists them and the
    // replacement can reuse them.
    for (std::uint16_t b : freed) {
        blocks.overwrite(b);
        a.mark(b, true);
    }
    const unsigned char* map = nullptr;
    // The map moves to the next bit map block every bits_per_block blocks, starting at block 0.
    // The list comes out ascending, as the adder needs.
    for (std::uint32_t b = 0; b < volume.total_blocks; ++b) {
        if (b % bits_per_block == 0)
            map = blocks.block(volume.bit_map_pointer + b / bits_per_block);
        if ((map[b % bits_per_block / 8] & (0x80u >> (b % 8))) != 0)
            a.free.push_back(static_cast<std::uint16_t>(b));
    }

    // The unused entries of the volume directory, in chain order.
    std::vector<std::pair<std::uint32_t, int>> slots;
    // A high nibble of 0 marks an unused slot. The key block's scan starts past the header, and
    // entry numbers are 1-based.
    for (std::size_t i = 0; i < volume.directory_blocks.size(); ++i) {
        for (int slot = i == 0 ? 1 : 0; slot < prodos_entries_per_block; ++slot) {
            const unsigned char* e = blocks.block(volume.directory_blocks[i]) + entries_start + slot * prodos_entry_length;
            if ((e[0] >> 4) == 0)
                slots.emplace_back(volume.directory_blocks[i], slot + 1);
        }
    }
    std::size_t next_slot = 0;
    const std::uint32_t volume_key = volume.directory_blocks[0];
    // Replacements go back into their old slots; new directories take the first unused slots in
    // chain order, in request order.
    for (std::size_t i = 0; i < directories.size(); ++i) {
        if (old[i] != nullptr)
            a.write_entry(directories[i], old[i]->entry_block, old[i]->entry_number, volume_key);
        else {
            const auto [entry_block, entry_number] = slots[next_slot++];
            a.write_entry(directories[i], entry_block, entry_number, volume_key);
        }
    }
    // file_count grows only by the new entries, since replaced ones were already counted.
    unsigned char* file_count = a.block(volume_key) + entries_start + at_file_count;
    put16(file_count, static_cast<std::uint32_t>(volume.entries.size()) + static_cast<std::uint32_t>(new_entries));

    // Blocks in use afterwards are total_blocks less the blocks still free: with 280 total, 100
    // free, 10 freed and 30 needed, 280 - 80 = 200.
    outcome.blocks_used = volume.total_blocks - (volume.free_blocks + static_cast<std::uint32_t>(freed.size()) -
                                                 static_cast<std::uint32_t>(needed));
    return 0;
}
