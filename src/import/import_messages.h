// The messages of vantrel-import.
#pragma once

#include "console/console.h"

// A graphic imported, on standard output: where it came from, the name
// its .NAM record gives, its number in the library and its place ("A3", or
// "-" past the 291st). renamed_from is the name as found when it had to
// change by more than upper-casing, or null; same_as the number of the last
// earlier graphic of the same name, or 0:
//   "heart.bmp: HEART, graphic 2 (A2); graphic 1 has this name too: vantrel
//   keeps this one's MiniPix file"
void say_import_graphic(console& out, const char* source, const char* name, long long number, const char* place,
                        const char* renamed_from, long long same_as);

// A graphic of a directory vantrel made that no MiniPix file there holds,
// given the empty name:
//   "ART/SET.A place 3: graphic 3 (A3) left unnamed: no MiniPix file beside
//   its page holds it"
void say_import_unnamed(console& out, const char* source, long long number, const char* place);

// An all-paper place of a page, left out.
void say_import_blank_left_out(console& out, const char* source);

// The library written: its files, its graphics and how many are new.
void say_import_written(console& out, const char* dat_path, const char* nam_path, long long graphics, long long added);

// A library of more than 291 graphics: what vantrel and vantrel-disk do with it.
void say_import_past_sequence(console& out, const char* dat_path, long long graphics);
