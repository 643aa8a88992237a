// The PNG encoding: the form chosen from the greys present, the rows packed
// and compressed with libdeflate or zlib, every chunk's CRC from libdeflate's
// crc32.
#include "sheet/png_encode.h"

#include <libdeflate.h>
#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int colour_greyscale = 0;
constexpr int colour_palette = 3;
constexpr std::size_t chunk_overhead = 12; // length, type and CRC
constexpr std::size_t ihdr_size = 13;
constexpr std::size_t png_head_size = sizeof png_signature + chunk_overhead + ihdr_size;

// The policy: fixed levels of libdeflate's, by the size of the packed rows
// and how many of their bytes differ from the byte before them (counted in
// rows that are not the row above over again), so that the choice follows
// from the picture alone. Measured on the pictures of a full library of
// random graphics and of one of clip art (bench/png_bench.cpp and
// bench/compare-png-with-vantrel.sh, against optipng -o7 and against vantrel
// converting the library):
//
// - Rows of at most tiny_rows bytes (a MiniPix file's picture) are deflated
//   at levels 9 and 12, and the smaller stream kept: the near-optimal parse
//   of the deep level wins on clip art, the lazy one by a few bytes on noise,
//   and both together take a fraction of a millisecond. Rows of noise go to
//   zlib too, at the settings below, and its stream is kept when it is
//   smaller still: a MiniPix file's picture of a random graphic is a byte or
//   two smaller so about half the time, which optipng finds.
// - Rows of at most small_rows bytes (a page) at level 8: the first level
//   that comes under optipng's size for a page of clip art. A page picture
//   of noise (told so by its caller: a small contact sheet keeps level 8)
//   goes to zlib instead, at the settings below: at level 8 libdeflate comes
//   within half a percent of optipng, and its near-optimal levels above it
//   come under, but take seven times as long: 33 pages would take three
//   times the conversion that made them.
// - Larger rows (a contact sheet) of noise, half or more of whose bytes
//   differ from the one before (random graphics: 0.59 of a sheet's bytes), at
//   level 4, the level at which a sheet of random graphics first comes under
//   optipng's size; the levels above it search longer for matches that noise
//   does not have. The rest, mostly paper and repeats (clip art: 0.18; a
//   library half of each: 0.41), at level 9, the first that comes under
//   optipng's size for clip art, whose matches lie a row back or more, past
//   runs of paper that crowd the quick levels' lists of earlier strings.
struct deflate_policy {
    int level;          // for rows that are not noise
    int noise_level;    // for rows of noise
    int deeper;         // 0, or a level deflated at too, the smaller stream kept
    bool zlib_on_noise; // a page picture's rows of noise by zlib, at its settings below, instead
    bool zlib_too;      // rows of noise by zlib too, the smallest stream kept
};
constexpr std::size_t tiny_rows = 4096;
constexpr std::size_t small_rows = 32768;
constexpr deflate_policy tiny_policy = {9, 9, 12, false, true};
constexpr deflate_policy small_policy = {8, 8, 0, true, false};
constexpr deflate_policy large_policy = {9, 4, 0, false, false};

// zlib's settings for a page of noise. Z_FILTERED takes no match shorter
// than six bytes: the short matches noise has by chance cost more than the
// literals they stand for. Level 4, the first of the lazy search, tuned to
// follow chains of no more than 4 strings (1 after a match of 8 bytes or
// more), to take a match of 16 at once and to look no further after one of
// 8: on the pages of three libraries of random graphics, 0.2 % under
// optipng's rows in half the time of level 4's own chains of 16, which come
// 0.01 % over. Memory level 9: a hash of 2^16 entries and blocks of up to
// 32 Ki symbols, so that a page is one block with one set of codes. A window
// of 32 KiB, more than a page's rows. zlib deflates raw; the zlib header and
// the Adler-32 are this file's, as libdeflate writes them.
constexpr int zlib_level = 4;
constexpr int zlib_mem_level = 9;
constexpr int zlib_window_bits = 15;
constexpr int zlib_good_length = 8;
constexpr int zlib_max_lazy = 8;
constexpr int zlib_nice_length = 16;
constexpr int zlib_max_chain = 4;
constexpr std::size_t zlib_header_size = 2;
constexpr std::size_t zlib_trailer_size = 4;

