// Clearing the hi-res page image and drawing graphic records onto it.
#include "hires/hires_page.h"

#include <cstring>

unsigned char graphic_buffer[graphic_record_size];
unsigned char page_image[page_image_size];

void clear_page()
{
    std::memset(page_image, 0, sizeof page_image);
    for (int y = 0; y < page_lines; ++y)
        std::memset(page_image + line_offset[y], 0x80, page_line_bytes);
}

static std::int32_t area_column(std::int32_t column, std::int32_t position)
{
    if (column < 0 || column >= graphic_width)
        column = 0;
    if (position < 0 || position >= grid_positions)
        position = 0;
    return grid_origin[position].x + column;
}

std::int32_t column_byte(std::int32_t column, std::int32_t position)
{
    return area_column(column, position) / 7;
}

std::int32_t column_bit(std::int32_t column, std::int32_t position)
{
    return area_column(column, position) % 7;
}

void plot_graphic(std::int32_t position)
{
    if (position < 0 || position >= grid_positions)
        return;
    if (position == 0)
        clear_page();

    const unsigned char* record = graphic_buffer;
    std::int32_t line = grid_origin[position].y;
    for (int row = 0; row < graphic_height; ++row, ++line) {
        std::int32_t column = 0;
        for (int b = 0; b < graphic_row_bytes; ++b) {
            unsigned char bits = *record++;
            for (unsigned mask = 0x80; mask != 0; mask >>= 1, ++column) {
                if ((bits & mask) == 0)
                    page_image[line_offset[line] + column_byte(column, position)] |=
                        static_cast<unsigned char>(1u << column_bit(column, position));
            }
        }
    }
}
