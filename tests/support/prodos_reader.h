// A ProDOS volume read back for the tests, and every inconsistency found in it.
//
// Image: blocks of 512 bytes laid end to end in ProDOS order (.po), or the
// same blocks behind a 2IMG header. All numbers are little-endian.
//
//   2IMG header, 64 bytes
//   +$00  4  "2IMG"                    +$14  4  block count (ProDOS order)
//   +$04  4  creator                   +$18  4  offset of the blocks
//   +$08  2  header size, 64           +$1C  4  length of the blocks, 512 * count
//   +$0A  2  version, 1                +$20  8  comment offset, length
//   +$0C  4  image format, 1 = ProDOS  +$28  8  creator data offset, length
//   +$10  4  flags                     +$30 16  reserved, zero
//
// Volume: block 0-1 loader, block 2.. volume directory (normally 2..5), then
// the volume bit map, ceil(total_blocks / 4096) blocks, one bit a block, the
// most significant bit of byte 0 for block 0, 1 = free.
//
// Directory block: +$00 previous block (0 in the key block), +$02 next block
// (0 in the last), +$04 thirteen entries of $27 bytes. Entry 1 of the key
// block is the directory header. Entries are numbered 1..13 in each block.
//
//   directory header                         file entry
//   +$00     storage_type << 4 | name_length  +$00     storage_type << 4 | name_length
//   +$01 15  name                             +$01 15  name
//   +$10  8  reserved; volume: +$16 2 lower   +$10     file_type
//            case bits; subdirectory: $75     +$11  2  key_pointer
//   +$18  4  creation date, time              +$13  2  blocks_used
//   +$1C     version                          +$15  3  eof
//   +$1D     min_version                      +$18  4  creation date, time
//   +$1E     access                           +$1C  2  version, min_version: lower
//   +$1F     entry_length, $27                         case bits when bit 15 is set
//   +$20     entries_per_block, $0D           +$1E     access
//   +$21  2  file_count (active entries)      +$1F  2  aux_type
//   +$23  2  volume: bit_map_pointer          +$21  4  modification date, time
//            subdirectory: parent_pointer     +$25  2  header_pointer, the key
//   +$25  2  volume: total_blocks                      block of the directory
//   +$25     subdirectory: parent_entry_number
//   +$26     subdirectory: parent_entry_length
//
// storage_type: $0 free entry, $1 seedling (key block holds the data, eof <=
// 512), $2 sapling (key block indexes up to 256 data blocks, eof <= 128 KiB),
// $3 tree (key block indexes up to 128 index blocks), $D subdirectory, $E
// subdirectory header, $F volume directory header.
// Index block: pointer i is byte i (low) and byte 256 + i (high); 0 is a
// sparse block that reads as 512 zeros.
//
// Date word: year << 9 | month << 5 | day. Time word: hour << 8 | minute.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fields of a subdirectory's own header, in its key block.
struct prodos_subdirectory_header {
    std::uint8_t storage_type = 0;
    std::string name;
    std::uint16_t creation_date = 0;
    std::uint16_t creation_time = 0;
    std::uint8_t version = 0;
    std::uint8_t min_version = 0;
    std::uint8_t access = 0;
    std::uint8_t entry_length = 0;
    std::uint8_t entries_per_block = 0;
    std::uint16_t file_count = 0;
    std::uint16_t parent_pointer = 0;
    std::uint8_t parent_entry_number = 0;
    std::uint8_t parent_entry_length = 0;
};

// One active directory entry: a file or a subdirectory.
struct prodos_image_file {
    std::string name;              // as stored, upper case in a sound image
    std::uint16_t lower_case_bits = 0; // version | min_version << 8
    std::string cased_name;        // name, lowered where lower_case_bits says so
    std::uint8_t storage_type = 0;
    std::uint8_t file_type = 0;
    std::uint16_t aux_type = 0;
    std::uint8_t access = 0;
    std::uint16_t key_pointer = 0;
    std::uint16_t blocks_used = 0;
    std::uint32_t eof = 0;
    std::uint16_t creation_date = 0;
    std::uint16_t creation_time = 0;
    std::uint16_t modification_date = 0;
    std::uint16_t modification_time = 0;
    std::uint16_t header_pointer = 0;
    std::uint16_t entry_block = 0;  // directory block holding this entry
    std::uint8_t entry_number = 0;  // 1..13 within that block

