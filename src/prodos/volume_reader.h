// Reading a ProDOS volume from its blocks in memory, and checking it whole
// before anything trusts it.
//
// Input: the volume's blocks in ProDOS order, 512 bytes each, block 0 first
// (a .po image, or the blocks of a 2IMG or DOS-order image already put in
// that order). Every number is little-endian. What is read:
//
//   block 2                 key block of the volume directory, then the
//                           chain of its blocks by their next pointers
//   bit_map_pointer ..      the volume bit map, ceil(total_blocks / 4096)
//                           blocks, block b at byte b / 8, bit 0x80 >> b % 8,
//                           1 free, 0 in use
//
// Directory block:
//
//   +$000  2  previous block, 0 in the key block
//   +$002  2  next block, 0 in the last
//   +$004     entries of entry_length bytes, entries_per_block of them;
//             in the key block the first is the directory's header
//
// Directory header (volume $F, subdirectory $E), offsets within the entry:
//
//   +$00  1  storage_type << 4 | name_length
//   +$01 15  name
//   +$10  8  reserved; +$10 is $75 in a subdirectory header
//   +$18  4  creation date, time
//   +$1C  1  version
//   +$1D  1  min_version
//   +$1E  1  access
//   +$1F  1  entry_length, $27
//   +$20  1  entries_per_block, $0D
//   +$21  2  file_count: active entries
//   +$23  2  volume: bit_map_pointer; subdirectory: parent_pointer
//   +$25  2  volume: total_blocks
//   +$25  1  subdirectory: parent_entry_number
//   +$26  1  subdirectory: parent_entry_length, $27
//
// File entry:
//
//   +$00  1  storage_type << 4 | name_length; storage type 0 is an unused
//            (or deleted) entry, whatever else it holds
//   +$01 15  name
//   +$10  1  file_type
//   +$11  2  key_pointer
//   +$13  2  blocks_used
//   +$15  3  EOF
//   +$18  4  creation date, time
//   +$1C  1  version
//   +$1D  1  min_version
//   +$1E  1  access
//   +$1F  2  aux_type
//   +$21  4  last_mod date, time
//   +$25  2  header_pointer: key block of the directory holding the entry
//
// Storage types of a file entry:
//
//   $1 seedling      the key block is the one data block
//   $2 sapling       the key block indexes up to 256 data blocks
//   $3 tree          the key block indexes up to 128 index blocks
//   $5 extended      the key block holds two mini-entries, the data fork at
//                    +$000 and the resource fork at +$100:
//                      +$00 1 storage type ($1..$3), +$01 2 key block,
//                      +$03 2 blocks used, +$05 3 EOF
//   $D subdirectory  the key block is the first block of its directory
//
// Index block: pointer n at byte n (low) and byte 256 + n (high). A zero
// pointer is a block never written (a sparse file), which reads as 512 zero
// bytes; so is a zero pointer in a tree's master index block, for 256 data
// blocks.
//
// What makes a volume refused, each with its reason: a block 2 that is no
// volume directory header; total_blocks past the image; entry_length other
// than $27 or entries_per_block other than $0D; a directory chain whose
// previous pointers disagree or that loops; a pointer to block 0 (where a
// block is needed) or past total_blocks; a storage type not listed above; a
// name that is no ProDOS name; a file_count that is not the number of
// active entries; a header_pointer, a subdirectory header's parent fields or
// its storage type that disagree with where it lies; blocks_used that is not
// the blocks found; a block that two owners claim (two files, a file and a
// directory, the loader, the bit map); a block in use that the bit map marks
// free. A block the bit map marks used that nobody owns is not refused: it
// is simply never free.
#pragma once

#include "prodos/prodos_volume.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr std::uint8_t prodos_storage_seedling = 0x1;
constexpr std::uint8_t prodos_storage_sapling = 0x2;
constexpr std::uint8_t prodos_storage_tree = 0x3;
constexpr std::uint8_t prodos_storage_extended = 0x5;
constexpr std::uint8_t prodos_storage_subdirectory = 0xD;

