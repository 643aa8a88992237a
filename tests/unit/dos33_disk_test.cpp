// The DOS 3.3 writer's bytes checked at the places the published layout
// gives (offsets written out here, not taken from the writer), the sizes of
// files, names, and the plan of files over several disks.
#include "dos33/dos33_disk.h"
#include "dos33/dos33_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// prefix followed by the number n.
std::string numbered(const char* prefix, int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%s%d", prefix, n);
    return text;
}


constexpr std::size_t at(int track, int sector) { return static_cast<std::size_t>(track) * 4096 + sector * 256; }

bytes pattern(std::size_t size, unsigned seed)
{
    bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * 13 + seed + (i >> 8));
    return b;
}

int free_in_bit_map(const bytes& disk)
{
    int count = 0;
    for (int t = 0; t < 35; ++t)
        count += std::popcount(disk[at(17, 0) + 0x38 + 4 * t]) + std::popcount(disk[at(17, 0) + 0x39 + 4 * t]);
    return count;
}

TEST(Dos33Disk, OneGraphicLiesWhereTheLayoutPutsIt)
{
    const bytes minipix = pattern(576, 1);
    dos33_disk_description d;
    d.files.push_back({"HEART", 0x5800, minipix});
    bytes disk;
    ASSERT_EQ(dos33_write_disk(d, disk), 0);
    ASSERT_EQ(disk.size(), 143360u);

    // VTOC
    const std::size_t v = at(17, 0);
    const bytes head = {0x04, 0x11, 0x0F, 0x03, 0x00, 0x00, 0xFE};
    EXPECT_EQ(bytes(disk.begin() + v, disk.begin() + v + 7), head);
    EXPECT_EQ(disk[v + 0x27], 0x7A);
    EXPECT_EQ(disk[v + 0x30], 18);
    EXPECT_EQ(disk[v + 0x31], 0x01);
    EXPECT_EQ(disk[v + 0x34], 0x23);
    EXPECT_EQ(disk[v + 0x35], 0x10);
    EXPECT_EQ(disk[v + 0x36], 0x00);
    EXPECT_EQ(disk[v + 0x37], 0x01);
    for (int t = 0; t < 35; ++t) {
        SCOPED_TRACE(t);
        const bytes expected = t == 0 || t == 17 ? bytes{0, 0, 0, 0}
                               : t == 18         ? bytes{0x0F, 0xFF, 0, 0} // sectors 15..12 taken
                                                 : bytes{0xFF, 0xFF, 0, 0};
        EXPECT_EQ(bytes(disk.begin() + v + 0x38 + 4 * t, disk.begin() + v + 0x3C + 4 * t), expected);
    }
    EXPECT_EQ(bytes(disk.begin() + v + 0xC4, disk.begin() + v + 256), bytes(60, 0));

    // Catalog: 15 sectors chained from 15 down to 1.
    for (int s = 15; s >= 1; --s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(disk[at(17, s) + 1], s == 1 ? 0 : 17);
        EXPECT_EQ(disk[at(17, s) + 2], s == 1 ? 0 : s - 1);
    }
    const std::size_t e = at(17, 15) + 0x0B;
    EXPECT_EQ(disk[e], 18);
    EXPECT_EQ(disk[e + 1], 15);
    EXPECT_EQ(disk[e + 2], 0x04);
    std::string name;
    for (int i = 0; i < 30; ++i)
        name += static_cast<char>(disk[e + 3 + i]);
    EXPECT_EQ(name, std::string("\xC8\xC5\xC1\xD2\xD4") + std::string(25, '\xA0'));
    EXPECT_EQ(disk[e + 0x21], 4);
    EXPECT_EQ(disk[e + 0x22], 0);
    EXPECT_EQ(bytes(disk.begin() + e + 35, disk.begin() + at(17, 15) + 256), bytes(256 - 0x0B - 35, 0));

    // T/S list, then the three data sectors.
    const std::size_t list = at(18, 15);
    const bytes pairs = {18, 14, 18, 13, 18, 12};
    EXPECT_EQ(bytes(disk.begin() + list, disk.begin() + list + 0x0C), bytes(0x0C, 0));
    EXPECT_EQ(bytes(disk.begin() + list + 0x0C, disk.begin() + list + 0x12), pairs);
    EXPECT_EQ(bytes(disk.begin() + list + 0x12, disk.begin() + list + 256), bytes(256 - 0x12, 0));
    const bytes header = {0x00, 0x58, 0x40, 0x02};
    EXPECT_EQ(bytes(disk.begin() + at(18, 14), disk.begin() + at(18, 14) + 4), header);
    bytes stored(disk.begin() + at(18, 14) + 4, disk.begin() + at(18, 14) + 256);
    stored.insert(stored.end(), disk.begin() + at(18, 13), disk.begin() + at(18, 13) + 256);
    stored.insert(stored.end(), disk.begin() + at(18, 12), disk.begin() + at(18, 12) + 68);
    EXPECT_EQ(stored, minipix);
    EXPECT_EQ(bytes(disk.begin() + at(18, 12) + 68, disk.begin() + at(18, 13)), bytes(256 - 68, 0));

    // The boot sector (run in the boot code's tests), and nothing else on track 0.
    EXPECT_EQ(disk[0], 0x01);
    EXPECT_EQ(disk[1], 0xBD); // LDA $C088,X: the drive's motor off
    EXPECT_EQ(bytes(disk.begin() + 256, disk.begin() + at(1, 0)), bytes(4096 - 256, 0));
    EXPECT_EQ(free_in_bit_map(disk), 528 - 4);
}

