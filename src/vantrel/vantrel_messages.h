// The messages of vantrel.
#pragma once

#include "console/console.h"
#include "library/set_sequence.h"

#include <array>

void say_banner(console& out);
void say_usage(console& out);
void say_arguments_ignored(console& out, int count);
void say_quote_at_end(console& out, const char* library_name);
void say_file_in_the_way(console& out, const char* directory);
void say_no_graphics(console& out, const char* dat_path);
void say_unable_to_open(console& out, const char* dat_path);
// "vantrel: NAME: did you mean vantrel MEANT?", after the refusal of NAME,
// MEANT quoted as this platform's shell needs it ('My Art' or "My Art").
void say_did_you_mean(console& out, const char* name, const char* meant);
void say_output_directory(console& out, const char* base_name);
void say_summary(console& out, int images);
void say_summary(console& out, int images, int minipix);
void say_not_converted(console& out, const char* dat_path, long long graphics);
// The page images of an earlier run that stay, those of earlier[set] set:
// "vantrel: DIR: SET.C to SET.E, SET.K and SET.9 are from an earlier run and
// stay" (or "SET.C is ... and stays" for one), each run of three or more
// pages one after another in the sequence said as a range.
void say_earlier_pages(console& out, const char* directory, const std::array<bool, sets_in_sequence>& earlier);

// Why a graphic gets no MiniPix file.
enum class no_minipix_reason {
    name_empty,           // its name record starts with a zero byte
    name_unlettered,      // nothing of its name is left
    page_name,            // its name gives a page image's name
    device_name,          // its name gives a device's name (Windows)
    directory_in_the_way, // a directory stands at its name
};

// Graphics first to last (from 1, one after another; the same for one) get
// no MiniPix file, for the same reason, on standard error:
//   "vantrel: ART.NAM: graphic 6 gets no MiniPix file: its name is empty"
//   "vantrel: ART.NAM: graphics 6 and 7 get no MiniPix file: their names are empty"
//   "vantrel: ART.NAM: graphics 6 to 9 get no MiniPix file: their names have no ASCII letter or digit"
//   "...: its name gives SET.A, a page image's name"
//   "...: its name gives CON, a device's name on Windows"
//   "vantrel: ART/HEART: graphic 2 gets no MiniPix file: a directory is in the way"
// names_path: the .NAM file; given: the name the records give, for a page
// image's or a device's name, or the name a directory stands at in
// directory.
void say_no_minipix(console& out, const char* names_path, const char* directory, const char* given, int first,
                    int last, no_minipix_reason reason);
// Graphics first to last have no name record, the .NAM file ending before
// them: "vantrel: ART.NAM: graphics 4 to 20 get no MiniPix file: it holds
// only 3 names" ("... no name" for none).
void say_names_ended(console& out, const char* names_path, int first, int last);
// "vantrel: ART/HEART: graphic 6 replaces graphic 2": a MiniPix file of this
// run that a later graphic's file of the same name replaced.
void say_minipix_replaced(console& out, const char* directory, const char* name, int graphic, int earlier);
