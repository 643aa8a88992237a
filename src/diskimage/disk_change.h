// A disk image opened for change, beside the opener that reads one
// (inputs/input_files.h, inputs/disk_image_reader.h): the file opened as
// every input is, and either read whole, changed in memory and written
// back whole, or, for a ProDOS-order file (.po, .hdv) larger than any DOS
// 3.3 disk (50 tracks), read a block at a time as its volume is walked and
// written back as a copy of itself with the blocks that changed written
// over it. Either way its file system and the order of its sectors are told
// as every reader tells them (diskimage/disk_add.h), and the disk is
// replaced only after the report has gone out: a refusal, or standard
// output failing, leaves it as it was.
#pragma once

#include "console/console.h"
#include "diskimage/disk_add.h"
#include "diskimage/disk_library.h"

#include <vector>

// --add-to on the file at target, which disk names (target is the file a
// symbolic link disk leads to, or disk): the libraries added, the report
// out, and the disk written back with the permission bits and owner it had.
// A disk with several names (hard links) is refused. Gives the exit status.
int add_to_disk_file(const char* disk, const char* target, bool replace, const disk_file_choices& choices,
                     const std::vector<disk_library>& libraries, console& out);