// One active entry of a directory.
struct prodos_read_entry {
    std::string name;
    std::uint8_t storage_type = 0;
    std::uint8_t file_type = 0;
    std::uint16_t aux_type = 0;
    std::uint8_t access = 0;
    std::uint32_t eof = 0;          // the data fork's, for an extended file
    std::uint16_t key_block = 0;
    std::uint16_t blocks_used = 0;
    prodos_timestamp created{};
    prodos_timestamp modified{};
    std::uint16_t entry_block = 0;  // the directory block holding the entry
    std::uint8_t entry_number = 0;  // 1 .. entries_per_block within it
    // Every block the entry owns itself: for a file its key, index and data
    // blocks; for a subdirectory its directory blocks, in chain order (the
    // blocks of its entries are theirs).
    std::vector<std::uint16_t> blocks;
    std::vector<prodos_read_entry> entries; // a subdirectory's, in slot order

    bool is_directory() const { return storage_type == prodos_storage_subdirectory; }
};

struct prodos_volume_view {
    std::string name;
    prodos_timestamp created{};
    std::uint8_t access = 0;
    std::uint32_t total_blocks = 0;
    std::uint16_t bit_map_pointer = 0;
    std::uint32_t bit_map_blocks = 0;
    std::vector<std::uint16_t> directory_blocks; // chain order from block 2
    std::vector<prodos_read_entry> entries;      // in slot order
    std::uint32_t free_blocks = 0;               // marked free in the bit map
    int free_entries = 0;                        // unused slots of the volume directory
    // What the reader found that does not stop the volume being read but
    // that its reader should be told, as a phrase to follow "NAME: "; empty
    // when nothing (a DOS 3.3 disk whose bit map marks free a sector in use).
    std::string note;
};

// The blocks of a volume, reached one at a time, so that a volume can be
// read and changed where it lies without being held whole: in memory, or
// in a file read a block at a time as it is asked for. A block's bytes stay
// where they are for as long as the blocks do. A block that cannot be read
// reads as zeros, and the blocks' owner keeps the reason.
class prodos_blocks {
public:
    virtual std::uint32_t count() const = 0;
    // Block n (n < count()), to read.
    virtual const unsigned char* block(std::uint32_t n) = 0;
    // Block n, to be changed.
    virtual unsigned char* change(std::uint32_t n) = 0;
    // Block n zeroed, to be written whole: what it held is not read.
    virtual unsigned char* overwrite(std::uint32_t n) = 0;

protected:
    ~prodos_blocks() = default;
};

// The blocks of an image in memory, 512 bytes each from block 0 (a last
// part of a block past them is not one).
class prodos_span_blocks final : public prodos_blocks {
public:
    explicit prodos_span_blocks(std::span<unsigned char> image) : image_(image) {}
    std::uint32_t count() const override { return static_cast<std::uint32_t>(image_.size() / prodos_block_size); }
    const unsigned char* block(std::uint32_t n) override { return image_.data() + std::size_t{n} * prodos_block_size; }
    unsigned char* change(std::uint32_t n) override { return image_.data() + std::size_t{n} * prodos_block_size; }
    unsigned char* overwrite(std::uint32_t n) override;

private:
    std::span<unsigned char> image_;
};

// Reads and checks the volume in blocks (the image's blocks, of which the
// volume may take fewer than all). Only the blocks the walk needs are read:
// the directories, the bit map and the index blocks of every file.
int prodos_read_volume(prodos_blocks& blocks, prodos_volume_view& volume, std::string& reason);

// The same for an image in memory, which must be a whole number of blocks. Gives 0 with volume filled, or -1 with
// reason set to why the volume cannot be used, as a phrase to follow
// "NAME: " ("block 2 holds no ProDOS volume directory", "/ART/SET.A: index
// block 300 is past the volume's 280 blocks").
int prodos_read_volume(std::span<const unsigned char> blocks, prodos_volume_view& volume, std::string& reason);

// The entry at path, names separated by '/' and compared without regard to
// case ("ART/SET.A"; a leading '/' is allowed), or null. An empty path is
// not an entry.
const prodos_read_entry* prodos_find_entry(const prodos_volume_view& volume, std::string_view path);

// The entry named name in the list, compared without regard to case, or null.
const prodos_read_entry* prodos_find_in(const std::vector<prodos_read_entry>& entries, std::string_view name);

// The EOF bytes of a file entry of a volume read by prodos_read_volume from
// the same blocks (the data fork of an extended file), sparse blocks as
// zeros, into data. Gives -1, data empty, for a subdirectory.
int prodos_read_file(std::span<const unsigned char> blocks, const prodos_read_entry& file,
                     std::vector<unsigned char>& data);

// Whether the bit map of a volume read from blocks marks block free.
bool prodos_block_is_free(std::span<const unsigned char> blocks, const prodos_volume_view& volume,
                          std::uint32_t block);