    std::string data; // files: eof bytes, sparse blocks as zeros

    // Subdirectories ($D) only.
    prodos_subdirectory_header header;
    std::vector<std::uint16_t> directory_blocks; // chain order, key block first
    std::vector<prodos_image_file> children;

    bool is_directory() const { return storage_type == 0xD; }
};

struct prodos_volume_tree {
    bool two_img = false;         // the blocks came from behind a 2IMG header
    std::uint32_t image_blocks = 0; // blocks present in the image

    std::string name;
    std::uint16_t lower_case_bits = 0; // header +$16
    std::string cased_name;
    std::uint16_t creation_date = 0;
    std::uint16_t creation_time = 0;
    std::uint8_t version = 0;
    std::uint8_t min_version = 0;
    std::uint8_t access = 0;
    std::uint8_t entry_length = 0;
    std::uint8_t entries_per_block = 0;
    std::uint16_t file_count = 0;
    std::uint16_t bit_map_pointer = 0;
    std::uint16_t total_blocks = 0;
    std::vector<std::uint16_t> directory_blocks; // chain order from block 2
    std::vector<prodos_image_file> files;
};

// Reads a .po or 2IMG image. Returns false, with the reason in problems, when
// the image cannot be walked at all (no ProDOS volume directory at block 2, a
// size that is no whole number of blocks, an unusable 2IMG header). Otherwise
// fills out and appends one readable line to problems for each inconsistency;
// an empty problems list means the image is sound. Checked:
//  - 2IMG header size, version, block count against its data, chunk bounds;
//    total_blocks against the blocks in the image;
//  - header storage types, entry_length, entries_per_block, file_count; names
//    (stored upper case), unique within a directory; dates and times valid
//    or both zero;
//  - block chains: previous pointers, no loops, the volume directory 2..5;
//  - header_pointer of each entry; a subdirectory header's name, parent
//    pointer, entry number and entry length; its entry's eof, blocks_used
//    and file_type $0F;
//  - a file's storage type is the one its eof calls for, blocks_used counts
//    its index and non-sparse data blocks, no pointer past eof or past
//    total_blocks;
//  - every block has one owner at most, and the bit map marks used exactly
//    the owned blocks below total_blocks.
bool read_prodos_image(const std::string& bytes, prodos_volume_tree& out, std::vector<std::string>& problems);

// The entry at a path like "DIR/FILE" (names compared as stored), or null.
const prodos_image_file* find_prodos_file(const prodos_volume_tree& volume, const std::string& path);

struct prodos_date {
    int year;   // 1940..2039
    int month;  // 1..12 in a valid date
    int day;    // 1..31
    int hour;   // 0..23
    int minute; // 0..59
};

// Splits the raw date and time words. Years 0-39 are 2000-2039, 40-99 are
// 1940-1999 and 100-127 are 2000-2027.
prodos_date prodos_date_fields(std::uint16_t date, std::uint16_t time);

// name with the letters lowered whose flag is set, when bit 15 of bits is set
// (bit 14 for the first character, bit 13 for the second, ...).
std::string prodos_cased_name(const std::string& name, std::uint16_t bits);

// A 140k image's blocks in DOS 3.3 sector order (a .do or .dsk image), and
// back: within each track of 16 sectors of 256 bytes, ProDOS's sector p
// (half p % 2 of block p / 2 of the track) is DOS sector p for 0 and 15 and
// 15 - p otherwise (the ProDOS 8 Technical Reference's block and
// track-sector table).
std::string dos_order_of(const std::string& prodos_order);
std::string prodos_order_of(const std::string& dos_order);
