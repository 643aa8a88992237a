// The Apple II hi-res page image and the drawing of graphic records on it.
//
// Page image: 8192 bytes, one hi-res page of 192 lines x 40 bytes.
//
//   line y starts at  1024*(y%8) + 128*((y/8)%8) + 40*(y/64)
//   byte k of a line  pixel columns 7*k .. 7*k+6, bit 0 the leftmost
//   bit 7             no pixel: 1 after clear_page, never drawn
//   bytes 120..127 of each 128-byte block belong to no line: 0 after clearing
//
//   one 128-byte block (64 of them, block n at 128*n):
//   +0          +40         +80         +120   +128
//   | line y    | line y+64 | line y+128 | 8 unused |
//
//   a line byte:  bit 7 6 5 4 3 2 1 0
//                     - 6 5 4 3 2 1 0    pixel 7*k+i is bit i; bit 7 none
//
// The Apple II lights the set bits of the page. Drawing a graphic record sets
// the page bits of its paper (record bits 0) and leaves its ink (record bits
// 1) dark, so the screen shows each graphic black on a white box. A record
// is read most significant bit first, eight pixels a byte; the page is
// filled least significant bit first, seven pixels a byte.
//
// A page holds nine graphics on a 3 x 3 grid. Grid position p (0..8, row by
// row) begins at pixel column 91*(p%3) and line 54*(p/3); every such column
// is a multiple of 7, so each area starts at bit 0 of a line byte, fills
// twelve whole bytes and bits 0..3 of a thirteenth, and no two areas share
// a byte.
#pragma once

#include "library/graphic_record.h"

#include <array>
#include <cstdint>

constexpr int page_image_size = 8192;
constexpr int page_lines = 192;
constexpr int page_line_bytes = 40;
constexpr int page_columns = 280;
constexpr int grid_positions = 9;

using page_image = std::array<unsigned char, page_image_size>;

constexpr std::array<std::int32_t, page_lines> make_line_offsets()
{
    std::array<std::int32_t, page_lines> offsets{};
    for (int y = 0; y < page_lines; ++y)
        offsets[y] = 1024 * (y % 8) + 128 * ((y / 8) % 8) + 40 * (y / 64);
    return offsets;
}

// Page byte at which each of the 192 lines begins.
inline constexpr std::array<std::int32_t, page_lines> line_offset = make_line_offsets();

struct grid_point {
    std::int32_t x; // first pixel column of the area
    std::int32_t y; // first line of the area
};

// Top-left corner of each grid position's 88 x 52 area.
inline constexpr grid_point grid_origin[grid_positions] = {
    {0, 0},   {91, 0},   {182, 0},
    {0, 54},  {91, 54},  {182, 54},
    {0, 108}, {91, 108}, {182, 108},
};

// The pixel column of a graphic column drawn at a grid position. A column
// outside 0..87 or a position outside 0..8 is taken as 0.
constexpr std::int32_t area_column(std::int32_t column, std::int32_t position)
{
    if (column < 0 || column >= graphic_width)
        column = 0;
    if (position < 0 || position >= grid_positions)
        position = 0;
    return grid_origin[position].x + column;
}

// Line byte and bit that hold a graphic column drawn at a grid position,
// with the same clamping.
constexpr std::int32_t column_byte(std::int32_t column, std::int32_t position)
{
    return area_column(column, position) / 7;
}

constexpr std::int32_t column_bit(std::int32_t column, std::int32_t position)
{
    return area_column(column, position) % 7;
}

// Sets every line byte to 0x80 and the 512 bytes outside lines to 0.
void clear_page(page_image& page);

// Draws record at grid position 0..8 of a page cleared before its first. Any
// other position draws nothing.
void plot_graphic(page_image& page, std::int32_t position, const graphic_record& record);

// Reads back the record drawn at grid position 0..8: each graphic pixel is
// paper (record bit 0) where its page bit is set and ink where it is clear.
// Bit 7, the three pixel columns between areas and the lines between rows
// are not looked at, so that read_graphic(plot_graphic(record)) is record
// on a page cleared first. Any other position gives a record of all ink,
// as a place nothing was drawn into reads.
void read_graphic(const page_image& page, std::int32_t position, graphic_record& record);

// Whether pixel column x (0..279) of line y (0..191) is lit.
constexpr bool page_pixel(const page_image& page, int x, int y)
{
    return (page[line_offset[y] + x / 7] >> (x % 7) & 1) != 0;
}
