// What one vantrel-import run holds as it goes, shared by the files that
// import each kind of FILE: the options, the library being gathered, the
// files read, and the page images' MiniPix files.
//
// Every function here gives 0, or -1 once it has reported why it failed.
#pragma once

#include "console/console.h"
#include "hires/hires_page.h"
#include "import/import_options.h"
#include "inputs/picture_fit.h"
#include "inputs/input_files.h"
#include "inputs/page_graphics.h"
#include "library/graphic_record.h"
#include "library/library_names.h"
#include "library/name_record.h"
#include "library/set_sequence.h"

#include <string>
#include <vector>

constexpr int exit_usage = 2;


// What the run gathers: the library's records and names, and the files it
// has read, which nothing it writes may replace.
struct import_state {
    const import_options* options;
    console* out;
    std::vector<unsigned char> dat;
    std::vector<unsigned char> nam;
    long long graphics = 0; // records in dat (the existing library's too)
    long long added = 0;
    input_identities inputs;
};

// Adds a graphic with its name record and reports it.
void add_graphic(import_state& state, const char* source, const graphic_record& record, const name_record& name,
                 const char* renamed_from);

// Adds a graphic named from text found with it (a file name, --name).
void add_named_graphic(import_state& state, const char* source, const graphic_record& record, const char* found);

// Adds a graphic of a directory vantrel made that no MiniPix file there
// holds, with the empty name, from which vantrel makes no MiniPix file
// either, and says so.
void add_unnamed_graphic(import_state& state, const char* source, const graphic_record& record);

// The directory part of a path ("." when it has none).
void directory_of(const char* path, char (&dir)[path_buffer_size]);

// ---- The library: the one added to, and the one written ----

// The library's paths: -o LIBRARY, or the first FILE's base name (a
// directory's own name). -1, reported as a usage error, when they name no
// library.
int output_paths(const import_options& options, console& out, library_paths& paths);

// The library a run without -o and --append would write already standing,
// its .DAT or .NAM file with the suffix in any case: the path found, or
// false.
bool library_already_there(const library_paths& paths, char (&found)[path_buffer_size]);

// Reads the existing library for --append into state, opened as every
// program opens a library (its files' suffixes in lower case too, when that
// is where it is); paths become the files read. A library that is not there
// is an empty one.
int read_existing(import_state& state, library_paths& paths);

// Writes the library gathered, unless it would replace an input: its .DAT
// and .NAM files put under their names together, so that both are new or
// both as they were, whatever ends the run.
int write_library(import_state& state, const library_paths& paths);

// ---- Page images and the MiniPix files beside them ----

// The graphics of a page image, named from the MiniPix files in contents;
// page_name is its file name without a directory ("SET.X" holds six).
// last: the places after its last drawn one are where a short library
// ended, and are left out. A graphic no MiniPix file holds is named after
// its place (SET.A.3), or, when unmatched_unnamed, left unnamed: in a
// directory vantrel made, it is one vantrel made no MiniPix file of.
int import_page(import_state& state, const char* file, const char* page_name, const page_image& page,
                directory_contents& contents, bool last, bool unmatched_unnamed);

// ---- Each kind of FILE ----

int import_directory(import_state& state, const char* dir);
int import_page_file(import_state& state, const char* file, const std::vector<unsigned char>& bytes);
// A MiniPix file, or a graphic record alone.
int import_minipix(import_state& state, const char* file, const std::vector<unsigned char>& bytes);
int import_text_art(import_state& state, const char* file, const std::vector<unsigned char>& bytes);
// file as the user typed it; within, when not empty, the path on the disk
// of the one library or directory taken (IMAGE:/VOLUME/LIBRARY), the image's
// name then the first image_length characters of file.
int import_disk_image(import_state& state, const char* file, std::size_t image_length, const std::string& within,
                      const input_file& image);
int import_picture_or_refuse(import_state& state, const char* file, const std::vector<unsigned char>& bytes);
