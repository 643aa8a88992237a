// The files a program is given, each opened and told one way for every
// program and the page: what stands at a name, its bytes read whole, what
// kind of input they are, and the identities of the files a run has read.
//
// What a FILE is, told from its name and its bytes, the first that fits:
//
//   a directory          what vantrel writes a library's pages into
//   a MiniPix file       576 bytes: a graphic record, then FF FF FF FF
//   a page image         8192 bytes: a hi-res page; or 8184 to 8192 bytes
//                        under a name typed as a page (below)
//   a graphic            572 bytes: a graphic record alone
//   a disk image         a name ending .po .hdv .2mg .do or .dsk (in any
//                        case), whatever its bytes: the container is the
//                        suffix's, and the bytes are checked against it
//                        when the image is opened (disk_image_reader.h);
//                        or, under another name, bytes that show a ProDOS
//                        volume in ProDOS order or a 2IMG header
//   text art             the first line that counts starts  name "
//   anything else        a picture, a library's file, or nothing a
//                        program takes: each program says which
//
// A file copied off an Apple II disk may carry its type in its name:
// NAME#TTAAAA, TT its file type and AAAA its aux type in hex digits
// (HEART#065800: a BIN file loaded at $5800). The name is then NAME.
//
// The opener returns what failed; the caller says it, in its own words.
#pragma once

#include "library/library_names.h"
#include "platform/platform.h"
#include "prodos/image_container.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// No input is read past this size: the largest ProDOS volume is 32 MiB, and
// a 2IMG image of it has its header, comment and creator data besides.
constexpr long long input_size_limit = 64LL << 20;

// What stands at a name.
enum class input_kind {
    missing,     // nothing (the name may still be a library's)
    directory,
    not_regular, // a device, FIFO or socket: not read
    minipix,
    graphic, // a graphic record alone
    page,
    disk_image,
    text_art,
    other,
};

// Why an input could not be read.
enum class input_failure {
    none,
    system,    // the system refused: error_number tells why
    too_large, // more than input_size_limit bytes
};

struct input_status {
    input_failure failure = input_failure::none;
    int error_number = 0;
};

// A file opened and read whole.
struct input_file {
    input_kind kind = input_kind::missing;
    prodos_container container = prodos_container::blocks; // a disk image's
    std::vector<unsigned char> bytes;                       // a regular file's, whole
    platform_file_status status;                            // a regular file's, as it was opened
};

// The identities of the files a run has read, which nothing it writes may
// replace.
struct input_identities {
    std::vector<platform_file_id> ids;

    // Remembers the open file fd (when the system tells who it is).
    void remember(int fd);
    // Whether path is one of the files remembered (false when nothing is there).
    bool holds(const char* path) const;
    // Whether the file of this identity is one of them.
    bool holds(const platform_file_id& id) const;
};

// The type a file name carries after '#'.
struct typed_name {
    std::size_t name_length = 0; // of NAME, before the '#'
    std::uint8_t file_type = 0;
    std::uint16_t aux_type = 0;
};

// Whether the file name name (no directory) ends #TTAAAA after a NAME that
// is not empty; typed is set when it does.
bool file_type_in_name(const char* name, typed_name& typed);

// The name a file's graphic is given: its last path component, without the
// type it carries (file_type_in_name), in name.
void graphic_name_of(const char* path, char (&name)[path_buffer_size]);

// The name a picture's graphic is given: its file's last path component
// without its extension (cat.png gives cat), in name.
void picture_name_of(const char* path, char (&name)[path_buffer_size]);

// Whether a file of this type and aux type is clip art as Apple II programs
// keep it: BIN loaded at $4800, $5800, $6800 or $7800, or typed $F8 with aux
// type $C313.
bool is_clip_art_type(std::uint8_t file_type, std::uint16_t aux_type);

// Whether a file of this type, aux type and length is a hi-res page: BIN
// loaded at $2000 or $4000, of 8184 to 8192 bytes (the last 8 bytes of a
// page are off the screen, and often not saved).
bool is_page_type(std::uint8_t file_type, std::uint16_t aux_type, std::size_t length);

// Reads the open file fd whole into bytes, at most input_size_limit bytes.
input_status read_input_whole(int fd, std::vector<unsigned char>& bytes);

// The kind of a regular file's bytes under its name; container is set for a
// disk image. A page of fewer than 8192 bytes is given its 8192 (the rest
// zero) in bytes.
input_kind recognise_input(const char* name, std::vector<unsigned char>& bytes, prodos_container& container);

// Opens what stands at name without waiting and, when it is a regular file,
// reads it whole, takes its status, remembers it in inputs and tells its
// kind. A name with
// nothing at it gives kind missing and no failure; a directory or a file
// that is not regular is not read. A regular file that fails to read gives
// its failure, with the kind it has when told from its name alone (a disk
// image by its suffix, else other).
input_status open_input(const char* name, input_identities& inputs, input_file& file);

// Opens name as open_input does, but leaves a regular file of more than
// read_whole_limit bytes (and no more than input_size_limit) unread and open
// for the caller to read as it needs: fd is its descriptor, the caller's to
// close, size its size, and its kind is told from its name alone (a disk
// image by its suffix, else other). Otherwise fd is -1 and nothing stays
// open.
input_status open_input_or_keep(const char* name, long long read_whole_limit, input_identities& inputs,
                                input_file& file, int& fd, long long& size);

// Opens name as open_input does; when nothing stands at name and it is a
// path into a disk image as the programs show one, IMAGE:/VOLUME/DIR (the
// first ':/' at which a disk image stands), opens IMAGE instead, with
// image_length the length of IMAGE in name and within "/VOLUME/DIR". Else
// image_length is 0 and within empty.
input_status open_input_path(const char* name, input_identities& inputs, input_file& file, std::size_t& image_length,
                             std::string& within);
