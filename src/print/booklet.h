// The printable booklet of one or more libraries, as a PDF file made with
// libharu: each graphic at the proportions the old printing programs gave it,
// each of its pixels two dots wide and three high (88 x 52 pixels print as
// 176 x 156 dots, nearly square).
//
// Booklet page (A4 595 x 842 pt, or Letter 612 x 792 pt), portrait; points
// from the bottom left, as PDF measures them:
//
//   +--------------------------------------------------+  paper height
//   |  margin 36 pt                                    |
//   |  LIBRARY TITLE (Helvetica-Bold 14)   page k of n |  title line
//   |  +-------+  +-------+  +-------+  +-------+      |
//   |  |graphic|  |       |  |       |  |       |      |  4 columns x 5 rows,
//   |  +-------+  +-------+  +-------+  +-------+      |  cells spread evenly
//   |  12 B3                                           |  label line 1: number, place
//   |  HEART                                           |  label line 2: MiniPix name
//   |  ...                                             |
//   +--------------------------------------------------+
//
//   dot        0.72 pt (1/100 inch: 3 printer dots at 300 dpi, 6 at 600);
//              every graphic's corner is a whole number of dots from the
//              paper's top left
//   graphic    176 x 156 dots = 126.72 x 112.32 pt, framed by a hairline
//   labels     Helvetica 8, real text, searchable and copyable
//
// A library's graphics follow in file order, twenty a page; every library
// begins a page of its own, its title on each of its pages. The ink of each
// graphic row is drawn as filled rectangles, one a run of ink pixels, two
// dots wide a pixel and three high: exact, never an image that a viewer
// might smooth.
//
// A single graphic (a MiniPix file, or a library marked alone) is a page of
// its own, the graphic alone
// and centred at 2.16 pt a dot (3/100 inch: 9 printer dots at 300 dpi), 380 x
// 337 pt, with its title and label above it.
//
// The file is the same bytes for the same booklet on every platform: it
// carries no date, no identifier and no producer's version.
#pragma once

#include <cstddef>
#include <vector>

enum class paper_size { a4, letter };

// One graphic of a booklet: its 572-byte record and its two label lines
// ("12  B3" or "12  B3 REPLACED", and the library's name of it with its
// MiniPix name, "Sailboat #1 (SAILBOAT..1)", which may be empty). A line
// wider than the graphic is set smaller, to fit, never cut.
// No record: a place left blank, drawn as paper with no frame and no label.
// Room for a label line: a 15-byte name, " (", a 15-byte MiniPix name, ")".
constexpr int booklet_line_size = 36;

struct booklet_graphic {
    const unsigned char* record = nullptr;
    char first[32] = {};
    char second[booklet_line_size] = {};
};

// One library: its title and its graphics in file order, and the notes of
// what the booklet does not show (graphics past the limit, a trailing piece),
// each a line of text printed under the last graphic.
struct booklet_library {
    const char* title = "";
    const booklet_graphic* graphics = nullptr;
    int count = 0;
    const char* const* notes = nullptr;
    int note_count = 0;
    bool alone = false; // its one graphic alone on a page, at single_dot
};

// How many pages the booklet of libraries has.
int booklet_page_count(const booklet_library* libraries, int library_count);

// The paper's width and height in points.
struct paper_points {
    double width;
    double height;
};
paper_points paper_dimensions(paper_size paper);

// The booklet's layout, which the tests draw the expected grid from.
constexpr double booklet_margin = 36.0;
constexpr double booklet_dot = 0.72;
constexpr double single_dot = 2.16;
constexpr int booklet_columns = 4;
constexpr int booklet_rows = 5;
constexpr int booklet_per_page = booklet_columns * booklet_rows;
constexpr double booklet_title_height = 28.0; // from the margin to the first row's top
constexpr double booklet_label_height = 22.0; // under each graphic: two lines of 8 pt
constexpr double booklet_title_size = 14.0;
constexpr double booklet_label_size = 8.0;

// Where graphic slot s (0 .. booklet_per_page - 1) of a booklet page has its
// graphic's top-left corner, in points from the page's bottom left.
struct booklet_point {
    double x;
    double y;
};
booklet_point booklet_slot(paper_size paper, int slot);

// Where a single graphic's top-left corner is on its page.
booklet_point single_origin(paper_size paper);

// Makes the booklet of libraries into pdf (which starts empty). Gives 0, or
// -1 with errno set (ENOMEM when memory ran out, EINVAL when libharu
// refused what it was given); pdf then holds nothing.
int make_booklet(const booklet_library* libraries, int library_count, paper_size paper,
                 std::vector<unsigned char>& pdf);

// Makes the one-page PDF of a single graphic, titled title: the booklet of
// one library of that graphic alone.
int make_single_graphic_pdf(const booklet_graphic& graphic, const char* title, paper_size paper,
                            std::vector<unsigned char>& pdf);
