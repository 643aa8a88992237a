// Opening the input files of a library named on a command line, the same
// way for every program: the paths derived from the name, the .DAT file and
// the .NAM file beside it, each also found with its suffix in lower case.
#pragma once

#include "console/console.h"
#include "convert/library_names.h"

// Fills paths from the library name; reports through out, and gives -1,
// when the name is too long or names no library (its base name is empty or
// a directory).
int library_paths_of(const char* library_name, library_paths& paths, console& out);

// Opens an input file without waiting. When path does not exist, the same
// name with its suffix in lower case (BASE.dat) is tried, and on success
// path becomes that name, so that messages name the file actually read.
// -1 with errno on failure; *regular tells whether it is a regular file.
int open_library_file(char* path, bool* regular);

// Opens the .NAM file at nam_path (which may change as above): its
// descriptor, or -1 when there is none. No .NAM file is no failure; one
// that is there but cannot be opened, or is no regular file, is reported
// through out and sets failed, and the library is read without names.
int open_library_names(char* nam_path, console& out, bool& failed);
