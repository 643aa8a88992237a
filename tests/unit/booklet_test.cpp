// The booklet as Poppler and qpdf see it: a valid PDF of the right paper,
// whose graphics, drawn at 300 dots an inch by Poppler, and by Ghostscript
// and MuPDF where they are installed, show every pixel of every record as
// two dots across and three down, with their labels as text.
#include "print/booklet.h"

#include "library/graphic_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32

// Records of a known pattern: a noise of ink from a small generator,
// different for each graphic, with the first all ink and the second all paper.
std::vector<unsigned char> pattern_records(int count)
{
    std::vector<unsigned char> records(static_cast<std::size_t>(count) * graphic_record_size);
    unsigned state = 12345;
    for (int g = 0; g < count; ++g)
        for (int b = 0; b < graphic_record_size; ++b) {
            state = state * 1103515245u + 12345u;
            unsigned char byte = static_cast<unsigned char>(state >> 16);
            records[static_cast<std::size_t>(g) * graphic_record_size + b] =
                g == 0 ? 0xFF : g == 1 ? 0x00 : byte;
        }
    return records;
}

struct work_dir {
    std::string path;
    work_dir()
    {
        char name[] = "/tmp/vantrel-booklet-XXXXXX";
        path = mkdtemp(name);
    }
    ~work_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

bool have_tool(const char* name)
{
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string run_output(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// The value pdfinfo gives after key, without the spaces before it.
std::string info_field(const std::string& info, const char* key)
{
    std::size_t at = info.find(std::string("\n") + key);
    if (at == std::string::npos)
        return "";
    at += 1 + std::strlen(key);
    while (at < info.size() && info[at] == ' ')
        ++at;
    return info.substr(at, info.find('\n', at) - at);
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

// A binary PGM (P5) as pdftoppm writes it.
struct grey_page {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    bool ink(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] < 128; }
};

// The next number of a PGM header, past white space and comments (as
// Ghostscript writes one).
bool pgm_number(FILE* file, int& value)
{
    int c = std::fgetc(file);
    while (c == '#' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = std::fgetc(file);
        c = std::fgetc(file);
    }
    value = 0;
    if (c < '0' || c > '9')
        return false;
    for (; c >= '0' && c <= '9'; c = std::fgetc(file))
        value = value * 10 + (c - '0');
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

grey_page read_pgm(const std::string& path)
{
    grey_page page;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return page;
    int maximum = 0;
    if (std::fgetc(file) == 'P' && std::fgetc(file) == '5' && pgm_number(file, page.width) &&
        pgm_number(file, page.height) && pgm_number(file, maximum) && maximum == 255) {
        page.pixels.resize(static_cast<std::size_t>(page.width) * page.height);
        if (std::fread(page.pixels.data(), 1, page.pixels.size(), file) != page.pixels.size())
            page.pixels.clear();
    }
    std::fclose(file);
    return page;
}

// A program that draws a PDF's page at 300 dots an inch in grey, without
// smoothing, into a PGM file.
struct renderer {
    const char* tool;
    std::string (*command)(const std::string& pdf, int page, const std::string& pgm);
};

constexpr renderer renderers[] = {
    {"pdftoppm",
     [](const std::string& pdf, int page, const std::string& pgm) {
         std::string n = std::to_string(page);
         return "pdftoppm -r 300 -gray -aa no -aaVector no -f " + n + " -l " + n + " -singlefile '" + pdf + "' '" +
                pgm.substr(0, pgm.size() - 4) + "'";
     }},
    {"gs",
     [](const std::string& pdf, int page, const std::string& pgm) {
         std::string n = std::to_string(page);
         return "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r300 -dTextAlphaBits=1 -dGraphicsAlphaBits=1 "
                "-dFirstPage=" +
                n + " -dLastPage=" + n + " '-sOutputFile=" + pgm + "' '" + pdf + "'";
     }},
    {"mutool",
     [](const std::string& pdf, int page, const std::string& pgm) {
         return "mutool draw -q -r 300 -A 0 -c gray -o '" + pgm + "' '" + pdf + "' " + std::to_string(page) +
                " 2>/dev/null";
     }},
};

// Draws page (1-based) of pdf with the renderer.
grey_page draw_page(const work_dir& work, const std::string& pdf, int page, const renderer& with)
{
    std::string pgm = work.path + "/drawn.pgm";
    std::string command = with.command(pdf, page, pgm);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_pgm(pgm);
}

// Counts the printer dots of the graphic with its corner at (in points from
// the bottom left of paper of the given height) whose ink differs from
// record's: each record pixel two dots across and three down, each dot
// dot_pixels pixels of the drawing at 300 dpi, seen at its centre.
int differing_dots(const grey_page& page, double paper_height, booklet_point at, const unsigned char* record,
                   int dot_pixels)
{
    // Every corner is a whole number of hundredths of an inch (0.72 pt, three
    // pixels at 300 dpi) from the paper's top left.
    int left = 3 * static_cast<int>(at.x / 0.72 + 0.5);
    int top = 3 * static_cast<int>((paper_height - at.y) / 0.72 + 0.5);
    int differing = 0;
    for (int row = 0; row < graphic_height; ++row)
        for (int column = 0; column < graphic_width; ++column) {
            bool ink = (record[row * graphic_row_bytes + column / 8] & (0x80 >> (column % 8))) != 0;
            for (int down = 0; down < 3; ++down)
                for (int across = 0; across < 2; ++across)
                    if (page.ink(left + (2 * column + across) * dot_pixels + dot_pixels / 2,
                                 top + (3 * row + down) * dot_pixels + dot_pixels / 2) != ink)
                        ++differing;
        }
    return differing;
}

#define SKIP_WITHOUT_PDF_TOOLS()                                                                  \
    if (!have_tool("pdftoppm") || !have_tool("pdftotext") || !have_tool("qpdf") || !have_tool("pdfinfo")) \
    GTEST_SKIP() << "needs pdftoppm, pdftotext and pdfinfo (poppler-utils) and qpdf"

TEST(Booklet, EveryGraphicPrintsTwoDotsWideAndThreeHighOnEitherPaper)
{
    SKIP_WITHOUT_PDF_TOOLS();
    constexpr int count = 23; // a full page and three on the next
    std::vector<unsigned char> records = pattern_records(count);
    std::vector<booklet_graphic> graphics(count);
    for (int g = 0; g < count; ++g) {
        graphics[g].record = records.data() + static_cast<std::size_t>(g) * graphic_record_size;
        std::snprintf(graphics[g].first, sizeof graphics[g].first, "%d Q%d", g + 1, g % 9 + 1);
        std::snprintf(graphics[g].second, sizeof graphics[g].second, "LABEL%02d", g);
    }
    booklet_library library;
    library.title = "PATTERNS";
    library.graphics = graphics.data();
    library.count = count;

    struct paper_case {
        paper_size paper;
        const char* size_line;
        double height;
    };
    for (paper_case one : {paper_case{paper_size::a4, "595 x 842 pts (A4)", 842.0},
                           paper_case{paper_size::letter, "612 x 792 pts (letter)", 792.0}}) {
        SCOPED_TRACE(one.size_line);
        work_dir work;
        std::vector<unsigned char> pdf;
        ASSERT_EQ(make_booklet(&library, 1, one.paper, pdf), 0);
        std::string path = work.path + "/book.pdf";
        write_file(path, pdf);

        int status = 0;
        std::string check = run_output("qpdf --check '" + path + "' 2>&1", status);
        EXPECT_EQ(status, 0) << check;
        std::string info = run_output("pdfinfo '" + path + "'", status);
        EXPECT_EQ(info_field(info, "Page size:"), one.size_line) << info;
        EXPECT_EQ(info_field(info, "Pages:"), "2") << info;

        for (const renderer& with : renderers) {
            if (!have_tool(with.tool))
                continue;
            for (int page_number = 1; page_number <= 2; ++page_number) {
                grey_page page = draw_page(work, path, page_number, with);
                ASSERT_FALSE(page.pixels.empty()) << with.tool;
                int first = (page_number - 1) * booklet_per_page;
                for (int slot = 0; slot < booklet_per_page && first + slot < count; ++slot)
                    EXPECT_EQ(differing_dots(page, one.height, booklet_slot(one.paper, slot),
                                             graphics[first + slot].record, 3),
                              0)
                        << with.tool << ", graphic " << first + slot + 1;
            }
        }

        std::string text = run_output("pdftotext -layout '" + path + "' -", status);
        EXPECT_NE(text.find("PATTERNS"), std::string::npos);
        EXPECT_NE(text.find("page 2 of 2"), std::string::npos);
        for (int g = 0; g < count; ++g) {
            EXPECT_NE(text.find(graphics[g].second), std::string::npos) << graphics[g].second;
            EXPECT_NE(text.find(graphics[g].first), std::string::npos) << graphics[g].first;
        }
    }
}

// The frame of each graphic, drawn in one bit at 300 dots an inch as a
// printer without grey does: every pixel along each of its four sides is
// ink, within the two pixels outside the graphic. A grey line is halftoned
// there and comes out dotted.
TEST(Booklet, TheFramePrintsSolidWithoutGrey)
{
    SKIP_WITHOUT_PDF_TOOLS();
    std::vector<unsigned char> records = pattern_records(2);
    std::vector<booklet_graphic> graphics(2);
    for (int g = 0; g < 2; ++g)
        graphics[g].record = records.data() + static_cast<std::size_t>(g) * graphic_record_size;
    booklet_library library;
    library.title = "FRAMES";
    library.graphics = graphics.data();
    library.count = 2;
    work_dir work;
    std::vector<unsigned char> pdf;
    ASSERT_EQ(make_booklet(&library, 1, paper_size::a4, pdf), 0);
    const std::string path = work.path + "/frames.pdf";
    write_file(path, pdf);
    const std::string stem = work.path + "/mono";
    ASSERT_EQ(std::system(("pdftoppm -r 300 -mono -singlefile '" + path + "' '" + stem + "'").c_str()), 0);
    FILE* file = std::fopen((stem + ".pbm").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::fscanf(file, "P4 %d %d", &width, &height), 2);
    std::fgetc(file);
    const int row_bytes = (width + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(row_bytes) * height);
    ASSERT_EQ(std::fread(bits.data(), 1, bits.size(), file), bits.size());
    std::fclose(file);
    auto ink = [&](int x, int y) { return (bits[static_cast<std::size_t>(y) * row_bytes + x / 8] >> (7 - x % 8) & 1) != 0; };
    for (int slot = 0; slot < 2; ++slot) {
        // The graphic is slot 1's all ink and slot 0's noise; the frame is
        // looked for outside it.
        const booklet_point at = booklet_slot(paper_size::a4, slot);
        const int left = 3 * static_cast<int>(at.x / 0.72 + 0.5);
        const int top = 3 * static_cast<int>((842.0 - at.y) / 0.72 + 0.5);
        const int right = left + 3 * 176; // the first pixel past the graphic
        const int bottom = top + 3 * 156;
        auto hit = [&](int x0, int y0, int dx, int dy) {
            for (int k = 1; k <= 2; ++k)
                if (ink(x0 + dx * k, y0 + dy * k))
                    return true;
            return false;
        };
        int gaps = 0;
        for (int y = top; y < bottom; ++y)
            gaps += (hit(left, y, -1, 0) ? 0 : 1) + (hit(right - 1, y, 1, 0) ? 0 : 1);
        for (int x = left; x < right; ++x)
            gaps += (hit(x, top, 0, -1) ? 0 : 1) + (hit(x, bottom - 1, 0, 1) ? 0 : 1);
        EXPECT_EQ(gaps, 0) << "slot " << slot;
    }
}

TEST(Booklet, ASingleGraphicFillsItsPageInWholePrinterDots)
{
    SKIP_WITHOUT_PDF_TOOLS();
    std::vector<unsigned char> records = pattern_records(3);
    booklet_graphic graphic;
    graphic.record = records.data() + 2 * graphic_record_size;
    std::strcpy(graphic.first, "3 A3");
    std::strcpy(graphic.second, "HEART");
    work_dir work;
    std::vector<unsigned char> pdf;
    ASSERT_EQ(make_single_graphic_pdf(graphic, "HEART", paper_size::letter, pdf), 0);
    std::string path = work.path + "/one.pdf";
    write_file(path, pdf);
    int status = 0;
    std::string info = run_output("pdfinfo '" + path + "'", status);
    EXPECT_EQ(info_field(info, "Pages:"), "1") << info;
    // 2.16 pt a dot: nine pixels at 300 dpi.
    for (const renderer& with : renderers) {
        if (!have_tool(with.tool))
            continue;
        grey_page page = draw_page(work, path, 1, with);
        ASSERT_FALSE(page.pixels.empty()) << with.tool;
        EXPECT_EQ(differing_dots(page, 792.0, single_origin(paper_size::letter), graphic.record, 9), 0)
            << with.tool;
    }
    std::string text = run_output("pdftotext '" + path + "' -", status);
    EXPECT_NE(text.find("HEART"), std::string::npos);
}

#endif

TEST(Booklet, TheSameBookletIsTheSameBytesAndNamesNoLibraryVersion)
{
    std::vector<unsigned char> records(graphic_record_size, 0x5A);
    booklet_graphic graphic;
    graphic.record = records.data();
    std::strcpy(graphic.first, "1 A1");
    booklet_library library;
    library.title = "ONE";
    library.graphics = &graphic;
    library.count = 1;
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    ASSERT_EQ(make_booklet(&library, 1, paper_size::a4, first), 0);
    ASSERT_EQ(make_booklet(&library, 1, paper_size::a4, second), 0);
    EXPECT_EQ(first, second);
    std::string bytes(first.begin(), first.end());
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(bytes.find("Haru"), std::string::npos);
    EXPECT_EQ(bytes.find("CreationDate"), std::string::npos);
}

} // namespace
