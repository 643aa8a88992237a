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

// The graphic numbered graphic (from 1) gets no MiniPix file, with the
// reason, on standard error:
//   "vantrel: ART.NAM: graphic 6 gets no MiniPix file: its name is empty"
//   "...: its name has no letter or digit"
//   "...: its name gives SET.A, a page image's name"
//   "...: its name gives CON, a device's name on Windows"
//   "vantrel: ART/HEART: graphic 2 gets no MiniPix file: a directory is in the way"
void say_minipix_name_empty(console& out, const char* names_path, int graphic);
void say_minipix_name_unlettered(console& out, const char* names_path, int graphic);
void say_minipix_page_name(console& out, const char* names_path, int graphic, const char* name);
void say_minipix_device_name(console& out, const char* names_path, int graphic, const char* name);
void say_minipix_directory_in_the_way(console& out, const char* directory, const char* name, int graphic);
// "vantrel: ART/HEART: graphic 6 replaces graphic 2": a MiniPix file of this
// run that a later graphic's file of the same name replaced.
void say_minipix_replaced(console& out, const char* directory, const char* name, int graphic, int earlier);