constexpr deflate_policy policy_for(std::size_t rows_size)
{
    return rows_size <= tiny_rows ? tiny_policy : rows_size <= small_rows ? small_policy : large_policy;
}

// How many of the packed bytes differ from the byte before them in their
// row, of how many were looked at.
struct row_changes {
    std::size_t changed = 0;
    std::size_t looked_at = 0;
};

// Noise: half or more of the bytes differ from the one before.
constexpr bool is_noise(const row_changes& changes)
{
    return changes.changed * 2 >= changes.looked_at;
}

// How the pixels are stored: the colour type, the bit depth, the sample each
// grey becomes and, for a palette, its greys in index order.
struct png_form {
    int colour_type = colour_greyscale;
    int bit_depth = 8;
    unsigned char sample[256] = {};
    unsigned char palette[256] = {};
    int palette_size = 0;
};

// The smallest depth of 1, 2, 4 and 8 with at least count values.
int depth_for(int count)
{
    int depth = 1;
    while ((1 << depth) < count)
        depth *= 2;
    return depth;
}

// Eight pixels from p, the first in the lowest byte.
std::uint64_t eight_pixels(const unsigned char* p)
{
    std::uint64_t pixels = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&pixels, p, sizeof pixels);
    } else {
        for (int i = 7; i >= 0; --i)
            pixels = pixels << 8 | p[i];
    }
    return pixels;
}

constexpr std::uint64_t low_bit_of_each = 0x0101010101010101;
constexpr std::uint64_t high_bit_of_each = 0x8080808080808080;

bool all_black_or_white(std::uint64_t pixels)
{
    return pixels == (pixels >> 7 & low_bit_of_each) * 0xFF;
}

png_form form_of(const grey_picture& picture)
{
    if (picture.colours != nullptr) {
        // Colour: the picture's own colours, at the depth that indexes them.
        png_form form;
        form.colour_type = colour_palette;
        form.bit_depth = depth_for(picture.colour_count);
        form.palette_size = picture.colour_count;
        for (int i = 0; i < picture.colour_count; ++i)
            form.sample[i] = static_cast<unsigned char>(i);
        return form;
    }
    // A row like the one above it (an enlarged picture's) has no other
    // greys. Black and white are looked for eight pixels at a time.
    bool present[256] = {};
    const std::size_t width = static_cast<std::size_t>(picture.width);
    for (int y = 0; y < picture.height; ++y) {
        const unsigned char* row = picture.pixels + static_cast<std::size_t>(y) * width;
        if (y > 0 && std::memcmp(row, row - width, width) == 0)
            continue;
        std::uint64_t any = 0;
        std::uint64_t all = ~std::uint64_t{0};
        std::size_t x = 0;
        for (; x + 8 <= width; x += 8) {
            const std::uint64_t pixels = eight_pixels(row + x);
            if (all_black_or_white(pixels)) {
                any |= pixels;
                all &= pixels;
            } else {
                for (std::size_t i = 0; i < 8; ++i)
                    present[row[x + i]] = true;
            }
        }
        present[grey_white] = present[grey_white] || any != 0;
        present[grey_black] = present[grey_black] || all != ~std::uint64_t{0};
        for (; x < width; ++x)
            present[row[x]] = true;
    }

    png_form form;
    for (int grey = 0; grey < 256; ++grey)
        if (present[grey])
            form.palette[form.palette_size++] = static_cast<unsigned char>(grey);
    int grey_depth = 1;
    for (; grey_depth < 8; grey_depth *= 2) {
        int step = 255 / ((1 << grey_depth) - 1);
        bool fits = true;
        for (int i = 0; i < form.palette_size; ++i)
            fits = fits && form.palette[i] % step == 0;
        if (fits)
            break;
    }
    int palette_depth = depth_for(form.palette_size);
    if (grey_depth <= palette_depth) {
        int step = 255 / ((1 << grey_depth) - 1);
        form.colour_type = colour_greyscale;
        form.bit_depth = grey_depth;
        for (int grey = 0; grey < 256; ++grey)
            form.sample[grey] = static_cast<unsigned char>(grey / step);
        form.palette_size = 0;
    } else {
        form.colour_type = colour_palette;
        form.bit_depth = palette_depth;
        for (int i = 0; i < form.palette_size; ++i)
            form.sample[form.palette[i]] = static_cast<unsigned char>(i);
    }
    return form;
}

