// Images of 16-sector 5.25-inch disks kept as the drive sees them, nibbles
// or bits on each track, decoded to the 143,360 bytes of a DOS-order image.
//
// .woz: a header, then chunks; all fields little-endian:
//
//   +$00  4  "WOZ1" or "WOZ2"
//   +$04  4  FF 0A 0D 0A
//   +$08  4  CRC-32 of every byte from +$0C to the end (0: not computed)
//   +$0C ..  chunks, each:
//              +0  4  id: "INFO", "TMAP", "TRKS", or another (passed over)
//              +4  4  size of the data that follows
//              +8 ..  data
//
//   INFO     +0  1  version;  +1  1  disk type: 1 for 5.25-inch, 2 for 3.5
//   TMAP     160 bytes, one a quarter track: the track record holding
//            quarter track q, FF for none. Track t is quarter track 4 t.
//   TRKS     WOZ1: track records of 6,656 bytes, record n at 6,656 n:
//              +0     6646  the bits, the first in bit 7 of byte 0
//              +6646  2     bytes used   +6648  2  bits in the track
//              +6650  6     splice point, nibble, bit count, reserved
//            WOZ2: 160 records of 8 bytes, then the bits in 512-byte blocks:
//              +0  2  first block of the bits, from the start of the file
//              +2  2  blocks    +4  4  bits in the track
//
// .nib: 35 tracks of 6,656 nibbles each (232,960 bytes), track t at
// 6,656 t, each track read from its start round to its start again.
//
// A track is circular: its last bit is followed by its first. Read as a
// drive reads it, bits are shifted in until the top bit of the byte is set,
// which is a nibble. A sector is two fields, found in that stream:
//
//   address field  D5 AA 96, then four bytes each as two nibbles in 4-and-4
//                  (1a1a1a1a 1b1b1b1b: odd bits, then even bits): volume,
//                  track, sector, and volume ^ track ^ sector; then DE AA
//   data field     D5 AA AD, then 343 nibbles of 6-and-2, then DE AA:
//                  each nibble one of 64 disk bytes (96 .. FF: the top bit
//                  set, at most one pair of zeros side by side, a pair of
//                  ones side by side below the top bit, neither AA nor D5),
//                  a value of 6 bits; each value is the XOR of the one before it (0
//                  before the first) and the one written. The 342 written
//                  values: 86 of the low two bits of the bytes (value i:
//                  bits 1,0 of byte i+172, i+86 and i, each pair swapped,
//                  at bits 5,4 / 3,2 / 1,0), then 256 of the top six bits
//                  of each byte; the 343rd nibble is the last value itself.
//
// The sector number in the address field is the sector as the drive meets
// it; DOS 3.3 sector s (the .dsk's sector s, at 4096 t + 256 s) is the
// drive's sector {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15}[s],
// whether the disk holds DOS 3.3 or ProDOS.
//
// Decoding never runs away: every offset and length is checked against the
// file's size, a chunk walk moves on at least 8 bytes a chunk, and each
// track is read once round and then 6,400 bits (800 nibbles) more from its
// start, enough for a sector lying across the track's start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr std::size_t nibble_tracks = 35;
constexpr std::size_t nibble_sectors_per_track = 16;
constexpr std::size_t nibble_track_bytes = 6656; // a .nib track, a WOZ1 record
constexpr std::size_t nibble_image_bytes = nibble_tracks * nibble_track_bytes;

enum class nibble_format {
    woz, // .woz, WOZ1 or WOZ2
    nib, // .nib
};

// Why a sector did not decode.
enum class sector_damage : std::uint8_t {
    none,
    no_bits,          // the track has no bits: none in the map, or 0 long
    no_address_field, // no address field names it
    no_data_field,    // its address field is followed by no data field
    bad_data,         // its data field's checksum or nibbles are wrong
};

// The phrase for damage: "no data field".
const char* sector_damage_phrase(sector_damage damage);

// A disk decoded: its sectors in DOS order (track t sector s at
// 4096 t + 256 s, as in a .dsk), each sector that did not decode zero, and
// why, by 16 t + s.
struct nibble_disk {
    std::vector<unsigned char> sectors;
    std::array<sector_damage, nibble_tracks * nibble_sectors_per_track> damage{};
    bool damaged() const;
};

// Decodes file, an image of that format. Gives -1, with reason a phrase to
// follow "NAME: ", when the file is no such image (its header, CRC, chunks
// or size); a sector that does not decode is marked in disk.damage and the
// rest of the disk read.
int nibble_decode(std::span<const unsigned char> file, nibble_format format, nibble_disk& disk,
                  std::string& reason);

// The CRC-32 of bytes (the polynomial EDB88320, reflected, as zlib's).
std::uint32_t nibble_crc32(std::span<const unsigned char> bytes);
