// The graphic record of a printshop library's .DAT file.
//
// A .DAT file is a plain sequence of graphic records, the n-th record the
// n-th graphic, with no header, count or trailer. A trailing piece shorter
// than a record is no graphic.
//
// Graphic record: 572 bytes, one 88 x 52 graphic at one bit a pixel.
//
//   byte 11*r + b   row r (0..51), graphic columns 8*b .. 8*b+7 (b = 0..10)
//   bit  0x80       leftmost pixel of the byte (column 8*b)
//   bit  0x01       rightmost pixel of the byte (column 8*b+7)
//   bit value 1     ink: black where the graphic is printed
//   bit value 0     paper
//
//     b:    0        1              10
//         +--------+--------+ ... +--------+
//   r = 0 |76543210|76543210|     |76543210|   bit 7 (0x80) is the left pixel
//         +--------+--------+ ... +--------+
//   r = 1 |        |        |     |        |
//           ...
//   r = 51
#pragma once

#include <array>

constexpr int graphic_width = 88;
constexpr int graphic_height = 52;
constexpr int graphic_row_bytes = 11;
constexpr int graphic_record_size = graphic_row_bytes * graphic_height; // 572

using graphic_record = std::array<unsigned char, graphic_record_size>;
