// A directory vantrel made, read one way for vantrel-png and vantrel-import:
// its files in the order of their names, each opened as every FILE is
// (input_files.h) and read whole when it is no larger than a page image, so
// that its page images and MiniPix files are told as they are told alone;
// and what the import names a page's graphics from, its MiniPix files and
// which page images SET.A, SET.B, ... it names.
#pragma once

#include "inputs/input_files.h"
#include "inputs/page_graphics.h"

#include <string>
#include <vector>

struct directory_file {
    std::string name; // as the directory lists it
    std::string path; // the directory's path joined with it
    bool fits = true; // false: the path is too long for any program to open, and it was not opened
    input_status opened;
    input_file file; // its kind; its bytes when it is a page image or a MiniPix file
};

struct vantrel_directory {
    std::vector<directory_file> files; // in the order of their names
    // The page images its names give (SET.A, ...), and its MiniPix files of
    // other names, sorted by name.
    directory_contents contents;
};

// Reads the directory dir. inputs gains the page images and MiniPix files.
// Gives 0, or -1 with errno when it cannot be listed.
int read_vantrel_directory(const char* dir, input_identities& inputs, vantrel_directory& read);

// The file of the directory read named name, or null.
const directory_file* find_directory_file(const vantrel_directory& read, const char* name);

// Whether the directory dir stands for the library beside it rather than for
// the files in it: when NAME.DAT or NAME.dat stands beside it (ART/ names
// none).
bool directory_names_library(const char* dir);
