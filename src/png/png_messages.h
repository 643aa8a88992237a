// The messages of vantrel-png.
#pragma once

#include "console/console.h"

// A picture made, on standard output.
void say_png_sheet_made(console& out, const char* png_path, const char* dat_path, long long graphics);
void say_png_page_made(console& out, const char* png_path, const char* page_path);
void say_png_minipix_made(console& out, const char* png_path, const char* minipix_path);
void say_png_disk_sheet_made(console& out, const char* png_path, const char* disk_path, const char* volume,
                             long long pages, long long minipix);

// An input that is none of the files vantrel-png draws: it exists, or it
// does not and no library dat_path stands for it either. dat_path is null
// when the name cannot name a library.
void say_png_not_recognised(console& out, const char* file, const char* dat_path);
void say_png_not_found(console& out, const char* file, const char* dat_path);

// A library's .NAM file that is no regular file; its graphics are drawn
// without names.
void say_png_names_not_regular(console& out, const char* nam_path);

// An output that would replace one of the inputs, and is not written.
void say_png_output_is_input(console& out, const char* png_path);
void say_png_not_a_png(console& out, const char* png_path);
void say_png_not_a_pdf(console& out, const char* pdf_path);

// A booklet that cannot be made, since libharu, which draws it, cannot be
// loaded for the reason given.
void say_png_no_haru(console& out, const char* pdf_path, const char* reason);

// "BOOK.pdf: booklet of 2 files, 24 graphics on 3 A4 pages"
void say_png_booklet_made(console& out, const char* pdf_path, int files, long long graphics, int pages,
                          bool letter);

// A picture with more pixels than the encoder is given.
void say_png_too_large(console& out, const char* png_path, long long width, long long height, long long limit);
