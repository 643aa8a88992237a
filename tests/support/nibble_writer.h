// The tests' own writer of nibble and WOZ images of a 140k disk, from its
// DOS-order bytes, laid out as a DOS 3.3 disk formatter lays a track:
//
//   gap of 48 self-sync bytes (FF and two zero bits, 10 bits each)
//   then for each sector as the drive meets it, 0 .. 15:
//     address field  D5 AA 96, volume 254, track, sector, their XOR, each
//                    4-and-4 (odd bits | AA, then even bits | AA), DE AA EB
//     gap of 6 self-sync bytes
//     data field     D5 AA AD, 342 6-and-2 values XORed in a chain and the
//                    last one, DE AA EB
//     gap of 20 self-sync bytes
//
// The disk bytes of the 6-and-2 values are found here by their rule (the
// top bit set, at most one pair of zeros side by side, a pair of ones side
// by side below the top bit, neither AA nor D5, in increasing order), not
// copied from a table. DOS 3.3 sector s is the drive's sector
// {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15}[s].
//
// A .nib track is its disk bytes, then FF up to 6,656; a WOZ track is its
// bits, self-sync bytes 10 bits long. Written WOZ2 (the INFO, TMAP and TRKS
// chunks at 20, 88 and 256, the bits from block 3) or WOZ1 (6,656-byte
// track records), with the CRC-32 of the bytes after the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A fault laid on one sector of the image as it is written.
struct nibble_fault {
    enum kind_t { none, no_data_field, bad_data_checksum, no_address_field, blank_track } kind = none;
    int track = -1;
    int sector = -1; // DOS 3.3 sector
};

std::vector<unsigned char> nib_of_dos_order(std::span<const unsigned char> dos, nibble_fault fault = {});
std::vector<unsigned char> woz_of_dos_order(std::span<const unsigned char> dos, int version,
                                            nibble_fault fault = {});

// The CRC-32 of bytes, bit by bit (the test's own, for the WOZ header).
std::uint32_t test_crc32(std::span<const unsigned char> bytes);
