// Pictures made into one graphic: decoding (PNG, BMP, PNM, by
// stb_image), fitting into 88 x 52 with an area filter in linear light, and
// turning the grey levels into ink and paper.
//
// Grey levels are linear light from 0 (black) to 1 (white): each pixel's
// sRGB channels are decoded to linear light, weighed into a luminance
// (0.2126 R + 0.7152 G + 0.0722 B), and laid over white paper by its alpha,
// so a transparent pixel is paper. A graphic pixel is the average of the
// picture area it covers, each picture pixel weighed by the part of it that
// falls inside.
#pragma once

#include "library/graphic_record.h"

#include <cstddef>

// A picture may have at most this many pixels a side, and at most
// picture_pixels_limit in all; a larger one is refused before decoding.
constexpr int picture_side_limit = 16384;
constexpr long long picture_pixels_limit = 1LL << 26;

enum class fit_mode {
    contain, // the whole picture, scaled to fit keeping its proportions, centred on paper
    cover,   // scaled to fill the graphic keeping its proportions, the overflow cut off evenly
    stretch, // the whole picture onto the whole graphic
    none,    // 88 x 52 or a whole multiple of it, each graphic pixel one square of k x k
};

enum class dither_mode { none, floyd_steinberg, atkinson };

struct picture_options {
    fit_mode fit = fit_mode::contain;
    dither_mode dither = dither_mode::none;
    int threshold = 128; // --dither none: ink where the level is below that of the sRGB value 0..255
    bool invert = false; // ink and paper swapped within the picture
};

// The part of the graphic a fitted picture covers; the rest is paper.
struct fitted_area {
    int x = 0;
    int y = 0;
    int width = graphic_width;
    int height = graphic_height;
};

// Grey levels of the 88 x 52 graphic pixels, row by row.
using graphic_levels = double[graphic_height * graphic_width];

// Fits a decoded picture of width x height pixels into levels: channels
// bytes a pixel, 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA. Gives -1 for fit_mode::none when the size is not 88 x 52 times a
// whole number, -2 when memory runs out.
int fit_picture(const unsigned char* pixels, int width, int height, int channels, const picture_options& options,
                graphic_levels& levels, fitted_area& area);

// Turns the levels of area into ink and paper as options say; outside it
// the record is paper.
void levels_to_graphic(const graphic_levels& levels, const fitted_area& area, const picture_options& options,
                       graphic_record& record);

// What became of a picture.
enum class picture_outcome {
    made,
    not_picture,   // no format stb_image reads
    too_large,     // width or height over picture_side_limit or too many pixels
    corrupt,       // the header reads but the picture does not decode (truncated, damaged)
    no_memory,
    wrong_size,    // fit_mode::none and a size that is no whole multiple of 88 x 52
};

struct picture_result {
    picture_outcome outcome = picture_outcome::not_picture;
    int width = 0;
    int height = 0;
    const char* reason = ""; // stb_image's reason for a corrupt picture
};

// Decodes the picture in bytes and makes it into record. The size is
// checked against the limits before anything is decoded (a smaller pixel
// limit may be given).
picture_result picture_to_graphic(const unsigned char* bytes, std::size_t size, const picture_options& options,
                                  graphic_record& record, long long pixel_limit = picture_pixels_limit);
