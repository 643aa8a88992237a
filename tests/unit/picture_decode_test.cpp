// vantrel-import's picture decoders, over pictures written by the picture
// libraries' own encoders in each form they write: every form of one
// picture gives the graphic worked out here from the picture, damaged files
// are refused with their reason, and a large PNG is held a few rows at a
// time.
#include "import/picture_decode.h"
#include "picture_writers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

picture_result decoded(const std::string& file, graphic_record& record, fit_mode fit = fit_mode::none)
{
    picture_options options;
    options.fit = fit;
    return picture_to_graphic(reinterpret_cast<const unsigned char*>(file.data()), file.size(), options, record);
}

graphic_record record_of(bool (*ink)(int x, int y))
{
    graphic_record record{};
    for (int y = 0; y < graphic_height; ++y)
        for (int x = 0; x < graphic_width; ++x)
            if (ink(x, y))
                record[static_cast<std::size_t>(y * graphic_row_bytes + x / 8)] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
    return record;
}

// 88 x 52: black where x < 30 or y < 10, white elsewhere, and right of
// column 70 black but transparent, which is paper.
std::array<int, 4> sample(int x, int y)
{
    if (x >= 70)
        return {0, 0, 0, 0};
    return (x < 30 || y < 10) ? std::array<int, 4>{0, 0, 0, 255} : std::array<int, 4>{255, 255, 255, 255};
}

bool sample_ink(int x, int y)
{
    return (x < 30 || y < 10) && x < 70;
}

TEST(PictureDecode, EveryFormOfAPngGivesTheSameGraphic)
{
    struct png_case {
        const char* what;
        pictures::png_form form;
    };
    const png_case cases[] = {
        {"RGBA, 8 bits", {6, 8, false, {-1, -1, -1}}},
        {"RGBA, 16 bits", {6, 16, false, {-1, -1, -1}}},
        {"grey and alpha, 8 bits", {4, 8, false, {-1, -1, -1}}},
        {"grey and alpha, 16 bits", {4, 16, false, {-1, -1, -1}}},
        {"RGB with a transparent colour", {2, 8, false, {0, 0, 200}}},
        {"RGB, 16 bits, with a transparent colour", {2, 16, false, {0, 0, 40000}}},
        {"grey with a transparent grey", {0, 8, false, {100, 0, 0}}},
        {"grey of 2 bits with a transparent grey", {0, 2, false, {1, 0, 0}}},
        {"a palette of 2 bits with tRNS", {3, 2, false, {-1, -1, -1}}},
        {"a palette of 8 bits with tRNS", {3, 8, false, {-1, -1, -1}}},
        {"RGBA, interlaced", {6, 8, true, {-1, -1, -1}}},
        {"a palette of 4 bits, interlaced", {3, 4, true, {-1, -1, -1}}},
        {"grey and alpha, 16 bits, interlaced", {4, 16, true, {-1, -1, -1}}},
    };
    const graphic_record expected = record_of(sample_ink);
    for (const png_case& c : cases) {
        graphic_record record{};
        picture_result result = decoded(pictures::png(88, 52, c.form, sample), record);
        ASSERT_EQ(result.outcome, picture_outcome::made) << c.what << ": " << result.reason;
        EXPECT_EQ(record, expected) << c.what;
    }

    // Grey of 1 bit has no room for a transparent grey: white stands for it.
    graphic_record record{};
    const pictures::png_form one_bit{0, 1, false, {-1, -1, -1}};
    decoded(pictures::png(88, 52, one_bit,
                          [](int x, int y) {
                              return x >= 70 ? std::array<int, 4>{255, 255, 255, 255} : sample(x, y);
                          }),
            record);
    EXPECT_EQ(record, expected) << "grey of 1 bit";
}

