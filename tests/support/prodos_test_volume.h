// A small ProDOS volume laid out by hand for the tests, with one of each
// thing a volume made elsewhere may hold, and the blocks where each lies so
// that a test can damage it. Written from the layouts of Apple's ProDOS 8
// Technical Reference (chapter B.2, "ProDOS file organization"), on nothing
// of the program's own.
//
// Volume TEST.VOL, 280 blocks (a 5.25-inch disk) unless asked for more
// (up to 4096, one bit map block):
//
//   block 0-1   loader (filler bytes)
//   block 2-5   volume directory; its entries, slot by slot:
//                 block 2 entry 2  README    seedling, 100 bytes, key 7
//                 block 2 entry 3  (deleted; was OLD, key 8, now free)
//                 block 2 entry 4  PICTURE   sapling, 1500 bytes: index 9, data 10 11 12
//                 block 2 entry 5  SPARSE    sapling, 5000 bytes, data blocks 0 and 9
//                                            only: index 13, data 14 15
//                 block 2 entry 6  BIG       tree, 200000 bytes, data blocks 0 and
//                                            261 only: master 16, index 17 (data 18),
//                                            index 19 (data 20)
//                 block 2 entry 7  DOCS      subdirectory, blocks 21 22
//                 block 3 entry 1  LAST      seedling, 512 bytes, key 28
//   block 6     bit map
//   block 21-22 DOCS: entry 2 NOTE (seedling, key 23), entry 3 deleted,
//               entry 4 INNER (subdirectory, block 24), entry 5 EMPTY (0
//               bytes, key 26); block 22 entry 1 LATE (seedling, key 27)
//   block 24    INNER: entry 2 DEEP (seedling, 40 bytes, key 25)
//   29..        free; with full_directory, the volume directory's every
//               unused entry holds a seedling FILL.N of 1 byte, keys 29 on
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct prodos_test_volume {
    std::string image;                    // total_blocks * 512 bytes, ProDOS order
    std::map<std::string, std::string> data; // path ("DOCS/NOTE") -> the file's bytes
    std::uint32_t used_blocks = 0;        // blocks marked in use
};

// Offset in the image of entry number (1..13) of block.
std::size_t prodos_test_entry_at(std::uint32_t block, int number);

prodos_test_volume make_prodos_test_volume(bool full_directory = false, std::uint32_t total_blocks = 280);