TEST(Dos33Disk, AFileOfThreeTrackSectorListsChainsThemWithTheirOffsets)
{
    const bytes big = pattern(65535, 5);
    dos33_disk_description d;
    d.files.push_back({"BIG", 0x0800, big});
    bytes disk;
    ASSERT_EQ(dos33_write_disk(d, disk), 0);
    // 257 data sectors: the lists are sectors 0, 123 and 246 of the
    // allocation order, tracks 18 up, each from sector 15 down.
    const std::size_t first = at(18, 15), second = at(25, 4), third = at(33, 9);
    EXPECT_EQ(disk[first + 1], 25);
    EXPECT_EQ(disk[first + 2], 4);
    EXPECT_EQ(disk[second + 1], 33);
    EXPECT_EQ(disk[second + 2], 9);
    EXPECT_EQ(disk[third + 1], 0);
    EXPECT_EQ(disk[third + 2], 0);
    EXPECT_EQ(disk[first + 5], 0);
    EXPECT_EQ(disk[second + 5], 122);
    EXPECT_EQ(disk[third + 5], 244);
    EXPECT_EQ(disk[third + 6], 0);
    // The last list holds 13 pairs; its first is the sector after it.
    EXPECT_EQ(disk[third + 0x0C], 33);
    EXPECT_EQ(disk[third + 0x0D], 8);
    EXPECT_NE(disk[third + 0x0C + 2 * 12], 0);
    EXPECT_EQ(disk[third + 0x0C + 2 * 13], 0);
    EXPECT_EQ(disk[at(17, 15) + 0x0B + 0x21], 260 & 0xFF);
    EXPECT_EQ(disk[at(17, 15) + 0x0B + 0x22], 260 >> 8);

    dos33_volume_view v;
    std::string reason;
    ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    bytes back;
    dos33_read_file(disk, v.files[0], back);
    EXPECT_TRUE(back == big);
    EXPECT_EQ(v.free_sectors, 528u - 260u);
}

