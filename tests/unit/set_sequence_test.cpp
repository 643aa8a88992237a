// The order, names and sizes of the 33 sets.
#include "library/set_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The whole sequence from a fresh start: letters and set sizes.
constexpr const char* all_set_letters = "ABCDEFGHJKLMNPQRSTUVWXY0123456789";

// Thirty-three calls from a default-constructed set_sequence give each letter once, in order. The
// sizes add to 291 because 31 sets of 9 and the two sets X and Y of 6 give 279 + 12. The public
// set_letters table must spell the same sequence.
TEST(NextSet, WalksTheThirtyThreeSetsInOrder)
{
    set_sequence s;
    std::string letters;
    int graphics = 0;
    for (int call = 0; call < 33; ++call) {
        std::int32_t letter = next_set(s);
        ASSERT_NE(letter, -1) << "call " << call + 1;
        EXPECT_EQ(letter, s.set_letter);
        letters += static_cast<char>(letter);
        int expected_size = (letter == 'X' || letter == 'Y') ? 6 : 9;
        EXPECT_EQ(s.images_per_set, expected_size) << "set " << static_cast<char>(letter);
        graphics += s.images_per_set;
    }
    EXPECT_EQ(letters, all_set_letters);
    EXPECT_EQ(graphics, 291);
    EXPECT_EQ(std::string(set_letters.begin(), set_letters.end()), all_set_letters);
}

// After '9' the next call returns -1 and leaves the letter at ':', the character after '9', with
// the size still 9.
TEST(NextSet, EndsAfterSetNineLeavingColon)
{
    set_sequence s;
    for (int call = 0; call < 33; ++call)
        next_set(s);
    EXPECT_EQ(next_set(s), -1);
    EXPECT_EQ(s.set_letter, ':');
    EXPECT_EQ(s.images_per_set, 9);
}

TEST(NextSet, SizeFollowsTheSetAfterTheSixes)
{
    set_sequence s{'W', 9};
    EXPECT_EQ(next_set(s), 'X');
    EXPECT_EQ(s.images_per_set, 6);
    EXPECT_EQ(next_set(s), 'Y');
    EXPECT_EQ(s.images_per_set, 6);
    EXPECT_EQ(next_set(s), '0');
    EXPECT_EQ(s.images_per_set, 9);
    s = {'H', 9};
    EXPECT_EQ(next_set(s), 'J');
    s = {'N', 9};
    EXPECT_EQ(next_set(s), 'P');
}

// I, O and Z, the characters just outside the ranges ('@', ':', '[', '/'), lower case, space and
// NUL are all rejected.
TEST(IsSetLetter, OnlyTheLettersOfTheSequence)
{
    for (const char* c = all_set_letters; *c != '\0'; ++c)
        EXPECT_TRUE(is_set_letter(*c)) << *c;
    for (char c : std::string("IOZ@:/[a "))
        EXPECT_FALSE(is_set_letter(c)) << c;
    EXPECT_FALSE(is_set_letter(0));
}

// Only "SET." followed by exactly one upper-case sequence letter passes. A longer suffix, an empty
// suffix, a missing dot, a prefix, lower case or an empty name fails.
TEST(IsSetFileName, SetAndLetterOnly)
{
    for (const char* name : {"SET.A", "SET.H", "SET.J", "SET.Y", "SET.0", "SET.9"})
        EXPECT_TRUE(is_set_file_name(name)) << name;
    for (const char* name : {"SET.I", "SET.O", "SET.Z", "SET.AB", "SET.", "SETA", "set.a", "XSET.A", ""})
        EXPECT_FALSE(is_set_file_name(name)) << name;
}

} // namespace
