// A DOS 3.3 disk read back for the tests, and every inconsistency found in it.
//
// Image: 35 tracks of 16 sectors of 256 bytes, 143,360 bytes. In DOS order
// (.dsk, .do) sector s of track t lies at (16 * t + s) * 256. In ProDOS order
// (.po) the track's 4096 bytes are its eight blocks, block b holding the
// sectors 0,E / D,C / B,A / 9,8 / 7,6 / 5,4 / 3,2 / 1,F (first half, second
// half) for b = 0..7: DOS sector s lies at position s for 0 and F and 15 - s
// otherwise (the ProDOS 8 Technical Reference's tracks and sectors to blocks
// figure). Numbers are little-endian; track and sector numbers in the
// problems are decimal.
//
// VTOC, track 17 sector 0
//   +$01  2  track, sector of the first catalog sector (normally 17, 15)
//   +$03     release of DOS that initialised the disk, 3
//   +$06     volume number, 1-254
//   +$27     most track/sector pairs in one T/S list sector, 122
//   +$30     last track where sectors were allocated
//   +$31     direction of allocation, +1 ($01) or -1 ($FF)
//   +$34     tracks per disk, 35
//   +$35     sectors per track, 16
//   +$36  2  bytes per sector, 256
//   +$38     free-sector bit map, 4 bytes a track from track 0: byte +0 bits
//            7..0 for sectors F..8, byte +1 bits 7..0 for sectors 7..0,
//            1 = free; bytes +2 and +3 unused, zero
//
// Catalog sector: +$01 track, +$02 sector of the next catalog sector (track 0
// in the last), then seven file entries of $23 bytes from +$0B.
//   +$00     track of the first T/S list sector; $00: this entry and all
//            after it were never used (the end of the catalog, where DOS
//            3.3's CATALOG and its file look-up stop: what lies behind it is
//            never read, whatever it holds); $FF: a deleted file, whose
//            track moved to +$20, passed over
//   +$01     sector of the first T/S list sector
//   +$02     file type, +$80 when locked: $00 T, $01 I, $02 A, $04 B, $08 S,
//            $10 R, $20 A', $40 B'
//   +$03 30  name, characters with the high bit set, padded with $A0
//   +$21  2  sectors the file takes, its T/S lists included
//
// T/S list sector: +$01 track, +$02 sector of the next T/S list sector
// (track 0 in the last); +$05 2 the file sector of its first pair, a
// multiple of 122; +$0C 122 pairs track, sector of the file's data sectors
// in order; 0,0 is a sector never written (zeros when read).
//
// A B file's data begins with its load address and length, 2 bytes each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Kept apart from the project's own DOS 3.3 room, whose names are alike.
namespace dos33_check {

enum class dos33_order { dos, prodos };

constexpr int dos33_tracks = 35;
constexpr int dos33_sectors = 16;
constexpr std::size_t dos33_image_size = 143360;

struct dos33_ts {
    std::uint8_t track = 0;
    std::uint8_t sector = 0;
    friend bool operator==(const dos33_ts&, const dos33_ts&) = default;
};

struct dos33_vtoc {
    dos33_ts catalog;                    // +$01
    std::uint8_t dos_release = 0;        // +$03
    std::uint8_t volume = 0;             // +$06
    std::uint8_t max_pairs = 0;          // +$27
    std::uint8_t last_track = 0;         // +$30
    std::uint8_t direction = 0;          // +$31, $01 or $FF
    std::uint8_t tracks = 0;             // +$34
    std::uint8_t sectors = 0;            // +$35
    std::uint16_t bytes_per_sector = 0;  // +$36
    // Bit s set: sector s of the track is free (byte +0 << 8 | byte +1).
    std::array<std::uint16_t, dos33_tracks> free_sectors{};
};

struct dos33_file {
    std::string name;            // high bits cleared, trailing spaces trimmed
    std::uint8_t type = 0;       // +$02 without the lock bit
    bool locked = false;
    std::uint16_t sector_count = 0; // +$21, as the entry says
    dos33_ts entry_sector;       // catalog sector holding the entry
    int entry_number = 0;        // 1..7 within it
    dos33_ts first_list;         // +$00, +$01
    std::vector<dos33_ts> ts_lists; // chain order
    // One pair a file sector up to the last one written; 0,0 for a sector
    // never written.
    std::vector<dos33_ts> data_sectors;
    std::string data; // 256 bytes for each of data_sectors, zeros for 0,0

