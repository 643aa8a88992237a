// A DOS 3.3 disk made by hand for the tests, byte by byte from the
// published layout (VTOC at track 17 sector 0, catalog sectors of 7 entries
// of 35 bytes from +$0B, T/S lists of pairs from +$0C), laid out as another
// maker's disk is: tracks 0-2 filled as DOS would fill them and marked in
// use, files of several types, deleted entries, a catalog of two sectors in
// use and 13 empty ones.
//
//   catalog T17 S15  entry 0  HELLO     A, locked   T/S T18 S15, data T18 S14
//                    entry 1  (deleted: $FF)
//                    entry 2  BOOT13    B, locked   T/S T18 S13, data T18 S12, S11
//                                                   $1000, 496 bytes
//                    entry 3  NOTES     T           T/S T19 S15, data T19 S14,
//                                                   never written, T19 S13
//                    entries 4-6 (deleted: $FF, SCRATCH A to C)
//   catalog T17 S14  entry 0  MUFFIN    B           T/S T20 S15, data T20 S14
//                                                   $0803, 5 bytes "HELLO"
//                    entry 1 never used: the end of the catalog
//   catalog T17 S13 .. S1: unused, chained
//
// Free: every sector of tracks 3-16 and 18-34 but those above: 486.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace master_disk {

constexpr std::size_t bytes = 143360;
constexpr std::uint32_t free_sectors = 486;

// The byte offset of track t sector s in a DOS-order image.
constexpr std::size_t at(int track, int sector) { return static_cast<std::size_t>(track) * 4096 + sector * 256; }

std::vector<unsigned char> make();

// What each file holds, as the disk's own bytes give it.
std::vector<unsigned char> hello_program();  // the Applesoft file's sector
std::vector<unsigned char> boot13_bytes();   // 496 bytes
std::vector<unsigned char> notes_sectors();  // 3 sectors, the middle one zero

} // namespace master_disk
