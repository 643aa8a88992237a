// Drawing page images and graphic records into grey pictures.
#include "png/grey_picture.h"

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

// Draws the width x height pixels of page starting at page pixel (left, top).
void draw_page_area(const page_image& page, int left, int top, int width, int height, grey_picture& picture, int x,
                    int y, int scale)
{
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            put_square(picture, x + column * scale, y + row * scale, scale,
                       page_pixel(page, left + column, top + row) ? grey_white : grey_black);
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
    draw_page_area(page, 0, 0, page_columns, page_lines, picture, x, y, scale);
}

void draw_graphic(const graphic_record& record, page_image& scratch, grey_picture& picture, int x, int y,
                  int scale)
{
    clear_page(scratch);
    plot_graphic(scratch, 0, record);
    draw_page_area(scratch, grid_origin[0].x, grid_origin[0].y, graphic_width, graphic_height, picture, x, y,
                   scale);
}

void enlarge_picture(const grey_picture& from, int scale, grey_picture& to)
{
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x)
            put_square(to, x * scale, y * scale, scale,
                       from.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) +
                                   static_cast<std::size_t>(x)]);
}
