// Reading a DOS 3.3 disk of any maker from its sectors in memory, and
// checking it whole before anything trusts it.
//
// Input: the disk's sectors in DOS order, 256 bytes each, track 0 sector 0
// first (a .dsk or .do image; a .po file put in that order by
// dos33_from_prodos_order). The structures are those drawn in
// dos33/dos33_disk.h; what is read:
//
//   track 17 sector 0      the VTOC: the catalog's first sector, the size
//                          of the disk and the bit map of free sectors
//   the catalog            from the VTOC's pointer along the next pointers
//                          until a track of 0, its entries in order up to
//                          the first never used (a track of $00), where
//                          DOS's CATALOG and its look-up of a file stop: an
//                          entry behind it is never read, whatever it holds,
//                          nor are the catalog sectors past the one it is
//                          in; a deleted entry (a track of $FF) is passed
//   each file's T/S lists  from its entry along their next pointers, each
//                          pair a data sector (track 0: never written)
//
// A disk is a DOS 3.3 volume (dos33_is_volume) when its VTOC gives 16
// sectors of 256 bytes, 122 pairs a T/S list, 18 to 50 tracks (no more than
// the image holds), and a first catalog sector on the disk outside track 0.
// Other bytes of the VTOC (its first byte, the release, the volume number,
// the allocation hints) differ between makers and are not checked. A disk
// with DOS on tracks 0-2 (a System Master) is read as any other: those
// sectors belong to no file and are simply in use.
//
// What makes a volume refused by dos33_read_volume, each with its reason:
// not a volume by the checks above; a catalog sector or T/S list sector
// off the disk (track past the VTOC's, sector past 15) or on track 0, a
// data sector off the disk; a catalog chain or T/S list chain that comes
// back to a sector already read (a loop), and any sector claimed twice (by
// the VTOC, the catalog, two files or one file twice); a B file with no
// data sector, or whose length, after its 4-byte header, runs past its
// data sectors. The sector counts in the entries and the offsets in the
// T/S lists are not checked (makers differ), nor
// sectors the bit map marks in use that nobody owns. A sector in use that
// the bit map marks free does not stop the disk being read, as DOS reads it,
// but DOS's next SAVE may write over it: it is counted in free_but_used and
// said in free_but_used_reason.
//
// Past the catalog's end, the chain of catalog sectors DOS made goes on:
// the entries from the first never used on, and the sectors the chain goes
// on to while each is on the disk off track 0, owned by nothing read and
// marked in use in the bit map, are the room where new entries go
// (dos33/dos33_update.h). Nothing in them is checked, since DOS reads none
// of it; the room ends silently at the first sector that is not such.
#pragma once

#include "dos33/dos33_disk.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where DOS sector s of a track lies in a ProDOS-order file: at 256 *
// dos33_prodos_position[s] within the track's 4096 bytes. (ProDOS block b
// is track b / 8, positions 2 (b % 8) and 2 (b % 8) + 1.)
inline constexpr std::array<std::uint8_t, dos33_sectors_per_track> dos33_prodos_position = {
    0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15};

// The sectors of a ProDOS-order file in DOS order, into sectors; the file's
// whole tracks only (a part track at its end is dropped).
void dos33_from_prodos_order(std::span<const unsigned char> file, std::vector<unsigned char>& sectors);

// The sectors in DOS order (as read by dos33_from_prodos_order) put back in
// ProDOS order into file, which must be as long.
void dos33_to_prodos_order(std::span<const unsigned char> sectors, std::span<unsigned char> file);

// The largest DOS 3.3 disk a VTOC can describe: 50 tracks, as many as its
// bit map has room for.
inline constexpr std::size_t dos33_largest_disk = std::size_t{50} * dos33_track_size;

// Whether track 17 sector 0 is shaped as a VTOC: 16 sectors of 256 bytes,
// 122 pairs a T/S list, 18 to 50 tracks; the first of the checks of
// dos33_is_volume, the quick look of a reader telling file systems apart.
// Track 17 sector 0 lies at the same place in DOS and in ProDOS order, so
// sectors may be in either.
bool dos33_shows_vtoc(std::span<const unsigned char> sectors);

// Whether the sectors hold a DOS 3.3 volume by the checks of its VTOC
// above; when not, reason says why ("track 17 sector 0 holds no DOS 3.3
// VTOC: ...").
bool dos33_is_volume(std::span<const unsigned char> sectors, std::string& reason);

// One file of the catalog.
struct dos33_read_entry {
    std::string name;              // bit 7 of each byte cleared, the padding spaces dropped
    std::uint8_t type = 0;         // the type byte without the lock bit
    bool locked = false;
    std::uint16_t sector_count = 0; // as the entry gives it
    std::uint16_t entry_sector = 0; // the catalog sector holding the entry, by number
    int entry_index = 0;            // 0..6 within it
    std::vector<std::uint16_t> lists; // its T/S list sectors in chain order, by number
    // Its data sectors in file order, by number; 0 for one never written.
    // Those never written past the last one written are not listed.
    std::vector<std::uint16_t> data;
    // B files: the header of the first data sector.
    std::uint16_t load_address = 0;
    std::uint16_t length = 0;

    bool is_binary() const { return type == dos33_type_binary; }
    // 'T', 'I', 'A', 'B', 'S', 'R', 'a', 'b' for the types of the drawing;
    // '?' for any other.
    char type_letter() const;
};

struct dos33_volume_view {
    std::uint8_t volume = 0;
    std::uint32_t tracks = 0;                // as the VTOC gives them
    // Its sectors in chain order: those DOS reads, then the room past its end.
    std::vector<std::uint16_t> catalog;
    std::size_t catalog_read = 0;            // of those, the ones DOS reads
    // Where DOS stops: the first entry never used, counted over the
    // entries of catalog in order, 7 a sector; -1 when there is none.
    int end_entry = -1;
    std::vector<dos33_read_entry> files;     // in catalog order
    int free_entries = 0;                    // entries deleted before the end, and from the end on
    std::uint32_t free_sectors = 0;          // marked free in the bit map
    std::uint32_t free_but_used = 0;         // of those, owned by the VTOC, the catalog or a file
    // When free_but_used is not 0, a phrase to follow "NAME: ": "track 18
    // sector 10 of HEART is marked free in the bit map", or "track 18 sector
    // 10 of HEART and 3 other sectors in use are marked free in the bit map".
    std::string free_but_used_reason;
};

// Reads and checks the volume in sectors (DOS order). Gives 0 with volume
// filled, or -1 with reason set to why the disk cannot be used, as a phrase
// to follow "NAME: " ("catalog sector at track 17 sector 3 comes back to
// one already read", "HEART: length 700 is past its 2 data sectors").
int dos33_read_volume(std::span<const unsigned char> sectors, dos33_volume_view& volume, std::string& reason);

// The bytes of a file of a volume read by dos33_read_volume from the same
// sectors, into data: for a B file the length bytes after its header; for
// any other type every data sector's 256 bytes, those never written as
// zeros.
void dos33_read_file(std::span<const unsigned char> sectors, const dos33_read_entry& file,
                     std::vector<unsigned char>& data);

// The file named name, compared exactly, or null.
const dos33_read_entry* dos33_find_file(const dos33_volume_view& volume, std::string_view name);

// Whether the bit map of the volume marks the sector free.
bool dos33_sector_is_free(std::span<const unsigned char> sectors, std::uint32_t track, std::uint32_t sector);
