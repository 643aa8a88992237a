// What the page vantrel.html calls in the core, compiled to WebAssembly: plain
// C functions over bytes in the core's memory, which the page's worker fills
// and reads through the module's heap.
//
// The contact sheet of a library, as vantrel-png draws it:
//
//   sheet = vantrel_web_sheet(dat, dat_size, dat_file_size, nam, nam_size, has_names)
//   vantrel_web_sheet_width(sheet) x vantrel_web_sheet_height(sheet) grey
//   pixels at vantrel_web_sheet_pixels(sheet), one byte each, row by row
//   from the top (0 black, 255 white; see png/grey_picture.h)
//   vantrel_web_free_sheet(sheet)
//
// The page hands over at most the first vantrel_web_sheet_dat_bytes() bytes
// of the .DAT file and the first vantrel_web_sheet_nam_bytes() of the .NAM
// file, which is all a sheet draws, and the .DAT file's whole size, from
// which the sheet counts the records it does not show.
#pragma once

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
// Built for this machine, as the fuzz target is, nothing is exported.
#define EMSCRIPTEN_KEEPALIVE
#endif

struct web_sheet;

extern "C" {

// How many bytes of a .DAT file and of a .NAM file a sheet is drawn from.
EMSCRIPTEN_KEEPALIVE int vantrel_web_sheet_dat_bytes();
EMSCRIPTEN_KEEPALIVE int vantrel_web_sheet_nam_bytes();

// Draws the contact sheet of a library: dat holds the first dat_size bytes
// of its .DAT file, whose size is dat_file_size; when has_names is not 0, nam
// holds the first nam_size bytes of its .NAM file. The whole records among
// the bytes given are drawn (vantrel_web_sheet_dat_bytes() at most), the
// file's others are counted in a note. Gives null when the memory for the
// sheet cannot be had.
EMSCRIPTEN_KEEPALIVE web_sheet* vantrel_web_sheet(const unsigned char* dat, int dat_size, double dat_file_size,
                                                  const unsigned char* nam, int nam_size, int has_names);
EMSCRIPTEN_KEEPALIVE int vantrel_web_sheet_width(const web_sheet* sheet);
EMSCRIPTEN_KEEPALIVE int vantrel_web_sheet_height(const web_sheet* sheet);
EMSCRIPTEN_KEEPALIVE const unsigned char* vantrel_web_sheet_pixels(const web_sheet* sheet);
// The graphics of the library: its whole records, shown or not.
EMSCRIPTEN_KEEPALIVE double vantrel_web_sheet_graphics(const web_sheet* sheet);
EMSCRIPTEN_KEEPALIVE void vantrel_web_free_sheet(web_sheet* sheet);

// The ProDOS disk images of libraries: not made in the browser yet. Gives
// the message the page shows instead ("not yet").
EMSCRIPTEN_KEEPALIVE const char* vantrel_web_disk_images();
}
