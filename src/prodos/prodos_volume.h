// ProDOS volumes written whole from a description of their files.
//
// Image: total_blocks blocks of 512 bytes in ProDOS order (.po, .hdv); a
// .2mg file is the 64-byte header of prodos_2mg_header, then the same blocks.
// Every pointer and count is little-endian: low byte first. Blocks of a
// volume written here:
//
//   block 0, 1            loader: the boot block of prodos/boot_block.h, which
//                         says the disk holds data and waits
//   blocks 2..5           volume directory, linked like any directory
//   blocks 6..6+m-1       volume bit map, m = ceil(total_blocks / 4096)
//   blocks 6+m..          the entries of the volume directory in order, each
//                         one's blocks together; a subdirectory's own blocks
//                         come first, then its entries the same way; a file's
//                         key block first, then its data blocks, in a tree
//                         each index block followed by its data blocks
//   the rest              free, zero
//
// Directory block (any directory, key block or not):
//
//   +$000  2  previous block of this directory, 0 in the key block
//   +$002  2  next block of this directory, 0 in the last block
//   +$004 39  entry 1: in the key block the header, else a file entry
//   +$02B 39  entry 2
//     ...     entry k at +$004 + 39*(k-1), k = 1..13
//   +$1D8 39  entry 13
//   +$1FF  1  unused, 0
//
// Volume directory header: entry 1 of block 2; offsets within the block.
//
//   +$04  1  $F0 | name_length           storage type $F: volume header
//   +$05 15  name, upper case, zero after name_length characters
//   +$14  8  reserved, 0
//   +$1C  4  creation: date (2 bytes), time (2 bytes), see below
//   +$20  1  version 0
//   +$21  1  min_version 0
//   +$22  1  access $C3
//   +$23  1  entry_length $27
//   +$24  1  entries_per_block $0D
//   +$25  2  file_count: active entries, the header not counted
//   +$27  2  bit_map_pointer 6
//   +$29  2  total_blocks
//
// Subdirectory header: entry 1 of the subdirectory's key block.
//
//   +$04  1  $E0 | name_length           storage type $E: subdirectory header
//   +$05 15  name
//   +$14  1  $75, which ProDOS 8 checks in every subdirectory header
//   +$15  7  reserved, 0
//   +$1C  4  creation
//   +$20  1  version 0
//   +$21  1  min_version 0
//   +$22  1  access (the subdirectory entry's)
//   +$23  1  entry_length $27
//   +$24  1  entries_per_block $0D
//   +$25  2  file_count
//   +$27  2  parent_pointer: the parent directory block holding its entry
//   +$29  1  parent_entry_number: that entry's number k in that block
//   +$2A  1  parent_entry_length $27
//
// File entry: offsets within the entry.
//
//   +$00  1  storage_type << 4 | name_length
//              $1 seedling: key block is the one data block, 0..512 bytes
//              $2 sapling: key block is an index block, 513..131072 bytes
//              $3 tree: key block is a master index block, 131073 bytes on
//              $D subdirectory: key block is its first directory block
//   +$01 15  name
//   +$10  1  file_type ($0F for a subdirectory)
//   +$11  2  key_pointer
//   +$13  2  blocks_used: index blocks + data blocks; directory blocks
//   +$15  3  EOF: bytes in the file; 512 * blocks for a subdirectory
//   +$18  4  creation
//   +$1C  1  version 0                   (no lower-case flags)
//   +$1D  1  min_version 0
//   +$1E  1  access
//   +$1F  2  aux_type (0 for a subdirectory)
//   +$21  4  last_mod, the same as creation
//   +$25  2  header_pointer: key block of the directory holding the entry
//
// An unused entry is 39 zero bytes.
//
// Index block (sapling, and each index block of a tree): data block n of
// the file (n = 0..255) at byte n (low) and byte 256 + n (high); 0 past the
// last. Master index block (tree): index block i (i = 0..127) at byte i and
// byte 256 + i. Every data block of a file is stored, none left sparse; the
// bytes past EOF in the last data block are 0.
//
// Volume bit map: one bit a block, block b in byte b / 8 of the map, bit
// 0x80 >> (b % 8); 1 free, 0 in use. The bits for blocks past total_blocks
// in the last bit map block are 0.
//
// Date and time, two 16-bit words stored date first:
//
//   date  bits 15..9 year, 8..5 month 1..12, 4..0 day 1..31
//   time  bits 15..13 zero, 12..8 hour 0..23, 7..6 zero, 5..0 minute 0..59
//
// The year is 40..99 for 1940..1999 and 0..39 for 2000..2039.
//
// Access byte: $80 destroy, $40 rename, $20 backup needed, $02 write,
// $01 read; the other bits 0.
//
// Names of the volume and its files: 1 to 15 characters, a letter first,
// then letters, digits and '.'; upper case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr std::uint32_t prodos_block_size = 512;
constexpr std::uint32_t prodos_min_total_blocks = 6; // an empty volume still needs 7
constexpr std::uint32_t prodos_max_total_blocks = 65535;
constexpr std::uint32_t prodos_max_file_size = 0xFFFFFF;
constexpr int prodos_max_name_length = 15;
constexpr int prodos_entry_length = 0x27;
constexpr int prodos_entries_per_block = 0x0D;
constexpr int prodos_volume_directory_blocks = 4;
constexpr int prodos_volume_directory_capacity = // the header takes one
    prodos_volume_directory_blocks * prodos_entries_per_block - 1;

