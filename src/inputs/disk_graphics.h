// The graphics of a disk image, as vantrel-import and the page take them:
// on a volume vantrel-disk made, every subdirectory of page images (in the
// volume directory, or in its groups LIBS.1, LIBS.2, ...), each library's
// parts in the order of their numbers, each page named from the MiniPix
// files beside it; on a DOS 3.3 disk, or a volume without them, the pages
// and clip art of each directory, in its order. The volume is checked
// whole first; a damaged one gives nothing.
#pragma once

#include "hires/hires_page.h"
#include "inputs/page_graphics.h"
#include "library/graphic_record.h"
#include "prodos/image_container.h"

#include <cstddef>
#include <span>
#include <string>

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
