// The graphics of a page image as vantrel-import takes them, for it and for
// the page: each place read back, named after the MiniPix file beside the
// page that holds the same record, else after its place (SET.A.3); an
// all-paper place left out unless kept; the places after the last drawn
// one of a library's last page left out.
#pragma once

#include "hires/hires_page.h"
#include "library/graphic_record.h"
#include "library/library_names.h"
#include "library/set_sequence.h"

#include <vector>

struct minipix_entry {
    char name[path_buffer_size];
    graphic_record record;
    bool used;
};

// What a directory holds for the import: its MiniPix files (sorted by name)
// and which of the 33 page images are there.
struct directory_contents {
    std::vector<minipix_entry> minipix;
    bool pages[sets_in_sequence] = {};
};

// Marks the page image named name (upper case) as there, when it is one.
bool note_page_name(const char* name, directory_contents& contents);

// Sorts the MiniPix files by name.
void sort_minipix(directory_contents& contents);

// The reason a page is refused that drawing what was read does not give back.
inline constexpr const char not_a_vantrel_page[] =
    "not a page image as vantrel makes them: bits outside its graphics are set or bit 7 is clear";

// Each place of a page taken, handed over in grid order (place from 1).
struct page_graphic_sink {
    void* context;
    // A graphic, and the name it is to be given as found (a MiniPix file's
    // name, or SET.A.3); null when it is to have none.
    void (*graphic)(void* context, int place, const graphic_record& record, const char* name);
    // An all-paper place left out.
    void (*left_out)(void* context, int place);
};

// Takes the graphics of page, whose file is named page_name (no directory;
// "SET.X" and "SET.Y" hold six), named from the MiniPix files of contents.
// last: the places after its last drawn one are where a short library
// ended, and are left out. unmatched_unnamed: a graphic no MiniPix file
// holds gets no name rather than its place's, as when the page is read from
// a directory vantrel made, where such a graphic had no MiniPix file either.
// Gives 0, or -1 when the page is not one vantrel makes
// (not_a_vantrel_page), and then hands over nothing.
int take_page_graphics(const page_image& page, const char* page_name, directory_contents& contents, bool keep_blank,
                       bool last, bool unmatched_unnamed, const page_graphic_sink& sink);