// An interlaced picture comes in seven passes, each of them parts of rows:
// scaled and dithered, it must give what the same picture gives whole, at
// a size that leaves passes short and one of them empty.
TEST(PictureDecode, AnInterlacedPngGivesWhatItsRowsInOrderGive)
{
    const auto varied = [](int x, int y) {
        const int v = (x * 37 + y * 91 + (x * y) % 17 * 13) % 256;
        return std::array<int, 4>{v, (v * 7) % 256, 255 - v, 255};
    };
    for (const auto& size : {std::array<int, 2>{101, 67}, std::array<int, 2>{1, 5}, std::array<int, 2>{300, 3}}) {
        for (fit_mode fit : {fit_mode::contain, fit_mode::cover, fit_mode::stretch}) {
            picture_options options;
            options.fit = fit;
            options.dither = dither_mode::floyd_steinberg;
            graphic_record whole{};
            graphic_record interlaced{};
            const std::string plain_file = pictures::png(size[0], size[1], {2, 8, false, {-1, -1, -1}}, varied);
            const std::string interlaced_file = pictures::png(size[0], size[1], {2, 8, true, {-1, -1, -1}}, varied);
            const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
            ASSERT_EQ(picture_to_graphic(bytes(plain_file), plain_file.size(), options, whole).outcome,
                      picture_outcome::made);
            ASSERT_EQ(picture_to_graphic(bytes(interlaced_file), interlaced_file.size(), options, interlaced).outcome,
                      picture_outcome::made);
            EXPECT_EQ(interlaced, whole) << size[0] << " x " << size[1] << ", fit " << static_cast<int>(fit);
        }
    }
}

// A PNG wide and deep in bits is decoded a row at a time: what the decoding
// holds is a few of its rows, not its 32 MiB of pixels.
TEST(PictureDecode, ALargePngIsHeldAFewRowsAtATime)
{
    const int width = 16384;
    const int height = 256;
    const std::string file = pictures::png(width, height, {6, 16, false, {-1, -1, -1}}, [](int x, int) {
        return x < width / 2 ? std::array<int, 4>{0, 0, 0, 255} : std::array<int, 4>{255, 255, 255, 255};
    });
    graphic_record record{};
    picture_result result = decoded(file, record, fit_mode::stretch);
    ASSERT_EQ(result.outcome, picture_outcome::made) << result.reason;
    EXPECT_EQ(record, record_of([](int x, int) { return x < 44; }));
    const long long row = 8LL * width;
    EXPECT_LT(result.memory_peak, 16 * row) << "a few rows of " << row << " bytes, not " << row * height;
}

TEST(PictureDecode, GifImagesAreTakenOnTheirScreen)
{
    const std::vector<std::array<int, 3>> colours = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
    struct gif_case {
        const char* what;
        pictures::gif_image image;
        int transparent;
        bool (*ink)(int x, int y);
    };
    // The image's pixels: black left of its column 30 and above its row
    // 10, red (entry 2) right of its column 70, white elsewhere.
    const auto index = [](int x, int y) { return x >= 70 ? 2 : (x < 30 || y < 10) ? 1 : 0; };
    const gif_case cases[] = {
        {"the whole screen", {0, 0, 88, 52, false, false}, -1,
         [](int x, int y) { return x < 30 || y < 10 || x >= 70; }},
        {"interlaced", {0, 0, 88, 52, true, false}, -1, [](int x, int y) { return x < 30 || y < 10 || x >= 70; }},
        {"red transparent", {0, 0, 88, 52, false, false}, 2, sample_ink},
        {"a colour table of the image's own, interlaced, red transparent", {0, 0, 88, 52, true, true}, 2, sample_ink},
        {"an image of 40 x 20 at 8, 30: the rest of the screen paper", {8, 30, 40, 20, false, false}, -1,
         [](int x, int y) { return x >= 8 && x < 48 && y >= 30 && y < 50 && (x < 38 || y < 40); }},
        {"an image running past the screen's corner, interlaced", {60, 40, 80, 30, true, false}, -1,
         [](int x, int y) { return x >= 60 && y >= 40; }},
    };
    for (const gif_case& c : cases) {
        graphic_record record{};
        picture_result result = decoded(pictures::gif(88, 52, c.image, colours, index, c.transparent), record);
        ASSERT_EQ(result.outcome, picture_outcome::made) << c.what << ": " << result.reason;
        EXPECT_EQ(record, record_of(c.ink)) << c.what;
    }
}

