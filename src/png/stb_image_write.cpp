// The implementation of stb_image_write (Debian's libstb-dev), compiled once
// here with the warnings its code needs relaxed for this file only.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