unsigned char* put_u32(unsigned char* at, unsigned long value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
    return at + 4;
}

// Writes a chunk's length and type at chunk; its data follows them.
unsigned char* begin_chunk(unsigned char* chunk, std::size_t length, const char* type)
{
    put_u32(chunk, static_cast<unsigned long>(length));
    std::memcpy(chunk + 4, type, 4);
    return chunk + 8;
}

// Writes the CRC after the chunk's data; gives where the next chunk goes.
unsigned char* end_chunk(unsigned char* chunk, std::size_t length)
{
    const std::uint32_t crc = libdeflate_crc32(0, chunk + 4, 4 + length);
    return put_u32(chunk + 8 + length, crc);
}

// Which of eight pixels from p, each black or white, are white: pixel i at
// bit i. A multiplication gathers the high bit of pixel i's byte into bit
// 56 + i, none of its partial products carrying into another.
unsigned white_mask(std::uint64_t pixels)
{
    return static_cast<unsigned>(((pixels & high_bit_of_each) * 0x0002040810204081) >> 56);
}

// The bits that eight black-or-white pixels pack to at depth 2 or 4, by
// their white_mask, the first pixel in the highest bits: a picture's paper
// and ink go eight pixels at a time.
struct eight_pixel_bits {
    std::uint32_t bits[256];
};

template <int Depth>
eight_pixel_bits eight_pixel_bits_for(const unsigned char (&sample)[256])
{
    eight_pixel_bits table;
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint32_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << Depth | sample[(mask >> i & 1) != 0 ? grey_white : grey_black];
        table.bits[mask] = bits;
    }
    return table;
}

// Packs row's pixels at bit depth Depth into packed, after its filter byte;
// at depth 2 and 4, eight black-or-white pixels at a time through eight.
template <int Depth>
void pack_row(const unsigned char (&sample)[256], const eight_pixel_bits* eight, const unsigned char* row, int width,
              unsigned char* packed)
{
    constexpr int per_byte = 8 / Depth;
    *packed++ = 0; // filter type None
    int x = 0;
    if constexpr (Depth == 2 || Depth == 4) {
        for (; x + 8 <= width; x += 8) {
            const std::uint64_t pixels = eight_pixels(row + x);
            if (all_black_or_white(pixels)) {
                const std::uint32_t bits = eight->bits[white_mask(pixels)];
                for (int b = Depth - 1; b >= 0; --b)
                    *packed++ = static_cast<unsigned char>(bits >> (8 * b));
                continue;
            }
            for (int byte = 0; byte < Depth; ++byte) {
                unsigned value = 0;
                for (int i = 0; i < per_byte; ++i)
                    value = value << Depth | sample[row[x + byte * per_byte + i]];
                *packed++ = static_cast<unsigned char>(value);
            }
        }
    }
    for (; x + per_byte <= width; x += per_byte) {
        unsigned byte = 0;
        for (int i = 0; i < per_byte; ++i)
            byte = byte << Depth | sample[row[x + i]];
        *packed++ = static_cast<unsigned char>(byte);
    }
    if (x < width) {
        unsigned byte = 0;
        int i = 0;
        for (; x < width; ++x, ++i)
            byte = byte << Depth | sample[row[x]];
        *packed = static_cast<unsigned char>(byte << (Depth * (per_byte - i)));
    }
}

