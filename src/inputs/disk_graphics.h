// The graphics of a disk image, as vantrel-import and the page take them:
// on a volume vantrel-disk made, every subdirectory of page images (in the
// volume directory, or in its groups LIBS.1, LIBS.2, ...), each library's
// parts in the order of their numbers, each page named from the MiniPix
// files beside it; on a DOS 3.3 disk, or a volume without them, the pages
// and clip art of each directory, in its order. The volume is checked
// whole first; a damaged one gives nothing.
//
// Which files of a directory are pages and clip art is one rule, for the
// disk's contact sheet and the import alike (disk_art_of), told by their
// types as the Apple II programs that saved them typed them: a page is a
// BIN file of 8184 to 8192 bytes loaded at $2000 or $4000 (is_page_type),
// one of fewer than 8192 filled out with zeros (the rest lies in a screen
// hole); clip art is a file typed as clip art (is_clip_art_type) of a
// graphic's 572 bytes, given the MiniPix trailer, or of 576 bytes ending in
// it. Clip art of 576 bytes without the trailer, and a page or clip art
// whose sectors cannot be read, are passed over with the reason; the
// directory's other files are taken.
#pragma once

#include "hires/hires_page.h"
#include "inputs/disk_image_reader.h"
#include "inputs/page_graphics.h"
#include "library/graphic_record.h"
#include "prodos/image_container.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What a file of a disk is, from its type, aux type and length, before it
// is read: a page, clip art (572 or 576 bytes), or neither.
enum class disk_art_kind { none, page, graphic };
disk_art_kind disk_art_of(std::uint8_t file_type, std::uint16_t aux_type, long long length);

// A page or a graphic of a disk: its file name and its bytes, a page
// image's 8192 or a MiniPix file's 576.
struct disk_art_file {
    std::string name;
    bool page = false;
    std::vector<unsigned char> bytes;
};

// A file of a directory that looked like a page or clip art but is passed
// over, and why ("not a graphic: its last 4 bytes are not FF FF FF FF").
struct disk_art_passed {
    std::string name;
    const char* reason;
};

// The pages and clip art of one directory of a disk, in the order the
// directory lists them, and the files passed over among them.
struct disk_art_directory {
    std::string path; // "/ART/BIRDS", "/254"
    std::vector<disk_art_file> pages;
    std::vector<disk_art_file> minipix;
    std::vector<disk_art_passed> passed;
};

// The directories of entries (the directory at path) and of every
// subdirectory under it, each after the one it is in, that hold a page,
// clip art or a file passed over; added to directories.
void collect_disk_art(const opened_disk_image& disk, const std::vector<prodos_read_entry>& entries,
                      const std::string& path, std::vector<disk_art_directory>& directories);

// Opens the disk image whose bytes are bytes, a container of that kind, and
// collects the art of its volume, from the volume directory ("/VOLUME")
// down, the volume's name, and what the reader noted of the disk (empty
// when nothing). Gives -1, with reason a phrase to follow "NAME: ", when the
// image cannot be opened (open_disk_image).
int read_disk_art(std::span<const unsigned char> bytes, prodos_container container,
                  std::vector<disk_art_directory>& directories, std::string& volume_name, std::string& note,
                  std::string& reason);

// Where the graphics go. Each source is the image's name, ':' and the
// file's path on the volume ("ART.po:/ART/SET.A").
struct disk_graphics_sink {
    void* context;
    // A graphic of another maker's disk that no page holds, named from its
    // file name (found).
    void (*graphic)(void* context, const char* source, const graphic_record& record, const char* found);
    // A page image named page_name, its graphics named from the MiniPix
    // files in contents; last: the page is its library's last. Gives -1
    // once it has said why it was refused, which ends the disk's reading.
    int (*page)(void* context, const char* source, const char* page_name, const page_image& page,
                directory_contents& contents, bool last);
    // Why what is at where (the image, or a file of it) is refused; also
    // the note of a volume read all the same (disk_image_reader.h).
    void (*refused)(void* context, const char* where, const char* reason);
};

// Takes the graphics of the disk image whose bytes are bytes, a container of
// that kind, named file as the user gave it; within, when not empty, the
// path on the disk of the one library or directory taken (IMAGE:/VOLUME/
// LIBRARY), the image's name then the first image_length characters of
// file. Gives 0, or -1 once the sink was told why something was refused.
int take_disk_graphics(std::span<const unsigned char> bytes, prodos_container container, const char* file,
                       std::size_t image_length, const std::string& within, const disk_graphics_sink& sink);
