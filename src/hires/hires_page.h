// Graphic records and the Apple II hi-res page image they are drawn on.
//
// Graphic record: 572 bytes, one 88 x 52 graphic at one bit a pixel, no header.
//
//   byte 11*r + b   row r (0..51), graphic columns 8*b .. 8*b+7 (b = 0..10)
//   bit  0x80       leftmost pixel of the byte (column 8*b)
//   bit  0x01       rightmost pixel of the byte (column 8*b+7)
//   bit value 0     ink: drawing sets this pixel on the page
//   bit value 1     paper: drawing leaves the page alone
//
// Page image: 8192 bytes, one hi-res page of 192 lines x 40 bytes.
//
//   line y starts at  1024*(y%8) + 128*((y/8)%8) + 40*(y/64)
//   byte k of a line  pixel columns 7*k .. 7*k+6, bit 0 the leftmost
//   bit 7             no pixel: 1 after clear_page, never drawn
//   bytes 120..127 of each 128-byte block belong to no line: 0 after clearing
//
// Each 128-byte block holds lines y, y+64 and y+128 (y < 64) at +0, +40, +80.
// The two pixel formats run opposite ways: a record is read most significant
// bit first, eight pixels a byte; the page is filled least significant bit
// first, seven pixels a byte.
//
// A page holds nine graphics on a 3 x 3 grid. Grid position p (0..8, row by
// row) begins at pixel column 91*(p%3) and line 54*(p/3); every such column
// is a multiple of 7, so each area starts at bit 0 of a line byte and no two
// areas share a byte.
#pragma once

#include <array>
#include <cstdint>

constexpr int graphic_width = 88;
constexpr int graphic_height = 52;
constexpr int graphic_row_bytes = 11;
constexpr int graphic_record_size = graphic_row_bytes * graphic_height; // 572

constexpr int page_image_size = 8192;
constexpr int page_lines = 192;
constexpr int page_line_bytes = 40;
constexpr int grid_positions = 9;

// The graphic being converted: filled from the library, drawn and exported.
extern unsigned char graphic_buffer[graphic_record_size];

// The one page image, written whole to a set file after each set.
extern unsigned char page_image[page_image_size];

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

// Sets every line byte to 0x80 and the 512 bytes outside lines to 0.
void clear_page();

// Draws graphic_buffer at grid position 0..8; position 0 clears the page
// first. Any other position draws nothing.
void plot_graphic(std::int32_t position);

// Line byte and bit that hold a graphic column drawn at a grid position.
// A column outside 0..87 or a position outside 0..8 is taken as 0.
std::int32_t column_byte(std::int32_t column, std::int32_t position);
std::int32_t column_bit(std::int32_t column, std::int32_t position);
