// The PNG encoding: the form each set of greys gets, read from the file's
// IHDR and PLTE chunks, and every pixel back through stb_image, a reader
// written apart from the encoder, at widths that end mid-byte.
#include "sheet/png_encode.h"

#include <gtest/gtest.h>

// A reader of this file's own: static, so that it stands apart from the one
// vantrel-import is linked with (which takes more formats) rather than
// taking its place in this program.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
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

// Noise of width x height in black and white, or in every grey.
std::vector<unsigned char> noise(int width, int height, bool greys)
{
    std::vector<unsigned char> pixels;
    std::uint32_t state = 2463534242u;
    for (int i = 0; i < width * height; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const auto value = static_cast<unsigned char>(state >> 11);
        pixels.push_back(greys ? value : (value & 1) != 0 ? 255 : 0);
    }
    return pixels;
}

std::vector<unsigned char> encoded(png_encoder& encoder, const grey_picture& picture)
{
    png_file file;
    if (encode_png(encoder, picture, file) != 0)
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
    };
    std::vector<unsigned char> paper(1728 * 400, 255);
    for (std::size_t i = 0; i < paper.size(); i += 97)
        paper[i] = 0;
    const picture_case cases[] = {
        {"a large picture of grey noise", 1000, 300, noise(1000, 300, true)},
        {"a small picture of noise", 176, 104, noise(176, 104, false)},
        {"a large picture mostly paper", 1728, 400, paper},
        {"a page of noise", 560, 384, noise(560, 384, false)},
        {"a one-pixel picture", 1, 1, {0}},
        {"a large picture of black and white noise", 1728, 300, noise(1728, 300, false)},
    };
    png_encoder run;
    for (const auto& c : cases) {
        const grey_picture picture{c.width, c.height, const_cast<unsigned char*>(c.pixels.data())};
        png_encoder fresh;
        const std::vector<unsigned char> alone = encoded(fresh, picture);
        release_png_encoder(fresh);
        ASSERT_FALSE(alone.empty()) << c.what;
        EXPECT_EQ(encoded(run, picture), alone) << c.what;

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

} // namespace