    // B files (type $04): the first four bytes of data, and the length
    // bytes after them (as many as the sectors hold).
    std::uint16_t load_address = 0;
    std::uint16_t length = 0;
    std::string contents;
};

// An entry whose first byte is $FF.
struct dos33_deleted_entry {
    std::string name;            // 29 characters, trimmed
    std::uint8_t original_track = 0; // +$20
    std::uint8_t list_sector = 0;    // +$01
    std::uint8_t type = 0;
    dos33_ts entry_sector;
    int entry_number = 0;
};

// Where an entry of the catalog is.
struct dos33_entry_place {
    dos33_ts sector;
    int entry_number = 0; // 1..7
    friend bool operator==(const dos33_entry_place&, const dos33_entry_place&) = default;
};

struct dos33_disk {
    dos33_vtoc vtoc;
    std::vector<dos33_ts> catalog; // chain order from the VTOC's pointer
    std::vector<dos33_file> files; // catalog order, up to the end of the catalog
    std::vector<dos33_deleted_entry> deleted;
    // The entries behind the end of the catalog whose first byte is not
    // $00: DOS reads none of them, nor does this reader.
    std::vector<dos33_entry_place> behind_end;
};

// Byte offset of a sector in an image of the given order.
std::size_t dos33_sector_offset(dos33_order order, int track, int sector);

// Reads a 140k image. Returns false, with the reason in problems, when it is
// not 143,360 bytes. Otherwise fills out and appends one readable line to
// problems for each inconsistency; an empty list means the disk is sound.
// Checked:
//  - the VTOC fields against the values above, the catalog pointer on the
//    disk, the unused bit map bytes zero;
//  - the catalog chain: no loop, no pointer off the disk (the chain is
//    followed whole, its sectors the catalog's, but its entries only up to
//    the end of the catalog, as DOS reads them: those behind it are listed
//    in behind_end when not $00, and are no problem);
//  - each entry: type one of the eight, name characters with the high bit,
//    name not blank nor repeated, its T/S list chain (no loop, no pointer
//    off the disk, sector offsets 0, 122, 244, ...), no data pair off the
//    disk or on track 0, the entry's sector count against its T/S lists and
//    written data sectors; a B file's length within its sectors;
//  - every sector (VTOC, catalog, a file's lists and data) has one user at
//    most and is not marked free in the bit map.
// Deleted entries are listed in deleted, their sectors not followed.
bool read_dos33_image(const std::string& bytes, dos33_order order, dos33_disk& out, std::vector<std::string>& problems);

// The sectors in use by what the disk holds, in the shape of
// vtoc.free_sectors (bit s: sector s of the track in use): the VTOC, the
// catalog chain, every file's T/S lists and written data sectors, and the
// whole of tracks 0-2 when dos_image is set (DOS itself kept there).
std::array<std::uint16_t, dos33_tracks> dos33_sectors_in_use(const dos33_disk& disk, bool dos_image);

// Appends one line for each sector whose bit in the VTOC bit map says
// otherwise than dos33_sectors_in_use.
void check_dos33_bit_map(const dos33_disk& disk, bool dos_image, std::vector<std::string>& problems);

// The file of that name (high bits cleared, trimmed), or null.
const dos33_file* find_dos33_file(const dos33_disk& disk, const std::string& name);

// "T", "I", "A", "B", "S", "R", "A'", "B'" for the type without its lock
// bit, "" for any other.
std::string dos33_type_name(std::uint8_t type);

} // namespace dos33_check
