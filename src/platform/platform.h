// The services Vantrel takes from the operating system. Each platform file
// (platform_posix.cpp, platform_windows.cpp) supplies the one-call
// primitives; file_io.cpp builds the whole-buffer transfers on them once.
//
// Files are reached by descriptor and always in binary mode: no byte is
// translated on reading or writing. Every function that can fail returns -1
// and leaves the system's error number in errno, so that callers can report
// the system's own reason text.
#pragma once

#include <cstddef>

// Opens an existing file for reading only.
int platform_open_read(const char* path);

// Creates a file for writing only: created when missing, truncated to length 0
// when present, as an ordinary writable file.
int platform_create_write(const char* path);

// One read or write call: the bytes moved, 0 at the end of a file (or a
// write that moved nothing), -1 on an error. An interrupted call gives -1
// with errno EINTR.
long platform_read_once(int fd, void* buffer, std::size_t size);
long platform_write_once(int fd, const void* buffer, std::size_t size);

int platform_close(int fd);
int platform_remove_file(const char* path);
int platform_make_directory(const char* path);

// Gives 0 when path is a directory that files can be made in, -1 with the
// system's reason otherwise.
int platform_check_directory(const char* path);

// Whether c ends a directory part of a path on this platform.
bool platform_is_directory_separator(char c);

// The separator Vantrel puts between a directory and a file name.
char platform_directory_separator();

// Whether a plain file name (letters, digits and dots) names a device rather
// than a file on this platform, so that creating it would not make a file.
bool platform_is_device_name(const char* name);

// Reads up to size bytes, going on after partial reads. Gives size while
// that many remain, fewer at the file's tail, 0 at its end and -1 on an
// error; a read is only ever short because the file ends.
long platform_read_all(int fd, void* buffer, std::size_t size);

// Writes all size bytes. Gives 0 when every byte was written, -1 otherwise
// (a write that makes no progress is reported as a full device).
int platform_write_all(int fd, const void* buffer, std::size_t size);
