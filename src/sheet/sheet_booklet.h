// A library's part of a booklet, labelled as its contact sheet labels it:
// each graphic's number, place and MiniPix name from the conversion walk,
// and the notes of what the booklet does not show, as sentences.
#pragma once

#include "print/booklet.h"
#include "sheet/contact_sheet.h"

#include <string>
#include <vector>

struct sheet_booklet_part {
    std::vector<booklet_graphic> graphics; // each pointing into the library's records
    std::vector<std::string> notes;
    std::vector<const char*> note_lines; // notes' texts, for booklet_library
};

// Labels the graphics of library (walk: walk_sheet of it) into part, and
// fills out book, titled title, to print them; book points into part and
// library, which must outlive it.
void label_sheet_booklet(const sheet_library& library, const sheet_walk& walk, const char* title,
                         sheet_booklet_part& part, booklet_library& book);