constexpr std::array<unsigned char, 256> make_reversed_bits()
{
    std::array<unsigned char, 256> reversed{};
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if ((byte >> bit & 1) != 0)
                reversed[static_cast<std::size_t>(byte)] |= static_cast<unsigned char>(0x80 >> bit);
    return reversed;
}

// Each byte with its bits in the opposite order.
constexpr std::array<unsigned char, 256> reversed_bits = make_reversed_bits();

// Packs a row of black and white pixels (the only greys 1-bit greyscale is
// chosen for) at one bit each, eight at a time, the first pixel to the high
// bit of the packed byte.
void pack_black_and_white_row(const unsigned char* row, int width, unsigned char* packed)
{
    *packed++ = 0; // filter type None
    int x = 0;
    for (; x + 8 <= width; x += 8)
        *packed++ = reversed_bits[white_mask(eight_pixels(row + x))];
    if (x < width) {
        unsigned byte = 0;
        int i = 0;
        for (; x < width; ++x, ++i)
            byte = byte << 1 | row[x] >> 7;
        *packed = static_cast<unsigned char>(byte << (8 - i));
    }
}

void pack_row(const png_form& form, const eight_pixel_bits& eight, const unsigned char* row, int width,
              unsigned char* packed)
{
    switch (form.bit_depth) {
    case 1:
        if (form.colour_type == colour_greyscale)
            return pack_black_and_white_row(row, width, packed);
        return pack_row<1>(form.sample, nullptr, row, width, packed);
    case 2:
        return pack_row<2>(form.sample, &eight, row, width, packed);
    case 4:
        return pack_row<4>(form.sample, &eight, row, width, packed);
    default:
        return pack_row<8>(form.sample, nullptr, row, width, packed);
    }
}

// Makes room for size bytes at buffer, which holds room; what it held is lost.
bool ensure_room(unsigned char*& buffer, std::size_t& room, std::size_t size)
{
    if (size <= room)
        return true;
    std::free(buffer);
    buffer = static_cast<unsigned char*>(std::malloc(size));
    room = buffer != nullptr ? size : 0;
    return buffer != nullptr;
}

libdeflate_compressor* compressor_at(png_encoder& encoder, int level)
{
    libdeflate_compressor*& compressor = encoder.compressors[level];
    if (compressor == nullptr)
        compressor = libdeflate_alloc_compressor(level);
    return compressor;
}

// The encoder's zlib deflate state, made at its first use; null when memory
// runs out.
z_stream* zlib_stream_of(png_encoder& encoder)
{
    z_stream*& stream = encoder.zlib_stream;
    if (stream != nullptr)
        return stream;
    stream = static_cast<z_stream*>(std::calloc(1, sizeof *stream));
    if (stream != nullptr &&
        deflateInit2(stream, zlib_level, Z_DEFLATED, -zlib_window_bits, zlib_mem_level, Z_FILTERED) != Z_OK) {
        std::free(stream);
        stream = nullptr;
    }
    return stream;
}

// The zlib header of a stream of a 32 KiB window at level, whose compression
// level field says what the level is (0 fastest, 1 fast, 2 default, 3 the
// slowest), as zlib and libdeflate both reckon it.
constexpr std::array<unsigned char, 2> zlib_header(int level)
{
    const unsigned method = 0x78; // deflate, a window of 2^(7 + 8) bytes
    const unsigned level_field = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flags = level_field << 6;
    flags += 31 - (method << 8 | flags) % 31; // the check: the two bytes a multiple of 31
    return {static_cast<unsigned char>(method), static_cast<unsigned char>(flags)};
}

// How the rows are deflated: by libdeflate at level, or by zlib.
struct deflater {
    bool zlib = false;
    int level = 0;
};

// The most bytes size bytes of rows can deflate to as a zlib stream by
// deflater, making its state if need be; 0 when memory runs out.
std::size_t deflate_bound(png_encoder& encoder, deflater by, std::size_t size)
{
    if (by.zlib) {
        z_stream* stream = zlib_stream_of(encoder);
        return stream == nullptr ? 0
                                 : zlib_header_size + deflateBound(stream, static_cast<uLong>(size)) +
                                       zlib_trailer_size;
    }
    libdeflate_compressor* compressor = compressor_at(encoder, by.level);
    return compressor == nullptr ? 0 : libdeflate_zlib_compress_bound(compressor, size);
}

