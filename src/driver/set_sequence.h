// The 33 sets a library is cut into, each filling one page image named
// "SET." and the set letter: A-H, J-N, P-Y, then 0-9. The sets X and Y hold
// six graphics, every other set nine, 291 graphics in all.
#pragma once

#include <cstdint>

// Character code of the current set's letter; 64 ('A' - 1) before the first.
extern std::int32_t set_letter;

// Graphics in the current set: 6 for X and Y, otherwise 9.
extern std::int32_t images_per_set;

// Advances to the next set and returns its letter, or -1 after set 9.
std::int32_t next_set();

// Whether c is the letter of one of the 33 sets.
bool is_set_letter(int c);
