// The pictures vantrel-png draws before they are encoded as PNG, and the
// drawing of page images and graphic records into them.
//
// Grey picture: width x height pixels of one byte each, row by row from the
// top, each row from the left, no padding.
//
//   pixels[y * width + x]   the pixel of column x, row y
//   0                       black
//   255                     white
//   between                 greys (the contact sheet's frames)
//
// The pixels of a page and of a graphic are read from the page image itself
// with page_pixel: a lit pixel is white, an unlit one black. A graphic is
// first drawn by plot_graphic at grid position 0 of a scratch page, so its
// paper (record bits 0, lit) comes out white and its ink (bits 1) black, as
// the Apple II shows it.
#pragma once

#include "hires/hires_page.h"

#include <cstddef>

constexpr unsigned char grey_black = 0;
constexpr unsigned char grey_white = 255;

struct grey_picture {
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr; // width * height bytes, held by the caller
    // A picture in colour instead: each pixel an index into these colours
    // (red, green, blue), held by the caller.
    const unsigned char (*colours)[3] = nullptr;
    int colour_count = 0;
};

// The most pixels a picture may have: the PNG encoder's file may take about as
// many bytes again, and each dimension stays far within its limits.
constexpr long long picture_pixel_limit = 1LL << 26;

// Sets every pixel of the rectangle (clipped to the picture) to grey.
void fill_rectangle(grey_picture& picture, int x, int y, int width, int height, unsigned char grey);

// Draws the 280 x 192 pixels of page at (x, y), each as a scale x scale
// square, scale 1 to 8.
void draw_page(const page_image& page, grey_picture& picture, int x, int y, int scale);

// Draws the 88 x 52 pixels of record at (x, y), each as a scale x scale
// square (scale 1 to 8); scratch is the page it is plotted on first.
void draw_graphic(const graphic_record& record, page_image& scratch, grey_picture& picture, int x, int y,
                  int scale);

// The same, each pixel a rectangle across wide (1 to 8) and down high.
void draw_graphic(const graphic_record& record, page_image& scratch, grey_picture& picture, int x, int y,
                  int across, int down);

// Enlarges from into to, each pixel a scale x scale square; to must be
// scale times as wide and as high.
void enlarge_picture(const grey_picture& from, int scale, grey_picture& to);

// Enlarges from into to, each pixel a rectangle across pixels wide and down
// high; to must be across times as wide and down times as high.
void enlarge_picture_to(const grey_picture& from, int across, int down, grey_picture& to);
