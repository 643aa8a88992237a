// Files added in place to a DOS 3.3 disk made by hand as another maker's
// is: the sectors they take, every other sector compared byte for byte, and
// the disks too full, the catalogs with no room and the names refused with
// nothing changed.
#include "dos33/dos33_reader.h"
#include "dos33/dos33_update.h"
#include "dos33_master_disk.h"

#include <gtest/gtest.h>

#include <set>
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

using master_disk::at;

bytes pattern(std::size_t size, unsigned seed)
{
    bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * 11 + seed);
    return b;
}

dos33_volume_view read(const bytes& disk)
{
    dos33_volume_view v;
    std::string reason;
    EXPECT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    return v;
}

// The sectors (track * 16 + sector) whose bytes differ.
std::set<int> changed_sectors(const bytes& before, const bytes& after)
{
    std::set<int> changed;
    for (int n = 0; n < 560; ++n)
        if (!std::equal(before.begin() + n * 256, before.begin() + n * 256 + 256, after.begin() + n * 256))
            changed.insert(n);
    return changed;
}

constexpr int sector(int track, int s) { return track * 16 + s; }

TEST(Dos33Update, AddsFilesInFreeSectorsAndLeavesEveryOtherSectorAsItWas)
{
    const bytes before = master_disk::make();
    bytes disk = before;
    const bytes graphic = pattern(576, 3), page = pattern(8184, 9);
    const std::vector<dos33_file> files = {{"HEART", 0x5800, graphic}, {"SET.A", 0x2000, page}};
    dos33_add_outcome outcome;
    ASSERT_EQ(dos33_add_files(disk, read(before), files, false, outcome), 0);
    EXPECT_EQ(outcome.sectors_needed, 4u + 33u);
    EXPECT_EQ(outcome.sectors_free, master_disk::free_sectors);
    EXPECT_EQ(outcome.replaced, (std::vector<bool>{false, false}));
    EXPECT_EQ(outcome.sectors_used, 560u - master_disk::free_sectors + 37u);

    // HEART takes the first free sectors from track 18 on, from sector 15
    // down: T18 S10 (its list), S9, S8, S7; SET.A the next 33: T18 S6 (its
    // list), S5..S0, T19 S12..S0, T20 S13..S1.
    std::set<int> expected = {sector(17, 0), sector(17, 15)};
    for (int s = 10; s >= 0; --s)
        expected.insert(sector(18, s));
    for (int s = 12; s >= 0; --s)
        expected.insert(sector(19, s));
    for (int s = 13; s >= 1; --s)
        expected.insert(sector(20, s));
    EXPECT_EQ(changed_sectors(before, disk), expected);

    // The deleted entries are taken in catalog order.
    const std::size_t e1 = at(17, 15) + 0x0B + 35, e4 = at(17, 15) + 0x0B + 4 * 35;
    EXPECT_EQ(disk[e1], 18);
    EXPECT_EQ(disk[e1 + 1], 10);
    EXPECT_EQ(disk[e1 + 2], 0x04);
    EXPECT_EQ(disk[e1 + 3], 0xC8);
    EXPECT_EQ(disk[e1 + 0x21], 4);
    EXPECT_EQ(disk[e4], 18);
    EXPECT_EQ(disk[e4 + 1], 6);
    EXPECT_EQ(disk[e4 + 0x21], 33);
    // The bit map: tracks 18 and 19 all in use, track 20 but sector 0;
    // the VTOC's other bytes as they were.
    const bytes maps = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0};
    EXPECT_EQ(bytes(disk.begin() + at(17, 0) + 0x38 + 4 * 18, disk.begin() + at(17, 0) + 0x38 + 4 * 21), maps);
    EXPECT_TRUE(std::equal(disk.begin() + at(17, 0), disk.begin() + at(17, 0) + 0x38 + 4 * 18, before.begin() + at(17, 0)));
    EXPECT_TRUE(std::equal(disk.begin() + at(17, 0) + 0x38 + 4 * 21, disk.begin() + at(17, 1), before.begin() + at(17, 0) + 0x38 + 4 * 21));

    const dos33_volume_view after = read(disk);
    ASSERT_EQ(after.files.size(), 6u);
    EXPECT_EQ(after.free_sectors, master_disk::free_sectors - 37u);
    EXPECT_EQ(after.free_but_used, 0u);
    for (const auto& [name, data] : {std::pair{"HEART", graphic}, std::pair{"SET.A", page}}) {
        const dos33_read_entry* f = dos33_find_file(after, name);
        ASSERT_NE(f, nullptr) << name;
        bytes back;
        dos33_read_file(disk, *f, back);
        EXPECT_TRUE(back == data) << name;
    }
    bytes back;
    dos33_read_file(disk, *dos33_find_file(after, "BOOT13"), back);
    EXPECT_EQ(back, master_disk::boot13_bytes());
}

