// The name record of a printshop library's .NAM file.
//
// A .NAM file lies beside the .DAT file and is a plain sequence of 16-byte
// name records, record k naming graphic k; no header, separator or trailer.
// A last piece shorter than a record names nothing.
//
//   offset  0        15
//          +----------+-+
//          |name......|x|   bytes 0..14: the name, one byte a character,
//          +----------+-+   ended by the first byte 0 if there is one;
//                           byte 15 never belongs to the name
#pragma once

#include <array>

constexpr int name_record_size = 16;

using name_record = std::array<unsigned char, name_record_size>;