// Deflates size bytes of rows, no more than a page's, as a zlib stream by
// zlib into the room bytes at out. Gives the stream's size, 0 when it does
// not fit, or -1 when memory runs out.
long long zlib_deflate_rows(png_encoder& encoder, const unsigned char* rows, std::size_t size, unsigned char* out,
                            std::size_t room)
{
    z_stream* stream = zlib_stream_of(encoder);
    // A reset takes the level's own search again: the tuning follows it.
    if (stream == nullptr || deflateReset(stream) != Z_OK ||
        deflateTune(stream, zlib_good_length, zlib_max_lazy, zlib_nice_length, zlib_max_chain) != Z_OK)
        return -1;
    if (room < zlib_header_size + zlib_trailer_size)
        return 0;
    constexpr std::array<unsigned char, 2> header = zlib_header(zlib_level);
    std::memcpy(out, header.data(), header.size());
    stream->next_in = rows;
    stream->avail_in = static_cast<uInt>(size);
    stream->next_out = out + zlib_header_size;
    stream->avail_out = static_cast<uInt>(room - zlib_header_size - zlib_trailer_size);
    if (deflate(stream, Z_FINISH) != Z_STREAM_END)
        return 0;
    unsigned char* const trailer = stream->next_out;
    put_u32(trailer, libdeflate_adler32(1, rows, size));
    return static_cast<long long>(trailer + zlib_trailer_size - out);
}

// Packs every row of picture in form into rows, row_size bytes each, and
// counts the bytes of each new row that differ from the one before them.
row_changes pack_rows(const grey_picture& picture, const png_form& form, unsigned char* rows, std::size_t row_size)
{
    row_changes changes;
    const eight_pixel_bits eight = form.bit_depth == 2   ? eight_pixel_bits_for<2>(form.sample)
                                   : form.bit_depth == 4 ? eight_pixel_bits_for<4>(form.sample)
                                                         : eight_pixel_bits{};
    const std::size_t width = static_cast<std::size_t>(picture.width);
    for (int y = 0; y < picture.height; ++y) {
        // A row like the one above it packs to the same bytes.
        const unsigned char* pixels = picture.pixels + static_cast<std::size_t>(y) * width;
        unsigned char* packed = rows + static_cast<std::size_t>(y) * row_size;
        if (y > 0 && std::memcmp(pixels, pixels - width, width) == 0) {
            std::memcpy(packed, packed - row_size, row_size);
            continue;
        }
        pack_row(form, eight, pixels, picture.width, packed);
        for (std::size_t i = 2; i < row_size; ++i)
            changes.changed += packed[i] != packed[i - 1] ? 1 : 0;
        changes.looked_at += row_size > 2 ? row_size - 2 : 0;
    }
    return changes;
}

// Deflates size bytes of rows as a zlib stream by deflater into the room
// bytes at out. Gives the stream's size, 0 when it does not fit, or -1 when
// memory runs out.
long long deflate_rows(png_encoder& encoder, deflater by, const unsigned char* rows, std::size_t size,
                       unsigned char* out, std::size_t room)
{
    if (by.zlib)
        return zlib_deflate_rows(encoder, rows, size, out, room);
    libdeflate_compressor* compressor = compressor_at(encoder, by.level);
    if (compressor == nullptr)
        return -1;
    return static_cast<long long>(libdeflate_zlib_compress(compressor, rows, size, out, room));
}

} // namespace

