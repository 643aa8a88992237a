// WOZ and nibble images decoded to DOS-order sectors and opened as disks:
// images written by the tests' own writer (tests/support/nibble_writer.h)
// from a DOS 3.3 disk laid by hand and from a ProDOS volume laid by hand,
// decoded back to every byte; the same images with one fault put in at a
// time, each refused with its reason, or read when no file needs the
// damaged track.
#include "dos33/dos33_reader.h"
#include "dos33_master_disk.h"
#include "inputs/disk_image_reader.h"
#include "nibble_writer.h"
#include "prodos/image_container.h"
#include "prodos/nibble_image.h"
#include "prodos_test_volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

struct image_kind {
    const char* what;
    prodos_container container;
    std::function<bytes(const bytes&, nibble_fault)> write;
};

const image_kind kinds[] = {
    {"WOZ2", prodos_container::woz, [](const bytes& d, nibble_fault f) { return woz_of_dos_order(d, 2, f); }},
    {"WOZ1", prodos_container::woz, [](const bytes& d, nibble_fault f) { return woz_of_dos_order(d, 1, f); }},
    {".nib", prodos_container::nib, [](const bytes& d, nibble_fault f) { return nib_of_dos_order(d, f); }},
};

nibble_format format_of(prodos_container c)
{
    return c == prodos_container::woz ? nibble_format::woz : nibble_format::nib;
}

// A ProDOS volume of 280 blocks in DOS order, as a .do holds it.
bytes prodos_in_dos_order()
{
    const std::string image = make_prodos_test_volume().image;
    const bytes blocks(image.begin(), image.end());
    bytes dos(blocks.size());
    // Block b's halves are DOS sectors {0,13,11,9,7,5,3,1}[b%8] and
    // {14,12,10,8,6,4,2,15}[b%8] of track b/8.
    static constexpr int first[8] = {0, 13, 11, 9, 7, 5, 3, 1};
    static constexpr int second[8] = {14, 12, 10, 8, 6, 4, 2, 15};
    for (std::size_t b = 0; b < blocks.size() / 512; ++b)
        for (int half = 0; half < 2; ++half) {
            const int s = half == 0 ? first[b % 8] : second[b % 8];
            std::copy_n(blocks.begin() + static_cast<std::ptrdiff_t>(b * 512 + static_cast<std::size_t>(half) * 256),
                        256, dos.begin() + static_cast<std::ptrdiff_t>(master_disk::at(static_cast<int>(b / 8), s)));
        }
    return dos;
}

