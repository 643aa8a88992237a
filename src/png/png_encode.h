// Encoding a grey picture as a PNG file in memory, with stb_image_write.
//
// The file is a plain PNG: the signature, IHDR (8-bit greyscale, colour
// type 0, no interlace), the picture's rows in IDAT and IEND. Encoding the
// same picture gives the same bytes on every platform.
#pragma once

#include "png/grey_picture.h"

#include <cstddef>

// A PNG file being made; release_png gives its memory back.
struct png_file {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool out_of_memory = false;
};

// Encodes picture into file (which starts empty). Gives 0, or -1 with errno
// set to ENOMEM when memory runs out; file then holds nothing.
int encode_png(const grey_picture& picture, png_file& file);

void release_png(png_file& file);
