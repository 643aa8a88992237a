// The DOS 3.3 reader over a disk made by hand as another maker's is (DOS on
// tracks 0-2, files of several types), and over that disk with one fault
// put in at a time, each refused with its reason.
#include "dos33/dos33_reader.h"
#include "dos33_master_disk.h"
#include "prodos/image_container.h"
#include "prodos/prodos_volume.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;
using master_disk::at;

// The master disk is read whole: the VTOC's counts, the catalog chain and, for each of the four
// live files in catalog order, its entry fields, its data and its lookup by name.
TEST(Dos33VolumeReader, ListsTheFilesOfADiskWithDosOnIt)
{
    const bytes disk = master_disk::make();
    dos33_volume_view v;
    std::string reason;
    // A result of 0 means the volume was read; on -1 the reason says why, and it is streamed so a
    // failed run shows it.
    ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    EXPECT_EQ(v.volume, 254);
    EXPECT_EQ(v.tracks, 35u);
    EXPECT_EQ(v.free_sectors, master_disk::free_sectors);
    EXPECT_EQ(v.free_but_used, 0u);
    // The 15 catalog sectors of 7 entries give 105 entries, and 4 of them hold files in use, which
    // leaves 101.
    EXPECT_EQ(v.free_entries, 101);
    ASSERT_EQ(v.catalog.size(), 15u);
    // Catalog sectors are given as track * 16 + sector in chain order: 287 is T17 S15, the first,
    // and 273 is T17 S1, the fifteenth.
    EXPECT_EQ(v.catalog.front(), 17 * 16 + 15);
    EXPECT_EQ(v.catalog.back(), 17 * 16 + 1);

    struct expected {
        const char* name;
        char type;
        bool locked;
        std::uint16_t load, length;
        bytes data;
    };
    // B files take their load address and length from their first four bytes; the A and T entries
    // here expect 0 for both.
    const expected files[] = {
        {"HELLO", 'A', true, 0, 0, master_disk::hello_program()},
        {"BOOT13", 'B', true, 0x1000, 496, master_disk::boot13_bytes()},
        {"NOTES", 'T', false, 0, 0, master_disk::notes_sectors()},
        {"MUFFIN", 'B', false, 0x0803, 5, bytes{'H', 'E', 'L', 'L', 'O'}},
    };
    ASSERT_EQ(v.files.size(), std::size(files));
    for (std::size_t i = 0; i < v.files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        const dos33_read_entry& f = v.files[i];
        EXPECT_EQ(f.name, files[i].name);
        EXPECT_EQ(f.type_letter(), files[i].type);
        EXPECT_EQ(f.locked, files[i].locked);
        EXPECT_EQ(f.load_address, files[i].load);
        EXPECT_EQ(f.length, files[i].length);
        bytes data;
        dos33_read_file(disk, f, data);
        EXPECT_EQ(data, files[i].data);
        // The lookup returns a pointer into v.files, so it is compared with the address of the
        // entry just checked.
        EXPECT_EQ(dos33_find_file(v, files[i].name), &f);
    }
    // This is NOTES's T/S list as read, each pair as track * 16 + sector: T19 S14, then a pair of
    // zeros that names no sector, then T19 S13.
    EXPECT_EQ(v.files[2].data, (std::vector<std::uint16_t>{19 * 16 + 14, 0, 19 * 16 + 13}));
    // 286 is T17 S14, the second catalog sector; MUFFIN is its first entry, just after the seven
    // entries of T17 S15.
    EXPECT_EQ(v.files[3].entry_sector, 17 * 16 + 14);
    EXPECT_EQ(v.files[3].entry_index, 0);
    EXPECT_EQ(dos33_find_file(v, "OLD PICTURE"), nullptr); // deleted
}

