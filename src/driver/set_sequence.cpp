// The set sequence: which letter names each set and how many graphics it holds.
#include "driver/set_sequence.h"

constinit std::int32_t set_letter = 64;
constinit std::int32_t images_per_set = 9;

// The letter that follows letter in the sequence, or -1 when none does.
static std::int32_t letter_after(std::int32_t letter)
{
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
    return letter;
}

std::int32_t next_set()
{
    std::int32_t next = letter_after(set_letter);
    if (next == -1) {
        ++set_letter; // past the end: ':' after '9'
        return -1;
    }
    set_letter = next;
    images_per_set = (set_letter == 'X' || set_letter == 'Y') ? 6 : 9;
    return set_letter;
}

bool is_set_letter(int c)
{
    for (std::int32_t letter = letter_after(64); letter != -1; letter = letter_after(letter))
        if (letter == c)
            return true;
    return false;
}