// DOS's next SAVE could take a sector in use that the bit map marks free:
// such a disk is refused, as it is, rather than added to.
TEST(Dos33Update, RefusesADiskWhoseBitMapMarksFreeASectorInUse)
{
    bytes disk = master_disk::make();
    disk[at(17, 0) + 0x38 + 4 * 18] = 0xFF; // HELLO's and BOOT13's sectors marked free
    const bytes before = disk;
    const dos33_volume_view volume = read(before);
    EXPECT_EQ(volume.free_but_used_reason,
              "track 18 sector 11 of BOOT13 and 4 other sectors in use are marked free in the bit map");
    dos33_add_outcome outcome;
    EXPECT_EQ(dos33_add_files(disk, volume, {{"HEART", 0x5800, pattern(576, 1)}}, false, outcome), -1);
    EXPECT_EQ(outcome.status, dos33_add_status::marked_free);
    EXPECT_TRUE(disk == before);
}

TEST(Dos33Update, RefusesWithTheNumbersAndChangesNothing)
{
    const bytes page = pattern(8184, 4), tiny(1, 7), huge(65536, 0);
    bytes one_catalog_sector = master_disk::make();
    one_catalog_sector[at(17, 15) + 1] = 0; // the catalog ends at its first sector: MUFFIN is not read
    one_catalog_sector[at(17, 15) + 2] = 0;
    bytes muffin_marked_free = master_disk::make();
    muffin_marked_free[at(17, 0) + 0x38 + 4 * 20] = 0xFF;
    std::vector<dos33_file> fifteen_pages, five_files;
    for (int i = 0; i < 15; ++i)
        fifteen_pages.push_back({numbered("P", i), 0x2000, page});
    for (int i = 0; i < 5; ++i)
        five_files.push_back({numbered("N", i), 0x5800, tiny});

    const struct {
        const char* what;
        bytes disk;
        std::vector<dos33_file> files;
        bool replace;
        dos33_add_status status;
        const char* name;
        int entries_needed, entries_free;
        std::uint32_t sectors_needed, sectors_free;
    } cases[] = {
        {"too full", master_disk::make(), fifteen_pages, false, dos33_add_status::no_room, "", 15, 101, 495, 486},
        {"a catalog with no room", one_catalog_sector, five_files, false, dos33_add_status::catalog_full, "", 5, 4,
         10, 486},
        {"a name there", master_disk::make(), {{"MUFFIN", 0x5800, tiny}}, false, dos33_add_status::name_taken,
         "MUFFIN", 0, 101, 0, 0},
        {"a locked B file", master_disk::make(), {{"BOOT13", 0x5800, tiny}}, true, dos33_add_status::locked,
         "BOOT13", 0, 101, 0, 0},
        {"not a B file", master_disk::make(), {{"NOTES", 0x5800, tiny}}, true, dos33_add_status::not_binary, "NOTES",
         0, 101, 0, 0},
        {"a name given twice", master_disk::make(), {{"A", 0, tiny}, {"A", 0, tiny}}, false,
         dos33_add_status::invalid, "A", 1, 101, 0, 0},
        {"no DOS 3.3 name", master_disk::make(), {{"9LIVES", 0, tiny}}, false, dos33_add_status::invalid, "9LIVES",
         0, 101, 0, 0},
        {"too large", master_disk::make(), {{"BIG", 0, huge}}, false, dos33_add_status::invalid, "BIG", 0, 101, 0,
         0},
        {"a sector in use marked free", muffin_marked_free, {{"TART", 0x5800, tiny}}, false,
         dos33_add_status::marked_free, "", 0, 101, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes disk = c.disk;
        dos33_add_outcome outcome;
        EXPECT_EQ(dos33_add_files(disk, read(c.disk), c.files, c.replace, outcome), -1);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.name, c.name);
        EXPECT_EQ(outcome.entries_needed, c.entries_needed);
        EXPECT_EQ(outcome.entries_free, c.entries_free);
        EXPECT_EQ(outcome.sectors_needed, c.sectors_needed);
        EXPECT_EQ(outcome.sectors_free, c.sectors_free);
        EXPECT_TRUE(disk == c.disk);
    }
}

TEST(Dos33Update, TakesADiskWithJustTheSectorsNeeded)
{
    // Every sector of the bit map in use but free ones of track 30, which
    // nobody holds.
    const bytes graphic = pattern(576, 5); // 4 sectors
    for (const auto& [free_bits, added] : {std::pair{0x0F, true}, std::pair{0x07, false}}) {
        SCOPED_TRACE(free_bits);
        bytes disk = master_disk::make();
        std::fill(disk.begin() + at(17, 0) + 0x38, disk.begin() + at(17, 0) + 0x38 + 4 * 35, 0);
        disk[at(17, 0) + 0x39 + 4 * 30] = static_cast<unsigned char>(free_bits);
        const bytes before = disk;
        dos33_add_outcome outcome;
        EXPECT_EQ(dos33_add_files(disk, read(before), {{"HEART", 0x5800, graphic}}, false, outcome), added ? 0 : -1);
        EXPECT_EQ(outcome.status, added ? dos33_add_status::added : dos33_add_status::no_room);
        EXPECT_EQ(outcome.sectors_needed, 4u);
        EXPECT_EQ(outcome.sectors_free, added ? 4u : 3u);
        if (added) {
            EXPECT_EQ(changed_sectors(before, disk),
                      (std::set<int>{sector(17, 0), sector(17, 15), sector(30, 3), sector(30, 2), sector(30, 1),
                                     sector(30, 0)}));
            EXPECT_EQ(read(disk).free_sectors, 0u);
        } else {
            EXPECT_TRUE(disk == before);
        }
    }
}

