// Drawing page images and graphic records into grey pictures.
#include "sheet/grey_picture.h"

#include <array>
#include <cstring>

namespace {

// Fills the scale x scale square of one source pixel; the caller keeps it
// within the picture.
void put_square(grey_picture& picture, int x, int y, int scale, unsigned char grey)
{
    for (int dy = 0; dy < scale; ++dy)
        std::memset(picture.pixels + static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(picture.width) +
                        static_cast<std::size_t>(x),
                    grey, static_cast<std::size_t>(scale));
}

// The 7 * Scale picture bytes of each of the 128 values of a line byte's
// pixel bits, bit 0 the leftmost pixel.
template <int Scale>
constexpr std::array<std::array<unsigned char, 7 * Scale>, 128> make_byte_pixels()
{
    std::array<std::array<unsigned char, 7 * Scale>, 128> table{};
    for (int bits = 0; bits < 128; ++bits)
        for (int i = 0; i < 7 * Scale; ++i)
            table[static_cast<std::size_t>(bits)][static_cast<std::size_t>(i)] =
                (bits >> (i / Scale) & 1) != 0 ? grey_white : grey_black;
    return table;
}

template <int Scale>
constexpr std::array<std::array<unsigned char, 7 * Scale>, 128> byte_pixels = make_byte_pixels<Scale>();

// Draws the width x height pixels of page starting at page pixel (left, top):
// each page line once into the picture's row, a line byte's seven pixels at
// a time, each pixel Scale bytes wide, then copied into the down - 1 rows
// under it.
template <int Scale>
void draw_page_area(const page_image& page, int left, int top, int width, int height, grey_picture& picture, int x,
                    int y, int down)
{
    const std::size_t picture_width = static_cast<std::size_t>(picture.width);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * Scale;
    for (int row = 0; row < height; ++row) {
        unsigned char* first = picture.pixels + static_cast<std::size_t>(y + row * down) * picture_width +
                               static_cast<std::size_t>(x);
        unsigned char* to = first;
        const unsigned char* byte = page.data() + line_offset[top + row] + left / 7;
        int bit = left % 7;
        for (int column = 0; column < width; ++byte) {
            const int count = width - column < 7 - bit ? width - column : 7 - bit;
            const unsigned bits = *byte >> bit;
            if (count == 7) {
                std::memcpy(to, byte_pixels<Scale>[bits & 0x7F].data(), 7 * Scale);
                to += 7 * Scale;
            } else {
                for (int k = 0; k < count; ++k, to += Scale)
                    std::memset(to, (bits >> k & 1) != 0 ? grey_white : grey_black, Scale);
            }
            column += count;
            bit = 0;
        }
        for (int i = 1; i < down; ++i)
            std::memcpy(first + static_cast<std::size_t>(i) * picture_width, first, row_bytes);
    }
}

void draw_page_area(const page_image& page, int left, int top, int width, int height, grey_picture& picture, int x,
                    int y, int across, int down)
{
    switch (across) {
    case 1:
        return draw_page_area<1>(page, left, top, width, height, picture, x, y, down);
    case 2:
        return draw_page_area<2>(page, left, top, width, height, picture, x, y, down);
    case 3:
        return draw_page_area<3>(page, left, top, width, height, picture, x, y, down);
    case 4:
        return draw_page_area<4>(page, left, top, width, height, picture, x, y, down);
    case 5:
        return draw_page_area<5>(page, left, top, width, height, picture, x, y, down);
    case 6:
        return draw_page_area<6>(page, left, top, width, height, picture, x, y, down);
    case 7:
        return draw_page_area<7>(page, left, top, width, height, picture, x, y, down);
    default:
        return draw_page_area<8>(page, left, top, width, height, picture, x, y, down);
    }
}

} // namespace

void fill_rectangle(grey_picture& picture, int x, int y, int width, int height, unsigned char grey)
{
    int left = x < 0 ? 0 : x;
    int top = y < 0 ? 0 : y;
    int right = x + width > picture.width ? picture.width : x + width;
    int bottom = y + height > picture.height ? picture.height : y + height;
    if (left >= right)
        return;
    for (int row = top; row < bottom; ++row)
        std::memset(picture.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.width) +
                        static_cast<std::size_t>(left),
                    grey, static_cast<std::size_t>(right - left));
}

void draw_page(const page_image& page, grey_picture& picture, int x, int y, int scale)
{
    draw_page_area(page, 0, 0, page_columns, page_lines, picture, x, y, scale, scale);
}

void draw_graphic(const graphic_record& record, page_image& scratch, grey_picture& picture, int x, int y,
                  int scale)
{
    draw_graphic(record, scratch, picture, x, y, scale, scale);
}

void draw_graphic(const graphic_record& record, page_image& scratch, grey_picture& picture, int x, int y,
                  int across, int down)
{
    clear_page(scratch);
    plot_graphic(scratch, 0, record);
    draw_page_area(scratch, grid_origin[0].x, grid_origin[0].y, graphic_width, graphic_height, picture, x, y,
                   across, down);
}

void enlarge_picture(const grey_picture& from, int scale, grey_picture& to)
{
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x)
            put_square(to, x * scale, y * scale, scale,
                       from.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) +
                                   static_cast<std::size_t>(x)]);
}

void enlarge_picture_to(const grey_picture& from, int across, int down, grey_picture& to)
{
    for (int y = 0; y < from.height; ++y) {
        unsigned char* row = to.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(down) *
                                             static_cast<std::size_t>(to.width);
        for (int x = 0; x < from.width; ++x)
            std::memset(row + static_cast<std::size_t>(x) * static_cast<std::size_t>(across),
                        from.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) +
                                    static_cast<std::size_t>(x)],
                        static_cast<std::size_t>(across));
        for (int dy = 1; dy < down; ++dy)
            std::memcpy(row + static_cast<std::size_t>(dy) * static_cast<std::size_t>(to.width), row,
                        static_cast<std::size_t>(to.width));
    }
}
