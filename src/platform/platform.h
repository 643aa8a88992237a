// The services Vantrel takes from the operating system, behind one small
// interface so that each platform is one file (platform_posix.cpp,
// platform_windows.cpp).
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

// Reads up to size bytes. Gives size while that many remain, fewer at the
// file's tail, 0 at its end and -1 on an error; a read is only ever short
// because the file ends.
long platform_read(int fd, void* buffer, std::size_t size);

// Writes all size bytes. Gives 0 when every byte was written, -1 otherwise
// (including a write that makes no progress, reported as a full device).
int platform_write(int fd, const void* buffer, std::size_t size);

int platform_close(int fd);
int platform_remove_file(const char* path);
int platform_make_directory(const char* path);
int platform_change_directory(const char* path);

// Whether c ends a directory part of a path on this platform.
bool platform_is_directory_separator(char c);

// The separator used when Vantrel itself joins a directory and a file name
// in a message.
char platform_directory_separator();

// Whether a plain file name (letters, digits and dots) names a device rather
// than a file on this platform, so that creating it would not make a file.
bool platform_is_device_name(const char* name);