TEST(PictureDecode, JpegPicturesOfEachKindAreTaken)
{
    // Black left of column 40, a multiple of the blocks, so that the
    // compression keeps the edge.
    const auto half = [](int x, int) {
        return x < 40 ? std::array<int, 4>{0, 0, 0, 255} : std::array<int, 4>{255, 255, 255, 255};
    };
    struct jpeg_case {
        const char* what;
        pictures::jpeg_colours colours;
        bool progressive;
    };
    const jpeg_case cases[] = {
        {"grey", pictures::jpeg_colours::grey, false},
        {"colour", pictures::jpeg_colours::rgb, false},
        {"colour, progressive", pictures::jpeg_colours::rgb, true},
        {"inverted CMYK", pictures::jpeg_colours::inverted_cmyk, false},
    };
    for (const jpeg_case& c : cases) {
        graphic_record record{};
        picture_result result = decoded(pictures::jpeg(88, 52, c.colours, c.progressive, half), record);
        ASSERT_EQ(result.outcome, picture_outcome::made) << c.what << ": " << result.reason;
        EXPECT_EQ(record, record_of([](int x, int) { return x < 40; })) << c.what;
    }
}

// Pictures cut short, or claiming more than they hold, are damaged: never a
// graphic made up of what is not there.
TEST(PictureDecode, DamagedPicturesAreRefusedWithTheirReason)
{
    const std::string png = pictures::png(88, 52, {2, 8, false, {-1, -1, -1}}, sample);
    const std::string gif = pictures::gif(88, 52, {0, 0, 88, 52, false, false}, {{255, 255, 255}, {0, 0, 0}},
                                          [](int x, int y) { return (x + y) % 2; }, -1);
    const std::string jpeg = pictures::jpeg(88, 52, pictures::jpeg_colours::rgb, false, sample);
    std::string bmp_inside_header = pictures::bmp(88, 52, 52);
    bmp_inside_header[10] = 20; // the pixels said to start at 20, in the header
    struct damage_case {
        const char* what;
        std::string file;
        const char* reason;
    };
    const damage_case cases[] = {
        {"a BMP of 88 x 52 holding one row", pictures::bmp(88, 52, 1), "its pixels run past the end of the file"},
        {"a BMP of 154 bytes claiming 16000 x 4000", pictures::bmp(16000, 4000, 0) + std::string(100, '\0'),
         "its pixels run past the end of the file"},
        {"a BMP whose pixels start in its header", bmp_inside_header, "its pixels start inside its header"},
        {"a GIF cut in its pixels", gif.substr(0, gif.size() / 2), "its pixels run past the end of the file"},
        {"a JPEG cut in its pixels", jpeg.substr(0, jpeg.size() - 40), "its pixels run past the end of the file"},
        {"a PNG cut in its pixels", png.substr(0, png.size() - 20), "a chunk runs past the end of the file"},
        {"a JPEG of 694 scans", pictures::jpeg_of_many_scans(), "it has too many scans"},
    };
    for (const damage_case& c : cases) {
        graphic_record record{};
        picture_result result = decoded(c.file, record, fit_mode::contain);
        EXPECT_EQ(result.outcome, picture_outcome::corrupt) << c.what;
        EXPECT_STREQ(result.reason, c.reason) << c.what;
    }
    // Whole, each is made.
    for (const std::string& file : {png, gif, jpeg, pictures::bmp(88, 52, 52)}) {
        graphic_record record{};
        EXPECT_EQ(decoded(file, record).outcome, picture_outcome::made);
    }
}

} // namespace