// New entries go where DOS would put them: the deleted ones first, then
// the end and the room past it, whatever that held; and the catalog is
// ended after them, so that DOS reads the new files and nothing behind.
TEST(Dos33Update, EndsTheCatalogAfterTheEntriesTakenPastItsEnd)
{
    const std::size_t s14 = at(17, 14) + 0x0B;
    const bytes tiny(1, 9);
    std::vector<dos33_file> five, ten;
    for (int i = 0; i < 10; ++i)
        (i < 5 ? five : ten).push_back({numbered("NEW", i), 0x5800, tiny});
    ten.insert(ten.begin(), five.begin(), five.end());

    // Behind the end, MUFFIN's entry copied: DOS never reads it. The fifth
    // new file takes the end, the copy is the next entry and becomes the end.
    bytes junk = master_disk::make();
    std::copy(junk.begin() + s14, junk.begin() + s14 + 35, junk.begin() + s14 + 2 * 35);
    // The catalog's room ends at its second sector, whose pointer leads into
    // MUFFIN's T/S list: the tenth new file takes its last entry.
    bytes short_room = master_disk::make();
    short_room[at(17, 14) + 1] = 20;
    short_room[at(17, 14) + 2] = 15;

    const struct {
        const char* what;
        bytes disk;
        std::vector<dos33_file> files;
        std::size_t end_byte; // the byte made 0 to end the catalog
    } cases[] = {
        {"junk behind the end", junk, five, s14 + 2 * 35},
        {"the room's last entry taken", short_room, ten, at(17, 14) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes disk = c.disk;
        dos33_add_outcome outcome;
        ASSERT_EQ(dos33_add_files(disk, read(c.disk), c.files, false, outcome), 0);
        EXPECT_NE(c.disk[c.end_byte], 0);
        EXPECT_EQ(disk[c.end_byte], 0);
        const dos33_volume_view after = read(disk);
        ASSERT_EQ(after.files.size(), 4u + c.files.size());
        for (const dos33_file& f : c.files) {
            const dos33_read_entry* e = dos33_find_file(after, f.name);
            ASSERT_NE(e, nullptr) << f.name;
            bytes back;
            dos33_read_file(disk, *e, back);
            EXPECT_EQ(back, tiny);
        }
        const dos33_read_entry* fifth = dos33_find_file(after, "NEW4"); // at the old end
        ASSERT_NE(fifth, nullptr);
        EXPECT_EQ(fifth->entry_sector, sector(17, 14));
        EXPECT_EQ(fifth->entry_index, 1);
        EXPECT_EQ(after.catalog_read, 2u);
        EXPECT_EQ(after.free_but_used, 0u);
    }
}

TEST(Dos33Update, ReplacesAFileOfTheSameNameInItsEntry)
{
    const bytes before = master_disk::make();
    bytes disk = before;
    const bytes graphic = pattern(576, 8);
    dos33_add_outcome outcome;
    ASSERT_EQ(dos33_add_files(disk, read(before), {{"MUFFIN", 0x5800, graphic}}, true, outcome), 0);
    EXPECT_EQ(outcome.replaced, std::vector<bool>{true});
    EXPECT_EQ(outcome.sectors_free, master_disk::free_sectors + 2);
    EXPECT_EQ(outcome.sectors_used, 560u - master_disk::free_sectors - 2u + 4u);

    // Its old sectors, T20 S15 and S14, zeroed and free; its entry, the
    // first of catalog sector 14, points at the new list at T18 S10.
    EXPECT_EQ(bytes(disk.begin() + at(20, 14), disk.begin() + at(20, 16)), bytes(512, 0));
    EXPECT_EQ(disk[at(17, 0) + 0x38 + 4 * 20], 0xFF);
    const std::size_t e = at(17, 14) + 0x0B;
    EXPECT_EQ(disk[e], 18);
    EXPECT_EQ(disk[e + 1], 10);
    EXPECT_EQ(disk[e + 0x21], 4);
    EXPECT_EQ(disk[at(17, 15) + 0x0B + 35], 0xFF); // the deleted entry stays deleted
    const std::set<int> expected = {sector(17, 0), sector(17, 14), sector(18, 10), sector(18, 9),
                                    sector(18, 8), sector(18, 7),  sector(20, 15), sector(20, 14)};
    EXPECT_EQ(changed_sectors(before, disk), expected);

    const dos33_volume_view after = read(disk);
    ASSERT_EQ(after.files.size(), 4u);
    bytes back;
    dos33_read_file(disk, *dos33_find_file(after, "MUFFIN"), back);
    EXPECT_TRUE(back == graphic);
    EXPECT_EQ(dos33_find_file(after, "MUFFIN")->load_address, 0x5800);
}

} // namespace
