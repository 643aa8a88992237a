// The messages of vantrel-disk.
//
// Standard output, once every image is written, is the report:
//
//   LIBRARY.DAT: P pages, M MiniPix files in SUBDIR[ (renamed from NAME)]
//     GIVEN renamed NAME                 one line for each MiniPix file
//                                        whose name had to change
//     NAME: graphic G, replacing graphic R
//                                        one for each file that replaced an
//                                        earlier one of its name (graphics
//                                        numbered 1 on in the library)
//   LIBRARY.DAT: no graphics             a library with none
//   IMAGE: BYTES bytes, volume VOLUME[ (renamed from NAME)], USED of TOTAL blocks used
//     SUBDIR: SET.A to SET.F             the sets of each subdirectory on it
//                                        (LIBS.1/SUBDIR on a volume of groups)
//
// a library line for each part of each library, in command-line order
// (graphics 292 onwards make a second line, for SUBDIR.2, and so on), then
// an image line for each image. "1 page", "1 MiniPix file" in the singular;
// "SUBDIR: SET.A" alone for a single set.
#pragma once

#include "console/console.h"

void say_disk_bad_epoch(console& out, const char* value);
void say_disk_shared_subdirectory(console& out, const char* subdirectory, const char* first_dat,
                                  const char* second_dat);
void say_disk_set_too_large(console& out, const char* subdirectory, const char* set, unsigned long blocks,
                            unsigned long total_blocks);

void say_disk_library(console& out, const char* dat_path, int pages, int minipix, const char* subdirectory,
                      const char* renamed_from);
void say_disk_no_graphics(console& out, const char* dat_path);
void say_disk_renamed(console& out, const char* given, const char* name);
void say_disk_replaced(console& out, const char* name, int graphic, int replaced);
void say_disk_image(console& out, const char* path, unsigned long long bytes, const char* volume,
                    const char* renamed_from, unsigned long used, unsigned long total);
// On standard error, after the images: the images numbered first to last
// (the same when one) after the name run_image that an earlier run left and
// this one did not write, as console_note_earlier_files says them.
void say_disk_stale_images(console& out, const char* run_image, int first, int last);
void say_disk_image_sets(console& out, const char* subdirectory, const char* first_set, const char* last_set);
