// The contact sheet of a ProDOS disk image: its page images and MiniPix
// files, directory by directory, so that a disk can be checked without an
// emulator.
//
// Sheet: 1728 pixels wide, white; each group (a directory holding page
// images or MiniPix files, in the order the volume lists them, the volume
// directory first, each subdirectory before the ones in it) one under the
// other:
//
//   y                 heading: the directory's path ("/ART/BIRDS"), glyphs
//                     of label_font.h at twice their size, black, at x 8
//   y + 24            its page images, 6 to a row: page k at
//                     (8 + 286 (k % 6), top + 226 (k / 6)), 280 x 192 at
//                     their own size, framed by a grey ring one pixel
//                     outside; its file name at + 198 below the page's top
//   then              its MiniPix files, 9 to a row as on a library's
//                     sheet: graphic k at (8 + 192 (k % 9), top + 152 (k / 9)),
//                     176 x 104 (twice its size), framed; its file name at
//                     + 110 below the graphic's top
//   then 8 pixels     before the next group
//
// The first group's heading is at y 8; the sheet ends 8 pixels below the
// last group, or holds the one line "NO PAGE IMAGES OR MINIPIX FILES" at
// (8, 8) when the disk has none. Which files are page images and MiniPix
// files is the rule of inputs/disk_graphics.h, the import's.
#pragma once

#include "hires/hires_page.h"
#include "inputs/disk_graphics.h"
#include "sheet/grey_picture.h"

#include <vector>

// A group is a directory of the disk's art (inputs/disk_graphics.h); one
// holding only files passed over is not drawn.
using disk_sheet_file = disk_art_file;
using disk_sheet_group = disk_art_directory;

long long disk_sheet_height(const std::vector<disk_sheet_group>& groups);

// Draws the sheet into picture, 1728 x disk_sheet_height(groups).
void draw_disk_sheet(const std::vector<disk_sheet_group>& groups, page_image& scratch, grey_picture& picture);
