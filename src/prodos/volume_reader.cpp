// Reading a ProDOS volume: its directories walked from block 2, every block
// of every file claimed once, and the claims held against the bit map.
#include "prodos/volume_reader.h"
#include "prodos/prodos_layout.h"

#include <algorithm>
#include <cstring>

using namespace prodos_layout;

namespace {

// A tree's master index block is read for this many index block pointers, each with its low byte
// at slot i and its high byte pointers_per_index bytes later; fork_block returns null for any data
// block beyond them.
constexpr std::uint32_t master_index_pointers = 128;
// Bounds how deep read_entry recurses: the volume directory is depth 0 and each subdirectory one
// more, so a subdirectory found in a directory already 64 deep is refused.
constexpr int deepest_nesting = 64;


// Field offsets within an entry.

// Offsets within a mini-entry of an extended file's key block.
constexpr int fork_storage = 0x00;
// Offsets of the key pointer, blocks_used and three-byte EOF within a fork's mini-entry, counted
// from where that mini-entry starts.
constexpr int fork_key = 0x01;
constexpr int fork_blocks_used = 0x03;
constexpr int fork_eof = 0x05;
// The data fork's mini-entry starts at byte 0 of the extended key block and the resource fork's
// 256 bytes in; read_entry reads both in that order.
constexpr int resource_fork = 0x100;

// Little-endian: bytes 0x34 0x12 give 0x1234.
std::uint32_t u16(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

// Three bytes, low first: 00 02 01 gives 0x010200, that is 66048.
std::uint32_t u24(const unsigned char* p)
{
    return u16(p) | static_cast<std::uint32_t>(p[2]) << 16;
}

// The date word comes first, then the time word, as entries and headers store them.
prodos_timestamp timestamp_at(const unsigned char* p)
{
    return {static_cast<std::uint16_t>(u16(p)), static_cast<std::uint16_t>(u16(p + 2))};
}

// The pointer in slot of an index or master index block; the caller keeps slot below
// pointers_per_index so the high byte stays inside the block.
std::uint32_t pointer(const unsigned char* index_block, std::uint32_t slot)
{
    return static_cast<std::uint32_t>(index_block[slot] | index_block[pointers_per_index + slot] << 8);
}

// Only the low byte is shown, as '$' and two upper-case digits: 13 gives "$0D". Used for storage
// types and header bytes quoted in reasons.
std::string hex(unsigned value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "$";
    text += digits[value >> 4 & 0xF];
    text += digits[value & 0xF];
    return text;
}

// Only ASCII 'a'-'z' change; every other byte is returned as it is.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Case-insensitive, so lookups by path and the check of a subdirectory header's name against its
// entry ignore case.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// A name as stored, from the low nibble of its first byte; false when it is
// no ProDOS name.
bool stored_name(const unsigned char* entry, std::string& name)
{
    // The low nibble is the name length in file entries and in volume and subdirectory headers
    // alike, so this reads all three. The name is assigned even when invalid so that the caller's
    // reason can quote it.
    const int length = entry[0] & 0x0F;
    name.assign(reinterpret_cast<const char*>(entry + 1), static_cast<std::size_t>(length));
    return prodos_name_is_valid(name);
}

// One walk of a volume: every block pointer found is claimed in owner, so each block is checked
// against all claimed before it, and the first failure writes the caller's reason and stops the
// walk.
struct walker {
    prodos_blocks& image;
    std::uint32_t total_blocks;
    std::string& reason;
    std::vector<std::uint32_t> owner;  // per block: 0 none, else 1 + index into owners
    std::vector<std::string> owners;   // what owns blocks, by path

    const unsigned char* block(std::uint32_t number) const { return image.block(number); }

    // Returns false so that callers can end with return fail(...); path, when given, prefixes the
    // text.
    bool fail(const std::string& path, const std::string& text)
    {
        reason = path.empty() ? text : path + ": " + text;
        return false;
    }

    // Ids are 1-based positions in owners, leaving 0 in owner to mean unclaimed; the first id
    // handed out is the volume directory's.
    std::uint32_t new_owner(const std::string& path)
    {
        owners.push_back(path);
        return static_cast<std::uint32_t>(owners.size());
    }

    // Claims block number for who (named path); what names the block in a
    // reason ("index block").
    bool claim(std::uint32_t number, std::uint32_t who, const std::string& path, const char* what)
    {
        // Checks run in this order: a zero pointer, one past the volume, one this owner already
        // holds, one another owner holds. Block 900 on a 280-block volume fails as past the volume
        // before owner is indexed, which keeps owner[number] in range.
        if (number == 0)
            return fail(path, std::string(what) + " pointer is 0");
        if (number >= total_blocks)
            return fail(path, std::string(what) + " " + std::to_string(number) + " is past the volume's " +
                                  std::to_string(total_blocks) + " blocks");
        const std::uint32_t had = owner[number];
        if (had == who)
            return fail(path, std::string(what) + " " + std::to_string(number) + " is used twice in it");
        if (had != 0)
            return fail(path, std::string(what) + " " + std::to_string(number) + " is used by " +
                                  owners[had - 1] + " too");
        owner[number] = who;
        return true;
    }

    bool claim_fork(std::uint8_t storage, std::uint32_t key, std::uint32_t who, const std::string& path,
                    std::vector<std::uint16_t>& blocks);
    bool read_directory(std::uint32_t key, const std::string& path, int depth, const prodos_read_entry* parent,
                        std::vector<std::uint16_t>& chain, std::vector<prodos_read_entry>& entries,
                        int* free_entries);
    bool read_entry(const unsigned char* e, std::uint32_t directory_key, const std::string& directory_path,
                    int depth, prodos_read_entry& entry);
};

bool walker::claim_fork(std::uint8_t storage, std::uint32_t key, std::uint32_t who, const std::string& path,
                        std::vector<std::uint16_t>& blocks)
{
    // Each block claimed is appended to blocks in the order found: the key or index block first,
    // then its data blocks by slot.
    auto take = [&](std::uint32_t number, const char* what) {
        if (!claim(number, who, path, what))
            return false;
        blocks.push_back(static_cast<std::uint16_t>(number));
        return true;
    };
    switch (storage) {
    case prodos_storage_seedling:
        return take(key, "key block");
    case prodos_storage_sapling:
        if (!take(key, "index block"))
            return false;
        {
            const unsigned char* pointers = block(key);
            // A zero pointer is a hole and is skipped, so only stored data blocks are claimed and
            // counted.
            for (std::uint32_t n = 0; n < pointers_per_index; ++n) {
                const std::uint32_t data = pointer(pointers, n);
                if (data != 0 && !take(data, "data block"))
                    return false;
            }
        }
        return true;
    case prodos_storage_tree: {
        if (!take(key, "master index block"))
            return false;
        const unsigned char* master = block(key);
        // Empty master slots are skipped; each index block is claimed before its own data blocks
        // are read through it.
        for (std::uint32_t i = 0; i < master_index_pointers; ++i) {
            const std::uint32_t index = pointer(master, i);
            if (index == 0)
                continue;
            if (!take(index, "index block"))
                return false;
            const unsigned char* pointers = block(index);
            for (std::uint32_t n = 0; n < pointers_per_index; ++n) {
                const std::uint32_t data = pointer(pointers, n);
                if (data != 0 && !take(data, "data block"))
                    return false;
            }
        }
        return true;
    }
    default:
        return fail(path, "unknown storage type " + hex(storage));
    }
}

bool walker::read_entry(const unsigned char* e, std::uint32_t directory_key, const std::string& directory_path,
                        int depth, prodos_read_entry& entry)
{
    // The storage type is the high nibble of the entry's first byte; the low nibble is the name
    // length.
    entry.storage_type = static_cast<std::uint8_t>(e[0] >> 4);
    const bool valid_name = stored_name(e, entry.name);
    const std::string path = directory_path + "/" + entry.name;
    if (!valid_name)
        return fail(directory_path, "an entry's name \"" + entry.name + "\" is no ProDOS name");
    entry.file_type = e[at_file_type];
    entry.key_block = static_cast<std::uint16_t>(u16(e + at_key_pointer));
    entry.blocks_used = static_cast<std::uint16_t>(u16(e + at_blocks_used));
    entry.eof = u24(e + at_eof);
    entry.created = timestamp_at(e + at_creation);
    entry.access = e[at_access];
    entry.aux_type = static_cast<std::uint16_t>(u16(e + at_aux_type));
    entry.modified = timestamp_at(e + at_last_mod);
    // Every entry must point back to the key block of the directory that holds it.
    if (u16(e + at_header_pointer) != directory_key)
        return fail(path, "header_pointer " + std::to_string(u16(e + at_header_pointer)) +
                              " is not its directory's key block " + std::to_string(directory_key));

    // One owner id covers every block of the entry, all forks included, so a block named twice
    // within one file fails as "used twice in it".
    const std::uint32_t who = new_owner(path);
    switch (entry.storage_type) {
    case prodos_storage_seedling:
    case prodos_storage_sapling:
    case prodos_storage_tree:
        if (!claim_fork(entry.storage_type, entry.key_block, who, path, entry.blocks))
            return false;
        break;
    case prodos_storage_extended: {
        if (!claim(entry.key_block, who, path, "extended key block"))
            return false;
        entry.blocks.push_back(entry.key_block);
        const unsigned char* key = block(entry.key_block);
        // The data fork goes first, then the resource fork; before marks where each fork's blocks
        // begin in entry.blocks, so each fork's blocks_used is checked against only the blocks it
        // added.
        for (int fork : {0, resource_fork}) {
            const auto storage = static_cast<std::uint8_t>(key[fork + fork_storage]);
            const std::size_t before = entry.blocks.size();
            if (storage < prodos_storage_seedling || storage > prodos_storage_tree)
                return fail(path, std::string(fork == 0 ? "data" : "resource") + " fork's storage type " +
                                      hex(storage) + " is no fork's");
            if (!claim_fork(storage, u16(key + fork + fork_key), who, path, entry.blocks))
                return false;
            if (u16(key + fork + fork_blocks_used) != entry.blocks.size() - before)
                return fail(path, std::string(fork == 0 ? "data" : "resource") + " fork's blocks_used says " +
                                      std::to_string(u16(key + fork + fork_blocks_used)) + ", but it has " +
                                      std::to_string(entry.blocks.size() - before) + " blocks");
        }
        // The EOF kept for an extended entry is the data fork's, taken from its mini-entry in
        // place of the entry's own field; prodos_read_file reads that fork alone and relies on
        // this size.
        entry.eof = u24(key + fork_eof);
        break;
    }
    // The entry is passed as parent so that the subdirectory's header can be checked against the
    // entry's name and place; its directory blocks go into entry.blocks, so the blocks_used check
    // below compares with the chain's length.
    case prodos_storage_subdirectory:
        if (depth >= deepest_nesting)
            return fail(path, "subdirectories nested more than " + std::to_string(deepest_nesting) + " deep");
        if (!read_directory(entry.key_block, path, depth + 1, &entry, entry.blocks, entry.entries, nullptr))
            return false;
        break;
    default:
        return fail(path, "unknown storage type " + hex(entry.storage_type));
    }
    // For every storage type blocks_used must equal the blocks claimed: a sapling with 3 data
    // blocks must say 4, counting its index block.
    if (entry.blocks_used != entry.blocks.size())
        return fail(path, "blocks_used says " + std::to_string(entry.blocks_used) + ", but it has " +
                              std::to_string(entry.blocks.size()) + " blocks");
    return true;
}

// Reads the directory whose key block is key: its chain into chain, its
// active entries (and everything under them) into entries. parent is the
// entry of a subdirectory, null for the volume directory.
bool walker::read_directory(std::uint32_t key, const std::string& path, int depth, const prodos_read_entry* parent,
                            std::vector<std::uint16_t>& chain, std::vector<prodos_read_entry>& entries,
                            int* free_entries)
{
    // The volume directory uses owner 1, the first one prodos_read_volume registers; each
    // subdirectory gets a new owner for its chain of blocks.
    const std::uint32_t who = parent == nullptr ? 1 : new_owner(path);
    std::uint32_t previous = 0;
    // The chain is followed through the next pointer at +2 until a 0. claim runs before the block
    // is read for its next pointer, so only blocks inside the volume are read.
    for (std::uint32_t b = key; b != 0; b = u16(block(b) + 2)) {
        // A block already in this chain means the chain loops; this is tested before claim so that
        // the reason says so, rather than "used twice".
        if (b < total_blocks && owner[b] == who)
            return fail(path, "its chain of directory blocks loops back to block " + std::to_string(b));
        if (!claim(b, who, path, chain.empty() ? "directory key block" : "directory block"))
            return false;
        // Each block's previous pointer must name the block just before it in the chain; the key
        // block's must be 0.
        if (u16(block(b)) != previous)
            return fail(path, "directory block " + std::to_string(b) + " says the block before it is " +
                                  std::to_string(u16(block(b))) + ", not " + std::to_string(previous));
        chain.push_back(static_cast<std::uint16_t>(b));
        previous = b;
    }

    const unsigned char* header = block(key) + entries_start;
    const auto header_type = static_cast<std::uint8_t>(header[0] >> 4);
    if (parent != nullptr) {
        std::string name;
        if (header_type != storage_subdirectory_header)
            return fail(path, "its key block " + std::to_string(key) + " holds no subdirectory header (storage type " +
                                  hex(header_type) + ")");
        if (!stored_name(header, name) || !same_name(name, parent->name))
            return fail(path, "its header names it \"" + name + "\"");
        if (u16(header + at_parent_pointer) != parent->entry_block ||
            header[at_parent_entry_number] != parent->entry_number ||
            header[at_parent_entry_length] != prodos_entry_length)
            return fail(path, "its header's parent fields (block " + std::to_string(u16(header + at_parent_pointer)) +
                                  ", entry " + std::to_string(header[at_parent_entry_number]) + ", length " +
                                  hex(header[at_parent_entry_length]) + ") are not where its entry is (block " +
                                  std::to_string(parent->entry_block) + ", entry " +
                                  std::to_string(parent->entry_number) + ")");
    }
    if (header[at_entry_length] != prodos_entry_length)
        return fail(path, "entry_length " + hex(header[at_entry_length]) + ", not $27");
    if (header[at_entries_per_block] != prodos_entries_per_block)
        return fail(path, "entries_per_block " + hex(header[at_entries_per_block]) + ", not $0D");

    std::uint32_t active = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // Slot 0 of the key block is the header, so entries there start at slot 1. entry_number is
        // slot + 1, matching k = 1..13, so the first file entry of a key block is number 2.
        for (int slot = i == 0 ? 1 : 0; slot < prodos_entries_per_block; ++slot) {
            const unsigned char* e = block(chain[i]) + entries_start + slot * prodos_entry_length;
            // Storage type 0 marks an unused entry; free slots are counted only when free_entries
            // is given, which prodos_read_volume does for the volume directory.
            if ((e[0] >> 4) == 0) {
                if (free_entries != nullptr)
                    ++*free_entries;
                continue;
            }
            ++active;
            // entry_block and entry_number are set before read_entry, so that a subdirectory's
            // header can be compared with them. The reference stays valid through the call,
            // because the recursion appends only to entry.entries.
            prodos_read_entry& entry = entries.emplace_back();
            entry.entry_block = chain[i];
            entry.entry_number = static_cast<std::uint8_t>(slot + 1);
            if (!read_entry(e, key, path, depth, entry))
                return false;
        }
    }
    // Duplicates are found by sorting a copy of the names and looking for neighbours that are
    // equal; the comparison is exact, and names that passed prodos_name_is_valid are all upper
    // case.
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const prodos_read_entry& entry : entries)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    const auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice != names.end())
        return fail(path, "two of its entries are named " + *twice);
    // file_count must equal the active entries found, the header not counted.
    if (u16(header + at_file_count) != active)
        return fail(path, "file_count is " + std::to_string(u16(header + at_file_count)) + ", but " +
                              std::to_string(active) + (active == 1 ? " entry is" : " entries are") + " in use");
    return true;
}

