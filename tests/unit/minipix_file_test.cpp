// MiniPix file names derived from name records, and MiniPix file bytes.
#include "minipix/minipix_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A 16-byte name record: text, then fill up to 16 bytes.
std::string record(const std::string& text, char fill)
{
    // Text past 16 bytes is cut and shorter text is padded with fill. So record("HEART", ' ') is
    // "HEART" and 11 spaces.
    std::string bytes = text.substr(0, 16);
    bytes.resize(16, fill);
    return bytes;
}

// Copies r.size() bytes from the front of bytes; every caller passes exactly 16 bytes.
name_record record_of(const std::string& bytes)
{
    name_record r;
    std::memcpy(r.data(), bytes.data(), r.size());
    return r;
}

std::string name_of(const std::string& bytes)
{
    minipix_file_name name = minipix_name(record_of(bytes));
    // Byte 15 must be the terminator, so a derived name has at most 15 characters:
    // "ABCDEFGHIJKLMNOP" loses its 'P'.
    EXPECT_EQ(name.text[15], '\0');
    return name.text;
}

// name_record is a std::string so that a record can hold 0 bytes in its middle; what labels the
// failure.
struct name_case {
    const char* what;
    std::string name_record;
    const char* file_name;
};

TEST(MinipixName, WorkedExamples)
{
    // Letters are upper-cased, digits kept, and every other byte becomes a dot; the name ends at
    // the first 0 byte. So "Big Cat" gives "BIG.CAT", and "HEART" padded with spaces gives "HEART"
    // and ten dots. A high byte (0xE9) is a dot, and a 0 at byte 0 gives "". "PIC", any byte, A to
    // Y, then 1 to 9 is cut to that shape when byte 6 is 0, a space or a high byte such as 0x85.
    const name_case cases[] = {
        {"HEART, zeros", record("HEART", '\0'), "HEART"},
        {"HEART, spaces", record("HEART", ' '), "HEART.........."},
        {"Big Cat", record("Big Cat", '\0'), "BIG.CAT"},
        {"16 bytes with !!", "Happy Birthday!!", "HAPPY.BIRTHDAY."},
        {"16 letters", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO"},
        {"ROSE #2", record("ROSE #2", '\0'), "ROSE..2"},
        {"x-mas/tree", record("x-mas/tree", '\0'), "X.MAS.TREE"},
        {"caf and 0xE9", record("caf\xE9", '\0'), "CAF."},
        {"sixteen spaces", record("", ' '), "..............."},
        {"byte 0 first", record("\0HEART", '\0'), ""},
        {"PIC A1, zeros", record("PIC A1", '\0'), "PIC.A1"},
        {"PIC A1, spaces", record("PIC A1", ' '), "PIC.A1"},
        {"PIC-Y9, spaces", record("PIC-Y9", ' '), "PIC.Y9"},
        {"PIC A1 HEART", record("PIC A1 HEART", '\0'), "PIC.A1"},
        {"PICKA1", record("PICKA1", '\0'), "PIC.A1"},
        {"PIC A1 and 0x85", record("PIC A1\x85", ' '), "PIC.A1"},
        {"PIC A1X, zeros", record("PIC A1X", '\0'), "PIC.A1X"},
        {"PIC A1X, spaces", record("PIC A1X", ' '), "PIC.A1X........"},
        {"PIC A1!", record("PIC A1!", ' '), "PIC.A1........."},
        {"PIC A0", record("PIC A0", ' '), "PIC.A0........."},
        {"PIC Z1", record("PIC Z1", ' '), "PIC.Z1........."},
        {"PICxZ1", record("PICxZ1", '\0'), "PICXZ1"},
        {"pic a1, spaces", record("pic a1", ' '), "PIC.A1........."},
        {"pic a1, zeros", record("pic a1", '\0'), "PIC.A1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name_of(c.name_record), c.file_name) << c.what;
}

TEST(MinipixName, NearMissesAndByteRanges)
{
    using namespace std::string_literals;
    // Each row just misses the PIC form. Byte 4 of '@' or 0xC1, byte 5 of ':' or 0xB1, or a
    // lower-case 'c' fall back to the general rule. Byte 3 may even be 0, and byte 6 may be 0xFF.
    const name_case cases[] = {
        {"byte 3 is 0", record("PIC\0A1"s, ' '), "PIC.A1"},
        {"byte 6 is a space", record("PIC A1 ", '!'), "PIC.A1"},
        {"byte 6 is 0xFF", record("PIC A1\xFF", '!'), "PIC.A1"},
        {"byte 4 is '@'", record("PIC @1", ' '), "PIC..1........."},
        {"byte 4 is 'A' with the high bit", record("PIC \xC1" "1", '\0'), "PIC..1"},
        {"byte 5 is ':'", record("PIC A:", '\0'), "PIC.A."},
        {"byte 5 is '1' with the high bit", record("PIC A\xB1", '\0'), "PIC.A."},
        {"byte 2 in lower case", record("PIc A1", ' '), "PIC.A1........."},
        {"letter and digit boundaries", record("@AZ[`az{/09:", '\0'), ".AZ..AZ..09."},
        {"control, DEL and high bytes", record("\x01\x1F\x7F\x80\xFF", '\0'), "....."},
        {"bytes after the first 0 play no part", record("AB\0CD"s, 'E'), "AB"},
        {"byte 15 never counts", record("ABCDEFGHIJKLMNO\x01", '\0'), "ABCDEFGHIJKLMNO"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name_of(c.name_record), c.file_name) << c.what;
}

TEST(MinipixFileNameOf, DotsAtTheStartAndEndAreDropped)
{
    // minipix_file_name_of then trims dots from both ends of that name. "Happy Birthday!!" becomes
    // "HAPPY.BIRTHDAY", a record of only punctuation or spaces gives "", and inner dots such as
    // "ROSE..2" stay.
    const name_case cases[] = {
        {"leading space", record(" Heart", '\0'), "HEART"},
        {"leading dots and spaces", record(". .Big Cat.", ' '), "BIG.CAT"},
        {"only punctuation", record("!?-", '\0'), ""},
        {"HEART, spaces", record("HEART", ' '), "HEART"},
        {"16 bytes with !!", "Happy Birthday!!", "HAPPY.BIRTHDAY"},
        {"sixteen spaces", record("", ' '), ""},
        {"Smile :)", record("Smile :)", '\0'), "SMILE"},
        {"inner dots stay", record("ROSE #2", ' '), "ROSE..2"},
        {"PIC form", record("PIC A1", ' '), "PIC.A1"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(minipix_file_name_of(record_of(c.name_record)).text, c.file_name) << c.what;
}

// The walk reads each record straight into a MiniPix file's bytes and writes
// them out as they are: the record must be the file's first 572 bytes.
TEST(MinipixBytes, TheRecordThenFourBytesFF)
{
    // i*31+7 makes neighbouring bytes differ, so a copy shifted by even one byte fails the memcmp.
    graphic_record record;
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<unsigned char>(i * 31 + 7);
    minipix_bytes file;
    // The whole file is first set to 0x11, so any byte that neither the record nor the trailer
    // writes would show up.
    std::memset(file.data(), 0x11, file.size());
    file.record = record;
    file.trailer.fill(0xFF);
    // 572 bytes of record plus the 4-byte trailer.
    ASSERT_EQ(file.size(), 576u);
    EXPECT_EQ(std::memcmp(file.data(), record.data(), 572), 0);
    for (int i = 572; i < 576; ++i)
        EXPECT_EQ(file[static_cast<std::size_t>(i)], 0xFF) << i;
}

} // namespace