constexpr std::uint8_t prodos_access_destroy = 0x80;
constexpr std::uint8_t prodos_access_rename = 0x40;
constexpr std::uint8_t prodos_access_backup = 0x20;
constexpr std::uint8_t prodos_access_write = 0x02;
constexpr std::uint8_t prodos_access_read = 0x01;
constexpr std::uint8_t prodos_access_default = 0xC3; // destroy rename write read

constexpr std::uint8_t prodos_file_type_directory = 0x0F;

// What prodos_blocks_needed answers for a description no volume can hold.
constexpr std::uint32_t prodos_never_fits = 0xFFFFFFFF;

// A date and time as directory entries store them.
struct prodos_timestamp {
    std::uint16_t date;
    std::uint16_t time;
};

// The UTC minute of unix_seconds, seconds dropped. Times before
// 1940-01-01 00:00 are stored as that minute and times after 2039-12-31
// 23:59 as that one: the first and last a ProDOS date can hold.
prodos_timestamp prodos_time_of(std::int64_t unix_seconds);

// One entry of a directory: a file, or a subdirectory with entries of its
// own (which may be subdirectories in turn).
struct prodos_entry {
    std::string name;                          // must be a valid ProDOS name
    prodos_timestamp timestamp{};              // creation and last_mod
    std::uint8_t access = prodos_access_default;
    bool is_directory = false;
    // Files only: the bytes are the caller's and must outlive the writing.
    std::uint8_t file_type = 0;
    std::uint16_t aux_type = 0;
    std::span<const unsigned char> data;
    // Subdirectories only.
    std::vector<prodos_entry> entries;
    // The caller's own number for the entry, given to its hook; not written.
    std::uint32_t tag = 0;
};

struct prodos_volume_description {
    std::string name;
    prodos_timestamp timestamp{}; // creation of the volume
    std::vector<prodos_entry> entries;
};

prodos_entry prodos_file(std::string name, std::uint8_t file_type, std::uint16_t aux_type,
                         prodos_timestamp timestamp, std::span<const unsigned char> data);
prodos_entry prodos_directory(std::string name, prodos_timestamp timestamp);

// Blocks used by a file of size bytes: 1 up to 512 bytes (an empty file
// still has its data block), 1 + data blocks up to 131072, and above that
// 1 + index blocks + data blocks.
std::uint32_t prodos_file_blocks(std::uint64_t size);

// Blocks a subdirectory of entry_count entries takes: 13 entries a block,
// its header counted as one.
std::uint32_t prodos_directory_blocks(std::size_t entry_count);

// Blocks an entry takes on a volume: a file's, or a subdirectory's own and
// those of everything under it; prodos_never_fits when no volume holds them.
std::uint32_t prodos_tree_blocks(const prodos_entry& entry);

