// The walk over the sets and graphics of one library: each graphic record is
// read, drawn on its set's page image and given its MiniPix file, and every
// file made is handed to a destination.
#pragma once

#include "console/console.h"
#include "convert/conversion_destination.h"
#include "library/library_reader.h"

// The working memory of a walk, held by its caller: nothing is allocated.
// Each graphic record is read into the MiniPix file's bytes, where it is
// drawn from and written from as it is.
struct walk_buffers {
    minipix_bytes minipix;
    name_record name;
    page_image page;
};

// What a walk made.
struct walk_totals {
    int pages = 0;       // page images finished
    int minipix = 0;     // MiniPix files made
    bool failed = false; // something failed and has been reported
    bool ended = false;  // the library ended (rather than the 33 sets)
};

// Names of the two input files, for the reports of read errors.
struct library_input_names {
    const char* graphics;
    const char* names;
};

// Converts the next graphics of library (up to 291) into dest. A read error
// is reported through out, as is a MiniPix name record that cannot be read.
walk_totals convert_library(library_reader& library, const library_input_names& input, conversion_destination& dest,
                            console& out, walk_buffers& buffers);
