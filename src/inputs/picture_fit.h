// Pictures made into one graphic, for vantrel-import and the page, whose
// decoders hand over the rows (inputs/picture_decode.h; the page's browser
// decodes PNG and GIF): fitting into 88 x 52 with an area filter in linear light as the rows come, and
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
#include "prodos/image_container.h"

#include <array>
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

// A picture being fitted into the graphic row by row, in any order and in
// parts, so that no more than a row of it need be held: each graphic pixel
// is the sum of the picture pixels that fall in it, each weighed by the part
// of it inside, over the sum of the weights.
struct row_fit {
    int width = 0;
    int height = 0;
    bool invert = false;
    fitted_area area;
    double sx = 0; // the source rectangle, in picture pixels, mapped onto area
    double sy = 0;
    double step_y = 0;
    // Each graphic column's picture columns and their weights.
    double* column_weights = nullptr; // width + 2 * graphic_width + 2 of them
    double* row_levels = nullptr;     // width: the levels of the row being added
    int first_columns[graphic_width] = {};
    int column_counts[graphic_width] = {};
    int weight_starts[graphic_width] = {};
    double column_totals[graphic_width] = {};
    int first_source_column = 0;
    int end_source_column = 0;
    double row_totals[graphic_height] = {};
    double sums[graphic_height][graphic_width] = {};
    double red[256] = {}; // the linear light of each sRGB value, weighed as each channel's share of the luminance
    double green[256] = {};
    double blue[256] = {};
};

// The doubles of memory row_fit_begin needs for a picture width pixels wide.
std::size_t row_fit_memory(int width);

// Sets fit up for a picture of width x height pixels (at least 1 x 1),
// with memory of row_fit_memory(width) doubles. Gives -1 for
// fit_mode::none when the size is not 88 x 52 times a whole number.
int row_fit_begin(row_fit& fit, int width, int height, const picture_options& options, double* memory);

// Adds picture row y, or the part of it at columns first_x, first_x +
// step_x, ...: count pixels of channels bytes each, 1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA. Every pixel of the picture is to be added once.
void row_fit_add(row_fit& fit, int y, const unsigned char* pixels, int channels, int first_x, int step_x, int count);

// The levels of the graphic once every pixel is added.
void row_fit_end(const row_fit& fit, graphic_levels& levels, fitted_area& area);

// Turns the levels of area into ink and paper as options say; outside it
// the record is paper.
void levels_to_graphic(const graphic_levels& levels, const fitted_area& area, const picture_options& options,
                       graphic_record& record);

// What became of a picture.
enum class picture_outcome {
    made,
    not_picture,   // no format the decoders read
    too_large,     // width or height over picture_side_limit or too many pixels
    corrupt,       // the header reads but the picture does not decode (truncated, damaged)
    no_memory,
    wrong_size,    // fit_mode::none and a size that is no whole multiple of 88 x 52
};

struct picture_result {
    picture_outcome outcome = picture_outcome::not_picture;
    int width = 0;
    int height = 0;
    char reason[96] = {}; // the reason a picture is corrupt
    long long memory_peak = 0; // the most bytes the decoding held at once (of what it allocates, and libpng)
};

// Sets result corrupt for reason.
void picture_damaged(picture_result& result, const char* reason);

// What the size a picture's header gives allows, before anything is
// decoded: made when it may be fitted, else too_large (a side over
// picture_side_limit or more than pixel_limit pixels), wrong_size
// (fit_mode::none and no whole multiple of 88 x 52), or corrupt (no pixels).
picture_outcome picture_size_outcome(int width, int height, const picture_options& options,
                                     long long pixel_limit = picture_pixels_limit);

// The reason a picture that was not made is refused, as vantrel-import says
// it after the file's name ("a picture of 90000 x 2 pixels is too large
// ..."); empty for made and no_memory, which are not said so.
void picture_refusal(const picture_result& result, char (&text)[256]);

// Whether a PNG file's chunks each lie whole within its bytes, up to its
// IEND: a file claiming a chunk longer than itself is damaged ("a chunk
// runs past the end of the file"), told so before any decoding. True for
// bytes that are no PNG file.
bool png_chunks_fit(const unsigned char* bytes, std::size_t size);

// The reason a file that is no kind of input vantrel-import takes is
// refused, every kind named, the disk images by the suffixes of the table:
// "not a MiniPix file (576 bytes ending in FF FF FF FF), a page image (8192
// bytes), a directory vantrel made, text art, a picture (PNG, GIF, JPEG,
// BMP, PNM) or a disk image (.po, .hdv, .2mg, .do, .dsk, .woz, .nib)".
constexpr std::array<char, 256> make_no_import_input()
{
    std::array<char, 256> text{};
    std::size_t at = 0;
    for (const char* part : {"not a MiniPix file (576 bytes ending in FF FF FF FF), a page image (8192 bytes), a "
                             "directory vantrel made, text art, a picture (PNG, GIF, JPEG, BMP, PNM) or a disk image (",
                             prodos_image_suffix_list.data(), ")"})
        for (const char* c = part; *c != '\0' && at + 1 < text.size(); ++c)
            text[at++] = *c;
    return text;
}
inline constexpr std::array<char, 256> no_import_input_text = make_no_import_input();
inline constexpr const char* no_import_input = no_import_input_text.data();