namespace {

std::uint32_t crc_of(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string be32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk, its CRC worked out here from the PNG format's polynomial.
std::string png_chunk(const std::string& type, const std::string& data)
{
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc_of(type + data));
}

// A zlib stream of count zero bytes, written here as the format lays it
// out: fixed-Huffman blocks of one literal 0 and then lengths of 258 at a
// distance of 1 (each code of 8 + 5 bits, the length 258 needing no extra
// bits and distance 1 none), then the Adler-32 of the zeros.
std::string deflated_zeros(std::size_t count)
{
    std::string out = "\x78\x01";
    std::uint32_t bits = 0;
    int used = 0;
    const auto put = [&](std::uint32_t value, int n) { // least significant bit first
        bits |= value << used;
        used += n;
        while (used >= 8) {
            out += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            used -= 8;
        }
    };
    const auto put_code = [&](std::uint32_t code, int n) { // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i)
            put((code >> i) & 1, 1);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed Huffman codes
    put_code(0x30, 8); // literal 0
    std::size_t left = count - 1;
    while (left >= 258) {
        put_code(0xC5, 8); // length 258: code 285, 11000101
        put_code(0, 5);    // distance 1
        left -= 258;
    }
    while (left-- > 0)
        put_code(0x30, 8);
    put_code(0, 7); // end of block: code 256, 0000000
    if (used > 0)
        put(0, 8 - used);
    // Adler-32 of count zeros: a = 1, b = count mod 65521.
    const std::uint32_t b = static_cast<std::uint32_t>(count % 65521);
    return out + be32(b << 16 | 1);
}

} // namespace

// Chunks that make no pixels are passed over undecoded: a text chunk of
// 4 MiB of zeros, compressed or not, takes the decoding no memory for what
// it holds, and the picture is the same.
TEST(PictureDecode, PngChunksThatMakeNoPixelsAreNotDecoded)
{
    const std::string plain = pictures::png(88, 52, {0, 8, false, {-1, -1, -1}}, sample);
    const std::size_t pixels_at = plain.find("IDAT") - 4;
    const std::string zeros = deflated_zeros(std::size_t{4} << 20);
    struct chunk_case {
        const char* what;
        std::string chunk;
    };
    const chunk_case cases[] = {
        {"zTXt", png_chunk("zTXt", std::string("Comment\0\0", 9) + zeros)},
        {"compressed iTXt", png_chunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + zeros)},
        {"tEXt", png_chunk("tEXt", std::string("Comment\0", 8) + std::string(std::size_t{1} << 20, 'x'))},
    };
    graphic_record expected{};
    ASSERT_EQ(decoded(plain, expected, fit_mode::contain).outcome, picture_outcome::made);
    for (const chunk_case& c : cases) {
        std::string file = plain;
        file.insert(pixels_at, c.chunk);
        graphic_record record{};
        picture_result result = decoded(file, record, fit_mode::contain);
        ASSERT_EQ(result.outcome, picture_outcome::made) << c.what << ": " << result.reason;
        EXPECT_EQ(record, expected) << c.what;
        EXPECT_LT(result.memory_peak, 256 * 1024) << c.what;
    }
}

// A JPEG of which libjpeg warns is damaged, as are one too short for the
// pixels it claims and one whose scans go over too many blocks; pictures
// near those bounds are made.
TEST(PictureDecode, JpegWarningsAndFalseClaimsAreRefused)
{
    const auto soft = [](int x, int y) {
        const int v = (x * 3 + y * 5) % 256;
        return std::array<int, 4>{v, 255 - v, (x * y) % 256, 255};
    };
    const std::string baseline = pictures::jpeg(256, 192, pictures::jpeg_colours::rgb, false, soft);
    const std::string progressive = pictures::jpeg(256, 192, pictures::jpeg_colours::rgb, true, soft);
    const auto cut = [](const std::string& file, int percent) {
        return file.substr(0, file.size() * static_cast<std::size_t>(percent) / 100) + "\xFF\xD9";
    };
    // Five bytes before the marker of the second scan, which markers must
    // follow at once.
    std::string extraneous = progressive;
    const std::size_t second_scan = extraneous.find("\xFF\xDA", extraneous.find("\xFF\xDA") + 2);
    ASSERT_NE(second_scan, std::string::npos);
    extraneous.insert(second_scan, "\x01\x02\x03\x04\x05");
    // The frame's height and width made 4096 and 16384, the file cut to
    // 4096 bytes with its end marker.
    std::string claims = baseline.substr(0, 4094) + "\xFF\xD9";
    const std::size_t frame = claims.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    claims.replace(frame + 5, 4, "\x10\x00\x40\x00", 4);
    struct jpeg_case {
        std::string what;
        std::string file;
        const char* reason; // nullptr: made
    };
    std::vector<jpeg_case> cases;
    for (int percent : {30, 60, 90}) {
        cases.push_back({"baseline cut to " + std::to_string(percent) + " %", cut(baseline, percent),
                         "its pixels end before the picture does"});
        cases.push_back({"progressive cut to " + std::to_string(percent) + " %", cut(progressive, percent),
                         "its pixels end before the picture does"});
    }
    cases.push_back({"five bytes before a scan", extraneous, "5 extraneous bytes before marker 0xda"});
    cases.push_back({"4096 bytes claiming 16384 x 4096", claims, "its 4096 bytes cannot hold 16384 x 4096 pixels"});
    // 448 scans of 40 x 1024 blocks each: 18,350,080 blocks in all, over
    // the bound of 2^24; of 1024 blocks, well within it.
    cases.push_back({"448 scans of 320 x 8192", pictures::jpeg_of_448_scans(320, 8192), "it has too many scans"});
    cases.push_back({"448 scans of 256 x 256", pictures::jpeg_of_448_scans(256, 256), nullptr});
    // White: a bit for each block's DC coefficient and little else, the
    // least a picture of its size can take.
    const auto white = [](int, int) { return std::array<int, 4>{255, 255, 255, 255}; };
    cases.push_back({"white, 4096 x 4096, progressive",
                     pictures::jpeg(4096, 4096, pictures::jpeg_colours::grey, true, white), nullptr});
    cases.push_back({"white, 4096 x 4096", pictures::jpeg(4096, 4096, pictures::jpeg_colours::grey, false, white),
                     nullptr});
    cases.push_back({"whole, baseline", baseline, nullptr});
    cases.push_back({"whole, progressive", progressive, nullptr});
    for (const jpeg_case& c : cases) {
        graphic_record record{};
        picture_result result = decoded(c.file, record, fit_mode::contain);
        if (c.reason == nullptr) {
            EXPECT_EQ(result.outcome, picture_outcome::made) << c.what << ": " << result.reason;
        } else {
            EXPECT_EQ(result.outcome, picture_outcome::corrupt) << c.what;
            EXPECT_STREQ(result.reason, c.reason) << c.what;
        }
    }
}

