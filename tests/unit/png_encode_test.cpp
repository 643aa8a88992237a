// The PNG encoding: the form each set of greys gets, read from the file's
// IHDR and PLTE chunks, and every pixel back through stb_image, a reader
// written apart from the encoder, at widths that end mid-byte.
#include "sheet/png_encode.h"

#include "hires/hires_page.h"

#include <gtest/gtest.h>

// A reader of this file's own: static, so that it stands apart from the one
// vantrel-import is linked with (which takes more formats) rather than
// taking its place in this program.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct form_case {
    const char* what;
    std::vector<unsigned char> greys;
    int colour_type; // 0 greyscale, 3 palette
    int bit_depth;
};

std::vector<unsigned char> every_grey(int from, int step, int count)
{
    std::vector<unsigned char> greys;
    for (int i = 0; i < count; ++i)
        greys.push_back(static_cast<unsigned char>(from + step * i));
    return greys;
}

// A picture of width x height whose pixels go round the greys, with every
// grey in the first row when it is wide enough.
std::vector<unsigned char> pixels_of(const std::vector<unsigned char>& greys, int width, int height)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(greys[static_cast<std::size_t>(x + 3 * y) % greys.size()]);
    return pixels;
}

TEST(PngEncode, EachSetOfGreysGetsTheSmallestFormThatHoldsIt)
{
    // Greyscale holds 0 and 255 at 1 bit, multiples of 85 at 2, of 17 at 4.
    // A palette indexes n greys at the bits that count n; greyscale wins a tie.
    const form_case cases[] = {
        {"black and white", {0, 255}, 0, 1},
        {"black alone", {0}, 0, 1},
        {"white alone", {255}, 0, 1},
        {"the four greys of 2 bits", {0, 85, 170, 255}, 0, 2},
        {"one grey of 2 bits", {170}, 3, 1},
        {"black, white and a frame grey", {0, 160, 255}, 3, 2},
        {"two greys", {40, 200}, 3, 1},
        {"four greys", {0, 1, 2, 3}, 3, 2},
        {"the sixteen greys of 4 bits", every_grey(0, 17, 16), 0, 4},
        {"five greys of 4 bits", {0, 17, 34, 51, 255}, 0, 4},
        {"five greys", {0, 16, 32, 48, 255}, 3, 4},
        {"sixteen greys", every_grey(0, 1, 16), 3, 4},
        {"seventeen greys", every_grey(0, 3, 17), 0, 8},
        {"every grey", every_grey(0, 1, 256), 0, 8},
    };
    // One encoder for every picture, as a run keeps it.
    png_encoder encoder;
    for (const auto& c : cases) {
        for (int width : {1, 2, 3, 5, 7, 8, 9, 15, 17, 300}) {
            const int height = 3;
            std::vector<unsigned char> pixels = pixels_of(c.greys, width, height);
            if (width < static_cast<int>(c.greys.size()))
                continue; // not every grey fits in the picture
            grey_picture picture{width, height, pixels.data()};
            png_file file;
            ASSERT_EQ(encode_png(encoder, picture, file), 0) << c.what;
            const std::vector<unsigned char> png(file.data, file.data + file.size);

            ASSERT_GT(png.size(), 45u) << c.what;
            EXPECT_EQ(png[25], c.colour_type) << c.what << ", width " << width;
            EXPECT_EQ(png[24], c.bit_depth) << c.what << ", width " << width;
            if (c.colour_type == 3) {
                // PLTE follows IHDR: its greys, each as R = G = B.
                const std::size_t length = static_cast<std::size_t>(png[33]) << 24 |
                                           static_cast<std::size_t>(png[34]) << 16 |
                                           static_cast<std::size_t>(png[35]) << 8 | png[36];
                ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE") << c.what;
                ASSERT_EQ(length, 3 * c.greys.size()) << c.what;
                std::vector<unsigned char> palette;
                for (std::size_t i = 0; i < length; i += 3) {
                    EXPECT_TRUE(png[41 + i] == png[42 + i] && png[41 + i] == png[43 + i]) << c.what;
                    palette.push_back(png[41 + i]);
                }
                std::vector<unsigned char> greys = c.greys;
                std::sort(palette.begin(), palette.end());
                std::sort(greys.begin(), greys.end());
                EXPECT_EQ(palette, greys) << c.what;
            } else {
                EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT") << c.what;
            }

            int got_width = 0;
            int got_height = 0;
            int channels = 0;
            unsigned char* decoded =
                stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &got_width, &got_height, &channels, 1);
            ASSERT_NE(decoded, nullptr) << c.what << ", width " << width << ": " << stbi_failure_reason();
            EXPECT_EQ(got_width, width);
            EXPECT_EQ(got_height, height);
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), decoded)) << c.what << ", width " << width;
            stbi_image_free(decoded);
        }
    }
    release_png_encoder(encoder);
}

