// The DOS 3.3 reader over a disk made by hand as another maker's is (DOS on
// tracks 0-2, files of several types), and over that disk with one fault
// put in at a time, each refused with its reason.
#include "dos33/dos33_reader.h"
#include "dos33_master_disk.h"
#include "prodos/image_container.h"
#include "prodos/prodos_volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;
using master_disk::at;

TEST(Dos33VolumeReader, ListsTheFilesOfADiskWithDosOnIt)
{
    const bytes disk = master_disk::make();
    dos33_volume_view v;
    std::string reason;
    ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    EXPECT_EQ(v.volume, 254);
    EXPECT_EQ(v.tracks, 35u);
    EXPECT_EQ(v.free_sectors, master_disk::free_sectors);
    EXPECT_EQ(v.free_but_used, 0u);
    EXPECT_EQ(v.free_entries, 101);
    ASSERT_EQ(v.catalog.size(), 15u);
    EXPECT_EQ(v.catalog.front(), 17 * 16 + 15);
    EXPECT_EQ(v.catalog.back(), 17 * 16 + 1);

    struct expected {
        const char* name;
        char type;
        bool locked;
        std::uint16_t load, length;
        bytes data;
    };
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
        EXPECT_EQ(dos33_find_file(v, files[i].name), &f);
    }
    EXPECT_EQ(v.files[2].data, (std::vector<std::uint16_t>{19 * 16 + 14, 0, 19 * 16 + 13}));
    EXPECT_EQ(v.files[3].entry_sector, 17 * 16 + 14);
    EXPECT_EQ(v.files[3].entry_index, 0);
    EXPECT_EQ(dos33_find_file(v, "OLD PICTURE"), nullptr); // deleted
}

TEST(Dos33VolumeReader, RefusesEachFaultWithItsReason)
{
    struct fault {
        const char* what;
        std::function<void(bytes&)> put_in;
        const char* reason;
    };
    constexpr std::size_t vtoc = at(17, 0);
    const fault faults[] = {
        {"catalog chain back to its first sector", [](bytes& d) { d[at(17, 3) + 2] = 15; },
         "catalog sector at track 17 sector 15 comes back to one already read"},
        {"catalog chain into the VTOC", [](bytes& d) { d[at(17, 1) + 1] = 17; },
         "catalog sector at track 17 sector 0 is a sector of the VTOC too"},
        {"catalog pointer past the last track", [](bytes& d) { d[at(17, 14) + 1] = 35; d[at(17, 14) + 2] = 0; },
         "catalog sector at track 35 sector 0 is off the disk of 35 tracks of 16 sectors"},
        {"catalog pointer past sector 15", [](bytes& d) { d[at(17, 14) + 2] = 16; },
         "catalog sector at track 17 sector 16 is off the disk of 35 tracks of 16 sectors"},
        {"T/S list chained to itself", [](bytes& d) { d[at(19, 15) + 1] = 19; d[at(19, 15) + 2] = 15; },
         "NOTES: T/S list sector at track 19 sector 15 comes back to one already read"},
        {"a data sector listed twice", [](bytes& d) { d[at(19, 15) + 0x10] = 19; d[at(19, 15) + 0x11] = 14; },
         "NOTES: data sector at track 19 sector 14 comes back to one already read"},
        {"a data sector of another file", [](bytes& d) { d[at(20, 15) + 0x0C] = 18; d[at(20, 15) + 0x0D] = 14; },
         "MUFFIN: data sector at track 18 sector 14 is a sector of HELLO too"},
        {"a data sector in the catalog", [](bytes& d) { d[at(20, 15) + 0x0C] = 17; d[at(20, 15) + 0x0D] = 9; },
         "MUFFIN: data sector at track 17 sector 9 is a sector of the catalog too"},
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
    for (const fault& f : faults) {
        SCOPED_TRACE(f.what);
        bytes disk = master_disk::make();
        f.put_in(disk);
        dos33_volume_view v;
        std::string reason;
        EXPECT_EQ(dos33_read_volume(disk, v, reason), -1);
        EXPECT_EQ(reason, f.reason);
        EXPECT_TRUE(v.files.empty());
    }
}

TEST(Dos33VolumeReader, TakesALengthThatJustFills)
{
    bytes disk = master_disk::make();
    disk[at(20, 14) + 2] = 252; // 4 + 252 = 256
    dos33_volume_view v;
    std::string reason;
    ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    EXPECT_EQ(v.files[3].length, 252);
}

TEST(Dos33VolumeReader, CountsSectorsInUseThatTheBitMapMarksFree)
{
    bytes disk = master_disk::make();
    disk[at(17, 0) + 0x38 + 4 * 20] = 0xFF; // MUFFIN's two sectors marked free
    dos33_volume_view v;
    std::string reason;
    ASSERT_EQ(dos33_read_volume(disk, v, reason), 0) << reason;
    EXPECT_EQ(v.free_sectors, master_disk::free_sectors + 2);
    EXPECT_EQ(v.free_but_used, 2u);
}

TEST(Dos33VolumeReader, TellsADosVolumeFromAProDosOneInEitherOrder)
{
    const bytes dos = master_disk::make();
    std::string reason;
    EXPECT_TRUE(dos33_is_volume(dos, reason));

    std::vector<unsigned char> prodos;
    prodos_volume_description description;
    description.name = "ART";
    ASSERT_EQ(prodos_write_volume(description, 280, prodos), 0);
    EXPECT_FALSE(dos33_is_volume(prodos, reason));
    bytes reordered;
    dos33_from_prodos_order(prodos, reordered);
    EXPECT_FALSE(dos33_is_volume(reordered, reason));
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
    ASSERT_EQ(prodos_unpack_image(dos, prodos_container::dos_order, layout, po, reason), 0) << reason;
    ASSERT_EQ(po.size(), dos.size());
    // Block 0 is DOS track 0 sectors 0 and 14.
    EXPECT_TRUE(std::equal(po.begin() + 256, po.begin() + 512, dos.begin() + at(0, 14)));
    bytes back;
    dos33_from_prodos_order(po, back);
    EXPECT_TRUE(back == dos);
    bytes again(po.size());
    dos33_to_prodos_order(back, again);
    EXPECT_TRUE(again == po);
}

} // namespace
