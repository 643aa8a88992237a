// vantrel-disk --add-to: the libraries put onto a disk image that is already
// there, in memory: on a ProDOS volume each part's subdirectory at the top
// of it, on a DOS 3.3 disk the files in its catalog (diskimage/dos33_images.h); the
// run reads the image and writes it back (through the atomic path, so that
// on any failure it stays as it was), the page hands it over.
//
// The image's volume is checked whole first (prodos/volume_reader.h,
// dos33/dos33_reader.h); a volume that is damaged, or neither ProDOS nor
// DOS 3.3, is refused. The subdirectories are
// the ones vantrel-disk puts on a volume of its own, dated the same way, and
// are added as prodos/volume_update.h says. Then the report (for a DOS 3.3
// disk see diskimage/dos33_images.h):
//
//   LIBRARY.DAT: P pages, M MiniPix files in SUBDIR     as vantrel-disk says it
//   DISK: volume VOLUME, USED of TOTAL blocks used
//     SUBDIR: SET.A to SET.F, added                      (or "replaced")
//
// Every byte outside the blocks taken or freed stays as it was (a 2IMG
// header, a DOS-order image's order). A refusal is reported as
// "vantrel-disk: DISK: reason".
#pragma once

#include "console/console.h"
#include "diskimage/disk_library.h"
#include "platform/platform.h"
#include "prodos/volume_reader.h"

#include <cstdint>
#include <memory>
#include <vector>

// What goes on the disk besides the MiniPix files, and how they are typed.
struct disk_file_choices {
    bool dos33_pages = false; // a DOS 3.3 disk gets the pages too (a ProDOS one always does)
    bool iigs_types = false;  // ProDOS: MiniPix files typed $F8, aux $C313; refused on a DOS 3.3 disk
};

// Whether path names an image --add-to knows: .po, .hdv, .2mg, .do, .dsk,
// and .woz and .nib, which add_to_disk_image refuses, saying why.
bool add_to_image_name_is_known(const char* path);

enum class disk_add_result {
    added,          // the image holds the libraries' subdirectories
    nothing_to_add, // the libraries have no graphics: the image is as it was
    refused,        // reported; the image is as it was
};

// The blocks of a ProDOS-order disk image file (.po, .hdv), reached as the
// volume is read and changed: each block read from the file the first time
// it is asked for, one a read, and kept; each block changed kept in memory
// until changed() hands them over to be written over a copy of the file.
// Memory is what is read and what changes, never the whole image.
class file_blocks final : public prodos_blocks {
public:
    file_blocks(int fd, std::uint32_t count);
    std::uint32_t count() const override { return count_; }
    const unsigned char* block(std::uint32_t n) override;
    unsigned char* change(std::uint32_t n) override;
    unsigned char* overwrite(std::uint32_t n) override;

    // The blocks changed, as stretches of the file in ascending order,
    // neighbours joined; valid while the blocks are.
    std::vector<platform_file_piece> changed() const;

    int error_number = 0; // of the first read that failed

private:
    unsigned char* slot(std::uint32_t n); // its room, taken the first time
    int fd_;
    std::uint32_t count_;
    std::vector<unsigned char*> room_; // null: not reached; else its bytes, the file's or overwritten
    std::vector<bool> changed_;
    std::vector<std::unique_ptr<unsigned char[]>> chunks_;
    std::uint32_t slots_ = 0;
};

// Adds the libraries to the ProDOS volume of a .po or .hdv file read
// through blocks, as add_to_disk_image does; the blocks changed are then
// blocks.changed(). A block that cannot be read is reported with the
// system's reason.
disk_add_result add_to_disk_blocks(file_blocks& blocks, const char* disk, bool replace,
                                   const std::vector<disk_library>& libraries, console& out,
                                   const disk_file_choices& choices = {});

// Adds the libraries to file, the bytes of the image named disk (whose
// extension tells its container), and reports it through out. Which order
// its sectors are in and which file system it holds are told here, for
// every caller, as every reader tells them (inputs/disk_image_reader.h):
// a 140k .do or .dsk is in DOS order, any other image in ProDOS order; a
// disk of up to 50 tracks whose track 17 sector 0 is a DOS 3.3 VTOC, and
// whose block 2 is no volume directory, is a DOS 3.3 disk; any other is
// taken as ProDOS. A DOS 3.3 disk gets the files of
// diskimage/dos33_images.h.
disk_add_result add_to_disk_image(std::vector<unsigned char>& file, const char* disk, bool replace,
                                  const std::vector<disk_library>& libraries, console& out,
                                  const disk_file_choices& choices = {});