// Whether the bit map at bit_map_pointer marks block free; false past the
// image's end.
bool bit_is_free(std::span<const unsigned char> blocks, std::uint32_t bit_map_pointer, std::uint32_t block)
{
    // Block 10 is byte 1 of the map, mask 0x20.
    const std::size_t at = static_cast<std::size_t>(bit_map_pointer) * prodos_block_size + block / 8;
    return at < blocks.size() && (blocks[at] & (0x80u >> (block % 8))) != 0;
}

// Null for block 0, which index blocks use to mark a hole, and for any block not wholly inside the
// span.
const unsigned char* block_at(std::span<const unsigned char> blocks, std::uint32_t number)
{
    const std::size_t at = static_cast<std::size_t>(number) * prodos_block_size;
    return number != 0 && at + prodos_block_size <= blocks.size() ? blocks.data() + at : nullptr;
}

// Data block n of a fork, null for one never written.
const unsigned char* fork_block(std::span<const unsigned char> blocks, std::uint8_t storage, std::uint32_t key,
                                std::uint32_t n)
{
    // Null for a key block outside the span, a hole, or n beyond what the storage type can
    // address; the caller leaves zeros there.
    const unsigned char* k = block_at(blocks, key);
    if (k == nullptr)
        return nullptr;
    switch (storage) {
    case prodos_storage_seedling:
        return n == 0 ? k : nullptr;
    case prodos_storage_sapling:
        return n < pointers_per_index ? block_at(blocks, pointer(k, n)) : nullptr;
    // With 256 pointers to an index block, n = 300 is slot 44 of the index block in master slot 1.
    case prodos_storage_tree: {
        if (n / pointers_per_index >= master_index_pointers)
            return nullptr;
        const unsigned char* index = block_at(blocks, pointer(k, n / pointers_per_index));
        return index == nullptr ? nullptr : block_at(blocks, pointer(index, n % pointers_per_index));
    }
    default:
        return nullptr;
    }
}

} // namespace

