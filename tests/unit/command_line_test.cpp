// The command line's number reading, at the edges no program's option
// reaches (the largest number a 64-bit value holds, and one past it), and a
// name cut to fit a message.
#include "console/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <cstdint>
#include <limits>

namespace {

TEST(WholeNumber, DigitsOnlyWithinTheirBounds)
{
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    struct number_case {
        const char* text;
        std::uint64_t least, most;
        bool taken;
        std::uint64_t value;
    };
    const number_case cases[] = {
        {"18446744073709551615", 0, largest, true, largest},
        {"18446744073709551616", 0, largest, false, 0},
        {"18446744073709551625", 0, largest, false, 0},
        {"184467440737095516150", 0, largest, false, 0},
        {"0000000000000000000000007", 0, 9, true, 7},
        {"7", 7, 7, true, 7},
        {"6", 7, 9, false, 0},
        {"10", 7, 9, false, 0},
        {"", 0, 9, false, 0},
        {"+1", 0, 9, false, 0},
        {" 1", 0, 9, false, 0},
        {"1 ", 0, 9, false, 0},
        {"-0", 0, 9, false, 0},
    };
    for (const number_case& c : cases) {
        std::uint64_t value = 12345;
        EXPECT_EQ(read_whole_number(c.text, c.least, c.most, value), c.taken) << c.text;
        EXPECT_EQ(value, c.taken ? c.value : 12345u) << c.text;
    }
}

// Cut within a character of two, three or four bytes, a shown name ends
// before that character.
TEST(ShownName, CutBeforeACharacterThatDoesNotFit)
{
    const std::string letters[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    for (const std::string& letter : letters) {
        for (std::size_t lead = 0; lead < letter.size(); ++lead) {
            std::string name(lead, 'a');
            while (name.size() < 2 * platform_path_size)
                name += letter;
            const std::string shown = console_shown(name.c_str()).text;
            EXPECT_EQ(name.compare(0, shown.size(), shown), 0) << letter.size() << " " << lead;
            EXPECT_EQ((shown.size() - lead) % letter.size(), 0u) << letter.size() << " " << lead;
            EXPECT_GT(shown.size() + letter.size(), platform_path_size - 1) << letter.size() << " " << lead;
        }
    }
}

// Every byte of what is not well-formed UTF-8, as Unicode's table of
// well-formed byte sequences draws the line (no overlong form, no
// surrogate, nothing past U+10FFFF), is shown as '?', as is each control
// byte; every well-formed character stays as it is.
TEST(ShownName, BytesThatAreNotUtf8ShownAsQuestionMarks)
{
    struct shown_case {
        const char* name;
        const char* shown;
    };
    const shown_case cases[] = {
        {"caf\xc3\xa9", "caf\xc3\xa9"},                 // U+00E9
        {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"}, // U+20AC, U+1F600
        {"\xed\x9f\xbf", "\xed\x9f\xbf"},             // U+D7FF, the last before the surrogates
        {"\xee\x80\x80", "\xee\x80\x80"},             // U+E000, the first after them
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},     // U+10FFFF
        {"caf\xe9", "caf?"},                         // Latin-1
        {"a\x80" "b", "a?b"},                           // a continuation byte alone
        {"\xc0\xaf", "??"},                          // '/' overlong
        {"\xc1\xbf", "??"},
        {"\xe0\x9f\xbf", "???"},                     // overlong three bytes
        {"\xed\xa0\x80", "???"},                     // U+D800, a surrogate
        {"\xf0\x8f\xbf\xbf", "????"},                // overlong four bytes
        {"\xf4\x90\x80\x80", "????"},                // past U+10FFFF
        {"\xf5\x80\x80\x80", "????"},
        {"\xff\xfe", "??"},
        {"\xc3", "?"},                               // cut short at the end
        {"\xe2\x82z", "??z"},                        // cut short before an ASCII byte
        {"\xc3\xc3\xa9", "?\xc3\xa9"},                // a lead byte, then a whole character
        {"a\tb\x1b[\x7f", "a?b?[?"},
    };
    for (const shown_case& c : cases)
        EXPECT_EQ(std::string(console_shown(c.name).text), c.shown) << c.name;
}

// A word to be typed again at a shell comes out as that shell reads it back
// as one word: quoted when it holds anything but letters, digits, bytes of
// characters past ASCII and the marks that shell keeps in a word.
TEST(ShellWord, QuotedWhereTheShellNeedsIt)
{
    struct word_case {
        const char* word;
        const char* posix;
        const char* cmd;
    };
    const word_case cases[] = {
        {"SAMPLER", "SAMPLER", "SAMPLER"},
        {"lib/PICS.v2", "lib/PICS.v2", "lib/PICS.v2"},
        {"C:\\Art\\PICS", "'C:\\Art\\PICS'", "C:\\Art\\PICS"},
        {"Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
        {"My Art", "'My Art'", "\"My Art\""},
        {"Bob's", "'Bob'\\''s'", "\"Bob's\""},
        {"a,b=c", "a,b=c", "\"a,b=c\""},
        {"a;b", "'a;b'", "\"a;b\""},
        {"$HOME", "'$HOME'", "\"$HOME\""},
        {"~art", "'~art'", "~art"},
        {"a*b", "'a*b'", "\"a*b\""},
        {"a&b", "'a&b'", "\"a&b\""},
        {"(x)", "'(x)'", "\"(x)\""},
        {"a\tb", "'a?b'", "\"a?b\""},
    };
    for (const word_case& c : cases) {
        EXPECT_EQ(console_shell_word(c.word, platform_shell::posix), c.posix) << c.word;
        EXPECT_EQ(console_shell_word(c.word, platform_shell::cmd), c.cmd) << c.word;
    }
}

} // namespace
