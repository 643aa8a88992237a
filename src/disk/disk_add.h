// vantrel-disk --add-to: the libraries put onto a disk image that is already
// there, each part's subdirectory at the top of its volume.
//
// The image is read whole and its volume checked (prodos/volume_reader.h);
// a volume that is damaged or not ProDOS is refused. The subdirectories are
// the ones vantrel-disk puts on a volume of its own, dated the same way, and
// are added as prodos/volume_update.h says. Then the report goes out:
//
//   LIBRARY.DAT: P pages, M MiniPix files in SUBDIR     as vantrel-disk says it
//   DISK: volume VOLUME, USED of TOTAL blocks used
//     SUBDIR: SET.A to SET.F, added                      (or "replaced")
//
// and the image is written whole beside its name and renamed onto it, every
// byte outside the blocks taken or freed as it was (a 2IMG header, a
// DOS-order image's order). On any failure, reported as
// "vantrel-disk: DISK: reason", the image stays as it was.
#pragma once

#include "console/console.h"
#include "disk/disk_library.h"

#include <vector>

// Whether path names an image --add-to can take: .po, .hdv, .2mg, .do, .dsk.
bool add_to_image_name_is_known(const char* path);

// Adds the libraries to the image at disk; gives the exit status.
int add_libraries_to_disk(const char* disk, bool replace, const std::vector<disk_library>& libraries, console& out);