TEST(Dos33Disk, SectorsOfAFile)
{
    const struct {
        std::size_t size;
        std::uint32_t sectors;
    } cases[] = {
        {0, 2},     {252, 2},   {253, 3},     {576, 4},     {8184, 33},
        {8188, 33}, {8189, 34}, {8192, 34},   {31228, 123}, {31229, 125},
        {65535, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(dos33_binary_sectors(c.size), c.sectors);
    }
    EXPECT_EQ(dos33_binary_sectors(65536), dos33_never_fits);
}

TEST(Dos33Disk, AFullDiskAndAFullCatalogAreWrittenAndOneMoreIsNot)
{
    const bytes page = pattern(8184, 2);
    const bytes tiny(1, 0xAA);
    const auto named = [](int i) { return numbered("F", i); };

    dos33_disk_description pages;
    for (int i = 0; i < 16; ++i)
        pages.files.push_back({named(i), 0x2000, page});
    bytes disk;
    ASSERT_EQ(dos33_write_disk(pages, disk), 0);
    EXPECT_EQ(free_in_bit_map(disk), 0);
    pages.files.push_back({"ONE.MORE", 0x2000, tiny});
    EXPECT_EQ(dos33_write_disk(pages, disk), -1);
    EXPECT_TRUE(disk.empty());

    dos33_disk_description many;
    for (int i = 0; i < 105; ++i)
        many.files.push_back({named(i), 0x5800, tiny});
    ASSERT_EQ(dos33_write_disk(many, disk), 0);
    dos33_volume_view v;
    std::string reason;
    ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    EXPECT_EQ(v.files.size(), 105u);
    EXPECT_EQ(v.free_entries, 0);
    EXPECT_EQ(v.files[104].name, "F104");
    EXPECT_EQ(v.files[104].entry_sector, 17 * 16 + 1);
    EXPECT_EQ(v.files[104].entry_index, 6);
    many.files.push_back({"ONE.MORE", 0x5800, tiny});
    EXPECT_EQ(dos33_write_disk(many, disk), -1);
}

TEST(Dos33Disk, RefusesWhatCannotBeWritten)
{
    const bytes tiny(3, 1);
    const bytes huge(65536, 0);
    const struct {
        const char* what;
        std::vector<dos33_file> files;
        std::uint8_t volume;
    } cases[] = {
        {"a name given twice", {{"A", 0, tiny}, {"A", 0, tiny}}, 254},
        {"a name beginning with a digit", {{"1A", 0, tiny}}, 254},
        {"a name of 31 characters", {{std::string(31, 'A'), 0, tiny}}, 254},
        {"a name with a comma", {{"A,B", 0, tiny}}, 254},
        {"a name in lower case", {{"Heart", 0, tiny}}, 254},
        {"a file over 65535 bytes", {{"A", 0, huge}}, 254},
        {"volume 0", {{"A", 0, tiny}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dos33_disk_description d;
        d.volume = c.volume;
        d.files = c.files;
        bytes disk(5, 5);
        EXPECT_EQ(dos33_write_disk(d, disk), -1);
        EXPECT_TRUE(disk.empty());
    }
    dos33_disk_description ok;
    ok.files = {{std::string(30, 'A'), 0, tiny}, {"A B-C.D_E[F]G?", 0, tiny}};
    ok.volume = 1;
    bytes disk;
    EXPECT_EQ(dos33_write_disk(ok, disk), 0);
    EXPECT_EQ(disk[at(17, 0) + 6], 1);
}

TEST(Dos33Disk, FitsNames)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"HEART", "HEART"},
        {"heart", "HEART"},
        {"A,B", "A.B"},
        {"2CATS", "X2CATS"},
        {"", "X"},
        {"TAB\tHERE", "TAB.HERE"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01   Z", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01"},
        {"caf\xC3\xA9", "CAF.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char out[31];
        EXPECT_EQ(dos33_fit_name(c.in, out), std::string(c.in) != c.out);
        EXPECT_STREQ(out, c.out);
        EXPECT_TRUE(dos33_name_is_valid(out));
    }
}

std::vector<dos33_plan_item> groups_of(int groups, std::size_t page, int graphics, const char* graphic)
{
    std::vector<dos33_plan_item> items;
    for (int g = 0; g < groups; ++g) {
        if (page != 0)
            items.push_back({std::string("SET.").append(1, static_cast<char>('A' + g)), page, g});
        for (int k = 0; k < graphics; ++k)
            items.push_back({numbered(numbered(graphic, g).append(".").c_str(), k), 576, g});
    }
    return items;
}

TEST(Dos33Plan, ANewDiskBeginsWhenSectorsOrCatalogEntriesRunOut)
{
    std::vector<dos33_planned_disk> disks;
    int too_large = 0;
    // A page and 8 graphics: 33 + 8 * 4 = 65 sectors; 8 of them take 520 of 528.
    ASSERT_EQ(dos33_plan_disks(groups_of(10, 8184, 8, "G"), disks, too_large), 0);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].files.size(), 72u);
    EXPECT_EQ(disks[0].sectors_used, 520u);
    EXPECT_EQ(disks[1].files.size(), 18u);
    EXPECT_EQ(disks[1].files[0].item, 72);
    EXPECT_STREQ(disks[1].files[0].name, "SET.I");

    // Ten graphics, 40 sectors: 10 groups fill 100 of the 105 entries.
    ASSERT_EQ(dos33_plan_disks(groups_of(11, 0, 10, "G"), disks, too_large), 0);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].files.size(), 100u);
    EXPECT_EQ(disks[0].sectors_used, 400u);
    EXPECT_EQ(disks[1].files.size(), 10u);

    // A group no disk holds.
    std::vector<dos33_plan_item> items = groups_of(1, 0, 3, "G");
    for (int k = 0; k < 106; ++k)
        items.push_back({numbered("T", k), 1, 7});
    EXPECT_EQ(dos33_plan_disks(items, disks, too_large), -1);
    EXPECT_EQ(too_large, 3);
    EXPECT_TRUE(disks.empty());

    EXPECT_EQ(dos33_plan_disks({}, disks, too_large), 0);
    EXPECT_TRUE(disks.empty());
}

