// Pictures written by the encoders of libpng, giflib and libjpeg-turbo,
// for the tests of vantrel-import's decoders: each from a function giving
// a pixel's red, green, blue and alpha (0 to 255).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pictures {

using pixel_of = std::function<std::array<int, 4>(int x, int y)>;

struct png_form {
    int colour_type = 6; // PNG's: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bit_depth = 8;
    bool interlaced = false;
    // For grey and RGB: a tRNS colour, written for the pixels of alpha 0
    // (grey from its red), -1 for none.
    std::array<int, 3> transparent = {-1, -1, -1};
};

// A PNG file; grey is taken from red. Palette pictures have a palette of
// the colours that occur, with their alpha in tRNS. Grey and palette
// values below 8 bits are the top bits of the 8.
std::string png(int width, int height, const png_form& form, const pixel_of& pixel);

// A PNG file of width x height pixels, RGBA of 16 bits, black in its left
// half and white in its right: every row alike, so that a large one is
// written fast.
std::string png_halves(int width, int height);

struct gif_image {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    bool local_colours = false; // the colours in a table of the image's own rather than the screen's
};

// A GIF file of a screen of width x height with one image: colours is its
// table (RGB triples, a power of two of them), index gives each image
// pixel's entry, transparent the entry a graphics control extension makes
// transparent (-1 for none).
std::string gif(int width, int height, const gif_image& image, const std::vector<std::array<int, 3>>& colours,
                const std::function<int(int x, int y)>& index, int transparent);

enum class jpeg_colours { grey, rgb, inverted_cmyk };

// A JPEG file at quality 95, baseline or progressive; alpha is not written.
// Inverted CMYK is as Adobe's programs write it, 255 for no ink.
std::string jpeg(int width, int height, jpeg_colours colours, bool progressive, const pixel_of& pixel);

// A BMP file of width x height pixels at 24 bits, white, that holds rows
// of its rows (written here: BMP has no encoder among the libraries).
std::string bmp(int width, int height, int rows);

// A progressive grey JPEG file of 8 x 8 pixels in 694 scans, each
// coefficient sent alone and refined bit by bit: valid, and more scans
// than a picture needs.
std::string jpeg_of_many_scans();

// A progressive grey JPEG file of width x height pixels of noise in 448
// scans: the DC coefficients from bit 6, then each of the 63 AC
// coefficients alone from bit 6, and each lower bit of them all refined in
// a scan of its own. Valid, and each scan goes over every block.
std::string jpeg_of_448_scans(int width, int height);

} // namespace pictures
