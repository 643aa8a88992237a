// The decoders of pictures that vantrel-import and the page share (PNG by
// libpng, JPEG by libjpeg-turbo, BMP and PNM by stb_image; vantrel-import's
// GIF decoder is its own, import/picture_decode.h, the page's browser
// decoding those), each handing the picture to a sink that fits it into the
// graphic as its rows come, so that what a PNG or JPEG picture holds in
// memory is a few of its rows whatever its size.
#pragma once

#include "inputs/picture_fit.h"

#include <cstddef>

// The most bytes of decoded pixels that a band of a BMP picture, decoded
// a band of rows at a time, may take; a smaller picture is decoded whole.
constexpr std::size_t picture_band_bytes = std::size_t{4} << 20;

struct picture_sink {
    const picture_options* options = nullptr;
    long long pixel_limit = picture_pixels_limit;
    std::size_t band_bytes = picture_band_bytes;
    picture_result* result = nullptr;
    long long in_use = 0; // bytes allocated through picture_allocate and not yet released
    double* fit_memory = nullptr;
    row_fit fit;
};

// Memory for the decoding of one picture, counted in the result's
// memory_peak: nullptr when there is none.
void* picture_allocate(picture_sink& sink, std::size_t size);
void picture_release(picture_sink& sink, void* block);

// The picture's size, as its header gives it, checked against the limits
// and the fit before anything is decoded. Gives true when its rows are to
// follow; otherwise the result says why not.
bool picture_begin(picture_sink& sink, int width, int height);

// Row y of the picture, or the part of it at columns first_x, first_x +
// step_x, ...: count pixels of channels 8-bit channels each (1 grey, 2 grey
// and alpha, 3 RGB, 4 RGBA).
void picture_row(picture_sink& sink, int y, const unsigned char* pixels, int channels, int first_x, int step_x,
                 int count);

// Each decoder gives false when bytes are no file of its format, the
// result left as it was; otherwise the result's outcome says what became of
// the picture, made once every row has come.
bool decode_png(const unsigned char* bytes, std::size_t size, picture_sink& sink);
bool decode_jpeg(const unsigned char* bytes, std::size_t size, picture_sink& sink);
bool decode_bmp_pnm(const unsigned char* bytes, std::size_t size, picture_sink& sink);

using picture_decoder = bool (*)(const unsigned char* bytes, std::size_t size, picture_sink& sink);

// Decodes the picture in bytes with the first of decoders (count of them)
// that knows its format and makes it into record: not_picture when none
// does. The size is checked against the limits before anything is decoded
// (a smaller pixel limit may be given).
picture_result picture_decoded_to_graphic(const unsigned char* bytes, std::size_t size,
                                          const picture_options& options, graphic_record& record,
                                          const picture_decoder* decoders, int count,
                                          long long pixel_limit = picture_pixels_limit);