TEST(PngEncode, GreysAreFoundInRowsOfBlackAndWhiteToo)
{
    // Rows of black and white only (looked at and packed eight pixels at a
    // time), a row like the one above it, a row of black and white with one
    // of the other greys in it, and a last row of the other greys alone: at
    // 2 bits and at 4, in a palette and in greyscale.
    struct grey_case {
        std::vector<unsigned char> others;
        int colour_type;
        int bit_depth;
    };
    const grey_case cases[] = {
        {{160}, 3, 2},
        {{160, 96}, 3, 2},
        {{16, 32, 48, 64}, 3, 4},
        {{17, 34, 51, 68}, 0, 4},
    };
    for (const auto& c : cases) {
        for (int width : {8, 16, 21, 40}) {
            std::vector<unsigned char> pixels;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned char black_or_white = (x + (y == 2 ? 1 : y)) % 3 == 0 ? 0 : 255;
                    // The last of the other greys is found only among black and white.
                    const std::size_t alone = c.others.size() > 1 ? c.others.size() - 1 : 1;
                    pixels.push_back(y == 4   ? c.others[static_cast<std::size_t>(x) % alone]
                                     : y == 3 ? (x % 8 == 5 ? c.others.back() : black_or_white)
                                              : black_or_white);
                }
            grey_picture picture{width, 5, pixels.data()};
            png_encoder encoder;
            png_file file;
            ASSERT_EQ(encode_png(encoder, picture, file), 0);
            const std::vector<unsigned char> png(file.data, file.data + file.size);
            release_png_encoder(encoder);
            EXPECT_EQ(png[25], c.colour_type) << width;
            EXPECT_EQ(png[24], c.bit_depth) << width;
            int got_width = 0;
            int got_height = 0;
            int channels = 0;
            unsigned char* decoded =
                stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &got_width, &got_height, &channels, 1);
            ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), decoded)) << c.bit_depth << " bits, width " << width;
            stbi_image_free(decoded);
        }
    }
}

// Noise of width x height in black and white, or in every grey, from seed.
std::vector<unsigned char> noise(int width, int height, bool greys, std::uint32_t seed = 2463534242u)
{
    std::vector<unsigned char> pixels;
    std::uint32_t state = seed;
    for (int i = 0; i < width * height; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const auto value = static_cast<unsigned char>(state >> 11);
        pixels.push_back(greys ? value : (value & 1) != 0 ? 255 : 0);
    }
    return pixels;
}

// A page picture as vantrel-png draws one of a page of random graphics:
// nine graphics of noise from seed plotted on a hi-res page, drawn at
// twice its size.
std::vector<unsigned char> page_of_noise(std::uint32_t seed)
{
    const std::vector<unsigned char> bits = noise(graphic_record_size * 8, grid_positions, false, seed);
    page_image page;
    clear_page(page);
    for (int position = 0; position < grid_positions; ++position) {
        graphic_record record{};
        for (std::size_t i = 0; i < record.size() * 8; ++i)
            if (bits[static_cast<std::size_t>(position) * record.size() * 8 + i] != 0)
                record[i / 8] = static_cast<unsigned char>(record[i / 8] | 0x80 >> i % 8);
        plot_graphic(page, position, record);
    }
    std::vector<unsigned char> pixels(2 * page_columns * 2 * page_lines);
    grey_picture picture{2 * page_columns, 2 * page_lines, pixels.data()};
    draw_page(page, picture, 0, 0, 2);
    return pixels;
}