// Hands back the whole block zeroed, for a caller that will write all 512 bytes afresh.
unsigned char* prodos_span_blocks::overwrite(std::uint32_t n)
{
    unsigned char* bytes = change(n);
    std::memset(bytes, 0, prodos_block_size);
    return bytes;
}

// The comma returns set reason and then return -1; the whole-block check comes before the span is
// wrapped as blocks.
int prodos_read_volume(std::span<const unsigned char> blocks, prodos_volume_view& volume, std::string& reason)
{
    // Both outputs are reset first, so that a failed read leaves no stale entries or reason
    // behind.
    volume = prodos_volume_view{};
    reason.clear();
    if (blocks.size() % prodos_block_size != 0)
        return reason = "not a whole number of 512-byte blocks", -1;
    // Only read: nothing here changes a block.
    prodos_span_blocks image({const_cast<unsigned char*>(blocks.data()), blocks.size()});
    return prodos_read_volume(image, volume, reason);
}

int prodos_read_volume(prodos_blocks& blocks, prodos_volume_view& volume, std::string& reason)
{
    volume = prodos_volume_view{};
    reason.clear();
    const std::size_t image_blocks = blocks.count();
    // The image must reach the volume directory's key block before anything is read from it.
    if (image_blocks <= volume_directory_key)
        return reason = "too small for a ProDOS volume", -1;

    const unsigned char* key = blocks.block(volume_directory_key);
    const unsigned char* header = key + entries_start;
    // The volume directory's key block must have previous pointer 0, a volume header's storage
    // type, and a name of at least one character.
    if (u16(key) != 0 || (header[0] >> 4) != storage_volume_header || (header[0] & 0x0F) == 0)
        return reason = "not a ProDOS volume: block 2 holds no volume directory header", -1;
    if (!stored_name(header, volume.name))
        return reason = "the volume name \"" + volume.name + "\" is no ProDOS name", -1;
    volume.created = timestamp_at(header + at_creation);
    volume.access = header[at_access];
    volume.total_blocks = u16(header + at_total_blocks);
    volume.bit_map_pointer = static_cast<std::uint16_t>(u16(header + at_bit_map_pointer));
    // Rounds up: with 4096 bits to a 512-byte block, 280 blocks need 1 bit map block and 65535
    // need 16.
    volume.bit_map_blocks = (volume.total_blocks + bits_per_block - 1) / bits_per_block;
    const std::string path = "/" + volume.name;
    // total_blocks, not the image's size, bounds every block pointer from here on, so it may not
    // pass the image and must reach past the key block.
    if (volume.total_blocks > image_blocks)
        return reason = path + ": the volume has " + std::to_string(volume.total_blocks) + " blocks, the image " +
                        std::to_string(image_blocks),
               -1;
    if (volume.total_blocks <= volume_directory_key)
        return reason = path + ": total_blocks " + std::to_string(volume.total_blocks) + " is too few", -1;

    walker w{blocks, volume.total_blocks, reason, std::vector<std::uint32_t>(volume.total_blocks, 0), {}};
    // The order fixes the ids: 1 the volume directory, which read_directory assumes, 2 the loader,
    // 3 the bit map.
    w.new_owner(path);                         // 1: the volume directory
    const std::uint32_t loader = w.new_owner("the loader");
    const std::uint32_t bit_map = w.new_owner("the volume bit map");
    // Set directly because claim refuses block 0.
    w.owner[0] = loader; // no pointer can name block 0: taken outright
    if (!w.claim(1, loader, path, "loader block"))
        return -1;
    // The bit map is claimed before the directories are walked, so a file pointing into the loader
    // or the bit map fails as used by them.
    for (std::uint32_t b = 0; b < volume.bit_map_blocks; ++b)
        if (!w.claim(volume.bit_map_pointer + b, bit_map, path, "bit map block"))
            return -1;
    if (!w.read_directory(volume_directory_key, path, 0, nullptr, volume.directory_blocks, volume.entries,
                          &volume.free_entries))
        return -1;

    const unsigned char* map = nullptr;
    // map moves to the next bit map block at each multiple of bits_per_block; b % bits_per_block /
    // 8 is the byte within that block.
    for (std::uint32_t b = 0; b < volume.total_blocks; ++b) {
        if (b % bits_per_block == 0)
            map = blocks.block(volume.bit_map_pointer + b / bits_per_block);
        const bool free = (map[b % bits_per_block / 8] & (0x80u >> (b % 8))) != 0;
        // Only an owned block marked free fails; a block marked in use that nothing owns is
        // accepted and simply not counted as free.
        if (free && w.owner[b] != 0) {
            reason = "block " + std::to_string(b) + " of " + w.owners[w.owner[b] - 1] +
                     " is marked free in the bit map";
            return -1;
        }
        volume.free_blocks += free;
    }
    return 0;
}

