// vantrel-import's pictures: GIF decoded by giflib, here, and PNG, JPEG, BMP
// and PNM by the decoders it shares with the page.
#pragma once

#include "inputs/picture_decode.h"

#include <cstddef>

bool decode_gif(const unsigned char* bytes, std::size_t size, picture_sink& sink);

// Decodes the picture in bytes, of any format vantrel-import takes, and
// makes it into record. The size is checked against the limits before
// anything is decoded (a smaller pixel limit may be given).
inline picture_result picture_to_graphic(const unsigned char* bytes, std::size_t size,
                                         const picture_options& options, graphic_record& record,
                                         long long pixel_limit = picture_pixels_limit)
{
    constexpr picture_decoder decoders[] = {decode_png, decode_gif, decode_jpeg, decode_bmp_pnm};
    return picture_decoded_to_graphic(bytes, size, options, record, decoders, 4, pixel_limit);
}
