// The order, names and sizes of the 33 sets.
#include "driver/set_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The whole sequence from a fresh start: letters and set sizes.
constexpr const char* all_set_letters = "ABCDEFGHJKLMNPQRSTUVWXY0123456789";

void restart_sequence()
{
    set_letter = 64;
    images_per_set = 9;
}

TEST(NextSet, WalksTheThirtyThreeSetsInOrder)
{
    restart_sequence();
    std::string letters;
    int graphics = 0;
    for (int call = 0; call < 33; ++call) {
        std::int32_t letter = next_set();
        ASSERT_NE(letter, -1) << "call " << call + 1;
        EXPECT_EQ(letter, set_letter);
        letters += static_cast<char>(letter);
        int expected_size = (letter == 'X' || letter == 'Y') ? 6 : 9;
        EXPECT_EQ(images_per_set, expected_size) << "set " << static_cast<char>(letter);
        graphics += images_per_set;
    }
    EXPECT_EQ(letters, all_set_letters);
    EXPECT_EQ(graphics, 291);
}

TEST(NextSet, EndsAfterSetNineLeavingColon)
{
    restart_sequence();
    for (int call = 0; call < 33; ++call)
        next_set();
    EXPECT_EQ(next_set(), -1);
    EXPECT_EQ(set_letter, ':');
    EXPECT_EQ(images_per_set, 9);
}

TEST(NextSet, SizeFollowsTheSetAfterTheSixes)
{
    set_letter = 'W';
    images_per_set = 9;
    EXPECT_EQ(next_set(), 'X');
    EXPECT_EQ(images_per_set, 6);
    EXPECT_EQ(next_set(), 'Y');
    EXPECT_EQ(images_per_set, 6);
    EXPECT_EQ(next_set(), '0');
    EXPECT_EQ(images_per_set, 9);
}

TEST(IsSetLetter, OnlyTheLettersOfTheSequence)
{
    for (const char* c = all_set_letters; *c != '\0'; ++c)
        EXPECT_TRUE(is_set_letter(*c)) << *c;
    for (char c : std::string("IOZ@:/[a "))
        EXPECT_FALSE(is_set_letter(c)) << c;
    EXPECT_FALSE(is_set_letter(0));
}

} // namespace
