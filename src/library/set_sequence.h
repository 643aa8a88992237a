// The 33 sets a library is cut into, each filling one page image named
// "SET." and the set letter: A-H, J-N, P-Y, then 0-9. The sets X and Y hold
// six graphics, every other set nine, 291 graphics in all.
#pragma once

#include <array>
#include <cstdint>

struct set_sequence {
    // Character code of the current set's letter; 64 ('A' - 1) before the
    // first set, ':' once the sequence is over.
    std::int32_t set_letter = 64;
    // Graphics in the current set: 6 for X and Y, otherwise 9.
    std::int32_t images_per_set = 9;
};

// Advances to the next set and returns its letter, or -1 after set 9.
constexpr std::int32_t next_set(set_sequence& sequence)
{
    std::int32_t& letter = sequence.set_letter;
    ++letter;
    if (letter < '0')
        return -1;
    if (letter > '9' && letter < 'A')
        return -1;
    if (letter > 'Y')
        letter = '0';
    if (letter == 'I')
        letter = 'J';
    if (letter == 'O')
        letter = 'P';
    sequence.images_per_set = (letter == 'X' || letter == 'Y') ? 6 : 9;
    return letter;
}

constexpr int sets_in_sequence = 33;
constexpr int graphics_in_sequence = 291;

constexpr std::array<char, sets_in_sequence> make_set_letters()
{
    std::array<char, sets_in_sequence> letters{};
    set_sequence sequence;
    for (char& letter : letters)
        letter = static_cast<char>(next_set(sequence));
    return letters;
}

// The set letters in order.
inline constexpr std::array<char, sets_in_sequence> set_letters = make_set_letters();

// Whether c is the letter of one of the 33 sets.
constexpr bool is_set_letter(int c)
{
    for (char letter : set_letters)
        if (letter == c)
            return true;
    return false;
}

// Whether name is the file name of a page image: "SET." and a set letter.
constexpr bool is_set_file_name(const char* name)
{
    return name[0] == 'S' && name[1] == 'E' && name[2] == 'T' && name[3] == '.' && is_set_letter(name[4]) &&
           name[5] == '\0';
}
