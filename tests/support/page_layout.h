// The hi-res page layout as the tests know it, built independently of the
// program's tables: the page is walked the way its memory is laid out, in
// thirds of 64 lines (40 bytes apart), groups of 8 lines within a third (128
// bytes apart) and lines within a group (1024 bytes apart).
#pragma once

#include <array>
#include <string>

namespace layout {

inline const std::array<int, 192>& line_starts()
{
    static const std::array<int, 192> starts = [] {
        std::array<int, 192> s{};
        int line = 0;
        for (int third = 0, third_at = 0; third < 3; ++third, third_at += 40)
            for (int group = 0, group_at = third_at; group < 8; ++group, group_at += 128)
                for (int sub = 0; sub < 8; ++sub)
                    s[static_cast<std::size_t>(line++)] = group_at + 1024 * sub;
        return s;
    }();
    return starts;
}

// The walk above meets the lines in order: line 64*third + 8*group + sub.
inline int line_start(int y)
{
    return line_starts()[static_cast<std::size_t>(y)];
}

// Whether pixel column x of line y is lit on a page of 8192 bytes.
inline bool lit(const unsigned char* page, int x, int y)
{
    return (page[line_start(y) + x / 7] >> (x % 7) & 1) != 0;
}

// A record's pixel is ink when its bit is 1, the most significant bit first.
inline bool ink(const unsigned char* record, int row, int column)
{
    return (record[row * 11 + column / 8] >> (7 - column % 8) & 1) != 0;
}

} // namespace layout