// Each case builds a fresh disk, writes one bad byte or pair into it, and expects -1, the exact
// reason text and no files kept.
TEST(Dos33VolumeReader, RefusesEachFaultWithItsReason)
{
    struct fault {
        const char* what;
        std::function<void(bytes&)> put_in;
        const char* reason;
    };
    // In the VTOC, bytes 1 and 2 give the first catalog sector, 0x27 the pairs a T/S list holds,
    // 0x34 and 0x35 the tracks and the sectors a track, and the bit map starts at 0x38, four bytes
    // a track.
    constexpr std::size_t vtoc = at(17, 0);
    // In a catalog or T/S list sector, bytes 1 and 2 point to the next sector; catalog entries
    // start at 0x0B, 35 bytes each, with their T/S list's track first; T/S list pairs start at
    // 0x0C. So 0x23 at S14's 0x0B puts MUFFIN's list on track 35, one past the last.
    const fault faults[] = {
        // The first catalog sector's pointer: DOS follows it to MUFFIN.
        {"catalog chain back to its first sector", [](bytes& d) { d[at(17, 15) + 2] = 15; },
         "catalog sector at track 17 sector 15 comes back to one already read"},
        {"catalog chain into the VTOC", [](bytes& d) { d[at(17, 15) + 2] = 0; },
         "catalog sector at track 17 sector 0 is a sector of the VTOC too"},
        {"catalog pointer past the last track", [](bytes& d) { d[at(17, 15) + 1] = 35; d[at(17, 15) + 2] = 0; },
         "catalog sector at track 35 sector 0 is off the disk of 35 tracks of 16 sectors"},
        {"catalog pointer past sector 15", [](bytes& d) { d[at(17, 15) + 2] = 16; },
         "catalog sector at track 17 sector 16 is off the disk of 35 tracks of 16 sectors"},
        {"T/S list chained to itself", [](bytes& d) { d[at(19, 15) + 1] = 19; d[at(19, 15) + 2] = 15; },
         "NOTES: T/S list sector at track 19 sector 15 comes back to one already read"},
        {"a data sector listed twice", [](bytes& d) { d[at(19, 15) + 0x10] = 19; d[at(19, 15) + 0x11] = 14; },
         "NOTES: data sector at track 19 sector 14 comes back to one already read"},
        {"a data sector of another file", [](bytes& d) { d[at(20, 15) + 0x0C] = 18; d[at(20, 15) + 0x0D] = 14; },
         "MUFFIN: data sector at track 18 sector 14 is a sector of HELLO too"},
        {"a data sector in the catalog", [](bytes& d) { d[at(20, 15) + 0x0C] = 17; d[at(20, 15) + 0x0D] = 14; },
         "MUFFIN: data sector at track 17 sector 14 is a sector of the catalog too"},
        {"a data sector off the disk", [](bytes& d) { d[at(20, 15) + 0x0E] = 40; d[at(20, 15) + 0x0F] = 1; },
         "MUFFIN: data sector at track 40 sector 1 is off the disk of 35 tracks of 16 sectors"},
        {"a T/S list off the disk", [](bytes& d) { d[at(17, 14) + 0x0B] = 0x23; },
         "MUFFIN: T/S list sector at track 35 sector 15 is off the disk of 35 tracks of 16 sectors"},
        {"a B length past its sector", [](bytes& d) { d[at(20, 14) + 2] = 0x00; d[at(20, 14) + 3] = 0x01; },
         "MUFFIN: length 256 is past its 1 data sector"},
        {"a B length past its two sectors", [](bytes& d) { d[at(18, 12) + 2] = 0xFD; },
         "BOOT13: length 509 is past its 2 data sectors"},
        {"a B file with no data sector", [](bytes& d) { d[at(20, 15) + 0x0C] = 0; },
         "MUFFIN: a B file with no data sector"},
        {"122 pairs changed", [](bytes& d) { d[vtoc + 0x27] = 0x79; },
         "track 17 sector 0 holds no DOS 3.3 VTOC: 121 pairs a T/S list, not 122"},
        {"13 sectors a track", [](bytes& d) { d[vtoc + 0x35] = 13; },
         "track 17 sector 0 holds no DOS 3.3 VTOC: 13 sectors a track of 256 bytes, not 16 of 256"},
        {"more tracks than the image", [](bytes& d) { d[vtoc + 0x34] = 40; },
         "the VTOC gives 40 tracks, the image holds 35"},
        {"17 tracks, the catalog's own track past them", [](bytes& d) { d[vtoc + 0x34] = 17; },
         "track 17 sector 0 holds no DOS 3.3 VTOC: 17 tracks"},
        {"18 tracks but the catalog on track 18", [](bytes& d) { d[vtoc + 0x34] = 18; d[vtoc + 1] = 18; },
         "track 17 sector 0 holds no DOS 3.3 VTOC: its first catalog sector, track 18 sector 15, is off the disk"},
        {"first catalog sector on track 0", [](bytes& d) { d[vtoc + 1] = 0; },
         "track 17 sector 0 holds no DOS 3.3 VTOC: its first catalog sector, track 0 sector 15, is off the disk"},
    };
    // For BOOT13, the length 496 is 0x01F0, and a low byte of 0xFD makes it 0x01FD, 509; with the
    // four header bytes that is 513, past the 512 of its two sectors.
    for (const fault& f : faults) {
        SCOPED_TRACE(f.what);
        // A fresh disk for each case keeps the faults apart, so each reason comes from its own
        // change alone.
        bytes disk = master_disk::make();
        f.put_in(disk);
        dos33_volume_view v;
        std::string reason;
        EXPECT_EQ(dos33_read_volume(disk, v, reason), -1);
        EXPECT_EQ(reason, f.reason);
        // Even when files were read before the fault was met, as HELLO was before MUFFIN's, the
        // refused view holds no files.
        EXPECT_TRUE(v.files.empty());
    }
}

