// Base name, .DAT and .NAM paths from the library name.
#include "library/library_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One table row: a library name and the base name it must give; the .DAT and .NAM paths are then
// checked as that base with the suffix added.
struct name_case {
    const char* library_name;
    const char* base;
};

// derive_library_names must return 0 for every row. Each message carries the input name, so a
// failing row in a loop can be found.
void expect_names(const name_case& c)
{
    library_paths paths;
    ASSERT_EQ(derive_library_names(c.library_name, paths), 0) << c.library_name;
    EXPECT_STREQ(paths.base, c.base) << c.library_name;
    EXPECT_EQ(std::string(paths.dat), std::string(c.base) + ".DAT") << c.library_name;
    EXPECT_EQ(std::string(paths.nam), std::string(c.base) + ".NAM") << c.library_name;
}

TEST(DeriveLibraryNames, ExtensionIsCutAtTheLastDotOfTheLastComponent)
{
    // Only a dot after the last '/' starts an extension, and only the last such dot counts. So
    // "ART.V2.DAT" keeps "ART.V2" and "dir.v2/ART" is kept whole. Any extension is cut in any case
    // ("ART.XYZ", "ART.dat"), a trailing dot alone leaves "ART", and an empty name gives an empty
    // base.
    const name_case cases[] = {
        {"ART", "ART"},
        {"ART.DAT", "ART"},
        {"ART.dat", "ART"},
        {"ART.XYZ", "ART"},
        {"ART.V2.DAT", "ART.V2"},
        {"ART.", "ART"},
        {"./ART", "./ART"},
        {"../ART.DAT", "../ART"},
        {"dir.v2/ART", "dir.v2/ART"},
        {"dir.v2/ART.NAM", "dir.v2/ART"},
        {"/lib/x.y/ART.V2.dat", "/lib/x.y/ART.V2"},
        {"", ""},
    };
    for (const auto& c : cases)
        expect_names(c);
}

TEST(DeriveLibraryNames, PlatformSeparators)
{
#ifdef _WIN32
    // Here a backslash or a drive colon ends a component just as '/' does. So the dot in "D.X:ART"
    // is in a directory part and is kept, while "C:ART.DAT" loses its extension.
    const name_case cases[] = {
        {"C:\\art.v2\\ART", "C:\\art.v2\\ART"},
        {"C:\\art.v2\\ART.DAT", "C:\\art.v2\\ART"},
        {"dir.v2\\ART", "dir.v2\\ART"},
        {"C:ART.DAT", "C:ART"},
        {"D.X:ART", "D.X:ART"},
        {"dir.v2/ART", "dir.v2/ART"},
    };
#else
    // A backslash or a colon is an ordinary character of a POSIX file name.
    const name_case cases[] = {
        {"dir.v2\\ART", "dir"},
        {"D.X:ART", "D"},
    };
#endif
    for (const auto& c : cases)
        expect_names(c);
}

TEST(DeriveLibraryNames, NamesThatFitTheBuffersExactly)
{
    // 251 is the longest base taken: with ".DAT" or ".NAM" added, each path is 255 characters.
    const std::string longest_base(251, 'B');
    expect_names({longest_base.c_str(), longest_base.c_str()});
    const std::string longest_name = longest_base + ".DAT"; // 255 characters
    expect_names({longest_name.c_str(), longest_base.c_str()});
    // 200 + 1 + 54 = 255 characters in all. The base is only 200, so the limit falls on the base
    // and the whole name, not on the extension's length.
    const std::string short_base_long_extension = std::string(200, 'B') + "." + std::string(54, 'X');
    ASSERT_EQ(short_base_long_extension.size(), 255u);
    const std::string short_base(200, 'B');
    expect_names({short_base_long_extension.c_str(), short_base.c_str()});
}

TEST(DeriveLibraryNames, NamesTooLongAreRefusedWithoutTouchingTheBuffers)
{
    // Each name breaks one limit. A base of 252 is refused with or without an extension, and 251 +
    // ".DATA" is 256 characters even though its base would fit. "d.v2/" plus 247 gives a base of
    // 252, because the directory part counts.
    const std::string too_long[] = {
        std::string(252, 'B'),          // base name of 252
        std::string(252, 'B') + ".D",   // base name of 252 with an extension
        std::string(251, 'B') + ".DATA", // 256 characters
        std::string(300, 'B'),
        "d.v2/" + std::string(247, 'B'), // base name of 252 after a dotted directory
    };
    for (const auto& name : too_long) {
        library_paths paths;
        // A good call first fills the buffers, so the checks below show that a refused name leaves
        // them as they were.
        ASSERT_EQ(derive_library_names("KEEP", paths), 0);
        EXPECT_EQ(derive_library_names(name.c_str(), paths), -1) << name.size() << " characters";
        EXPECT_STREQ(paths.base, "KEEP");
        EXPECT_STREQ(paths.dat, "KEEP.DAT");
        EXPECT_STREQ(paths.nam, "KEEP.NAM");
    }
}

} // namespace
