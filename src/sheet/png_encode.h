// Encoding grey pictures as PNG files in memory, with libdeflate and zlib.
//
// PNG file: the signature, then chunks; every number big-endian.
//
//   offset  bytes
//   0       8      89 50 4E 47 0D 0A 1A 0A              signature
//   8       4      00 00 00 0D                          IHDR: length of its data
//   12      4      49 48 44 52 ("IHDR")                 type
//   16      4      width                                data
//   20      4      height
//   24      1      bit depth: 1, 2, 4 or 8
//   25      1      colour type: 0 greyscale, 3 palette
//   26      1      00 (deflate)  27  00 (filter method 0)  28  00 (no interlace)
//   29      4      CRC-32 of bytes 12..28               the chunk's CRC
//   33      12+3n  palette only: length 3n, "PLTE", n entries of R G B, CRC
//   ...     12+z   length z, "IDAT", the zlib stream of the rows, CRC
//   ...     12     00 00 00 00, "IEND" (49 45 4E 44), AE 42 60 82
//
// Every chunk is its data's length, its type, its data and the CRC-32 of
// type and data. The rows in the zlib stream are each a filter byte, always
// 0 (None), then the row's pixels at the bit depth from the left, the first
// pixel in the high bits of the first byte, the last byte padded with 0 bits.
//
// The form is the smallest that holds the greys the picture has: greyscale
// at the smallest depth whose levels (0 and 255 at 1 bit; multiples of 85 at
// 2, of 17 at 4) include every grey present, or a palette of those greys in
// rising order at the smallest depth that indexes them when that is smaller.
// A page or graphic of black and white is 1-bit greyscale; a contact sheet
// of black, white and the frame grey a 2-bit palette of three entries. A
// picture in colour is a palette of its own colours, in their order, at the
// smallest depth that indexes them: a colour page 4 bits, of sixteen.
//
// The rows are deflated by libdeflate, or for a page picture of noise by zlib, at
// settings fixed by the picture alone, so the same picture gives the same
// bytes on every platform with the same libdeflate and zlib (png_encode.cpp
// has the policy and why).
#pragma once

#include "sheet/grey_picture.h"

#include <cstddef>

// The first eight bytes of every PNG file.
inline constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct libdeflate_compressor;
struct z_stream_s;

// What encoding keeps from one picture to the next, so that a run of many
// pictures makes its compressors and buffers once: each compressor made at
// its first use, each buffer grown to the largest picture so far. Starts
// empty; release_png_encoder gives it all back.
struct png_encoder {
    static constexpr int levels = 13; // libdeflate's levels are 0 to 12
    libdeflate_compressor* compressors[levels] = {};
    z_stream_s* zlib_stream = nullptr; // zlib's deflate state, for pages of noise
    unsigned char* rows = nullptr; // the packed rows, each behind its filter byte
    std::size_t rows_room = 0;
    unsigned char* file = nullptr; // the file being made
    std::size_t file_room = 0;
    unsigned char* spare = nullptr; // a second try at the compressed rows
    std::size_t spare_room = 0;
};

// A PNG file made by encode_png, in the encoder's memory: it holds until
// the encoder's next picture or its release.
struct png_file {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// What a picture shows, as far as its deflating goes: a page picture of
// noise is deflated by zlib, every other picture by libdeflate.
enum class png_picture { other, page };

// Encodes picture, of at least one row, into file. Gives 0, or -1 with errno
// set to ENOMEM when memory runs out; file then holds nothing.
int encode_png(png_encoder& encoder, const grey_picture& picture, png_file& file,
               png_picture kind = png_picture::other);

void release_png_encoder(png_encoder& encoder);