namespace {

struct bmp_form {
    int bits = 24;         // 1, 4 and 8 with a palette of greys, 16 (5-5-5), 24, 32 (BGRA)
    bool top_down = false; // a negative height
    bool short_header = false; // the 12-byte header of OS/2, its palette of 3-byte entries
};

// A BMP file laid out by hand as the format has it; pixel gives each
// pixel's RGBA, of which the palette forms take grey from red and only
// 32 bits keep alpha.
std::string bmp_of(int width, int height, const bmp_form& form, const std::function<std::array<int, 4>(int, int)>& pixel)
{
    const auto le = [](std::string& s, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const int entries = form.bits <= 8 ? 1 << form.bits : 0;
    const int entry_size = form.short_header ? 3 : 4;
    const std::uint32_t header = form.short_header ? 12 : 40;
    // stb_image counts the entries of a short header's palette as if it
    // ended 12 bytes before the pixels (it reads the palette of 256 entries
    // that ends at them as one of 252), so 12 bytes are left there.
    const std::uint32_t gap = form.short_header ? 12 : 0;
    const std::uint32_t offset = 14 + header + static_cast<std::uint32_t>(entries * entry_size) + gap;
    const std::size_t row = (static_cast<std::size_t>(width) * static_cast<std::size_t>(form.bits) + 31) / 32 * 4;
    std::string file = "BM";
    le(file, offset + static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(height), 4);
    le(file, 0, 4);
    le(file, offset, 4);
    le(file, header, 4);
    if (form.short_header) {
        le(file, static_cast<std::uint32_t>(width), 2);
        le(file, static_cast<std::uint32_t>(height), 2);
    } else {
        le(file, static_cast<std::uint32_t>(width), 4);
        le(file, static_cast<std::uint32_t>(form.top_down ? -height : height), 4);
    }
    le(file, 1, 2);
    le(file, static_cast<std::uint32_t>(form.bits), 2);
    if (!form.short_header) {
        le(file, 0, 4); // no compression
        le(file, static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(height), 4);
        le(file, 2835, 4);
        le(file, 2835, 4);
        le(file, static_cast<std::uint32_t>(entries), 4);
        le(file, 0, 4);
    }
    for (int i = 0; i < entries; ++i) {
        const int grey = i * 255 / (entries - 1);
        for (int c = 0; c < entry_size; ++c)
            file += static_cast<char>(c < 3 ? grey : 0);
    }
    file += std::string(gap, '\0');
    for (int k = 0; k < height; ++k) {
        const int y = form.top_down ? k : height - 1 - k;
        std::string bits(row, '\0');
        for (int x = 0; x < width; ++x) {
            const std::array<int, 4> p = pixel(x, y);
            const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(form.bits) / 8;
            if (form.bits <= 8) {
                const int index = p[0] * (entries - 1) / 255;
                const int shift = 8 - form.bits - (x * form.bits) % 8;
                bits[at] = static_cast<char>(static_cast<unsigned char>(bits[at]) | index << shift);
            } else if (form.bits == 16) {
                const int v = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3;
                bits[at] = static_cast<char>(v & 0xFF);
                bits[at + 1] = static_cast<char>(v >> 8);
            } else {
                bits[at] = static_cast<char>(p[2]);
                bits[at + 1] = static_cast<char>(p[1]);
                bits[at + 2] = static_cast<char>(p[0]);
                if (form.bits == 32)
                    bits[at + 3] = static_cast<char>(p[3]);
            }
        }
        file += bits;
    }
    return file;
}

} // namespace

// A BMP picture too large to be decoded whole is decoded in bands of rows:
// in every form, from the bottom or the top, each band's rows go to their
// places, and a picture whose alpha is 0 throughout is opaque as stb_image
// makes it, while a band of alpha 0 in a picture that has alpha stays
// transparent. Each picture is 13 x 20 times the graphic, 4.76 MB as RGBA.
TEST(PictureDecode, LargeBmpPicturesAreDecodedInBands)
{
    const int width = 88 * 13;
    const int height = 52 * 20;
    const auto scaled_sample = [](int x, int y) { return sample(x / 13, y / 20); };
    const auto opaque_sample = [](int x, int y) {
        std::array<int, 4> p = sample(x / 13, y / 20);
        p[3] = 0; // alpha 0 throughout: opaque, black where the sample is
        if (x / 13 >= 70)
            p = {255, 255, 255, 0};
        return p;
    };
    // Rows above graphic row 10 transparent: the band of the picture's top
    // 124 rows is all alpha 0, the rest of the picture not.
    const auto transparent_top = [](int x, int y) {
        std::array<int, 4> p = sample(x / 13, y / 20);
        if (y < 200)
            p[3] = 0;
        return p;
    };
    struct bmp_case {
        const char* what;
        bmp_form form;
        std::function<std::array<int, 4>(int, int)> pixel;
        bool (*ink)(int x, int y);
    };
    const auto opaque_ink = [](int x, int y) { return (x < 30 || y < 10) && x < 70; };
    const auto top_paper_ink = [](int x, int y) { return x < 30 && y >= 10; };
    const bmp_case cases[] = {
        {"1 bit", {1, false, false}, opaque_sample, opaque_ink},
        {"1 bit, from the top", {1, true, false}, opaque_sample, opaque_ink},
        {"4 bits", {4, false, false}, opaque_sample, opaque_ink},
        {"8 bits, the short header", {8, false, true}, opaque_sample, opaque_ink},
        {"16 bits", {16, false, false}, opaque_sample, opaque_ink},
        {"24 bits, from the top", {24, true, false}, opaque_sample, opaque_ink},
        {"32 bits", {32, false, false}, scaled_sample, sample_ink},
        {"32 bits, alpha 0 throughout", {32, false, false}, opaque_sample, opaque_ink},
        {"32 bits, the top rows' alpha 0", {32, false, false}, transparent_top, top_paper_ink},
        {"32 bits, the top rows' alpha 0, from the top", {32, true, false}, transparent_top, top_paper_ink},
    };
    for (const bmp_case& c : cases) {
        graphic_record record{};
        picture_result result = decoded(bmp_of(width, height, c.form, c.pixel), record, fit_mode::stretch);
        ASSERT_EQ(result.outcome, picture_outcome::made) << c.what << ": " << result.reason;
        EXPECT_EQ(record, record_of(c.ink)) << c.what;
        EXPECT_LT(result.memory_peak, 8LL << 20) << c.what << ": not " << 4LL * width * height << " bytes at once";
    }
}
