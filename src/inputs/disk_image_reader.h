// A disk image opened for reading: its container undone, the file system
// on its volume found and read whole, and its files read by the reader of
// that file system.
//
// The file systems are a table: each entry says whether a volume in the
// image shows its file system, reads its directories and reads a file. An
// image is read by the first entry that has a reader and whose file system
// it shows; when none shows, the first entry's reader reads it and gives
// the reason it is refused. A reader is given the image's sectors in
// ProDOS block order (block b is 512 bytes at 512 b), whatever order the
// container held them in; a file system laid out by tracks and sectors
// finds track t sector s by the mapping in image_container.h. Its files and
// directories are given as the ProDOS reader gives them (prodos_read_entry:
// a name, its length, its subdirectories' entries), so that every program
// walks any volume the same way.
//
// A WOZ or nibble image is decoded to a DOS-order image first, every track
// at once, and read as a .do is. A sector that did not decode is needed
// only when the volume's directories or one of its files own it: the
// image is refused then, naming the sector, why and whose it is ("track 17
// sector 3: no data field, a sector of the catalog"); sectors of free
// space and unused tracks are never looked at.
#pragma once

#include "prodos/image_container.h"
#include "prodos/nibble_image.h"
#include "prodos/volume_reader.h"

#include <span>
#include <string>
#include <vector>

enum class disk_file_system {
    prodos,
    // DOS 3.3: its catalog given as one directory of files named after
    // the volume number ("/254"), a B file typed BIN with its load address
    // as aux type and its length as its own.
    dos33,
};

struct file_system_reader {
    disk_file_system system;
    const char* name; // as a message shows it: "ProDOS"
    // Whether blocks show this file system: a quick look at its catalog's
    // or directory's first bytes, the whole check left to read_volume.
    bool (*shows)(std::span<const unsigned char> blocks);
    // Reads and checks every directory of the volume: -1 with reason, a
    // phrase to follow "NAME: ", when the volume is damaged.
    int (*read_volume)(std::span<const unsigned char> blocks, prodos_volume_view& volume, std::string& reason);
    // Reads the whole of a file the volume's entries give: -1 when it
    // cannot be read.
    int (*read_file)(std::span<const unsigned char> blocks, const prodos_read_entry& entry,
                     std::vector<unsigned char>& data);
};

// Every file system a disk image is read in, in the order they are tried.
extern const std::span<const file_system_reader> file_system_readers;

// The file system blocks (in ProDOS block order) are read in: the first of
// the table that has a reader and shows; when none shows, the first, whose
// reader gives the reason the disk is refused. Every reader of a disk and
// --add-to tell its file system by this.
const file_system_reader& file_system_of(std::span<const unsigned char> blocks);

// A disk image opened whole.
struct opened_disk_image {
    prodos_image_layout layout;
    // The volume's blocks in ProDOS block order: where they lie in the bytes
    // the image was opened from (which must outlive it), or in reordered for
    // an image in DOS order.
    std::span<const unsigned char> blocks;
    std::vector<unsigned char> reordered;
    const file_system_reader* file_system = nullptr;
    prodos_volume_view volume;

    // Reads a file of the volume whole into data: -1 when it cannot be read.
    int read_file(const prodos_read_entry& entry, std::vector<unsigned char>& data) const
    {
        return file_system->read_file(blocks, entry, data);
    }
};

// Opens the disk image whose bytes are file, a container of that kind: its
// sectors in DOS or ProDOS order as prodos_locate_volume tells, the one
// rule of which image is in DOS order for every reader and for --add-to.
// Gives -1, with reason a phrase to follow "NAME: ", when the file is no
// such container or the volume in it is damaged. A volume read with a note
// (disk.volume.note) is read all the same; its reader says the note once.
int open_disk_image(std::span<const unsigned char> file, prodos_container container, opened_disk_image& disk,
                    std::string& reason);