int encode_png(png_encoder& encoder, const grey_picture& picture, png_file& file, png_picture kind)
{
    file = png_file{};
    const png_form form = form_of(picture);
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t row_size = 1 + (width * static_cast<std::size_t>(form.bit_depth) + 7) / 8;
    const std::size_t rows_size = row_size * static_cast<std::size_t>(picture.height);
    const std::size_t palette_bytes = 3 * static_cast<std::size_t>(form.palette_size);
    if (!ensure_room(encoder.rows, encoder.rows_room, rows_size)) {
        errno = ENOMEM;
        return -1;
    }
    const deflate_policy policy = policy_for(rows_size);
    const bool noise = is_noise(pack_rows(picture, form, encoder.rows, row_size));
    const deflater by = {noise && policy.zlib_on_noise && kind == png_picture::page,
                         noise ? policy.noise_level : policy.level};
    const std::size_t idat_room = deflate_bound(encoder, by, rows_size);
    const std::size_t room = png_head_size + (palette_bytes != 0 ? chunk_overhead + palette_bytes : 0) +
                             chunk_overhead + idat_room + chunk_overhead;
    if (idat_room == 0 || !ensure_room(encoder.file, encoder.file_room, room)) {
        errno = ENOMEM;
        return -1;
    }
    unsigned char* const data = encoder.file;

    std::memcpy(data, png_signature, sizeof png_signature);
    unsigned char* chunk = data + sizeof png_signature;
    unsigned char* at = begin_chunk(chunk, ihdr_size, "IHDR");
    at = put_u32(at, static_cast<unsigned long>(picture.width));
    at = put_u32(at, static_cast<unsigned long>(picture.height));
    const unsigned char header_rest[] = {static_cast<unsigned char>(form.bit_depth),
                                         static_cast<unsigned char>(form.colour_type), 0, 0, 0};
    std::memcpy(at, header_rest, sizeof header_rest);
    chunk = end_chunk(chunk, ihdr_size);

    if (palette_bytes != 0) {
        at = begin_chunk(chunk, palette_bytes, "PLTE");
        for (int i = 0; i < form.palette_size; ++i, at += 3)
            if (picture.colours != nullptr)
                std::memcpy(at, picture.colours[i], 3);
            else
                std::memset(at, form.palette[i], 3);
        chunk = end_chunk(chunk, palette_bytes);
    }

    unsigned char* compressed = begin_chunk(chunk, 0, "IDAT");
    long long idat_size = deflate_rows(encoder, by, encoder.rows, rows_size, compressed, idat_room);
    // Another way, into room for no more than the stream so far: one that
    // does not fit is no smaller.
    auto keep_if_smaller = [&](deflater other) {
        if (idat_size <= 0)
            return;
        const std::size_t other_room = static_cast<std::size_t>(idat_size);
        const long long other_size =
            !ensure_room(encoder.spare, encoder.spare_room, other_room)
                ? -1
                : deflate_rows(encoder, other, encoder.rows, rows_size, encoder.spare, other_room);
        if (other_size > 0) {
            std::memcpy(compressed, encoder.spare, static_cast<std::size_t>(other_size));
            idat_size = other_size;
        } else if (other_size < 0) {
            idat_size = -1;
        }
    };
    if (policy.deeper != 0)
        keep_if_smaller(deflater{false, policy.deeper});
    if (noise && policy.zlib_too)
        keep_if_smaller(deflater{true, 0});
    if (idat_size <= 0) {
        errno = ENOMEM;
        return -1;
    }
    put_u32(chunk, static_cast<unsigned long>(idat_size));
    chunk = end_chunk(chunk, static_cast<std::size_t>(idat_size));

    begin_chunk(chunk, 0, "IEND");
    chunk = end_chunk(chunk, 0);

    file.data = data;
    file.size = static_cast<std::size_t>(chunk - data);
    return 0;
}

void release_png_encoder(png_encoder& encoder)
{
    for (libdeflate_compressor* compressor : encoder.compressors)
        libdeflate_free_compressor(compressor);
    if (encoder.zlib_stream != nullptr)
        deflateEnd(encoder.zlib_stream);
    std::free(encoder.zlib_stream);
    std::free(encoder.rows);
    std::free(encoder.file);
    std::free(encoder.spare);
    encoder = png_encoder{};
}
