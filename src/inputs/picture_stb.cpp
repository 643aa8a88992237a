// BMP and PNM pictures, decoded by stb_image from Debian's libstb-dev:
// only those formats, read from memory. Its readers of them take a file cut
// short as one whose missing bytes are 0, and its BMP reader allocates the
// whole picture before it reads a row, so that a file of a few bytes
// claiming a large picture would take that much memory; the headers are
// walked here first, and files that cannot hold the pixels they claim are
// refused before stb_image sees them. A large BMP picture is decoded in
// bands of rows, each handed to stb_image as a BMP file of its own, so
// that what it holds at once is a band's pixels, whatever the picture's
// size (a BMP file of one bit a pixel holds 24 times fewer bytes than
// stb_image would make of it whole).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ONLY_BMP
#define STBI_ONLY_PNM
#include <stb_image.h>

#include "inputs/picture_decode.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A PNM header (P5 grey or P6 colour) as stb_image reads it. Its reader
// takes the numbers into an int digit by digit with no check, so that a
// header of many digits overflows it, and it does not check that the
// pixels are there: a file cut short would be decoded from memory never
// written. The header is walked here as that reader walks it (whitespace
// and '#' comments skipped, digits read while bytes are left, a 0 taken
// for each byte past the end), and such files are refused before it sees
// them.
namespace {

struct pnm_header {
    bool numbers_fit = true;
    int channels = 0;          // 0 when the file is no PNM file
    int numbers[3] = {};       // width, height, greatest value
    std::size_t pixels_at = 0; // where the pixels start
};

// The bytes of pixels that the header says follow it, for a width and
// height already within the limits.
long long pnm_pixel_bytes(const pnm_header& header)
{
    return static_cast<long long>(header.channels) * header.numbers[0] * header.numbers[1] *
           (header.numbers[2] > 255 ? 2 : 1);
}

pnm_header read_pnm_header(const unsigned char* bytes, std::size_t size)
{
    pnm_header header;
    if (size < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return header; // no PNM file that stb_image reads: nothing to check
    std::size_t at = 2;
    const auto next = [&] { return at < size ? bytes[at++] : static_cast<unsigned char>(0); };
    const auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    unsigned char c = next();
    for (int& value : header.numbers) {
        for (;;) {
            while (at < size && space(c))
                c = next();
            if (at >= size || c != '#')
                break;
            while (at < size && c != '\n' && c != '\r')
                c = next();
        }
        while (at < size && c >= '0' && c <= '9') {
            if (value > (INT_MAX - (c - '0')) / 10) {
                header.numbers_fit = false;
                return header;
            }
            value = value * 10 + (c - '0');
            c = next();
        }
    }
    header.channels = bytes[1] == '6' ? 3 : 1;
    header.pixels_at = at;
    return header;
}

} // namespace


namespace {

// What stb_image said of a picture it could not decode, said in result:
// no memory, or damaged with its reason.
void say_stb_failure(picture_result& result)
{
    const char* reason = stbi_failure_reason();
    if (reason != nullptr && std::string_view(reason) == "outofmem")
        result.outcome = picture_outcome::no_memory;
    else
        picture_damaged(result, reason != nullptr ? reason : "unreadable");
}

unsigned byte_at(const unsigned char* bytes, std::size_t size, std::size_t at)
{
    return at < size ? bytes[at] : 0;
}

unsigned long long little_endian(const unsigned char* bytes, std::size_t size, std::size_t at, int count)
{
    unsigned long long value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | byte_at(bytes, size, at + static_cast<std::size_t>(i));
    return value;
}

// Whether a BMP file of width x height pixels (as its header says) holds
// its pixels: nullptr when it does, else the reason it is damaged. The
// header is read as stb_image reads it; each row is padded to 4 bytes.
const char* bmp_damage(const unsigned char* bytes, std::size_t size, int width, int height)
{
    const unsigned long long offset = little_endian(bytes, size, 10, 4);
    const unsigned long long header = little_endian(bytes, size, 14, 4);
    const bool core = header == 12;
    const unsigned bpp = static_cast<unsigned>(little_endian(bytes, size, core ? 24 : 28, 2));
    const unsigned long long compression = core ? 0 : little_endian(bytes, size, 30, 4);
    unsigned long long header_end = 14 + header;
    if ((header == 40 || header == 56) && compression == 3)
        header_end += 12; // the colour masks
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return "its pixels have a number of bits that BMP does not have";
    if (offset < header_end)
        return "its pixels start inside its header";
    const unsigned long long row = (static_cast<unsigned long long>(width) * bpp + 31) / 32 * 4;
    if (offset > size || row * static_cast<unsigned long long>(height) > size - offset)
        return "its pixels run past the end of the file";
    return nullptr;
}

struct bmp_layout {
    std::size_t prefix = 0;  // the bytes of the headers and palette a band's file begins with
    std::size_t offset = 0;  // where the file's rows start
    std::size_t row = 0;     // the bytes of a row, padded to 4
    bool top_down = false;   // rows from the top; else from the bottom, as is usual
    bool short_header = false;
    bool alpha_default = false; // 32 bits with the default masks: stb_image makes a picture of no alpha opaque
};

// How a BMP file that stb_image's header reader takes is laid out, for
// its bands, or false when it is none that the bands are made for (such a
// file is given to stb_image whole, which says what is wrong with it).
bool bmp_layout_of(const unsigned char* bytes, std::size_t size, int width, bmp_layout& layout)
{
    const unsigned long long offset = little_endian(bytes, size, 10, 4);
    const unsigned long long header = little_endian(bytes, size, 14, 4);
    layout.short_header = header == 12;
    const unsigned bpp = static_cast<unsigned>(little_endian(bytes, size, layout.short_header ? 24 : 28, 2));
    const unsigned long long compression = layout.short_header ? 0 : little_endian(bytes, size, 30, 4);
    if (offset > size)
        return false;
    layout.offset = static_cast<std::size_t>(offset);
    layout.row = static_cast<std::size_t>((static_cast<unsigned long long>(width) * bpp + 31) / 32 * 4);
    layout.top_down = !layout.short_header && static_cast<std::int32_t>(little_endian(bytes, size, 22, 4)) < 0;
    layout.alpha_default = !layout.short_header && bpp == 32 && compression == 0;
    if (bpp >= 16) {
        layout.prefix = layout.offset; // stb_image takes only pixels right after the headers
    } else {
        // stb_image's count of the palette's entries, which a band's file
        // keeps by ending just after them.
        const long long entries = layout.short_header ? (static_cast<long long>(offset) - 14 - 24) / 3
                                                      : (static_cast<long long>(offset) - 14 - static_cast<long long>(header)) >> 2;
        if (entries <= 0 || entries > 256)
            return false;
        layout.prefix = static_cast<std::size_t>(layout.short_header ? 14 + 24 + 3 * entries
                                                                     : 14 + static_cast<long long>(header) + 4 * entries);
    }
    return layout.prefix <= layout.offset && layout.prefix <= 2048;
}

void put_little_endian(unsigned char* at, unsigned long value, int count)
{
    for (int i = 0; i < count; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// Whether every alpha byte of count rows of 32-bit pixels from at is 0.
bool no_alpha(const unsigned char* at, std::size_t row, std::size_t count)
{
    for (std::size_t i = 3; i < row * count; i += 4)
        if (at[i] != 0)
            return false;
    return true;
}

// Decodes a BMP picture of width x height, whose pixels the file holds,
// into the sink band by band; the result says what became of it.
void decode_bmp_bands(const unsigned char* bytes, picture_sink& sink, int width, int height,
                      const bmp_layout& layout)
{
    picture_result& result = *sink.result;
    const std::size_t band_rows = std::clamp<std::size_t>(sink.band_bytes / (4 * static_cast<std::size_t>(width)), 1,
                                                          static_cast<std::size_t>(height));
    const bool picture_has_alpha = layout.alpha_default && !no_alpha(bytes + layout.offset, layout.row, height);
    auto* band = static_cast<unsigned char*>(picture_allocate(sink, layout.prefix + band_rows * layout.row));
    if (band == nullptr) {
        result.outcome = picture_outcome::no_memory;
        return;
    }
    std::memcpy(band, bytes, layout.prefix);
    put_little_endian(band + 10, static_cast<unsigned long>(layout.prefix), 4);
    bool decoded = true;
    for (std::size_t first = 0; first < static_cast<std::size_t>(height) && decoded; first += band_rows) {
        const std::size_t rows = std::min(band_rows, static_cast<std::size_t>(height) - first);
        const unsigned char* from = bytes + layout.offset + first * layout.row;
        std::memcpy(band + layout.prefix, from, rows * layout.row);
        if (layout.short_header)
            put_little_endian(band + 20, static_cast<unsigned long>(rows), 2);
        else
            put_little_endian(band + 22, static_cast<unsigned long>(layout.top_down ? -static_cast<long>(rows)
                                                                                     : static_cast<long>(rows)),
                              4);
        int got_width = 0;
        int got_height = 0;
        int channels = 0;
        unsigned char* pixels = stbi_load_from_memory(band, static_cast<int>(layout.prefix + rows * layout.row),
                                                      &got_width, &got_height, &channels, 0);
        if (pixels == nullptr) {
            say_stb_failure(result);
            decoded = false;
            break;
        }
        if (got_width != width || got_height != static_cast<int>(rows) || channels < 1 || channels > 4) {
            picture_damaged(result, "its size changed while decoding");
            decoded = false;
        } else {
            const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
            // stb_image makes a picture whose alpha is 0 throughout
            // opaque: of the picture, not of each band.
            if (channels == 4 && picture_has_alpha && no_alpha(from, layout.row, rows))
                for (std::size_t i = 3; i < row * rows; i += 4)
                    pixels[i] = 0;
            // Row j of the band is file row first + j from the top, or,
            // stb_image turning a band from the bottom over, first + rows
            // - 1 - j from the bottom.
            for (std::size_t j = 0; j < rows; ++j) {
                const int y = layout.top_down ? static_cast<int>(first + j)
                                              : height - 1 - static_cast<int>(first + rows - 1 - j);
                picture_row(sink, y, pixels + row * j, channels, 0, 1, width);
            }
        }
        stbi_image_free(pixels);
    }
    picture_release(sink, band);
    if (decoded)
        result.outcome = picture_outcome::made;
}

} // namespace

bool decode_bmp_pnm(const unsigned char* bytes, std::size_t size, picture_sink& sink)
{
    picture_result& result = *sink.result;
    const bool bmp = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    const pnm_header pnm = read_pnm_header(bytes, size);
    if (!bmp && pnm.channels == 0 && pnm.numbers_fit)
        return false;
    if (!pnm.numbers_fit) {
        picture_damaged(result, "a number in its header is too large");
        return true;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // stb_image reads headers of up to 2^24 pixels a side, past which a
    // picture is no picture to it.
    if (size > INT_MAX || stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) == 0)
        return false;
    // stb_image gives the height of a BMP picture stored from the top as
    // its header has it, negative, and decodes it the right way up.
    if (bmp && height < 0 && height > INT_MIN)
        height = -height;
    // stb_image's PNM reader takes a header cut short, or one that says 0,
    // as a picture of no pixels; there is nothing in it to make a graphic of.
    if (!picture_begin(sink, width, height))
        return true;
    const char* damage = bmp ? bmp_damage(bytes, size, width, height)
                             : pnm_pixel_bytes(pnm) > static_cast<long long>(size - pnm.pixels_at)
                                   ? "its pixels run past the end of the file"
                                   : nullptr;
    if (damage != nullptr) {
        picture_damaged(result, damage);
        return true;
    }
    bmp_layout layout;
    if (bmp && 4 * static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > sink.band_bytes &&
        bmp_layout_of(bytes, size, width, layout)) {
        decode_bmp_bands(bytes, sink, width, height, layout);
        return true;
    }
    int got_width = 0;
    int got_height = 0;
    // In the picture's own channels, which spares a conversion.
    unsigned char* pixels =
        stbi_load_from_memory(bytes, static_cast<int>(size), &got_width, &got_height, &channels, 0);
    if (pixels == nullptr) {
        say_stb_failure(result);
        return true;
    }
    if (got_width != width || got_height != height || channels < 1 || channels > 4) {
        picture_damaged(result, "its size changed while decoding");
    } else {
        const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
        for (int y = 0; y < height; ++y)
            picture_row(sink, y, pixels + row * static_cast<std::size_t>(y), channels, 0, 1, width);
        result.outcome = picture_outcome::made;
    }
    stbi_image_free(pixels);
    return true;
}
