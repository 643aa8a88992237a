// MiniPix file names derived from name records.
#include "minipix/minipix_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A 16-byte name record: text, then fill up to 16 bytes.
std::string record(const std::string& text, char fill)
{
    // Text past 16 bytes is cut and the rest padded with fill, e.g. "PIC A1" with ' ' gives 10
    // trailing spaces.
    std::string bytes = text.substr(0, 16);
    bytes.resize(16, fill);
    return bytes;
}

std::string name_of(const std::string& name_record)
{
    // minipix_name works in place on the shared name_buffer. Each call overwrites the last result,
    // so the string must be taken before the next call.
    std::memcpy(name_buffer, name_record.data(), name_record_size);
    minipix_name();
    // Byte 16 must be 0, so the returned C string cannot run past the record. The expected names
    // here are at most 15 characters.
    EXPECT_EQ(name_buffer[16], 0);
    return reinterpret_cast<const char*>(name_buffer);
}

// A label, the raw record (a std::string, so 0 bytes survive) and the expected name.
struct name_case {
    const char* what;
    std::string name_record;
    const char* file_name;
};

TEST(MinipixName, WorkedExamples)
{
    // For example, "x-mas/tree" gives "X.MAS.TREE": '-' and '/' become dots and letters are
    // upper-cased. "PICKA1" gives "PIC.A1", because byte 3 may be anything. "PIC A1X" with zeros
    // stays "PIC.A1X", because byte 6 'X' breaks the PIC form.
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
    // Bytes after the first 0 never count, even when the fill is a letter ('E' in "AB\0CD"). Byte
    // 15 never appears, even as a control byte. In the boundary row, '@', '[', '`', '{', '/' and
    // ':' all become dots.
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

} // namespace