// The first case-insensitive match, searched in directory order.
const prodos_read_entry* prodos_find_in(const std::vector<prodos_read_entry>& entries, std::string_view name)
{
    for (const prodos_read_entry& entry : entries)
        if (same_name(entry.name, name))
            return &entry;
    return nullptr;
}

// The path starts at the volume's entries, without the volume name: "/DOCS/README" finds DOCS,
// then README among its entries. An empty part, as in "A//B" or a trailing slash, gives null, and
// so does any part after a file.
const prodos_read_entry* prodos_find_entry(const prodos_volume_view& volume, std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    const std::vector<prodos_read_entry>* list = &volume.entries;
    const prodos_read_entry* found = nullptr;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (name.empty() || list == nullptr)
            return nullptr;
        found = prodos_find_in(*list, name);
        if (found == nullptr || slash == std::string_view::npos)
            return found;
        list = found->is_directory() ? &found->entries : nullptr;
        path.remove_prefix(slash + 1);
    }
}

// data is sized to eof and zero-filled, then each stored block is copied, the last one cut short:
// eof 1000 copies 512 bytes from block 0 and 488 from block 1. Holes stay zero. Extended files
// give their data fork; -1 for an unreadable key block or another storage type.
int prodos_read_file(std::span<const unsigned char> blocks, const prodos_read_entry& file,
                     std::vector<unsigned char>& data)
{
    data.clear();
    std::uint8_t storage = file.storage_type;
    std::uint32_t key = file.key_block;
    if (storage == prodos_storage_extended) {
        const unsigned char* extended = block_at(blocks, key);
        if (extended == nullptr)
            return -1;
        storage = extended[fork_storage];
        key = u16(extended + fork_key);
    }
    if (storage < prodos_storage_seedling || storage > prodos_storage_tree)
        return -1;
    data.assign(file.eof, 0);
    for (std::uint32_t n = 0; static_cast<std::size_t>(n) * prodos_block_size < data.size(); ++n) {
        const unsigned char* b = fork_block(blocks, storage, key, n);
        const std::size_t at = static_cast<std::size_t>(n) * prodos_block_size;
        if (b != nullptr)
            std::memcpy(data.data() + at, b, std::min<std::size_t>(prodos_block_size, data.size() - at));
    }
    return 0;
}

// False for a block past total_blocks or past the end of the image.
bool prodos_block_is_free(std::span<const unsigned char> blocks, const prodos_volume_view& volume,
                          std::uint32_t block)
{
    return block < volume.total_blocks && bit_is_free(blocks, volume.bit_map_pointer, block);
}
