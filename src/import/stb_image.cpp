// stb_image from Debian's libstb-dev, the decoder of the pictures that
// vantrel-import takes: only the formats it names, read from memory. Its
// JPEG and GIF readers are left out: fuzzed, the JPEG reader of this
// version writes past a table of its own on a crafted Huffman table.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_PNM
#include <stb_image.h>
