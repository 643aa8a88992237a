// The files of one converted library, collected in memory for a disk image:
// a conversion destination that keeps page images and MiniPix files rather
// than writing them, each under the ProDOS name it will have.
//
// The rules of the directory output hold, with ProDOS names: a MiniPix file
// whose name has to change to be a ProDOS name (prodos_fit_name: a name that
// begins with a digit or '.' gets an 'X' in front, and is cut to 15) is kept
// under the changed name, and a later file of a name replaces an earlier
// one. A name that is a device on Windows is an ordinary name here.
#pragma once

#include "convert/conversion_destination.h"
#include "prodos/prodos_volume.h"

#include <vector>

struct collected_page {
    char name[6]; // "SET." and the set letter
    page_image image;
};

struct collected_minipix {
    char given[prodos_max_name_length + 1]; // the name the conversion gave
    char name[prodos_max_name_length + 1];  // the ProDOS name it is kept under
    int set;                                // index of its page in pages
    minipix_bytes bytes;
};

// Up to 291 graphics: what one walk of convert_library makes, and what
// goes into one subdirectory of a volume.
struct collected_part {
    bool begun = false; // the walk read a graphic: the part has files
    std::vector<collected_page> pages;
    // In the order they were made; a file that replaced an earlier one of
    // its name stands where the later graphic put it.
    std::vector<collected_minipix> minipix;
};

// Collects into part, which it readies for a whole walk, so that the walk
// allocates nothing more.
class collecting_destination final : public conversion_destination {
public:
    explicit collecting_destination(collected_part& part);

    int begin() override;
    int open_page(const char* name) override;
    int finish_page(const char* name, const page_image& page) override;
    minipix_result put_minipix(const char* name, const minipix_bytes& file) override;

private:
    collected_part& part_;
};