TEST(Dos33Plan, ACatalogFilledExactlyStaysOnOneDisk)
{
    // Files of one byte, 2 sectors each: only the catalog's 105 entries
    // bound a disk.
    const auto items = [](int count, bool one_group) {
        std::vector<dos33_plan_item> v;
        for (int k = 0; k < count; ++k)
            v.push_back({numbered("T", k), 1, one_group ? 0 : k});
        return v;
    };
    const struct {
        const char* what;
        int count;
        bool one_group;
        int status;
        std::vector<std::size_t> files; // on each disk
    } cases[] = {
        {"105 files", 105, false, 0, {105}},
        {"106 files", 106, false, 0, {105, 1}},
        {"a group of 105", 105, true, 0, {105}},
        {"a group of 106", 106, true, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<dos33_planned_disk> disks;
        int too_large = -1;
        EXPECT_EQ(dos33_plan_disks(items(c.count, c.one_group), disks, too_large), c.status);
        std::vector<std::size_t> files;
        for (const dos33_planned_disk& d : disks)
            files.push_back(d.files.size());
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(too_large, c.status == 0 ? -1 : 0);
    }
}

TEST(Dos33Plan, NamesThatMeetOnADiskAreBothKept)
{
    const std::string long_name(30, 'L');
    const std::vector<dos33_plan_item> items = {
        {"HEART", 576, 0},    {"STAR", 576, 0},      {"HEART", 576, 1},   {"HEART", 576, 2},
        {"HEART.2", 576, 2},  {long_name, 576, 3},   {long_name, 576, 3}, {"heart", 576, 4},
    };
    std::vector<dos33_planned_disk> disks;
    int too_large = 0;
    ASSERT_EQ(dos33_plan_disks(items, disks, too_large), 0);
    ASSERT_EQ(disks.size(), 1u);
    const struct {
        const char* name;
        bool renamed;
    } expected[] = {
        {"HEART", false},   {"STAR", false}, {"HEART.2", true}, {"HEART.3", true},
        {"HEART.2.2", true}, {"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", false},
        {"LLLLLLLLLLLLLLLLLLLLLLLLLLLL.2", true}, {"HEART.4", true},
    };
    ASSERT_EQ(disks[0].files.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(disks[0].files[i].name, expected[i].name);
        EXPECT_EQ(disks[0].files[i].renamed, expected[i].renamed);
    }

    // On separate disks the same names stay as they are.
    std::vector<dos33_plan_item> apart = groups_of(9, 8184, 8, "G");
    apart.back().name = "G0.0";
    ASSERT_EQ(dos33_plan_disks(apart, disks, too_large), 0);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_STREQ(disks[1].files.back().name, "G0.0");
    EXPECT_FALSE(disks[1].files.back().renamed);
}

} // namespace
