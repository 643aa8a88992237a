// Opening the files of a library named on a command line, and reading its
// records from their descriptors: the one way every program opens a library.
//
// The library name gives the paths (library_names.h); the .DAT file is
// opened, and the .NAM file beside it when it is there, each also found
// with its suffix in lower case (BASE.dat, BASE.nam) when the upper-case
// name is not there, in which case the path becomes the name actually read.
// Opening never waits: a FIFO with no writer is opened at once.
#pragma once

#include "console/console.h"
#include "library/library_names.h"
#include "library/library_reader.h"

#include <cstdint>
#include <vector>

// What open_library found. Nothing is reported: the caller says what
// failed, most with say_library_not_opened and say_names_not_opened.
enum class library_opened {
    opened,      // the .DAT file is open (the .NAM file too when nam_fd != -1)
    too_long,    // the name does not fit
    not_library, // the name names a directory rather than a library
    missing,     // no .DAT file is there
    failed,      // the .DAT file is there and could not be opened: dat_error
};

// The open files of a library. Closed by close_library.
struct library_files {
    library_paths paths;
    int dat_fd = -1;
    bool dat_regular = false; // the .DAT file opened is a regular file
    int dat_error = 0;        // errno when the .DAT file could not be opened
    int nam_fd = -1;          // -1: no names (no .NAM file, or one that failed)
    bool names_failed = false; // a .NAM file is there and could not be used
    int names_error = 0;       // its errno, or 0 when it is no regular file
    platform_file_id ids[2];   // the identities of the open files, to protect them
    int id_count = 0;
};

// Opens the library library_name into files. A .NAM file that is there and
// cannot be opened, or is no regular file, sets names_failed; the library
// is then read without names.
library_opened open_library(const char* library_name, library_files& files);

// Opens the library whose paths files.paths already holds, as open_library.
library_opened open_library_at(library_files& files);

// Says why the library library_name did not open (anything but opened), as
// the programs say it: "PROGRAM: NAME: reason".
void say_library_not_opened(console& out, const char* library_name, library_opened opened,
                            const library_files& files);

// Says why the library's .NAM file could not be used, when names_failed.
void say_names_not_opened(console& out, const library_files& files);

// Closes what open_library opened.
void close_library(library_files& files);

// The modification time of the open .DAT file, in seconds since 1970; -1
// with errno when the system cannot tell it.
int library_dat_mtime(const library_files& files, std::int64_t& unix_seconds);

// A library's records read from its open files, and their view.
struct library_records {
    std::vector<unsigned char> graphics; // at most the records asked for
    std::vector<unsigned char> names;    // at most the name records asked for
    long long dat_size = 0;              // the bytes of the .DAT file, read to its end
    library_view view;                   // over graphics and names
};

// Which file read_library_records could not read, and how.
enum class records_failure {
    none,
    dat_error,     // reading the .DAT file failed: errno
    nam_error,     // reading the .NAM file failed: errno
    dat_too_large, // the .DAT file holds more than the byte limit
    nam_too_large,
};

// Reads the open library files: at most record_limit graphic records of the
// .DAT file (every one when it is -1), the rest counted by reading on to its
// end (of a pipe or FIFO too), and at most name_limit name records of the
// .NAM file when it is open (every one when -1). A file of more than
// byte_limit bytes (no limit when -1) is not read past it. Gives 0, or -1
// with failed telling why (and errno for a read error).
int read_library_records(const library_files& files, int record_limit, int name_limit, long long byte_limit,
                         library_records& read, records_failure& failed);

// Records read ahead from a descriptor: each read takes what the file has,
// up to the buffer's size, and never more than a limit in all.
struct record_buffer {
    record_buffer(int descriptor, long long limit) : fd(descriptor), left(limit) {}

    int fd;
    long long left;        // bytes that may still be read; -1 for no limit
    std::size_t start = 0; // bytes[start, end) are read and not yet taken
    std::size_t end = 0;
    bool ended = false;
    unsigned char bytes[32 * graphic_record_size];
};

// A library read from open descriptors; names_fd is -1 when there is no
// .NAM file. At most record_limit graphic records and as many name records
// are read (all of them when it is -1): nothing past them is ever read.
class descriptor_library_reader final : public library_reader {
public:
    descriptor_library_reader(int graphics_fd, int names_fd, long long record_limit = -1)
        : graphics_(graphics_fd, record_limit < 0 ? -1 : record_limit * graphic_record_size),
          names_(names_fd, record_limit < 0 ? -1 : record_limit * name_record_size),
          graphics_limit_(record_limit < 0 ? -1 : record_limit * graphic_record_size)
    {
    }
    record_read read_graphic(graphic_record& record) override;
    record_read read_name(name_record& record) override;
    bool has_names() const override { return names_.fd != -1; }

    // Once the record limit is reached: the whole graphic records that lie
    // past it, counted without reading them. For a regular file these are
    // the records its size holds; for a pipe or FIFO, the records already
    // waiting in it. 0 before the limit is reached.
    long long graphics_past_limit() const;

private:
    record_buffer graphics_;
    record_buffer names_;
    long long graphics_limit_; // bytes; -1 for no limit
};
