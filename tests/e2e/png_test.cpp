// End-to-end runs of vantrel-png: every picture is decoded and compared,
// pixel by pixel, with what the page and record bits say, the contact sheet
// with the layout docs/vantrel-png.md gives for it.
#include "e2e_support.h"

#include "page_layout.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace e2e {
namespace {

// ---------------------------------------------------------------------------
// Decoding

struct picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> grey;
    // From the IHDR chunk, and the greys of the PLTE chunk (each R = G = B).
    int bit_depth = 0;
    int colour_type = -1;
    std::vector<unsigned char> palette;

    int at(int x, int y) const { return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

unsigned long big_endian(const bytes& data, std::size_t at)
{
    unsigned long value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(data[at + i]);
    return value;
}

// The CRC of a PNG chunk, bit by bit as the PNG format defines it: the
// reflected polynomial EDB88320, a register starting all ones, the result
// inverted.
unsigned long png_crc(const bytes& data, std::size_t from, std::size_t length)
{
    unsigned long crc = 0xFFFFFFFFUL;
    for (std::size_t i = from; i < from + length; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? 0xEDB88320UL ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFUL;
}

// Walks the chunks of a PNG file as the PNG format lays them out: the
// signature, IHDR first, PLTE for a palette only, then IDAT, the IEND chunk
// last, each chunk's CRC right. Fills the header fields of p.
void check_chunks(const bytes& png, picture& p)
{
    ASSERT_GE(png.size(), 8u + 25u + 12u);
    ASSERT_EQ(png.substr(0, 8), bytes("\x89PNG\r\n\x1a\n", 8)) << "signature";
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at < png.size()) {
        ASSERT_LE(at + 12, png.size()) << "a chunk cut short after " << types.size() << " chunks";
        const std::size_t length = big_endian(png, at);
        const std::string type = png.substr(at + 4, 4);
        ASSERT_LE(at + 12 + length, png.size()) << type << " is longer than the file";
        EXPECT_EQ(big_endian(png, at + 8 + length), png_crc(png, at + 4, 4 + length)) << "CRC of " << type;
        const bytes data = png.substr(at + 8, length);
        if (type == "IHDR") {
            ASSERT_EQ(length, 13u);
            p.bit_depth = static_cast<unsigned char>(data[8]);
            p.colour_type = static_cast<unsigned char>(data[9]);
            EXPECT_EQ(bytes(data, 10, 3), bytes(3, '\0')) << "compression, filter method, interlace";
        } else if (type == "PLTE") {
            ASSERT_EQ(length % 3, 0u);
            for (std::size_t i = 0; i < length; i += 3) {
                EXPECT_TRUE(data[i] == data[i + 1] && data[i] == data[i + 2]) << "palette entry " << i / 3;
                p.palette.push_back(static_cast<unsigned char>(data[i]));
            }
        }
        types.push_back(type);
        at += 12 + length;
    }
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types[1], p.colour_type == 3 ? "PLTE" : "IDAT");
    for (std::size_t i = p.colour_type == 3 ? 2 : 1; i + 1 < types.size(); ++i)
        EXPECT_EQ(types[i], "IDAT") << "chunk " << i;
    // IEND is empty, and its CRC the one every PNG file ends with.
    EXPECT_EQ(png.substr(png.size() - 12), bytes("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
    const bool greyscale = p.colour_type == 0 && (p.bit_depth == 1 || p.bit_depth == 2 || p.bit_depth == 4 ||
                                                  p.bit_depth == 8);
    const bool indexed = p.colour_type == 3 && (p.bit_depth == 1 || p.bit_depth == 2 || p.bit_depth == 4 ||
                                                p.bit_depth == 8);
    EXPECT_TRUE(greyscale || indexed) << "colour type " << p.colour_type << ", bit depth " << p.bit_depth;
    if (indexed) {
        EXPECT_GE(p.palette.size(), 1u);
        EXPECT_LE(p.palette.size(), 1u << p.bit_depth);
    }
}

// Checks the chunks of a PNG file, then decodes it with stb_image to one
// grey byte a pixel.
picture decode(const bytes& png)
{
    picture p;
    check_chunks(png, p);
    if (::testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "not a PNG file (" << png.size() << " bytes)";
        return p;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                static_cast<int>(png.size()), &width, &height, &channels, 1);
    if (data == nullptr) {
        ADD_FAILURE() << "stb_image: " << stbi_failure_reason();
        return p;
    }
    EXPECT_EQ(channels, p.colour_type == 3 ? 3 : 1);
    EXPECT_EQ(static_cast<unsigned long>(width), big_endian(png, 16));
    EXPECT_EQ(static_cast<unsigned long>(height), big_endian(png, 20));
    p.width = width;
    p.height = height;
    p.grey.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    stbi_image_free(data);
    return p;
}

const unsigned char* record_bytes(const bytes& record)
{
    return reinterpret_cast<const unsigned char*>(record.data());
}

// Pixels of p at (x, y) of scale x scale that differ from the record's 88 x 52
// pixels, each a scale x scale square: ink black, paper white.
int graphic_mismatches(const picture& p, int x, int y, int scale, const bytes& record)
{
    int wrong = 0;
    for (int py = 0; py < 52 * scale; ++py)
        for (int px = 0; px < 88 * scale; ++px)
            if (p.at(x + px, y + py) != (layout::ink(record_bytes(record), py / scale, px / scale) ? 0 : 255))
                ++wrong;
    return wrong;
}

// ---------------------------------------------------------------------------
// The contact sheet's layout, as docs/vantrel-png.md gives it

constexpr int sheet_width = 1728;

int cell_x(int n)
{
    return 8 + 192 * (n % 9);
}

int cell_y(int n)
{
    return 8 + 152 * (n / 9);
}

int sheet_height(int graphics, int notes)
{
    int rows = (graphics + 8) / 9;
    return notes == 0 ? 152 * rows + 6 : 152 * rows + 18 * notes + 12;
}

// Label line 1 or 2 of cell n, and character k of a line.
int label_y(int n, int line)
{
    return cell_y(n) + 110 + 18 * (line - 1);
}

int char_x(int line_x, int k)
{
    return line_x + 12 * k;
}

constexpr int label_room = 15 * 12; // the longest label

bytes region(const picture& p, int x, int y, int width, int height)
{
    bytes pixels;
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px)
            pixels += static_cast<char>(p.at(px, py));
    return pixels;
}

bool all_white(const picture& p, int x, int y, int width, int height)
{
    return region(p, x, y, width, height) == bytes(static_cast<std::size_t>(width * height), '\xFF');
}

// Glyphs as they must look: 5 x 7, '#' black; the sheet draws them at 2.
using glyph = std::vector<std::string>;
const glyph glyph_one = {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."};
const glyph glyph_a = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
const glyph glyph_h = {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
const glyph glyph_dash = {".....", ".....", ".....", "#####", ".....", ".....", "....."};

// Pixels of the character at (x, y) that differ from the glyph at 2, with
// the two columns after it, between it and the next, white.
int glyph_mismatches(const picture& p, int x, int y, const glyph& g)
{
    int wrong = 0;
    for (int py = 0; py < 14; ++py)
        for (int px = 0; px < 12; ++px) {
            bool black = px < 10 && g[static_cast<std::size_t>(py / 2)][static_cast<std::size_t>(px / 2)] == '#';
            if (p.at(x + px, y + py) != (black ? 0 : 255))
                ++wrong;
        }
    return wrong;
}

// ---------------------------------------------------------------------------
// Fixtures

const std::string usage_line = "Usage: vantrel-png [-o OUT.png] [--scale N] [--aspect SHAPE] [--colour] FILE...\n"
                               "       vantrel-png -o BOOK.pdf [--paper a4|letter] FILE...\n";

std::string png_note(const std::string& name, const std::string& reason)
{
    return console("vantrel-png: " + name + ": " + reason + "\n");
}

std::string png_report(const std::string& name, int error_number)
{
    return png_note(name, std::strerror(error_number));
}

std::string not_recognised(const std::string& name, const std::string& dat)
{
    return png_note(name, "not a page image (8192 bytes), a MiniPix file (576 bytes ending in FF FF FF FF), a disk "
                          "image (.po, .hdv, .2mg, .do, .dsk, .woz, .nib) or a library" +
                              (dat.empty() ? std::string() : " (no " + dat + ")"));
}

bytes names(const std::vector<std::string>& texts)
{
    bytes all;
    for (const auto& text : texts)
        all += name_record(text);
    return all;
}

// A page image of 8192 bytes of every bit pattern, bit 7 included.
bytes random_page()
{
    return graphics(100, 15).substr(0, 8192);
}

class PngRun : public VantrelRun {
protected:
    run_result png(const std::vector<std::string>& args, const run_limits& limits = {})
    {
        return run_tool("vantrel-png", args, limits);
    }

    picture decoded(const std::string& relative) { return decode(read_file(work / relative)); }

    // Draws the library ART of these bytes and this .NAM file (none when
    // nam is null) and gives its decoded sheet.
    picture sheet_of(const bytes& library, const bytes* nam, const std::vector<std::string>& options = {})
    {
        put("ART.DAT", library);
        if (nam != nullptr)
            put("ART.NAM", *nam);
        std::vector<std::string> args = options;
        args.push_back("ART");
        run_result r = png(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return decoded("ART.png");
    }
};

// ---------------------------------------------------------------------------
// Page images and MiniPix files

TEST_F(PngRun, PageImageShowsEveryPixelOfItsBits)
{
    const bytes page = random_page();
    put("SET.A", page);
    run_result r = png({"SET.A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("SET.A.png: page image SET.A\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files().size(), 2u);
    EXPECT_EQ(files()["SET.A"], page);

    picture p = decoded("SET.A.png");
    ASSERT_EQ(p.width, 560);
    ASSERT_EQ(p.height, 384);
    // Black and white only: greyscale at one bit a pixel.
    EXPECT_EQ(p.colour_type, 0);
    EXPECT_EQ(p.bit_depth, 1);
    const auto* bits = record_bytes(page);
    int wrong = 0;
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 560; ++x)
            if (p.at(x, y) != (layout::lit(bits, x / 2, y / 2) ? 255 : 0))
                ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(PngRun, PageImageBit7AndUnusedBytesMakeNoPixel)
{
    const bytes page = random_page();
    bytes other = page;
    for (auto& byte : other)
        byte = static_cast<char>(byte ^ 0x80);
    // The last 8 bytes of every 128-byte block belong to no line.
    for (std::size_t block = 0; block < 64; ++block)
        for (std::size_t i = 120; i < 128; ++i)
            other[block * 128 + i] = static_cast<char>(~other[block * 128 + i]);
    put("SET.A", page);
    put("SET.B", other);
    run_result r = png({"SET.A", "SET.B"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(work / "SET.A.png"), read_file(work / "SET.B.png"));

    // A cleared page is all dark, whatever bit 7 holds.
    put("DARK", bytes(8192, '\x80'));
    put("LIT", bytes(8192, '\x7F'));
    r = png({"--scale", "1", "DARK", "LIT"});
    EXPECT_EQ(r.status, 0);
    picture dark = decoded("DARK.png");
    picture lit = decoded("LIT.png");
    EXPECT_EQ(dark.grey, std::vector<unsigned char>(280 * 192, 0));
    EXPECT_EQ(lit.grey, std::vector<unsigned char>(280 * 192, 255));
    EXPECT_EQ(dark.bit_depth, 1);
    EXPECT_EQ(lit.bit_depth, 1);
}

TEST_F(PngRun, MiniPixFileShowsItsGraphicInkBlackOnWhite)
{
    const bytes record = graphic(7);
    put("HEART", minipix_of(record));
    run_result r = png({"HEART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("HEART.png: MiniPix file HEART\n"));
    EXPECT_EQ(r.err, "");
    picture p = decoded("HEART.png");
    ASSERT_EQ(p.width, 176);
    ASSERT_EQ(p.height, 104);
    EXPECT_EQ(p.colour_type, 0);
    EXPECT_EQ(p.bit_depth, 1);
    EXPECT_EQ(graphic_mismatches(p, 0, 0, 2, record), 0);
}

TEST_F(PngRun, ScaleEnlargesByWholePixels)
{
    const bytes page = random_page();
    const bytes record = graphic(3);
    put("SET.A", page);
    put("PIC.A1", minipix_of(record));
    struct scale_case {
        std::vector<std::string> args;
        std::string png;
        int width;
        int height;
        int scale;
    };
    const scale_case cases[] = {
        {{"--scale", "1", "SET.A"}, "SET.A.png", 280, 192, 1},
        {{"--scale=3", "SET.A"}, "SET.A.png", 840, 576, 3},
        {{"SET.A", "--scale", "8"}, "SET.A.png", 2240, 1536, 8},
        {{"--scale", "1", "PIC.A1"}, "PIC.A1.png", 88, 52, 1},
        {{"--scale", "5", "PIC.A1"}, "PIC.A1.png", 440, 260, 5},
    };
    for (const auto& c : cases) {
        run_result r = png(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1];
        picture p = decoded(c.png);
        ASSERT_EQ(p.width, c.width) << c.args[1];
        ASSERT_EQ(p.height, c.height) << c.args[1];
        EXPECT_EQ(p.colour_type, 0) << c.args[1];
        EXPECT_EQ(p.bit_depth, 1) << c.args[1];
        if (c.png == "PIC.A1.png") {
            EXPECT_EQ(graphic_mismatches(p, 0, 0, c.scale, record), 0) << c.args[1];
            continue;
        }
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (p.at(x, y) != (layout::lit(record_bytes(page), x / c.scale, y / c.scale) ? 255 : 0))
                    ++wrong;
        EXPECT_EQ(wrong, 0) << c.args[1];
    }

    // A contact sheet is drawn at 1 unless asked, its graphics at 2.
    const bytes library = graphics(1, 2);
    picture one = sheet_of(library, nullptr);
    picture two = sheet_of(library, nullptr, {"--scale", "2"});
    ASSERT_EQ(one.width, sheet_width);
    ASSERT_EQ(two.width, 2 * sheet_width);
    ASSERT_EQ(two.height, 2 * one.height);
    EXPECT_EQ(two.colour_type, 3);
    EXPECT_EQ(two.bit_depth, 2);
    int wrong = 0;
    for (int y = 0; y < two.height; ++y)
        for (int x = 0; x < two.width; ++x)
            if (two.at(x, y) != one.at(x / 2, y / 2))
                ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(graphic_mismatches(two, 2 * cell_x(1), 2 * cell_y(1), 4, graphic(2)), 0);
}

TEST_F(PngRun, AspectDrawsEachPixelInItsShape)
{
    // printed: 2 wide and 3 high, as the printing programs printed a pixel;
    // screen: 6 wide and 7 high, as an Apple II monitor shows a hi-res one.
    const bytes page = random_page();
    const bytes record = graphic(5);
    put("SET.A", page);
    put("PIC.A1", minipix_of(record));
    struct aspect_case {
        std::vector<std::string> args;
        std::string png;
        int across;
        int down;
    };
    const aspect_case cases[] = {
        {{"--aspect", "printed", "PIC.A1"}, "PIC.A1.png", 2, 3},
        {{"--aspect=printed", "--scale", "2", "PIC.A1"}, "PIC.A1.png", 4, 6},
        {{"--aspect", "screen", "PIC.A1"}, "PIC.A1.png", 6, 7},
        {{"--aspect", "square", "PIC.A1"}, "PIC.A1.png", 2, 2},
        {{"--aspect", "printed", "SET.A"}, "SET.A.png", 2, 3},
        {{"--aspect", "screen", "SET.A"}, "SET.A.png", 6, 7},
    };
    for (const auto& c : cases) {
        const std::string what = c.args[0] + " " + c.args[1] + " " + c.png;
        run_result r = png(c.args);
        EXPECT_EQ(r.status, 0) << what << r.err;
        picture p = decoded(c.png);
        const bool is_page = c.png == "SET.A.png";
        const int columns = is_page ? 280 : 88;
        const int lines = is_page ? 192 : 52;
        ASSERT_EQ(p.width, columns * c.across) << what;
        ASSERT_EQ(p.height, lines * c.down) << what;
        int wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const int column = x / c.across;
                const int line = y / c.down;
                const bool lit =
                    is_page ? layout::lit(record_bytes(page), column, line)
                            : (static_cast<unsigned char>(record[static_cast<std::size_t>(line * 11 + column / 8)]) &
                               (0x80 >> (column % 8))) == 0;
                if (p.at(x, y) != (lit ? 255 : 0))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << what;
    }
}

#ifndef _WIN32
// What a command prints, and whether it ended with status 0.
bool command_output(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    return pclose(pipe) == 0;
}

bool have_pdf_tools()
{
    std::string ignored;
    return command_output("command -v qpdf pdftotext pdfinfo >/dev/null 2>&1", ignored);
}

// The value pdfinfo gives for key.
std::string pdf_info(const fs::path& pdf, const std::string& key)
{
    std::string info;
    command_output("pdfinfo '" + pdf.string() + "'", info);
    std::size_t at = info.find("\n" + key + ":");
    if (at == std::string::npos && info.rfind(key + ":", 0) == 0)
        at = 0;
    else if (at == std::string::npos)
        return "";
    else
        ++at;
    at += key.size() + 1;
    while (at < info.size() && info[at] == ' ')
        ++at;
    return info.substr(at, info.find('\n', at) - at);
}

TEST_F(PngRun, ABookletPrintsEveryFileAsText)
{
    if (!have_pdf_tools())
        GTEST_SKIP() << "needs qpdf, and pdftotext and pdfinfo (poppler-utils)";
    const fs::path examples = fs::path(VANTREL_SOURCE_DIR) / "examples";
    put("SAMPLER.DAT", read_file(examples / "SAMPLER.DAT"));
    put("SAMPLER.NAM", read_file(examples / "SAMPLER.NAM"));
    put("ART.DAT", graphics(4, 23)); // 23 graphics: two pages, no names
    put("HEART", minipix_of(graphic(9)));
    put("SET.A", random_page());
    struct booklet_case {
        std::vector<std::string> args;
        std::string out;
        std::string size;
        std::string pages;
        std::vector<std::string> texts;
    };
    const booklet_case cases[] = {
        {{"-o", "BOOK.pdf", "SAMPLER"},
         "BOOK.pdf: booklet of 1 file, 12 graphics on 1 A4 page\n",
         "595 x 842 pts (A4)",
         "1",
         {"SAMPLER", "1 A1", "HEART", "12 B3", "BOAT"}},
        {{"-o", "BOOK.pdf", "--paper", "letter", "SAMPLER", "ART", "HEART", "SET.A"},
         "BOOK.pdf: booklet of 4 files, 45 graphics on 5 Letter pages\n",
         "612 x 792 pts (letter)",
         "5",
         {"SAMPLER", "ART", "page 2 of 2", "23 C5", "HEART", "SET.A", "position 9"}},
    };
    for (const auto& c : cases) {
        const std::string what = c.args.back();
        run_result r = png(c.args);
        EXPECT_EQ(r.status, 0) << what << r.err;
        EXPECT_EQ(r.out, console(c.out)) << what;
        EXPECT_EQ(r.err, "") << what;
        const fs::path book = work / "BOOK.pdf";
        std::string check;
        EXPECT_TRUE(command_output("qpdf --check '" + book.string() + "' 2>&1", check)) << check;
        EXPECT_EQ(pdf_info(book, "Page size"), c.size) << what;
        EXPECT_EQ(pdf_info(book, "Pages"), c.pages) << what;
        std::string text;
        EXPECT_TRUE(command_output("pdftotext -layout '" + book.string() + "' -", text));
        for (const auto& wanted : c.texts)
            EXPECT_NE(text.find(wanted), std::string::npos) << what << ": " << wanted << " in\n" << text;
    }
}

// The text Poppler reads on one page of a booklet.
std::string page_text(const fs::path& pdf, int page)
{
    std::string text;
    const std::string n = std::to_string(page);
    EXPECT_TRUE(command_output("pdftotext -f " + n + " -l " + n + " '" + pdf.string() + "' -", text)) << page;
    return text;
}

TEST_F(PngRun, ABookletHasAsManyPagesAsItsGraphicsFillAndItsNotesOnTheLast)
{
    if (!have_pdf_tools())
        GTEST_SKIP() << "needs qpdf, and pdftotext and pdfinfo (poppler-utils)";
    // Twenty graphics fill a page; the notes of what the booklet does not
    // show stand under the last graphic, on the library's last page, and
    // count as a person would ("1 graphic", "2 graphics").
    struct page_case {
        const char* what;
        bytes library;
        int graphics;
        int pages;
        std::string note; // on the last page, and on no other
    };
    const page_case cases[] = {
        {"one graphic", graphics(1, 1), 1, 1, ""},
        {"a page exactly full", graphics(1, 20), 20, 1, ""},
        {"one past a full page", graphics(1, 21), 21, 2, ""},
        {"two pages exactly full", graphics(1, 40), 40, 2, ""},
        {"a trailing piece after two pages", graphics(1, 23) + bytes(100, 'x'), 23, 2,
         "A trailing piece of 100 bytes is no graphic."},
        {"a trailing piece of one byte", graphics(1, 20) + "x", 20, 1, "A trailing piece of 1 byte is no graphic."},
        {"no graphics", "", 0, 1, "No graphics."},
        // Blank graphics, which cost libharu little to draw.
        {"one graphic past the limit", bytes(1001 * 572, '\0'), 1000, 50, "1 graphic past the 1000th not shown."},
        {"two graphics past the limit", bytes(1002 * 572, '\0'), 1000, 50, "2 graphics past the 1000th not shown."},
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        put("ART.DAT", c.library);
        run_result r = png({"-o", "BOOK.pdf", "ART"});
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(r.out, console("BOOK.pdf: booklet of 1 file, " + std::to_string(c.graphics) + " graphic" +
                                 (c.graphics == 1 ? "" : "s") + " on " + std::to_string(c.pages) + " A4 page" +
                                 (c.pages == 1 ? "" : "s") + "\n"))
            << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        const fs::path book = work / "BOOK.pdf";
        EXPECT_EQ(pdf_info(book, "Pages"), std::to_string(c.pages)) << c.what;
        const std::string last = page_text(book, c.pages);
        if (c.graphics > 0) {
            EXPECT_NE(last.find(std::to_string(c.graphics) + " "), std::string::npos) << c.what << ":\n" << last;
        }
        if (c.pages > 1) {
            EXPECT_NE(last.find("page " + std::to_string(c.pages) + " of " + std::to_string(c.pages)),
                      std::string::npos)
                << c.what << ":\n" << last;
        }
        if (!c.note.empty()) {
            EXPECT_NE(last.find(c.note), std::string::npos) << c.what << ":\n" << last;
        }
        // No note stands on the first page but of a booklet of one, nor on
        // the last when the booklet shows everything.
        const char* const notes[] = {"trailing", "past the", "No graphics"};
        const std::string first = page_text(book, 1);
        for (const char* note : notes) {
            if (c.pages > 1) {
                EXPECT_EQ(first.find(note), std::string::npos) << c.what << ", page 1:\n" << first;
            }
            if (c.note.empty()) {
                EXPECT_EQ(last.find(note), std::string::npos) << c.what << ":\n" << last;
            }
        }
    }
}

// A page image's places that vantrel-import passes over print as paper and
// are not counted: drawn by Poppler at 100 dots an inch, where each printer
// dot is one pixel, the page's dark pixels are the ink of its graphics, six
// pixels a record pixel, and no more than its labels and frames add.
TEST_F(PngRun, ABookletOfAPageImageLeavesItsEmptyPlacesBlank)
{
    std::string ignored;
    if (!have_pdf_tools() || !command_output("command -v pdftoppm >/dev/null 2>&1", ignored))
        GTEST_SKIP() << "needs qpdf, and pdftoppm, pdftotext and pdfinfo (poppler-utils)";
    const fs::path examples = fs::path(VANTREL_SOURCE_DIR) / "examples";
    const bytes dat = read_file(examples / "SAMPLER.DAT");
    put("SAMPLER.DAT", dat);
    put("SAMPLER.NAM", read_file(examples / "SAMPLER.NAM"));
    ASSERT_EQ(run({"SAMPLER"}).status, 0);
    struct page_case {
        std::string page;
        int first;  // the library's first graphic on the page, from 0
        int drawn;  // its graphics
    };
    const page_case cases[] = {{"SET.A", 0, 9}, {"SET.B", 9, 3}};
    for (const auto& c : cases) {
        run_result r = png({"-o", "BOOK.pdf", "SAMPLER/" + c.page});
        EXPECT_EQ(r.status, 0) << c.page << r.err;
        EXPECT_EQ(r.out, console("BOOK.pdf: booklet of 1 file, " + std::to_string(c.drawn) +
                                 " graphics on 1 A4 page\n"))
            << c.page;
        long long ink = 0;
        for (int g = c.first; g < c.first + c.drawn; ++g)
            for (int b = 0; b < 572; ++b)
                ink += std::popcount(static_cast<unsigned char>(dat[static_cast<std::size_t>(g) * 572 + b]));
        std::string said;
        ASSERT_TRUE(command_output("cd '" + work.string() +
                                       "' && pdftoppm -r 100 -gray -aa no -aaVector no -singlefile BOOK.pdf drawn 2>&1",
                                   said))
            << said;
        const bytes pgm = read_file(work / "drawn.pgm");
        int width = 0, height = 0, maximum = 0, header = 0;
        ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maximum, &header), 3);
        long long dark = 0;
        for (std::size_t i = static_cast<std::size_t>(header) + 1; i < pgm.size(); ++i)
            dark += static_cast<unsigned char>(pgm[i]) < 128 ? 1 : 0;
        // The title and the short labels are under 4,000 pixels, a frame at
        // most two pixels wide round 176 x 156 under 1,400; one place of
        // solid ink is 27,456.
        EXPECT_GE(dark, 6 * ink) << c.page;
        EXPECT_LT(dark, 6 * ink + 4000 + 1400 * c.drawn) << c.page;
        std::string text;
        EXPECT_TRUE(command_output("pdftotext '" + (work / "BOOK.pdf").string() + "' -", text));
        for (int p = 1; p <= 9; ++p)
            EXPECT_EQ(text.find("position " + std::to_string(p)) != std::string::npos, p <= c.drawn)
                << c.page << " position " << p << " in\n" << text;
    }
}

// Each label's second line is the library's own name of the graphic, with
// the MiniPix file's name (as docs/converting.md derives it) in brackets
// where it differs, set whole within the graphic's 126.72 points: the lines
// of text as pdftotext finds them and places them.
TEST_F(PngRun, ABookletLabelsEachGraphicWithItsLibraryName)
{
    if (!have_pdf_tools())
        GTEST_SKIP() << "needs qpdf, and pdftotext and pdfinfo (poppler-utils)";
    struct name_case {
        bytes record; // the .NAM record, 16 bytes
        std::string line;
    };
    const name_case cases[] = {
        {bytes("Sailboat #1\0\0\0\0\0", 16), "Sailboat #1 (SAILBOAT..1)"},
        {bytes("HEART\0\0\0\0\0\0\0\0\0\0\0", 16), "HEART"},
        // Fifteen bytes and a sixteenth that is no part of the name: the
        // widest line, set smaller to fit.
        {"Wwwwwwwwwwwwwww!", "Wwwwwwwwwwwwwww (WWWWWWWWWWWWWWW)"},
        {bytes("x-mas/tree\0\0\0\0\0\0", 16), "x-mas/tree (X.MAS.TREE)"},
        // A byte above 127 shows as it always has, as a question mark.
        {bytes("Caf\xE9\0\0\0\0\0\0\0\0\0\0\0\0", 16), "Caf? (CAF)"},
    };
    bytes nam;
    for (const auto& c : cases)
        nam += c.record;
    put("ART.DAT", graphics(3, static_cast<int>(std::size(cases))));
    put("ART.NAM", nam);
    ASSERT_EQ(run({"ART"}).status, 0);
    run_result r = png({"-o", "BOOK.pdf", "ART"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string xml;
    ASSERT_TRUE(command_output("pdftotext -bbox-layout '" + (work / "BOOK.pdf").string() + "' -", xml));
    // Each <line>'s words joined by spaces, and its width in points.
    std::vector<std::pair<std::string, double>> lines;
    for (std::size_t at = xml.find("<line "); at != std::string::npos; at = xml.find("<line ", at + 1)) {
        double x_min = 0, x_max = 0;
        std::sscanf(xml.c_str() + at, "<line xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\"", &x_min, &x_max);
        const std::size_t end = xml.find("</line>", at);
        std::string text;
        for (std::size_t w = xml.find("<word ", at); w < end; w = xml.find("<word ", w + 1)) {
            const std::size_t open = xml.find('>', w) + 1;
            if (!text.empty())
                text.push_back(' ');
            text.append(xml, open, xml.find("</word>", open) - open);
        }
        lines.emplace_back(text, x_max - x_min);
    }
    for (const auto& c : cases) {
        auto found = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == c.line; });
        ASSERT_NE(found, lines.end()) << c.line << " in\n" << xml;
        EXPECT_LE(found->second, 126.72 + 0.01) << c.line;
    }
}

TEST_F(PngRun, ABookletIsWrittenOnlyWhenEveryFileWasRead)
{
    put("ART.DAT", graphics(2, 1));
    ASSERT_EQ(png({"-o", "BOOK.pdf", "ART"}).status, 0);
    const bytes before = read_file(work / "BOOK.pdf");
    ASSERT_EQ(before.rfind("%PDF-", 0), 0u);

    // A FILE that is not there: the earlier booklet stays as it was.
    run_result r = png({"-o", "BOOK.pdf", "ART", "GONE"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, png_note("GONE", "no such file, nor a library GONE.DAT"));
    EXPECT_EQ(read_file(work / "BOOK.pdf"), before);

    // Nothing but a PDF file is replaced by a booklet.
    put("NOTES.pdf", "my own notes");
    r = png({"-o", "NOTES.pdf", "ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, png_note("NOTES.pdf", "is not a PDF file; not replaced"));
    EXPECT_EQ(read_file(work / "NOTES.pdf"), "my own notes");
}

// docs/sampler-booklet.png is what the commands docs/vantrel-png.md gives
// make, run where examples/ is: the booklet of examples/SAMPLER, titled so,
// drawn by Poppler at 60 dots an inch. tools/doc-pictures.sh makes it again.
TEST_F(PngRun, TheBookletPictureOfTheDocsIsUpToDate)
{
    std::string ignored;
    if (!command_output("command -v pdftoppm >/dev/null 2>&1", ignored))
        GTEST_SKIP() << "needs pdftoppm (poppler-utils)";
    const fs::path source = VANTREL_SOURCE_DIR;
    put("examples/SAMPLER.DAT", read_file(source / "examples" / "SAMPLER.DAT"));
    put("examples/SAMPLER.NAM", read_file(source / "examples" / "SAMPLER.NAM"));
    run_result r = png({"-o", "SAMPLER.pdf", "examples/SAMPLER"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "SAMPLER.pdf: booklet of 1 file, 12 graphics on 1 A4 page\n");
    EXPECT_EQ(r.err, "");
    std::string said;
    // Its labels drawn in DejaVu Sans alone, whatever fonts the machine has
    // for Helvetica, as tools/doc-pictures.sh draws them.
    ASSERT_TRUE(command_output("cd '" + work.string() + "' && FONTCONFIG_FILE='" +
                                   (source / "tests" / "web" / "fonts.conf").string() +
                                   "' pdftoppm -r 60 -png -singlefile SAMPLER.pdf sampler-booklet 2>&1",
                               said))
        << said;
    EXPECT_TRUE(read_file(work / "sampler-booklet.png") == read_file(source / "docs" / "sampler-booklet.png"))
        << "docs/sampler-booklet.png is out of date: make it again with tools/doc-pictures.sh";
}

// libharu is loaded only for a booklet: where the library found under its
// name cannot be loaded, or is not libharu, the booklet fails with the
// loader's reason, writes nothing and leaves an earlier booklet as it was,
// and a picture is drawn as ever.
TEST_F(PngRun, ABookletWithoutLibharuFailsAndNothingElseDoes)
{
    put("ART.DAT", graphics(2, 1));
    ASSERT_EQ(png({"-o", "BOOK.pdf", "ART"}).status, 0);
    const bytes before = read_file(work / "BOOK.pdf");
    const fs::path lib = base / "lib";
    fs::create_directory(lib);
    const fs::path stand_in = lib / VANTREL_HARU_SONAME;
    struct missing_case {
        bytes library;
        std::string reason;
    };
    const missing_case cases[] = {
        {"", stand_in.string() + ": file too short"},
        {read_file(VANTREL_NOT_HARU), stand_in.string() + ": undefined symbol: HPDF_New"},
    };
    run_limits limits;
    limits.environment = {"LD_LIBRARY_PATH=" + lib.string()};
    for (const auto& c : cases) {
        write_file(stand_in, c.library);
        run_result r = png({"-o", "BOOK.pdf", "ART"}, limits);
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_EQ(r.out, "") << c.reason;
        EXPECT_EQ(r.err, png_note("BOOK.pdf", "no booklet: libharu, which draws booklets, cannot be loaded: " + c.reason));
        EXPECT_EQ(read_file(work / "BOOK.pdf"), before) << c.reason;
        r = png({"-o", "ART.png", "ART"}, limits);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, console("ART.png: contact sheet of ART.DAT, 1 graphic\n"));
    }
    EXPECT_EQ(files().size(), 3u);
}
#endif

TEST_F(PngRun, BookletAndPictureOptionsAreNotMixed)
{
    put("ART.DAT", graphics(1, 1));
    struct usage_case {
        std::vector<std::string> args;
        std::string message;
    };
    const usage_case cases[] = {
        {{"--paper", "a4", "ART"}, "--paper: is for a booklet, which -o OUT.pdf asks for"},
        {{"-o", "B.pdf", "--scale", "2", "ART"},
         "--scale: is for a picture: a booklet prints every graphic as it was printed"},
        {{"-o", "B.pdf", "--aspect", "screen", "ART"},
         "--aspect: is for a picture: a booklet prints every graphic as it was printed"},
        {{"-o", "B.pdf", "--paper", "a5", "ART"}, "--paper a5: not a paper size: a4 or letter"},
        {{"--aspect=wide", "ART"}, "--aspect=wide: not a shape: printed, screen or square"},
        {{"-o", "B.txt", "ART"}, "-o B.txt: not a picture name: it must end in .png or .pdf"},
    };
    for (const auto& c : cases) {
        run_result r = png(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, console("vantrel-png: " + c.message + "\n" + usage_line)) << c.message;
        EXPECT_EQ(files().size(), 1u) << c.message;
    }
}

// A page of bands of byte pairs, each pair repeated across its lines.
bytes colour_bands_page(const std::vector<std::pair<unsigned char, unsigned char>>& bands)
{
    bytes page(8192, '\0');
    const int lines = 192 / static_cast<int>(bands.size());
    for (int y = 0; y < 192; ++y) {
        const auto& band = bands[static_cast<std::size_t>(std::min(y / lines, static_cast<int>(bands.size()) - 1))];
        const int start = 1024 * (y % 8) + 128 * ((y / 8) % 8) + 40 * (y / 64);
        for (int k = 0; k < 40; ++k)
            page[static_cast<std::size_t>(start + k)] = static_cast<char>(k % 2 == 0 ? band.first : band.second);
    }
    return page;
}

TEST_F(PngRun, ColourShowsTheHiresColoursOfEachBytePattern)
{
    // The bands and the colour a monitor shows of each, in the Apple IIgs's
    // master colour values (Apple IIgs Technical Note #63): purple $D2D,
    // light green $1D0, medium blue $22F, orange $F60, white $FFF, black.
    struct band {
        unsigned char first;
        unsigned char second;
        unsigned char rgb[3];
    };
    const band bands[] = {
        {0x00, 0x00, {0x00, 0x00, 0x00}}, {0x2A, 0x55, {0x11, 0xDD, 0x00}}, {0x55, 0x2A, {0xDD, 0x22, 0xDD}},
        {0xAA, 0xD5, {0xFF, 0x66, 0x00}}, {0xD5, 0xAA, {0x22, 0x22, 0xFF}}, {0x7F, 0x7F, {0xFF, 0xFF, 0xFF}},
    };
    std::vector<std::pair<unsigned char, unsigned char>> pairs;
    for (const band& b : bands)
        pairs.emplace_back(b.first, b.second);
    put("SET.A", colour_bands_page(pairs));
    struct shape_case {
        std::vector<std::string> args;
        int across; // picture pixels a dot
        int down;   // picture pixels a line
    };
    const shape_case cases[] = {
        {{"--colour", "SET.A"}, 1, 2},
        {{"--colour", "--scale", "2", "SET.A"}, 2, 4},
        {{"--colour", "--aspect", "printed", "SET.A"}, 1, 3},
        {{"--colour", "--aspect", "screen", "SET.A"}, 3, 7},
    };
    for (const auto& c : cases) {
        const std::string what = c.args[c.args.size() - 2];
        run_result r = png(c.args);
        ASSERT_EQ(r.status, 0) << what << r.err;
        EXPECT_EQ(r.out, console("SET.A.png: page image SET.A\n"));
        const bytes file = read_file(work / "SET.A.png");
        EXPECT_EQ(static_cast<unsigned char>(file[24]), 4) << "bit depth";
        EXPECT_EQ(static_cast<unsigned char>(file[25]), 3) << "a palette";
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* rgb = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(file.data()),
                                                   static_cast<int>(file.size()), &width, &height, &channels, 3);
        ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
        EXPECT_EQ(width, 560 * c.across) << what;
        EXPECT_EQ(height, 192 * c.down) << what;
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            const band& b = bands[static_cast<std::size_t>(y / c.down / 32)];
            // Away from the line's two ends, where the picture meets the dark
            // border and the colour's cycle is cut.
            for (int x = 4 * c.across; x < width - 4 * c.across; ++x) {
                const unsigned char* pixel = rgb + 3 * (static_cast<std::size_t>(y) * width + x);
                if (pixel[0] != b.rgb[0] || pixel[1] != b.rgb[1] || pixel[2] != b.rgb[2])
                    ++wrong;
            }
        }
        stbi_image_free(rgb);
        EXPECT_EQ(wrong, 0) << what;
    }
}

// ---------------------------------------------------------------------------
// Contact sheets

TEST_F(PngRun, ContactSheetShowsEveryGraphicInRowsOfNine)
{
    const bytes library = graphics(1, 12);
    const bytes nam = names({"ONE", "TWO"});
    picture p = sheet_of(library, &nam);
    ASSERT_EQ(p.width, sheet_width);
    ASSERT_EQ(p.height, sheet_height(12, 0));
    ASSERT_EQ(p.height, 310);
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(graphic_mismatches(p, cell_x(n), cell_y(n), 2, graphic(n + 1)), 0) << "graphic " << n + 1;
        EXPECT_FALSE(all_white(p, cell_x(n), label_y(n, 1), label_room, 14)) << "label of graphic " << n + 1;
    }
    // The places past the last graphic stay empty, labels and all.
    for (int n = 12; n < 18; ++n)
        EXPECT_TRUE(all_white(p, cell_x(n) - 1, cell_y(n) - 1, 178, 142)) << "place " << n + 1;
    // Each graphic is framed in grey, one pixel outside it.
    EXPECT_EQ(p.at(cell_x(4) - 1, cell_y(4) + 10), 160);
    EXPECT_EQ(p.at(cell_x(4) + 176, cell_y(4) + 10), 160);
    EXPECT_EQ(p.at(cell_x(4) + 10, cell_y(4) - 1), 160);
    EXPECT_EQ(p.at(cell_x(4) + 10, cell_y(4) + 104), 160);
    EXPECT_EQ(p.at(cell_x(4) - 2, cell_y(4) + 10), 255);
    // Black, white and the frame grey: a palette of three, at two bits a pixel.
    EXPECT_EQ(p.colour_type, 3);
    EXPECT_EQ(p.bit_depth, 2);
    std::vector<unsigned char> greys = p.palette;
    std::sort(greys.begin(), greys.end());
    EXPECT_EQ(greys, (std::vector<unsigned char>{0, 160, 255}));
}

TEST_F(PngRun, LabelsShowNumberPlaceAndMiniPixName)
{
    const bytes library = graphics(1, 8);
    // Graphic 2 and 5 give the same file, BIG.CAT; the later one's is left.
    const bytes nam = names({"HEART", "Big Cat", "set a", "", "BIG CAT", "!!!", "HEART2"});
    picture p = sheet_of(library, &nam);
    ASSERT_EQ(p.height, sheet_height(8, 0));

    // Line 1 of graphic 1 is "1 A1".
    const int x0 = cell_x(0);
    const int y0 = label_y(0, 1);
    EXPECT_EQ(glyph_mismatches(p, char_x(x0, 0), y0, glyph_one), 0);
    EXPECT_TRUE(all_white(p, char_x(x0, 1), y0, 12, 14));
    EXPECT_EQ(glyph_mismatches(p, char_x(x0, 2), y0, glyph_a), 0);
    EXPECT_EQ(glyph_mismatches(p, char_x(x0, 3), y0, glyph_one), 0);
    EXPECT_TRUE(all_white(p, char_x(x0, 4), y0, label_room - 48, 14));
    // Line 2 of graphic 1 is "HEART", starting under the number.
    EXPECT_EQ(glyph_mismatches(p, char_x(x0, 0), label_y(0, 2), glyph_h), 0);
    EXPECT_FALSE(all_white(p, char_x(x0, 4), label_y(0, 2), 10, 14));
    EXPECT_TRUE(all_white(p, char_x(x0, 5), label_y(0, 2), label_room - 60, 14));

    auto line = [&](int n, int which) { return region(p, cell_x(n), label_y(n, which), label_room, 14); };
    const bytes blank(static_cast<std::size_t>(label_room * 14), '\xFF');
    // Names that give a file show it; different names differ.
    EXPECT_NE(line(0, 2), blank);
    EXPECT_NE(line(1, 2), blank);
    EXPECT_NE(line(0, 2), line(1, 2));
    EXPECT_NE(line(0, 2), line(6, 2)); // HEART, HEART2
    // No name shown: the name of a page image, an empty name, one of
    // punctuation only, and no name record at all.
    EXPECT_EQ(line(2, 2), blank);
    EXPECT_EQ(line(3, 2), blank);
    EXPECT_EQ(line(5, 2), blank);
    EXPECT_EQ(line(7, 2), blank);
    // BIG.CAT twice: the same name, and the earlier one is marked replaced
    // ("2 A2 REPLACED") where the later has nothing after its place ("5 A5").
    EXPECT_EQ(line(1, 2), line(4, 2));
    EXPECT_FALSE(all_white(p, char_x(cell_x(1), 5), label_y(1, 1), 12 * 8, 14));
    EXPECT_TRUE(all_white(p, char_x(cell_x(4), 4), label_y(4, 1), label_room - 48, 14));
    EXPECT_TRUE(all_white(p, char_x(cell_x(0), 4), label_y(0, 1), label_room - 48, 14));
}

TEST_F(PngRun, GraphicsPastThe291stAreDrawnAsNotConverted)
{
    const bytes library = graphics(1, 300);
    std::vector<std::string> texts;
    for (int n = 1; n <= 300; ++n)
        texts.push_back(std::to_string(n).insert(0, 1, 'G')); // (GCC 12 warns wrongly of "G" + ...)
    const bytes nam = names(texts);
    picture p = sheet_of(library, &nam);
    ASSERT_EQ(p.height, sheet_height(300, 0));
    for (int n : {0, 200, 290, 291, 299})
        EXPECT_EQ(graphic_mismatches(p, cell_x(n), cell_y(n), 2, graphic(n + 1)), 0) << "graphic " << n + 1;
    // "291 99" and its name; "292 -" without one, though it has a name record.
    EXPECT_FALSE(all_white(p, cell_x(290), label_y(290, 2), label_room, 14));
    EXPECT_NE(glyph_mismatches(p, char_x(cell_x(290), 4), label_y(290, 1), glyph_dash), 0);
    for (int n : {291, 299}) {
        EXPECT_EQ(glyph_mismatches(p, char_x(cell_x(n), 4), label_y(n, 1), glyph_dash), 0) << n + 1;
        EXPECT_TRUE(all_white(p, cell_x(n), label_y(n, 2), label_room, 14)) << n + 1;
    }
}

TEST_F(PngRun, NotesUnderTheSheetTellWhatItDoesNotShow)
{
    struct note_case {
        const char* what;
        bytes library;
        int graphics; // drawn
        int notes;
    };
    const note_case cases[] = {
        {"whole records only", graphics(1, 3), 3, 0},
        {"a trailing piece", graphics(1, 3) + bytes(100, 'x'), 3, 1},
        {"a trailing piece of 571 bytes", graphics(1, 9) + graphic(10).substr(0, 571), 9, 1},
        {"no graphics", "", 0, 1},
        {"a trailing piece and no graphics", bytes(50, 'x'), 0, 2},
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        picture p = sheet_of(c.library, nullptr);
        ASSERT_EQ(p.width, sheet_width) << c.what;
        ASSERT_EQ(p.height, sheet_height(c.graphics, c.notes)) << c.what;
        // A sheet with no graphic has no frame either: black and white only.
        EXPECT_EQ(p.colour_type, c.graphics == 0 ? 0 : 3) << c.what;
        EXPECT_EQ(p.bit_depth, c.graphics == 0 ? 1 : 2) << c.what;
        const int notes_top = 8 + 152 * ((c.graphics + 8) / 9);
        for (int k = 0; k < c.notes; ++k)
            EXPECT_FALSE(all_white(p, 8, notes_top + 18 * k, 400, 14)) << c.what << ", note " << k;
        if (c.notes == 0) {
            EXPECT_TRUE(all_white(p, 0, p.height - 8, sheet_width, 8)) << c.what;
        }
    }

    // The trailing piece's note begins "A TRAILING PIECE".
    fs::remove_all(work);
    fs::create_directory(work);
    picture p = sheet_of(graphics(1, 1) + "x", nullptr);
    EXPECT_EQ(glyph_mismatches(p, 8, 8 + 152, glyph_a), 0);
    EXPECT_TRUE(all_white(p, 8 + 12, 8 + 152, 12, 14));
}

TEST_F(PngRun, ContactSheetAtPrintedAndScreenProportions)
{
    // Each graphic's pixel a block of its shape, the layout widened and
    // lengthened round it, the labels and notes in the font at twice its size
    // as on a square sheet. Ten graphics and a trailing piece: two rows and a
    // note. The figures are the README's.
    const bytes library = graphics(1, 10) + "xy";
    const bytes nam = names({"HEART"});
    struct shape_case {
        std::vector<std::string> options;
        int across; // a graphic pixel's block
        int down;
        int scale;
        int width;        // the sheet's, at scale 1
        int column_pitch; // from one graphic to the next
        int row_pitch;
    };
    const shape_case cases[] = {
        {{"--aspect", "printed"}, 2, 3, 1, 1728, 192, 204},
        {{"--aspect=screen"}, 6, 7, 1, 4896, 544, 412},
        {{"--aspect", "printed", "--scale", "2"}, 2, 3, 2, 1728, 192, 204},
        {{"--aspect", "square"}, 2, 2, 1, 1728, 192, 152},
    };
    for (const auto& c : cases) {
        const std::string what = c.options[0] + " " + (c.options.size() > 1 ? c.options[1] : "");
        fs::remove_all(work);
        fs::create_directory(work);
        picture p = sheet_of(library, &nam, c.options);
        const int s = c.scale;
        ASSERT_EQ(p.width, c.width * s) << what;
        ASSERT_EQ(p.height, (2 * c.row_pitch + 18 + 12) * s) << what;
        for (int n = 0; n < 10; ++n) {
            const int x = (8 + c.column_pitch * (n % 9)) * s;
            const int y = (8 + c.row_pitch * (n / 9)) * s;
            const bytes record = graphic(n + 1);
            int wrong = 0;
            for (int py = 0; py < 52 * c.down * s; ++py)
                for (int px = 0; px < 88 * c.across * s; ++px)
                    if (p.at(x + px, y + py) !=
                        (layout::ink(record_bytes(record), py / (c.down * s), px / (c.across * s)) ? 0 : 255))
                        ++wrong;
            EXPECT_EQ(wrong, 0) << what << ", graphic " << n + 1;
            // Framed in grey one pixel (of the scale) outside it.
            EXPECT_EQ(p.at(x - 1, y + 10), 160) << what << ", graphic " << n + 1;
            EXPECT_EQ(p.at(x + 88 * c.across * s, y + 10), 160) << what << ", graphic " << n + 1;
            EXPECT_EQ(p.at(x + 10, y + 52 * c.down * s), 160) << what << ", graphic " << n + 1;
        }
        if (s != 1)
            continue;
        // "1 A1" and "HEART" under graphic 1, "10 B1" under graphic 10, 6 and
        // 24 pixels below the graphic, the glyphs 10 x 14 as on a square sheet.
        const int under = 8 + 52 * c.down + 6;
        EXPECT_EQ(glyph_mismatches(p, 8, under, glyph_one), 0) << what;
        EXPECT_TRUE(all_white(p, 8 + 12, under, 12, 14)) << what;
        EXPECT_EQ(glyph_mismatches(p, 8 + 24, under, glyph_a), 0) << what;
        EXPECT_EQ(glyph_mismatches(p, 8 + 36, under, glyph_one), 0) << what;
        EXPECT_EQ(glyph_mismatches(p, 8, under + 18, glyph_h), 0) << what;
        EXPECT_EQ(glyph_mismatches(p, 8, under + c.row_pitch, glyph_one), 0) << what;
        // The note under the last row: "A TRAILING PIECE ...".
        EXPECT_EQ(glyph_mismatches(p, 8, 8 + 2 * c.row_pitch, glyph_a), 0) << what;
        EXPECT_TRUE(all_white(p, 0, p.height - 8, p.width, 8)) << what;
    }
}

TEST_F(PngRun, ContactSheetStopsAtItsLimitAndSaysSo)
{
    const bytes library = graphics(1, 1001) + "abc";
    picture p = sheet_of(library, nullptr);
    ASSERT_EQ(p.width, sheet_width);
    ASSERT_EQ(p.height, sheet_height(1000, 2));
    EXPECT_EQ(graphic_mismatches(p, cell_x(999), cell_y(999), 2, graphic(1000)), 0);
    EXPECT_TRUE(all_white(p, cell_x(1000), cell_y(1000), 176, 104));
    const int notes_top = 8 + 152 * 112;
    EXPECT_FALSE(all_white(p, 8, notes_top, 400, 14));
    EXPECT_FALSE(all_white(p, 8, notes_top + 18, 400, 14));
}

TEST_F(PngRun, SampleLibraryShowsItsTwelveGraphicsWithNames)
{
    const fs::path examples = fs::path(VANTREL_SOURCE_DIR) / "examples";
    const bytes library = read_file(examples / "SAMPLER.DAT");
    const bytes nam = read_file(examples / "SAMPLER.NAM");
    ASSERT_EQ(library.size(), 12u * 572u);
    picture p = sheet_of(library, &nam);
    ASSERT_EQ(p.height, sheet_height(12, 0));
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(graphic_mismatches(p, cell_x(n), cell_y(n), 2, library.substr(static_cast<std::size_t>(n) * 572, 572)),
                  0)
            << "graphic " << n + 1;
        EXPECT_FALSE(all_white(p, cell_x(n), label_y(n, 2), label_room, 14)) << "name of graphic " << n + 1;
    }
}

// The pictures in the README and docs/vantrel-png.md are what vantrel-png makes of the sample
// library now. To make them again after a change, from the top of the
// checkout, sh tools/doc-pictures.sh runs, where a copy of examples/ is:
//   build/release/bin/vantrel examples/SAMPLER
//   build/release/bin/vantrel-png -o docs/sampler.png examples/SAMPLER
//   build/release/bin/vantrel-png -o docs/sampler-set-a.png examples/SAMPLER/SET.A
//   build/release/bin/vantrel-png --colour -o docs/sampler-set-a-colour.png examples/SAMPLER/SET.A
TEST_F(PngRun, ReadmePicturesAreUpToDate)
{
    const fs::path source = VANTREL_SOURCE_DIR;
    put("SAMPLER.DAT", read_file(source / "examples" / "SAMPLER.DAT"));
    put("SAMPLER.NAM", read_file(source / "examples" / "SAMPLER.NAM"));
    run_result converted = run({"SAMPLER"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // SAMPLER is now the directory of page images: still the library's name.
    run_result r = png({"SAMPLER", in_directory("SAMPLER", "SET.A")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("SAMPLER.png: contact sheet of SAMPLER.DAT, 12 graphics\n" +
                             in_directory("SAMPLER", "SET.A") + ".png: page image " +
                             in_directory("SAMPLER", "SET.A") + "\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(work / "SAMPLER.png") == read_file(source / "docs" / "sampler.png"))
        << "docs/sampler.png is out of date: make it again as this test's comment says";
    EXPECT_TRUE(read_file(work / "SAMPLER" / "SET.A.png") == read_file(source / "docs" / "sampler-set-a.png"))
        << "docs/sampler-set-a.png is out of date: make it again as this test's comment says";
    r = png({"--colour", "-o", "COLOUR.png", in_directory("SAMPLER", "SET.A")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_file(work / "COLOUR.png") == read_file(source / "docs" / "sampler-set-a-colour.png"))
        << "docs/sampler-set-a-colour.png is out of date: make it again as this test's comment says";
}

// ---------------------------------------------------------------------------
// Names, inputs and outputs

TEST_F(PngRun, LibraryIsNamedAsForVantrel)
{
    struct name_case {
        std::string put_dat;
        std::string argument;
        std::string png;
        std::string dat_shown;
    };
    const name_case cases[] = {
        {"ART.DAT", "ART", "ART.png", "ART.DAT"},
        {"ART.DAT", "ART.DAT", "ART.png", "ART.DAT"},
        {"ART.DAT", "ART.XYZ", "ART.png", "ART.DAT"},
        {"dir.v2/ART.DAT", "dir.v2/ART", "dir.v2/ART.png", "dir.v2/ART.DAT"},
#ifndef _WIN32
        {"ART.dat", "ART", "ART.png", "ART.dat"}, // the lower-case suffix, where names have case
#endif
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        const bytes library = graphics(1, 3);
        put(c.put_dat, library);
        run_result r = png({c.argument});
        EXPECT_EQ(r.status, 0) << c.argument;
        EXPECT_EQ(r.out, console(c.png + ": contact sheet of " + c.dat_shown + ", 3 graphics\n")) << c.argument;
        EXPECT_EQ(r.err, "") << c.argument;
        auto made = files();
        EXPECT_EQ(made.size(), c.put_dat.find('/') != std::string::npos ? 3u : 2u) << c.argument;
        ASSERT_EQ(made.count(c.png), 1u) << c.argument;
        picture p = decode(made[c.png]);
        ASSERT_EQ(p.height, sheet_height(3, 0));
        EXPECT_EQ(graphic_mismatches(p, cell_x(2), cell_y(2), 2, graphic(3)), 0) << c.argument;
    }
}

TEST_F(PngRun, NamesFileWithALowerCaseSuffixIsRead)
{
#ifdef _WIN32
    GTEST_SKIP() << "names have no case here";
#else
    put("ART.DAT", graphics(1, 2));
    put("ART.nam", names({"HEART", "STAR"}));
    put("PLAIN.DAT", graphics(1, 2));
    ASSERT_EQ(png({"ART", "PLAIN"}).status, 0);
    picture named = decoded("ART.png");
    picture plain = decoded("PLAIN.png");
    EXPECT_FALSE(all_white(named, cell_x(1), label_y(1, 2), label_room, 14));
    EXPECT_TRUE(all_white(plain, cell_x(1), label_y(1, 2), label_room, 14));
#endif
}

TEST_F(PngRun, OutputOptionAndSeveralInputs)
{
    const bytes page = random_page();
    put("ART.DAT", graphics(1, 2));
    put("ART/SET.A", page);
    put("ART/HEART", minipix_of(graphic(1)));
    fs::create_directory(work / "pics");

    run_result r = png({"-o", in_directory("pics", "page.png"), in_directory("ART", "SET.A")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(in_directory("pics", "page.png") + ": page image " + in_directory("ART", "SET.A") + "\n"));
    picture p = decoded("pics/page.png");
    EXPECT_EQ(p.width, 560);

    r = png({in_directory("ART", "SET.A"), "ART", in_directory("ART", "HEART")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(in_directory("ART", "SET.A") + ".png: page image " + in_directory("ART", "SET.A") +
                             "\nART.png: contact sheet of ART.DAT, 2 graphics\n" + in_directory("ART", "HEART") +
                             ".png: MiniPix file " + in_directory("ART", "HEART") + "\n"));
    EXPECT_EQ(r.err, "");
    auto made = files();
    EXPECT_EQ(made.size(), 9u);
    EXPECT_EQ(made.count("ART/SET.A.png"), 1u);
    EXPECT_EQ(made.count("ART/HEART.png"), 1u);
    EXPECT_EQ(made.count("ART.png"), 1u);
    EXPECT_EQ(made["ART/SET.A.png"], made["pics/page.png"]);

    // "-oNAME" and "--" before a FILE that starts with '-'.
    put("-A", page);
    r = png({"-oout.png", "--", "-A"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(work / "out.png"), made["pics/page.png"]);
}

TEST_F(PngRun, ADirectoryVantrelMadeIsDrawnAndItsPicturesPassedOver)
{
    put("ART.DAT", graphic(1) + graphic(2));
    put("ART.NAM", name_record("ONE") + name_record("TWO"));
    ASSERT_EQ(run({"ART"}).status, 0);
    const auto in_art = [](const char* name) { return (fs::path("ART") / name).string(); };
    const std::string drawn = in_art("ONE") + ".png: MiniPix file " + in_art("ONE") + "\n" + in_art("SET.A") +
                              ".png: page image " + in_art("SET.A") + "\n" + in_art("TWO") + ".png: MiniPix file " +
                              in_art("TWO") + "\n";
    // The directory named with its separator: ART alone is the library.
    run_result r = png({in_art("")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, console(drawn));
    picture one = decoded(in_art("ONE.png"));
    ASSERT_EQ(one.width, 176);
    EXPECT_EQ(graphic_mismatches(one, 0, 0, 2, graphic(1)), 0);
    picture page = decoded(in_art("SET.A.png"));
    ASSERT_EQ(page.width, 560);
    EXPECT_EQ(graphic_mismatches(page, 0, 0, 2, graphic(1)), 0);
    const std::map<std::string, bytes> first = tree(work / "ART");
    EXPECT_EQ(first.size(), 6u);
    // Every file of the directory given, as a shell gives ART/*: the
    // pictures of the run before are passed over with one note, and drawn
    // again the same.
    std::vector<std::string> every;
    for (const auto& [name, content] : first)
        every.push_back(in_art(name.c_str()));
    r = png(every);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, console("vantrel-png: " + in_art("ONE.png") +
                             ": a PNG picture, as vantrel-png draws them; passed over, as are 2 other PNG pictures "
                             "among the FILEs\n"));
    EXPECT_EQ(r.out, console(drawn));
    EXPECT_EQ(tree(work / "ART"), first);
    // A picture alone: passed over, and nothing else done.
    r = png({in_art("TWO.png")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, console("vantrel-png: " + in_art("TWO.png") + ": a PNG picture, as vantrel-png draws them; passed over\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tree(work / "ART"), first);
    // Two pictures: the note counts the one other, in the singular.
    r = png({in_art("ONE.png"), in_art("TWO.png")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, console("vantrel-png: " + in_art("ONE.png") +
                             ": a PNG picture, as vantrel-png draws them; passed over, as is 1 other PNG picture "
                             "among the FILEs\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tree(work / "ART"), first);
    // One picture named with -o is not the directory's several.
    r = png({"-o", "ONE.png", in_art("")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console("vantrel-png: " + in_art("") +
                             ": a directory gives a picture of each of its files; -o names one picture\n"));
    EXPECT_FALSE(fs::exists(work / "ONE.png"));
    EXPECT_EQ(tree(work / "ART"), first);
    // Its name without the separator names the library beside it.
    r = png({"ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("ART.png: contact sheet of ART.DAT, 2 graphics\n"));
    EXPECT_EQ(tree(work / "ART"), first);
}

TEST_F(PngRun, EachPictureOfARunIsThePictureOfItsFileAlone)
{
    // One run keeps its encoder and its pictures' memory from one picture
    // to the next: large and small, sheets and pages, each kind after
    // another, enlarged and not. Every picture is byte for byte the one a
    // run of its FILE alone makes.
    put("BIG.DAT", graphics(40, 7));
    put("ART.DAT", graphics(3, 2));
    put("SET.A", random_page());
    put("HEART", minipix_of(graphic(1)));
    const std::vector<std::string> inputs = {"BIG", "SET.A", "HEART", "ART", "SET.A"};
    for (const std::string scale : {"1", "3"}) {
        std::map<std::string, bytes> alone;
        for (const std::string& input : inputs) {
            const run_result r = png({"--scale", scale, input});
            ASSERT_EQ(r.status, 0) << input << ": " << r.err;
            alone[input] = read_file(work / (input + ".png"));
            fs::remove(work / (input + ".png"));
        }
        std::vector<std::string> args = {"--scale", scale};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const run_result r = png(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* input : {"BIG", "SET.A", "HEART", "ART"})
            EXPECT_TRUE(read_file(work / (std::string(input) + ".png")) == alone[input]) << input << " at scale " << scale;
    }
}

TEST_F(PngRun, UsageErrorsMakeNothing)
{
    put("SET.A", random_page());
    put("HEART", minipix_of(graphic(1)));
    struct usage_case {
        std::vector<std::string> args;
        std::string message;
    };
    const usage_case cases[] = {
        {{}, "no FILE to draw"},
        {{"--scale", "2"}, "no FILE to draw"},
        {{"-x", "SET.A"}, "-x: unknown option"},
        {{"SET.A", "--bogus"}, "--bogus: unknown option"},
        {{"--scale", "0", "SET.A"}, "--scale 0: not a whole number from 1 to 8"},
        {{"--scale", "9", "SET.A"}, "--scale 9: not a whole number from 1 to 8"},
        {{"--scale", "x", "SET.A"}, "--scale x: not a whole number from 1 to 8"},
        {{"--scale", "2x", "SET.A"}, "--scale 2x: not a whole number from 1 to 8"},
        {{"--scale", "", "SET.A"}, "--scale \"\": needs an argument, not an empty one"},
        {{"--scale=12", "SET.A"}, "--scale=12: not a whole number from 1 to 8"},
        {{"--scale=-1", "SET.A"}, "--scale=-1: not a whole number from 1 to 8"},
        {{"SET.A", "--scale"}, "--scale: needs an argument"},
        {{"SET.A", "-o"}, "-o: needs an argument"},
        {{"-o", "x.png", "SET.A", "HEART"}, "-o: names one picture, but several FILEs are given"},
    };
    const auto before = files();
    for (const auto& c : cases) {
        run_result r = png(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, console("vantrel-png: " + c.message + "\n" + usage_line)) << c.message;
    }
    EXPECT_EQ(files(), before);
}

TEST_F(PngRun, HelpAndVersion)
{
    put("SET.A", random_page());
    run_result r = png({"--help", "SET.A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(console(usage_line), 0), 0u) << r.out;
    for (const char* option : {"-o OUT.png", "--scale N", "--help", "--version"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    r = png({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("vantrel-png (Vantrel) 1.0\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(PngRun, FilesThatAreNoneOfTheKindsAreRefused)
{
    bytes near_minipix = minipix_of(graphic(1));
    near_minipix[575] = '\xFE';
    put("notes.txt", "some text");
    put("NEAR", near_minipix);
    put("LONG", random_page() + "x");
    put("SHORT", random_page().substr(0, 8191));
    fs::create_directory(work / "FOLDER");
    struct refused_case {
        std::string argument;
        std::string err;
    };
    const refused_case cases[] = {
        {"notes.txt", not_recognised("notes.txt", "notes.DAT")},
        {"NEAR", not_recognised("NEAR", "NEAR.DAT")},
        {"LONG", not_recognised("LONG", "LONG.DAT")},
        {"SHORT", not_recognised("SHORT", "SHORT.DAT")},
        {"FOLDER", not_recognised("FOLDER", "FOLDER.DAT")},
        {".", not_recognised(".", "")},
        {"SET.Q", png_note("SET.Q", "no such file, nor a library SET.DAT")},
        {"ART", png_note("ART", "no such file, nor a library ART.DAT")},
        {"ART.DAT", png_report("ART.DAT", ENOENT)},
    };
    const auto before = files();
    for (const auto& c : cases) {
        run_result r = png({c.argument});
        EXPECT_EQ(r.status, 1) << c.argument;
        EXPECT_EQ(r.out, "") << c.argument;
        EXPECT_EQ(r.err, c.err) << c.argument;
    }
    EXPECT_EQ(files(), before);

    // The others are drawn all the same.
    put("SET.A", random_page());
    run_result r = png({"notes.txt", "SET.A"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console("SET.A.png: page image SET.A\n"));
    EXPECT_EQ(r.err, not_recognised("notes.txt", "notes.DAT"));
    EXPECT_EQ(files().count("SET.A.png"), 1u);
}

TEST_F(PngRun, LibraryFilesThatCannotBeReadAreReported)
{
    // A .NAM file that is there but cannot be used: nothing is drawn, and
    // the earlier picture of the library stays as it was.
    struct names_fault {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::string err;
    };
    std::vector<names_fault> faults = {
#ifdef _WIN32
        {"a directory", [](const fs::path& nam) { fs::create_directory(nam); },
         png_report("ART.NAM", EACCES)}, // what Windows says of opening a directory
#else
        {"a directory", [](const fs::path& nam) { fs::create_directory(nam); },
         png_note("ART.NAM", "not a regular file; no picture is drawn")},
        {"a link into a file", [](const fs::path& nam) { fs::create_symlink("ART.DAT/names", nam); },
         png_report("ART.NAM", ENOTDIR)},
#endif
    };
    put("ART.DAT", graphics(5, 1));
    ASSERT_EQ(png({"ART"}).status, 0);
    put("ART.DAT", graphics(1, 2));
    for (const auto& fault : faults) {
        fs::remove_all(work / "ART.NAM");
        fault.plant(work / "ART.NAM");
        const auto before = files();
        run_result r = png({"ART"});
        EXPECT_EQ(r.status, 1) << fault.what;
        EXPECT_EQ(r.err, fault.err) << fault.what;
        EXPECT_EQ(r.out, "") << fault.what;
        EXPECT_EQ(files(), before) << fault.what;
    }

    // A .DAT file that cannot be read: nothing is drawn.
    fs::create_directory(work / "PICS.DAT");
    run_result r = png({"PICS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
#ifdef _WIN32
    EXPECT_EQ(r.err, png_report("PICS.DAT", EACCES));
#else
    EXPECT_EQ(r.err, png_report("PICS.DAT", EISDIR));
#endif
    EXPECT_EQ(files().count("PICS.png"), 0u);
}

TEST_F(PngRun, FileOf576BytesWithoutTheTrailerNamedAsALibraryIsOne)
{
    // One graphic and a trailing piece of 4 bytes that are not FF FF FF FF.
    bytes library = graphic(1) + "ABCD";
    picture p = sheet_of(library, nullptr);
    ASSERT_EQ(p.height, sheet_height(1, 1));
    EXPECT_EQ(graphic_mismatches(p, cell_x(0), cell_y(0), 2, graphic(1)), 0);
}

TEST_F(PngRun, AnInputIsNeverReplaced)
{
    const bytes page = random_page();
    const bytes library = graphics(1, 2);
    const bytes nam = names({"ONE", "TWO"});
    put("SET.A.png", page); // a page image, whatever its name
    put("ART.DAT", library);
    put("ART.NAM", nam);
    put("SET.B", page);
    put("SET.B.png", page); // a page image too, given as a FILE after SET.B
    struct input_case {
        std::vector<std::string> args;
        std::string refused;
    };
    std::vector<input_case> cases = {
        {{"-o", "SET.A.png", "SET.A.png"}, "SET.A.png"},
    };
#ifndef _WIN32
    // The library's own files under other names.
    fs::create_hard_link(work / "ART.DAT", work / "DAT.png");
    fs::create_hard_link(work / "ART.NAM", work / "NAM.png");
    cases.push_back({{"-o", "DAT.png", "ART"}, "DAT.png"});
    cases.push_back({{"-o", "NAM.png", "ART"}, "NAM.png"});
    cases.push_back({{"-o", "NAM.png", "ART.DAT"}, "NAM.png"});
#endif
    for (const auto& c : cases) {
        const auto before = files();
        run_result r = png(c.args);
        EXPECT_EQ(r.status, 1) << c.refused;
        EXPECT_EQ(r.out, "") << c.refused;
        EXPECT_EQ(r.err, png_note(c.refused, "is one of the input files; not replaced")) << c.refused;
        EXPECT_EQ(files(), before) << c.refused;
    }

    run_result r = png({"SET.B", "SET.B.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console("SET.B.png.png: page image SET.B.png\n"));
    EXPECT_EQ(r.err, png_note("SET.B.png", "is one of the input files; not replaced"));
    EXPECT_EQ(files()["SET.B.png"], page);
    EXPECT_EQ(files().count("SET.B.png.png"), 1u);
}

TEST_F(PngRun, OutputNameMustEndInPng)
{
    put("SET.A", random_page());
    struct name_case {
        std::vector<std::string> args;
        std::string made; // the picture made, or empty for a usage error
    };
    const name_case cases[] = {
        {{"-o", "x.DAT", "SET.A"}, ""},
        {{"-o", "picture", "SET.A"}, ""},
        {{"-opicture", "SET.A"}, ""},
        {{"-o", "x.png.txt", "SET.A"}, ""},
        {{"-o", "xpng", "SET.A"}, ""},
        {{"-o", "x.DAT", "SET.A", "HEART"}, ""}, // the name is looked at first
        {{"-o", "X.PNG", "SET.A"}, "X.PNG"},
        {{"-o", "x.Png", "SET.A"}, "x.Png"},
        {{"-o", "dir.png/out.png", "SET.A"}, "dir.png/out.png"},
    };
    fs::create_directory(work / "dir.png");
    for (const auto& c : cases) {
        const auto before = files();
        run_result r = png(c.args);
        if (c.made.empty()) {
            EXPECT_EQ(r.status, 2) << c.args[1];
            EXPECT_EQ(r.out, "") << c.args[1];
            const std::string name = c.args[0] == "-o" ? "-o " + c.args[1] : c.args[0];
            EXPECT_EQ(r.err, console("vantrel-png: " + name + ": not a picture name: it must end in .png or .pdf\n" +
                                     usage_line))
                << c.args[1];
            EXPECT_EQ(files(), before) << c.args[1];
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.made << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.made;
        picture p = decoded(c.made);
        EXPECT_EQ(p.width, 560) << c.made;
        fs::remove(work / fs::path(c.made));
    }
}

TEST_F(PngRun, OnlyAPngFileIsReplaced)
{
    const bytes page = random_page();
    put("SET.A", page);
    put("SET.B", bytes(8192, '\x7F'));
    ASSERT_EQ(png({"-o", "old.png", "SET.B"}).status, 0);
    const bytes old_picture = read_file(work / "old.png");
    ASSERT_EQ(png({"-o", "new.png", "SET.A"}).status, 0);
    const bytes new_picture = read_file(work / "new.png");
    ASSERT_NE(old_picture, new_picture);

    struct standing_case {
        const char* what;
        bytes content;
    };
    const standing_case refused[] = {
        {"a text file", "my notes"},
        {"an empty file", ""},
        {"a PNG signature cut short", bytes("\x89PNG\r\n\x1a", 7)},
        {"a file with a wrong first byte", "\x88PNG\r\n\x1a\n" + old_picture.substr(8)},
        {"a page image", page},
    };
    for (const auto& c : refused) {
        put("OUT.png", c.content);
        put("SET.A.png", c.content);
        const auto before = files();
        run_result r = png({"-o", "OUT.png", "SET.A"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, png_note("OUT.png", "is not a PNG file; not replaced")) << c.what;
        // The picture's own name beside its input too.
        r = png({"SET.A"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, png_note("SET.A.png", "is not a PNG file; not replaced")) << c.what;
        EXPECT_EQ(files(), before) << c.what;
    }

    // A PNG file is replaced, and so is a PNG file's signature alone.
    for (const bytes& standing : {old_picture, bytes("\x89PNG\r\n\x1a\n", 8)}) {
        put("OUT.png", standing);
        run_result r = png({"-o", "OUT.png", "SET.A"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, console("OUT.png: page image SET.A\n"));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(work / "OUT.png"), new_picture);
    }
}

#ifndef _WIN32
TEST_F(PngRun, ALinkOrFifoAtTheOutputNameIsLookedThrough)
{
    put("SET.A", random_page());
    put("notes.txt", "my notes");
    ASSERT_EQ(png({"-o", "picture.png", "SET.A"}).status, 0);
    const bytes picture_bytes = read_file(work / "picture.png");

    // A link to a file other than a PNG file: refused, the file untouched.
    fs::create_symlink("notes.txt", work / "LINK.png");
    run_result r = png({"-o", "LINK.png", "SET.A"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, png_note("LINK.png", "is not a PNG file; not replaced"));
    EXPECT_EQ(read_file(work / "notes.txt"), "my notes");
    EXPECT_TRUE(fs::is_symlink(work / "LINK.png"));

    // A FIFO is no PNG file, and looking at it does not wait for a writer.
    ASSERT_EQ(mkfifo((work / "FIFO.png").c_str(), 0644), 0);
    r = png({"-o", "FIFO.png", "SET.A"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, png_note("FIFO.png", "is not a PNG file; not replaced"));
    EXPECT_TRUE(fs::is_fifo(work / "FIFO.png"));

    // A link that cannot be followed cannot be looked at: reported, kept.
    fs::create_symlink("LOOP.png", work / "LOOP.png");
    r = png({"-o", "LOOP.png", "SET.A"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, png_report("LOOP.png", ELOOP));
    EXPECT_TRUE(fs::is_symlink(work / "LOOP.png"));

    // A link to nothing is replaced by the picture; a link to a PNG file too,
    // and the file it points to stays as it was.
    fs::create_symlink("nowhere", work / "DANGLING.png");
    fs::create_symlink("picture.png", work / "TO.png");
    for (const char* name : {"DANGLING.png", "TO.png"}) {
        r = png({"-o", name, "SET.A"});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_FALSE(fs::is_symlink(work / name)) << name;
        EXPECT_EQ(read_file(work / name), picture_bytes) << name;
    }
    EXPECT_EQ(read_file(work / "picture.png"), picture_bytes);
}
#endif

TEST_F(PngRun, PictureThatCannotBeWrittenLeavesNothing)
{
    put("SET.A", random_page());
    fs::create_directory(work / "SET.A.png");
    run_result r = png({"SET.A"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
#ifdef _WIN32
    EXPECT_EQ(r.err, png_report("SET.A.png", EACCES));
#else
    EXPECT_EQ(r.err, png_report("SET.A.png", EISDIR));
#endif
    EXPECT_EQ(files().size(), 2u);

    const run_limits small{1000, false};
    if (!limits_supported(small))
        return;
    fs::remove(work / "SET.A.png");
    r = png({"SET.A"}, small);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, png_report("SET.A.png", EFBIG));
    EXPECT_EQ(files(), (std::map<std::string, bytes>{{"SET.A", random_page()}}));
}

TEST_F(PngRun, StandardOutputThatCannotBeWrittenIsAFailure)
{
    const run_limits full{-1, true};
    if (!limits_supported(full))
        GTEST_SKIP() << "no full device";
    put("SET.A", random_page());
    run_result r = png({"SET.A"}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, png_report("standard output", ENOSPC));
    EXPECT_EQ(files().count("SET.A.png"), 1u);
}

} // namespace
} // namespace e2e