void set_crc(bytes& woz)
{
    const std::uint32_t c = test_crc32(std::span(woz).subspan(12));
    for (int i = 0; i < 4; ++i)
        woz[8 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(c >> (8 * i));
}

TEST(NibbleImage, DecodesEveryByteOfTheDiskItWasWrittenFrom)
{
    // Every byte value in every position of some sector: the master disk,
    // and a disk of noise.
    bytes noise(143360);
    std::uint32_t x = 12345;
    for (unsigned char& b : noise) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    for (const bytes& dos : {master_disk::make(), noise, prodos_in_dos_order()})
        for (const image_kind& k : kinds) {
            SCOPED_TRACE(k.what);
            nibble_disk disk;
            std::string reason;
            ASSERT_EQ(nibble_decode(k.write(dos, {}), format_of(k.container), disk, reason), 0) << reason;
            EXPECT_FALSE(disk.damaged());
            EXPECT_TRUE(disk.sectors == dos);
        }
}

TEST(NibbleImage, ReadsASectorLyingAcrossTheTracksStart)
{
    // The track turned so that its start falls inside the first sector's
    // data field: that sector is met whole only past the track's end.
    const bytes dos = master_disk::make();
    bytes nib = nib_of_dos_order(dos);
    for (std::size_t t = 0; t < 35; ++t) {
        auto track = nib.begin() + static_cast<std::ptrdiff_t>(t * nibble_track_bytes);
        std::rotate(track, track + 48 + 14 + 6 + 100, track + static_cast<std::ptrdiff_t>(nibble_track_bytes));
    }
    nibble_disk disk;
    std::string reason;
    ASSERT_EQ(nibble_decode(nib, nibble_format::nib, disk, reason), 0) << reason;
    EXPECT_FALSE(disk.damaged());
    EXPECT_TRUE(disk.sectors == dos);

    // A WOZ2 track's bits turned the same way, by a number of bits that is
    // no whole byte, so that the bits are met out of step at first.
    bytes woz = woz_of_dos_order(dos, 2);
    for (std::size_t t = 0; t < 35; ++t) {
        const unsigned char* r = woz.data() + 256 + t * 8;
        const std::size_t first = std::size_t{r[0]} * 512 + std::size_t{r[1]} * 512 * 256;
        const std::size_t count = r[4] | std::size_t{r[5]} << 8 | std::size_t{r[6]} << 16;
        std::vector<int> bits(count);
        for (std::size_t b = 0; b < count; ++b)
            bits[b] = (woz[first + b / 8] >> (7 - b % 8)) & 1;
        std::rotate(bits.begin(), bits.begin() + 48 * 10 + 14 * 8 + 6 * 10 + 100 * 8 + 3, bits.end());
        for (std::size_t b = 0; b < count; ++b) {
            const unsigned char mask = static_cast<unsigned char>(0x80u >> (b % 8));
            woz[first + b / 8] = static_cast<unsigned char>(bits[b] != 0 ? woz[first + b / 8] | mask
                                                                         : woz[first + b / 8] & ~mask);
        }
    }
    set_crc(woz);
    ASSERT_EQ(nibble_decode(woz, nibble_format::woz, disk, reason), 0) << reason;
    EXPECT_FALSE(disk.damaged());
    EXPECT_TRUE(disk.sectors == dos);
}

TEST(NibbleImage, TheCrcIsTheOneZlibGives)
{
    // The check value of the CRC-32 catalogue: "123456789" gives CBF43926.
    const std::string text = "123456789";
    const bytes b(text.begin(), text.end());
    EXPECT_EQ(nibble_crc32(b), 0xCBF43926u);
    EXPECT_EQ(test_crc32(b), 0xCBF43926u);
}

TEST(NibbleImage, RefusesImagesThatAreDamagedWhole)
{
    const bytes dos = master_disk::make();
    struct fault_case {
        const char* what;
        prodos_container container;
        std::function<bytes()> image;
        const char* reason;
    };
    const fault_case cases[] = {
        {"a byte of a track changed", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 2);
             w[3 * 512 + 1000] ^= 0x10;
             return w;
         },
         "the WOZ image's CRC is wrong: the file is damaged"},
        {"a WOZ1 byte changed", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 1);
             w[w.size() - 5] ^= 1;
             return w;
         },
         "the WOZ image's CRC is wrong: the file is damaged"},
        {"truncated", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 2);
             w.resize(w.size() - 512);
             set_crc(w);
             return w;
         },
         "the WOZ image's TRKS chunk runs past the end of the file"},
        {"cut inside a chunk header", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 2);
             w.resize(20 + 68 - 4); // in the TMAP chunk's header
             set_crc(w);
             return w;
         },
         "the WOZ image ends inside a chunk's header"},
        {"no header", prodos_container::woz, [&] { return dos; }, "not a WOZ image: no WOZ1 or WOZ2 header"},
        {"WOZ1 TMAP past TRKS", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 1);
             w[88 + 4 * 3] = 35; // records 0..34 only
             set_crc(w);
             return w;
         },
         "the WOZ image's TMAP names track record 35, past its TRKS chunk"},
        {"WOZ2 TMAP past the records", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 2);
             w[88 + 4 * 3] = 160;
             set_crc(w);
             return w;
         },
         "the WOZ image's TMAP names track record 160 of 160"},
        {"WOZ2 bits past the end", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 2);
             w[256 + 5 * 8 + 3] = 0x10; // track 5: 4096 blocks more
             set_crc(w);
             return w;
         },
         "track 5's bits lie outside the WOZ image"},
        {"WOZ2 more bits than its blocks", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 2);
             w[256 + 7 * 8 + 6] = 0x10; // track 7: a million bits
             set_crc(w);
             return w;
         },
         "track 7's bits lie outside the WOZ image"},
        {"a 3.5-inch disk", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 2);
             w[20 + 1] = 2;
             set_crc(w);
             return w;
         },
         "the WOZ image is of a 3.5-inch disk, not a 5.25-inch one"},
        {"no TMAP", prodos_container::woz,
         [&] {
             bytes w = woz_of_dos_order(dos, 2);
             std::copy_n("TMAQ", 4, w.begin() + 80);
             set_crc(w);
             return w;
         },
         "the WOZ image lacks its INFO, TMAP or TRKS chunk"},
        {"a .nib of 34 tracks", prodos_container::nib,
         [&] {
             bytes n = nib_of_dos_order(dos);
             n.resize(34 * 6656);
             return n;
         },
         "a nibble image must be 232960 bytes (35 tracks of 6656 nibbles), not 226304"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        opened_disk_image disk;
        std::string reason;
        EXPECT_EQ(open_disk_image(c.image(), c.container, disk, reason), -1);
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(NibbleImage, ACrcOfZeroIsNotChecked)
{
    bytes w = woz_of_dos_order(master_disk::make(), 2);
    std::fill_n(w.begin() + 8, 4, 0);
    nibble_disk disk;
    std::string reason;
    EXPECT_EQ(nibble_decode(w, nibble_format::woz, disk, reason), 0) << reason;
}

// The DOS-order sector number of the first data sector of a DOS 3.3 file.
int first_data_sector(const bytes& dos, const char* name)
{
    dos33_volume_view v;
    std::string reason;
    EXPECT_EQ(dos33_read_volume(dos, v, reason), 0) << reason;
    const dos33_read_entry* f = dos33_find_file(v, name);
    return f == nullptr ? -1 : f->data.front();
}

TEST(NibbleImage, DamageIsNamedOnlyWhereTheVolumeNeedsIt)
{
    const bytes dos33 = master_disk::make();
    const int muffin = first_data_sector(dos33, "MUFFIN");
    ASSERT_GT(muffin, 0);
    const bytes prodos = prodos_in_dos_order();
    struct damage_case {
        const char* what;
        const bytes* disk;
        nibble_fault fault;
        const char* reason; // empty: read as the disk it was written from
    };
    const std::string muffin_reason = "track " + std::to_string(muffin / 16) + " sector " +
                                      std::to_string(muffin % 16) + ": no data field, a sector of MUFFIN";
    const damage_case cases[] = {
        {"a file's sector without its data field", &dos33, {nibble_fault::no_data_field, muffin / 16, muffin % 16},
         muffin_reason.c_str()},
        {"a catalog sector's checksum", &dos33, {nibble_fault::bad_data_checksum, 17, 14},
         "track 17 sector 14: its data field's checksum is wrong, a sector of the catalog"},
        // A volume that cannot be read at all is refused with the reason
        // the reader gives, and the first sector that did not decode.
        {"the VTOC without its address field", &dos33, {nibble_fault::no_address_field, 17, 0},
         "not a ProDOS volume: block 2 holds no volume directory header (track 17 sector 0 did not decode: no "
         "address field)"},
        {"a free track blank", &dos33, {nibble_fault::blank_track, 30, -1}, ""},
        {"a free sector damaged", &dos33, {nibble_fault::bad_data_checksum, 33, 5}, ""},
        {"the boot sector damaged", &dos33, {nibble_fault::no_data_field, 0, 0}, ""},
        {"a ProDOS volume directory's key block", &prodos, {nibble_fault::no_data_field, 0, 11},
         "not a ProDOS volume: block 2 holds no volume directory header (track 0 sector 11 did not decode: no data "
         "field)"},
        // Block 3, the volume directory's second block: DOS sectors 9 and 8.
        {"a ProDOS volume directory's later block", &prodos, {nibble_fault::bad_data_checksum, 0, 8},
         "track 0 sector 8: its data field's checksum is wrong, a sector of the volume directory"},
        {"a ProDOS volume's free track blank", &prodos, {nibble_fault::blank_track, 34, -1}, ""},
    };
    for (const damage_case& c : cases)
        for (const image_kind& k : kinds) {
            SCOPED_TRACE(std::string(c.what) + ", " + k.what);
            opened_disk_image disk;
            std::string reason;
            const bytes image = k.write(*c.disk, c.fault);
            if (*c.reason != '\0') {
                EXPECT_EQ(open_disk_image(image, k.container, disk, reason), -1);
                EXPECT_EQ(reason, c.reason);
                continue;
            }
            ASSERT_EQ(open_disk_image(image, k.container, disk, reason), 0) << reason;
            opened_disk_image plain;
            ASSERT_EQ(open_disk_image(*c.disk, prodos_container::dos_order, plain, reason), 0) << reason;
            EXPECT_EQ(disk.file_system, plain.file_system);
            EXPECT_EQ(disk.volume.name, plain.volume.name);
            ASSERT_EQ(disk.volume.entries.size(), plain.volume.entries.size());
            for (std::size_t i = 0; i < plain.volume.entries.size(); ++i) {
                const prodos_read_entry& e = plain.volume.entries[i];
                EXPECT_EQ(disk.volume.entries[i].name, e.name);
                if (e.is_directory())
                    continue;
                bytes a, b;
                EXPECT_EQ(disk.read_file(disk.volume.entries[i], a), 0);
                EXPECT_EQ(plain.read_file(e, b), 0);
                EXPECT_TRUE(a == b) << e.name;
            }
        }
}

TEST(NibbleImage, ANeededSectorOfAProdosFileIsNamedWithItsPath)
{
    // Every ProDOS file's data block in turn made unreadable: each is named
    // by its path, and its sector is one of its block's two.
    const bytes prodos = prodos_in_dos_order();
    opened_disk_image plain;
    std::string reason;
    ASSERT_EQ(open_disk_image(prodos, prodos_container::dos_order, plain, reason), 0) << reason;
    static constexpr int first[8] = {0, 13, 11, 9, 7, 5, 3, 1};
    int checked = 0;
    for (const prodos_read_entry& e : plain.volume.entries) {
        if (e.is_directory() || e.blocks.empty())
            continue;
        const std::uint16_t b = e.blocks.back();
        const int track = b / 8;
        const int sector = first[b % 8];
        opened_disk_image disk;
        const bytes image = woz_of_dos_order(prodos, 2, {nibble_fault::bad_data_checksum, track, sector});
        EXPECT_EQ(open_disk_image(image, prodos_container::woz, disk, reason), -1);
        EXPECT_EQ(reason, "track " + std::to_string(track) + " sector " + std::to_string(sector) +
                              ": its data field's checksum is wrong, a sector of /" + plain.volume.name + "/" + e.name);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST(NibbleImage, ATrackTurnedOrWithOtherTracksSectorsIsReadByItsAddressFields)
{
    // Track 4's bits given as track 5's too: track 5's sectors are then not
    // found (their address fields name track 4), which the decoder names.
    const bytes dos = master_disk::make();
    bytes w = woz_of_dos_order(dos, 2);
    w[88 + 4 * 5] = 4;
    set_crc(w);
    nibble_disk disk;
    std::string reason;
    ASSERT_EQ(nibble_decode(w, nibble_format::woz, disk, reason), 0) << reason;
    for (std::size_t s = 0; s < 16; ++s) {
        EXPECT_EQ(disk.damage[5 * 16 + s], sector_damage::no_address_field);
        EXPECT_EQ(disk.damage[4 * 16 + s], sector_damage::none);
    }
}

} // namespace
