// The contact sheet of a library: every graphic record in file order, rows
// of nine, each drawn at twice its size with a label under it.
//
// Sheet: 1728 pixels wide, white; cell n (0-based) is in row n/9, column n%9.
//
//   x:  8        184 200      376 392
//   y 8 +----------+  +----------+  ...   graphic of cell 0 at (8, 8), 176 x 104,
//       | graphic  |  | graphic  |        framed by a grey ring one pixel outside
//       | 176x104  |  |          |        cell (r, c) at (8 + 192c, 8 + 152r)
//   112 +----------+  +----------+
//   118  12 B3          13 B4              label line 1: number, place [REPLACED]
//   136  HEART          BIG.CAT            label line 2: MiniPix file name
//   160 +----------+                       next row, 152 further down
//
//   label line 1 at cell y + 110, line 2 at cell y + 128, both from cell x;
//   character k of a line at + 12k; each glyph of label_font.h drawn at
//   twice its size (10 x 14), black
//
//   height   152 * rows + 6 with no notes, 152 * rows + 18 * notes + 12 with
//            them; note k is a line at (8, 8 + 152 * rows + 18k)
//
// Drawn at another pixel shape (sheet_shape), each graphic is 88 * across x
// 52 * down and the layout follows it; the labels and notes keep the font at
// twice its size, so they read the same on every sheet:
//
//   cell width    88 * across        column pitch  cell width + 16
//   cell height   52 * down          row pitch     cell height + 48
//   label line 1  cell y + cell height + 6, line 2 18 below it
//   width         9 * column pitch   (square 1728, printed 1728, screen 4896)
//   height        as above with that row pitch
//
// The labels come from the conversion walk itself, run over the sheet's
// records into a destination that notes where each graphic went. A label's
// first line is the graphic's number (1 for the first record) and its place
// on the pages: the set letter and the grid position 1..9 (A1 is
// the first graphic of SET.A, X6 the last of SET.X, 34 the fourth of SET.3),
// or '-' past the 291st graphic, which no page holds. Its second line is the
// MiniPix file name the graphic gets, empty when it gets none: no name
// record, a name that gives no file, or no page. A graphic whose file a later
// graphic of the same name replaces has " REPLACED" after its place.
//
// The notes under the last row say what the sheet does not show: "NO
// GRAPHICS" when there is none, the whole records past the limit, and a
// trailing piece shorter than a record.
#pragma once

#include "hires/hires_page.h"
#include "library/library_reader.h"
#include "library/set_sequence.h"
#include "sheet/grey_picture.h"

#include <cstdint>

// The most graphic records a contact sheet shows; those past it are counted
// in a note. A sheet of that many is 1728 x 17030 pixels.
constexpr int sheet_record_limit = 1000;

// The parts of a sheet's layout the tests and docs/vantrel-png.md speak of.
constexpr int sheet_width = 1728;
constexpr int sheet_margin = 8;
constexpr int sheet_columns = 9;
constexpr int sheet_graphic_scale = 2;
constexpr int sheet_column_pitch = 192;
constexpr int sheet_row_pitch = 152;
constexpr int sheet_label_top = 110;  // below the cell's top
constexpr int sheet_label_line = 18;  // from one label line to the next
constexpr int sheet_glyph_scale = 2;
constexpr unsigned char sheet_frame_grey = 160;

// The shape of a graphic's pixel on a sheet, in sheet pixels: square (the
// sheet's own, 2 x 2), as the printing programs printed it (2 wide, 3 high)
// or as an Apple II monitor shows it (6 wide, 7 high).
struct sheet_shape {
    int across;
    int down;
};
constexpr sheet_shape sheet_square = {sheet_graphic_scale, sheet_graphic_scale};
constexpr sheet_shape sheet_printed = {2, 3};
constexpr sheet_shape sheet_screen = {6, 7};

// Where a sheet of a shape puts things.
struct sheet_layout {
    int cell_width;   // a graphic's width
    int cell_height;  // and height
    int column_pitch; // from one column's left to the next
    int row_pitch;    // from one row's top to the next
    int label_top;    // label line 1, below the cell's top
    int width;        // the sheet's
};

constexpr sheet_layout layout_of(sheet_shape shape)
{
    const int cell_width = graphic_width * shape.across;
    const int cell_height = graphic_height * shape.down;
    const int column_pitch = cell_width + 2 * sheet_margin;
    return {cell_width,
            cell_height,
            column_pitch,
            cell_height + sheet_row_pitch - graphic_height * sheet_graphic_scale,
            cell_height + sheet_label_top - graphic_height * sheet_graphic_scale,
            column_pitch * sheet_columns};
}
static_assert(layout_of(sheet_square).width == sheet_width && layout_of(sheet_square).row_pitch == sheet_row_pitch &&
                  layout_of(sheet_square).column_pitch == sheet_column_pitch &&
                  layout_of(sheet_square).label_top == sheet_label_top,
              "the square sheet is the sheet of the constants above");

// What a contact sheet is drawn from: a library's records as they are read
// for what shows them (library_reader.h), at most sheet_record_limit.
using sheet_library = library_view;

// Where the conversion put one graphic: its place on the pages ("A1"), the
// MiniPix file it got ("" for none), and whether a later graphic's file of
// the same name replaced it.
struct sheet_graphic {
    char place[3];
    char minipix[16];
    bool replaced;
};

// What the walk did with the first graphics of a library (those that any
// page holds; the rest have no place).
struct sheet_walk {
    sheet_graphic graphics[graphics_in_sequence];
    int count = 0;
};

// Runs the conversion walk over library's records into walk.
void walk_sheet(const sheet_library& library, sheet_walk& walk);

// The two lines of a graphic's label.
struct sheet_label {
    char first[24];
    char second[16];
};

// The label of graphic index (0-based), from the walk of its library.
void label_graphic(const sheet_walk& walk, int index, sheet_label& label);

// The height of library's sheet, at shape; its width is layout_of(shape).width.
int contact_sheet_height(const sheet_library& library, sheet_shape shape = sheet_square);

// Draws library's sheet at shape into picture, which is
// layout_of(shape).width x contact_sheet_height(library, shape), with the
// labels of walk (walk_sheet of the same library); scratch is the page each
// graphic is plotted on.
void draw_contact_sheet(const sheet_library& library, const sheet_walk& walk, page_image& scratch,
                        grey_picture& picture, sheet_shape shape = sheet_square);

// Draws text with label_font.h at (x, y), each glyph pixel a scale x scale
// square of grey; a character the font lacks is left blank.
void draw_label_text(grey_picture& picture, int x, int y, const char* text, int scale, unsigned char grey);