// Blocks prodos_write_volume uses for the description on a volume of
// total_blocks (which sets the size of the bit map): the loader, the volume
// directory, the bit map, every subdirectory's blocks and every file's.
// prodos_never_fits when no volume holds it: more entries than the volume
// directory's 51, a file over 16 MiB - 1 bytes, a subdirectory of more than
// 65535 entries.
std::uint32_t prodos_blocks_needed(const prodos_volume_description& volume,
                                   std::uint32_t total_blocks);

// Where the bytes of a volume go as they are made, in order: put gives 0, or
// -1 when they could not be taken, after which nothing more is put.
class prodos_byte_sink {
public:
    virtual int put(const unsigned char* bytes, std::size_t size) = 0;
    // size zero bytes, the free blocks at the end of a volume: put as any
    // others unless the sink can leave them unwritten (a file's hole).
    virtual int put_zeros(std::size_t size);

protected:
    ~prodos_byte_sink() = default;
};

// Appends the bytes to a vector.
class prodos_vector_sink final : public prodos_byte_sink {
public:
    explicit prodos_vector_sink(std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    int put(const unsigned char* bytes, std::size_t size) override;
    int put_zeros(std::size_t size) override;

private:
    std::vector<unsigned char>& bytes_;
};

// Told of each subdirectory just before its files' blocks are made, so that
// the bytes their spans point at may be made only then: each file's bytes
// are read while its own blocks are made, and never again.
class prodos_contents_hook {
public:
    virtual void entering(const prodos_entry& directory) = 0;

protected:
    ~prodos_contents_hook() = default;
};

enum class prodos_stream_result {
    written,
    invalid,     // nothing was put: the volume cannot be written (below)
    sink_failed, // the sink refused some bytes; those before it were put
};

// Puts the total_blocks * 512 bytes of the volume into sink, in order, made
// a window at a time in the caller's window (whole blocks, at least one), so
// that no image is ever held whole. Invalid, with nothing put, when the
// window holds no block, total_blocks is outside 6..65535, a name is not
// valid or repeats another in its directory, or the volume does not fit.
// The same description always gives the same bytes.
// The hook, when there is one, is told of each subdirectory in turn.
prodos_stream_result prodos_stream_volume(const prodos_volume_description& volume, std::uint32_t total_blocks,
                                          std::span<unsigned char> window, prodos_byte_sink& sink,
                                          prodos_contents_hook* hook = nullptr);

// The same bytes into image. Returns 0, or -1 with image left empty when the
// volume cannot be written.
int prodos_write_volume(const prodos_volume_description& volume, std::uint32_t total_blocks,
                        std::vector<unsigned char>& image);

// Whether name is a ProDOS name as stored: 1 to 15 characters, 'A'-'Z'
// first, then 'A'-'Z', '0'-'9' and '.'.
bool prodos_name_is_valid(std::string_view name);

// Makes a valid name of any string, ended by a zero in out: letters are
// upper-cased, every byte that is not a letter, digit or '.' becomes '.', a
// name that does not begin with a letter gets an 'X' in front, and the name
// is cut to 15 characters. An empty string gives "X". Returns whether out
// differs from in.
bool prodos_fit_name(std::string_view in, char out[prodos_max_name_length + 1]);

// 2IMG header of a ProDOS-order image of blocks blocks, to go before them:
//
//   +$00  4  "2IMG"
//   +$04  4  creator "VNTR"
//   +$08  2  header size 64
//   +$0A  2  version 1
//   +$0C  4  image format 1: ProDOS order
//   +$10  4  flags 0: not locked, no DOS 3.3 volume number
//   +$14  4  blocks
//   +$18  4  data offset 64
//   +$1C  4  data length, blocks * 512
//   +$20  4  comment offset 0
//   +$24  4  comment length 0
//   +$28  4  creator data offset 0
//   +$2C  4  creator data length 0
//   +$30 16  reserved, 0
constexpr int prodos_2mg_header_size = 64;
std::array<unsigned char, prodos_2mg_header_size> prodos_2mg_header(std::uint32_t blocks);
