// The PNG encoding through stb_image_write's callback interface.
#include "png/png_encode.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Appends each piece stb_image_write hands over to the file.
void append_to_file(void* context, void* data, int size)
{
    auto& file = *static_cast<png_file*>(context);
    if (file.out_of_memory || size <= 0)
        return;
    auto length = static_cast<std::size_t>(size);
    if (file.capacity - file.size < length) {
        std::size_t capacity = file.capacity == 0 ? 4096 : file.capacity;
        while (capacity - file.size < length)
            capacity *= 2;
        auto* grown = static_cast<unsigned char*>(std::realloc(file.data, capacity));
        if (grown == nullptr) {
            file.out_of_memory = true;
            return;
        }
        file.data = grown;
        file.capacity = capacity;
    }
    std::memcpy(file.data + file.size, data, length);
    file.size += length;
}

} // namespace

int encode_png(const grey_picture& picture, png_file& file)
{
    int done = stbi_write_png_to_func(append_to_file, &file, picture.width, picture.height, 1, picture.pixels,
                                      picture.width);
    if (done == 0 || file.out_of_memory) {
        release_png(file);
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

void release_png(png_file& file)
{
    std::free(file.data);
    file = png_file{};
}
