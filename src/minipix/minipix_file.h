// MiniPix files and their names.
//
// MiniPix file: 576 bytes, no header.
//
//   offset 0     572 bytes   the graphic record exactly as in the .DAT file
//   offset 572   4 bytes     0xFF 0xFF 0xFF 0xFF
//
// A name record gives a file name of 0 to 15 characters from 'A'-'Z',
// '0'-'9' and '.' (minipix_name):
//
//   PIC form      "PIC" ? letter('A'..'Y') digit('1'..'9') end
//                 where end is 0x00..0x20 or 0x80..0xFF, and byte 3 is
//                 anything: the name is "PIC." letter digit, e.g. PIC.A1
//   general form  each byte up to the first 0: 'a'-'z' upper-cased,
//                 'A'-'Z' and '0'-'9' kept, every other byte becomes '.'
#pragma once

#include "library/graphic_record.h"
#include "library/name_record.h"

#include <array>
#include <cstddef>

constexpr int minipix_trailer_size = 4;
constexpr int minipix_file_size = graphic_record_size + minipix_trailer_size; // 576

// The bytes of a MiniPix file, laid out as the file is: a graphic record can
// be read straight into record, and the file is then written from data()
// with no copy.
struct minipix_bytes {
    graphic_record record;
    std::array<unsigned char, minipix_trailer_size> trailer{0xFF, 0xFF, 0xFF, 0xFF};

    unsigned char* data() { return reinterpret_cast<unsigned char*>(this); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(this); }
    static constexpr std::size_t size() { return minipix_file_size; }
    const unsigned char* begin() const { return data(); }
    const unsigned char* end() const { return data() + size(); }
    unsigned char operator[](std::size_t i) const { return data()[i]; }
};
static_assert(sizeof(minipix_bytes) == minipix_file_size);

// A MiniPix file name: up to 15 characters and a terminating zero.
struct minipix_file_name {
    char text[name_record_size];
};

// The file name that a name record gives, exactly as the rules above make
// it; it may be empty.
minipix_file_name minipix_name(const name_record& record);

// The name as a file is made under it: dots at its start and its end are
// dropped, so that no file is hidden and a library gives the same names on
// every file system. It may be left empty.
minipix_file_name minipix_file_name_of(const name_record& record);

// Whether a MiniPix file name gives a file: it does not when it is empty, or
// when it is the name of a page image, which it would replace or be
// replaced by.
bool names_a_minipix(const char* name);

// The place graphic number index (from 0) has on the pages: "A3", or "-"
// past the 291st.
void graphic_place_of(long long index, char (&place)[4]);

// The name record for the graphic that follows graphics_before others, from
// a name found as text (a file name, --name): what vantrel makes of it as a
// MiniPix file name, so that it gives the same name back, in kept. Falls back
// to the graphic's place (SET.A.1) when nothing of it is left or it names a
// page image or a device. Gives whether the name had to change beyond
// upper-casing.
bool name_record_for_found(const char* found, long long graphics_before, name_record& record,
                           minipix_file_name& kept);