// MUFFIN's one data sector, T20 S14, begins with its load address and length; a length of 256 is
// refused in the fault list, and this is the largest length that one sector still holds.
TEST(Dos33VolumeReader, TakesALengthThatJustFills)
{
    bytes disk = master_disk::make();
    disk[at(20, 14) + 2] = 252; // 4 + 252 = 256
    dos33_volume_view v;
    std::string reason;
    ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    EXPECT_EQ(v.files[3].length, 252);
}

// Each case sets one bit-map byte to 0xFF, marking eight sectors of one track free, and counts
// those among them that the VTOC, the catalog or a file uses.
TEST(Dos33VolumeReader, CountsSectorsInUseThatTheBitMapMarksFree)
{
    const struct {
        const char* what;
        std::size_t byte; // of the VTOC's bit map, set to all free
        std::uint32_t free_but_used;
        const char* reason;
    } cases[] = {
        {"MUFFIN's two sectors", 0x38 + 4 * 20, 2,
         "track 20 sector 14 of MUFFIN and 1 other sector in use are marked free in the bit map"},
        // Sectors 7..1 are the catalog's room, which nobody reads: the room
        // ends at them.
        {"track 17's sectors 7..0", 0x39 + 4 * 17, 1, "track 17 sector 0 of the VTOC is marked free in the bit map"},
        {"track 18's sectors 7..0, nobody's", 0x39 + 4 * 18, 0, ""},
        {"track 19's sectors 15..8", 0x38 + 4 * 19, 3,
         "track 19 sector 13 of NOTES and 2 other sectors in use are marked free in the bit map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes disk = master_disk::make();
        const unsigned char was = disk[at(17, 0) + c.byte];
        disk[at(17, 0) + c.byte] = 0xFF;
        dos33_volume_view v;
        std::string reason;
        ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
        // Setting the byte to all free adds one free sector for each bit that was clear: a byte of
        // 0x3F has ~0x3F = 0xC0, two bits, so free_sectors rises by 2.
        EXPECT_EQ(v.free_sectors, master_disk::free_sectors + static_cast<std::uint32_t>(std::popcount(
                                                                  static_cast<unsigned char>(~was))));
        EXPECT_EQ(v.free_but_used, c.free_but_used);
        // The reason names one sector and its owner, then how many more there are; with none it is
        // empty, as in the track 18 case.
        EXPECT_EQ(v.free_but_used_reason, c.reason);
    }

    // One sector alone is said as one.
    bytes disk = master_disk::make();
    disk[at(17, 0) + 0x39 + 4 * 17] = 0x02; // the catalog's last sector, nobody reads it
    disk[at(17, 0) + 0x38 + 4 * 17] = 0x40; // its first, T17 S14
    dos33_volume_view v;
    std::string reason;
    ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    // With 0x40 only S14 among sectors 15..8 is marked free, so the count is 1 and the reason has
    // no "and N other" tail.
    EXPECT_EQ(v.free_but_used, 1u);
    EXPECT_EQ(v.free_but_used_reason, "track 17 sector 14 of the catalog is marked free in the bit map");
}

// DOS reads the catalog up to its first entry never used (track $00) and
// stops there: a file behind it is not read, junk behind it is no fault,
// and a deleted entry ($FF) before it is passed over. What lies past the
// end is room for new entries, as far as the chain goes on to sectors
// nothing else has and the bit map keeps in use.
TEST(Dos33VolumeReader, ReadsTheCatalogUpToItsFirstEntryNeverUsed)
{
    // These are the offsets of entry 0 in T17 S15 and T17 S14; entry k lies 35 * k bytes further
    // on.
    const std::size_t s15 = at(17, 15) + 0x0B, s14 = at(17, 14) + 0x0B;
    struct catalog_case {
        const char* what;
        std::function<void(bytes&)> put_in;
        std::vector<std::string> files;
        // end_entry counts entries from the first of T17 S15, 7 a sector, so 8 is S14's entry 1,
        // just after MUFFIN, and -1 means there is none; catalog_read is the number of sectors it
        // took to reach it.
        int end_entry;
        std::size_t catalog_read, catalog;
        // free_entries adds the deleted entries before the end to every entry from the end on: 4 +
        // 6 + 13 * 7 = 101 for the disk as it is, and 3 + 1 + 14 * 7 once S15's entry 6 becomes
        // the end.
        int free_entries;
    };
    const catalog_case cases[] = {
        {"the disk as it is: the deleted entries passed", [](bytes&) {},
         {"HELLO", "BOOT13", "NOTES", "MUFFIN"}, 8, 2, 15, 101},
        {"MUFFIN behind a gap", [&](bytes& d) { d[s15 + 6 * 35] = 0; }, {"HELLO", "BOOT13", "NOTES"}, 6, 1, 15,
         3 + 1 + 14 * 7},
        {"an entry off the disk behind the end", [&](bytes& d) { d[s14 + 2 * 35] = 40; },
         {"HELLO", "BOOT13", "NOTES", "MUFFIN"}, 8, 2, 15, 101},
        {"a copy of HELLO's entry behind the end",
         [&](bytes& d) { std::copy(d.begin() + s15, d.begin() + s15 + 35, d.begin() + s14 + 2 * 35); },
         {"HELLO", "BOOT13", "NOTES", "MUFFIN"}, 8, 2, 15, 101},
        {"a catalog loop behind the end", [](bytes& d) { d[at(17, 5) + 2] = 15; },
         {"HELLO", "BOOT13", "NOTES", "MUFFIN"}, 8, 2, 11, 4 + 6 + 9 * 7},
        {"a catalog sector past the end off the disk", [](bytes& d) { d[at(17, 14) + 1] = 35; },
         {"HELLO", "BOOT13", "NOTES", "MUFFIN"}, 8, 2, 2, 4 + 6},
        {"a catalog sector past the end in MUFFIN's list", [](bytes& d) { d[at(17, 14) + 1] = 20; d[at(17, 14) + 2] = 15; },
         {"HELLO", "BOOT13", "NOTES", "MUFFIN"}, 8, 2, 2, 4 + 6},
        {"a catalog sector past the end marked free", [](bytes& d) { d[at(17, 0) + 0x38 + 4 * 17] = 0x10; },
         {"HELLO", "BOOT13", "NOTES", "MUFFIN"}, 8, 2, 3, 4 + 6 + 7},
        {"no end: every entry deleted or in use",
         [&](bytes& d) {
             // Every entry of T17 S14 down to S1 except MUFFIN's, S14 entry 0, is marked deleted,
             // so no entry is left never used and all 15 sectors are read.
             for (int s = 14; s >= 1; --s)
                 for (int k = 0; k < 7; ++k)
                     if (s != 14 || k != 0)
                         d[at(17, s) + 0x0B + 35 * static_cast<std::size_t>(k)] = 0xFF;
         },
         {"HELLO", "BOOT13", "NOTES", "MUFFIN"}, -1, 15, 15, 101},
    };
    for (const catalog_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes disk = master_disk::make();
        c.put_in(disk);
        dos33_volume_view v;
        std::string reason;
        ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
        std::vector<std::string> names;
        for (const dos33_read_entry& f : v.files)
            names.push_back(f.name);
        EXPECT_EQ(names, c.files);
        EXPECT_EQ(v.end_entry, c.end_entry);
        EXPECT_EQ(v.catalog_read, c.catalog_read);
        // The kept chain stops at a loop, a sector off the disk, a file's sector or one marked
        // free: 11 sectors for the loop at T17 S5, 2 for the sectors off the disk or in MUFFIN's
        // list, and 3 when S12 is marked free.
        EXPECT_EQ(v.catalog.size(), c.catalog);
        EXPECT_EQ(v.free_entries, c.free_entries);
        // The one bit-map change here, T17 S12, lies past the end of the catalog, so nothing that
        // was read is marked free.
        EXPECT_EQ(v.free_but_used, 0u);
        // MUFFIN is found only in the cases that list all four names.
        EXPECT_EQ(dos33_find_file(v, "MUFFIN") != nullptr, names.size() == 4);
    }
}

TEST(Dos33VolumeReader, TellsADosVolumeFromAProDosOneInEitherOrder)
{
    const bytes dos = master_disk::make();
    std::string reason;
    EXPECT_TRUE(dos33_is_volume(dos, reason));

    std::vector<unsigned char> prodos;
    prodos_volume_description description;
    description.name = "ART";
    // 280 blocks of 512 bytes make 140 KiB, the size of 35 tracks of 16 sectors of 256 bytes.
    ASSERT_EQ(prodos_write_volume(description, 280, prodos), 0);
    EXPECT_FALSE(dos33_is_volume(prodos, reason));
    bytes reordered;
    // The ProDOS volume is also tried after reordering, so neither sector order passes as DOS.
    dos33_from_prodos_order(prodos, reordered);
    EXPECT_FALSE(dos33_is_volume(reordered, reason));
    // 4096 * 17 bytes hold tracks 0 to 16 of 16 sectors of 256 bytes, which ends one track short
    // of the VTOC.
    EXPECT_FALSE(dos33_is_volume(bytes(4096 * 17, 0), reason));
    EXPECT_EQ(reason, "too small for a DOS 3.3 disk, which has its VTOC on track 17");
}

TEST(Dos33VolumeReader, PutsAProDosOrderFileInDosOrderAsTheProDosSideReadsIt)
{
    // The ProDOS room takes a DOS-order .do image to ProDOS order by its own
    // table of block halves; the reorder here must undo that exactly.
    const bytes dos = master_disk::make();
    prodos_image_layout layout;
    bytes po;
    std::string reason;
    // With dos_order, prodos_unpack_image gives the DOS-order image back in ProDOS block order, at
    // the same size.
    ASSERT_EQ(prodos_unpack_image(dos, prodos_container::dos_order, layout, po, reason), 0) << reason;
    ASSERT_EQ(po.size(), dos.size());
    // Block 0 is DOS track 0 sectors 0 and 14.
    EXPECT_TRUE(std::equal(po.begin() + 256, po.begin() + 512, dos.begin() + at(0, 14)));
    bytes back;
    dos33_from_prodos_order(po, back);
    // Reordering back must reproduce the DOS-order image byte for byte.
    EXPECT_TRUE(back == dos);
    bytes again(po.size());
    dos33_to_prodos_order(back, again);
    // Going forward again must match the ProDOS side's own order for every block half.
    EXPECT_TRUE(again == po);
}

} // namespace