std::vector<unsigned char> encoded(png_encoder& encoder, const grey_picture& picture,
                                   png_picture kind = png_picture::other)
{
    png_file file;
    if (encode_png(encoder, picture, file, kind) != 0)
        return {};
    return {file.data, file.data + file.size};
}

TEST(PngEncode, ARunsEncoderGivesEachPictureTheBytesAFreshOneGives)
{
    // Large and small, noise and paper, in an order that has each picture
    // follow one of another size, form and level: what the encoder keeps
    // from one (its buffers, its compressors) never shows in the next.
    struct picture_case {
        const char* what;
        int width;
        int height;
        std::vector<unsigned char> pixels;
        png_picture kind = png_picture::other;
    };
    std::vector<unsigned char> paper(1728 * 400, 255);
    for (std::size_t i = 0; i < paper.size(); i += 97)
        paper[i] = 0;
    const picture_case cases[] = {
        {"a large picture of grey noise", 1000, 300, noise(1000, 300, true)},
        {"a small picture of noise", 176, 104, noise(176, 104, false)},
        {"a large picture mostly paper", 1728, 400, paper},
        {"a page of noise", 560, 384, noise(560, 384, false), png_picture::page},
        {"a one-pixel picture", 1, 1, {0}},
        {"a page picture of noise", 560, 384, page_of_noise(88675123u), png_picture::page},
        {"another page picture of noise", 560, 384, page_of_noise(521288629u), png_picture::page},
        {"a page picture of noise as another kind", 560, 384, page_of_noise(88675123u)},
        {"a large picture of black and white noise", 1728, 300, noise(1728, 300, false)},
    };
    png_encoder run;
    for (const auto& c : cases) {
        const grey_picture picture{c.width, c.height, const_cast<unsigned char*>(c.pixels.data())};
        png_encoder fresh;
        const std::vector<unsigned char> alone = encoded(fresh, picture, c.kind);
        release_png_encoder(fresh);
        ASSERT_FALSE(alone.empty()) << c.what;
        EXPECT_EQ(encoded(run, picture, c.kind), alone) << c.what;

        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* decoded =
            stbi_load_from_memory(alone.data(), static_cast<int>(alone.size()), &width, &height, &channels, 1);
        ASSERT_NE(decoded, nullptr) << c.what << ": " << stbi_failure_reason();
        EXPECT_TRUE(width == c.width && height == c.height &&
                    std::equal(c.pixels.begin(), c.pixels.end(), decoded))
            << c.what;
        stbi_image_free(decoded);
    }
    release_png_encoder(run);
}

std::uint32_t big_endian(const unsigned char* at)
{
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// The IDAT chunks' data of a PNG file, one after another.
std::vector<unsigned char> zlib_stream_of(const std::vector<unsigned char>& png)
{
    std::vector<unsigned char> stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = big_endian(&png[at]);
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), png.begin() + static_cast<long>(at + 8),
                          png.begin() + static_cast<long>(at + 8 + length));
        at += 12 + length;
    }
    return stream;
}

// The rows of a 1-bit greyscale picture as the PNG format packs them: each
// behind filter byte 0, eight pixels a byte from the high bit, white 1.
std::vector<unsigned char> packed_rows(const std::vector<unsigned char>& pixels, int width, int height)
{
    std::vector<unsigned char> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; x += 8) {
            unsigned byte = 0;
            for (int i = 0; i < 8; ++i)
                byte |= x + i < width && pixels[static_cast<std::size_t>(y * width + x + i)] == 255 ? 0x80u >> i : 0;
            rows.push_back(static_cast<unsigned char>(byte));
        }
    }
    return rows;
}

// The smallest zlib stream of rows that zlib makes at any level, memory
// level 8 or 9 and its default or filtered strategy: what optipng's search
// finds for rows behind filter None.
std::size_t smallest_zlib_stream(const std::vector<unsigned char>& rows)
{
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(rows.size())));
    std::size_t smallest = out.size();
    for (int level = 1; level <= 9; ++level)
        for (int memory_level = 8; memory_level <= 9; ++memory_level)
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
                z_stream stream{};
                if (deflateInit2(&stream, level, Z_DEFLATED, 15, memory_level, strategy) != Z_OK)
                    return 0;
                stream.next_in = rows.data();
                stream.avail_in = static_cast<uInt>(rows.size());
                stream.next_out = out.data();
                stream.avail_out = static_cast<uInt>(out.size());
                const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
                deflateEnd(&stream);
                if (!done)
                    return 0;
                smallest = std::min(smallest, static_cast<std::size_t>(stream.total_out));
            }
    return smallest;
}

TEST(PngEncode, APagePicturesZlibStreamHasItsHeaderAndChecksumAndIsSmallerOfNoiseThanZlibsBest)
{
    // Page pictures of noise, deflated apart from the rest, a page mostly
    // paper and a picture of noise of a page's size that is not a page (a
    // small contact sheet): each stream's header names deflate with a 32 KiB
    // window and passes its check, and zlib's inflate, which checks the
    // Adler-32 at the end, gives back the rows packed here by hand. A page
    // picture of random graphics comes out smaller than the smallest stream
    // zlib makes of its rows at its usual settings; the same picture of
    // another kind keeps libdeflate's level, larger than that.
    std::vector<unsigned char> paper(560 * 384, 255);
    for (std::size_t i = 0; i < paper.size(); i += 89)
        paper[i] = 0;
    struct page_case {
        const char* what;
        std::vector<unsigned char> pixels;
        png_picture kind;
        int against_zlib; // -1 smaller than zlib's smallest, 1 larger, 0 not compared
    };
    const page_case cases[] = {
        {"a page of noise, too random to deflate", noise(560, 384, false, 123456789u), png_picture::page, 0},
        {"a page picture of noise", page_of_noise(362436069u), png_picture::page, -1},
        {"a page mostly paper", paper, png_picture::page, 0},
        {"a picture of noise, not a page", page_of_noise(362436069u), png_picture::other, 1},
    };
    png_encoder encoder;
    for (const auto& c : cases) {
        const grey_picture picture{560, 384, const_cast<unsigned char*>(c.pixels.data())};
        const std::vector<unsigned char> stream = zlib_stream_of(encoded(encoder, picture, c.kind));
        ASSERT_GT(stream.size(), 6u) << c.what;
        EXPECT_EQ(stream[0], 0x78) << c.what;
        EXPECT_EQ((stream[0] << 8 | stream[1]) % 31, 0) << c.what;

        const std::vector<unsigned char> rows = packed_rows(c.pixels, 560, 384);
        std::vector<unsigned char> inflated(rows.size() + 1);
        uLongf inflated_size = static_cast<uLongf>(inflated.size());
        ASSERT_EQ(uncompress(inflated.data(), &inflated_size, stream.data(), static_cast<uLong>(stream.size())), Z_OK)
            << c.what;
        inflated.resize(inflated_size);
        EXPECT_EQ(inflated, rows) << c.what;

        if (c.against_zlib < 0) {
            EXPECT_LT(stream.size(), smallest_zlib_stream(rows)) << c.what;
        } else if (c.against_zlib > 0) {
            EXPECT_GT(stream.size(), smallest_zlib_stream(rows)) << c.what;
        }
    }
    release_png_encoder(encoder);
}

TEST(PngEncode, AMiniPixFilesPictureOfNoiseIsNoLargerThanZlibsBest)
{
    // A MiniPix file's picture as vantrel-png draws one (its 88 x 52 pixels
    // at twice their size) of random graphics, twelve of them: the stream is
    // never larger than the smallest zlib makes of the rows at its usual
    // settings, which is what optipng would make of it.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const std::vector<unsigned char> bits = noise(88, 52, false, seed * 2654435761u);
        std::vector<unsigned char> pixels(176 * 104);
        for (int y = 0; y < 104; ++y)
            for (int x = 0; x < 176; ++x)
                pixels[static_cast<std::size_t>(y * 176 + x)] = bits[static_cast<std::size_t>(y / 2 * 88 + x / 2)];
        png_encoder encoder;
        const grey_picture picture{176, 104, pixels.data()};
        const std::vector<unsigned char> stream = zlib_stream_of(encoded(encoder, picture));
        release_png_encoder(encoder);
        ASSERT_GT(stream.size(), 6u) << seed;
        EXPECT_LE(stream.size(), smallest_zlib_stream(packed_rows(pixels, 176, 104))) << seed;
    }
}

} // namespace
