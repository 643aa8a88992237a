// End-to-end runs of vantrel-disk on DOS 3.3 disks: libraries written with
// --dos33 and read back by the tests' own DOS 3.3 reader (every file's
// bytes, name, type and load address, and the bit map exactly the sectors
// in use), spread over several disks, names that meet kept; --add-to onto a
// disk laid out as a System Master is, every sector outside the new files,
// the catalog and the VTOC compared; refusals that leave the disk as it
// was; and --gs types read back from a ProDOS disk.
#include "dos33_master_disk.h"
#include "dos33_reader.h"
#include "e2e_support.h"
#include "prodos_reader.h"
#include "prodos_test_volume.h"

#include <algorithm>
#include <set>

namespace e2e {
namespace {

constexpr const char* epoch = "SOURCE_DATE_EPOCH=981173106";

bytes names(const std::vector<std::string>& texts)
{
    bytes all;
    for (const auto& text : texts)
        all += name_record(text);
    return all;
}

// N1, N2, ... Ncount.
std::vector<std::string> numbered(int count)
{
    std::vector<std::string> out;
    for (int n = 1; n <= count; ++n)
        out.push_back(std::to_string(n).insert(0, 1, 'N'));
    return out;
}

// What a file on the disk is expected to be.
struct expected_file {
    std::string name;
    std::uint16_t load_address;
    bytes contents;
};

expected_file graphic_file(const std::string& name, int n)
{
    return {name, 0x5800, minipix_of(graphic(n))};
}

// The page of set letter of a library of graphics first.. (count of them in
// the library), as a B file holds it: its first 8184 bytes.
expected_file page_file(const std::string& name, int first, int count)
{
    std::vector<bytes> set;
    for (int n = first; n < first + count; ++n)
        set.push_back(graphic(n));
    return {name, 0x2000, page_image_of(set).substr(0, 8184)};
}

dos33_check::dos33_order order_of(const std::string& path)
{
    return path.ends_with(".po") ? dos33_check::dos33_order::prodos : dos33_check::dos33_order::dos;
}

// The disk read back, expected sound; its bit map exactly the sectors in
// use but for track 0, which a disk of its own holds the boot code in and
// DOS on a System Master (dos_image).
dos33_check::dos33_disk sound_disk(const bytes& image, dos33_check::dos33_order order, bool dos_image,
                                   const std::string& what)
{
    dos33_check::dos33_disk disk;
    std::vector<std::string> problems;
    EXPECT_TRUE(dos33_check::read_dos33_image(image, order, disk, problems)) << what;
    dos33_check::check_dos33_bit_map(disk, dos_image, problems);
    std::vector<std::string> expected;
    if (!dos_image)
        for (int sector = 0; sector < 16; ++sector)
            expected.push_back("T0 S" + std::to_string(sector) +
                               " is marked in use in the VTOC bit map but nothing uses it");
    EXPECT_EQ(problems, expected) << what;
    return disk;
}

void expect_files(const dos33_check::dos33_disk& disk, const std::vector<expected_file>& expected,
                  const std::string& what)
{
    ASSERT_EQ(disk.files.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const dos33_check::dos33_file& f = disk.files[i];
        EXPECT_EQ(f.name, expected[i].name) << what << ": file " << i;
        EXPECT_EQ(dos33_check::dos33_type_name(f.type), "B") << what << ": " << f.name;
        EXPECT_FALSE(f.locked) << what << ": " << f.name;
        EXPECT_EQ(f.load_address, expected[i].load_address) << what << ": " << f.name;
        EXPECT_EQ(f.length, expected[i].contents.size()) << what << ": " << f.name;
        EXPECT_TRUE(f.contents == expected[i].contents) << what << ": " << f.name;
    }
}

// The sectors a file owns, as track * 16 + sector.
void owned_sectors(const dos33_check::dos33_file& f, std::set<int>& owned)
{
    for (const dos33_check::dos33_ts& ts : f.ts_lists)
        owned.insert(ts.track * 16 + ts.sector);
    for (const dos33_check::dos33_ts& ts : f.data_sectors)
        if (ts.track != 0)
            owned.insert(ts.track * 16 + ts.sector);
}

class Dos33DiskRun : public VantrelRun {
protected:
    run_result disk(const std::vector<std::string>& args)
    {
        run_limits limits;
        limits.environment = {epoch};
        return run_tool("vantrel-disk", args, limits);
    }

    void put_library(const std::string& stem, const bytes& library, const bytes& nam)
    {
        put(stem + ".DAT", library);
        put(stem + ".NAM", nam);
        inputs[stem + ".DAT"] = library;
        inputs[stem + ".NAM"] = nam;
    }

    // ART: 12 graphics, two of them HEART (the later replaces the earlier,
    // as in the directory output) and one whose name must be fitted;
    // BIRDS: 3 graphics, two of whose names meet ART's on the disk.
    void put_art_and_birds()
    {
        put_library("ART", graphics(1, 12),
                    names({"HEART", "CAT", "DOG", "BIRD", "SUN", "MOON", "STAR", "TREE", "FISH", "CAR", "HEART",
                           "2CATS"}));
        put_library("BIRDS", graphics(20, 3), names({"HEART", "X2CATS", "ZED"}));
    }

    std::vector<expected_file> art_files() const
    {
        return {graphic_file("CAT", 2),   graphic_file("DOG", 3),   graphic_file("BIRD", 4),
                graphic_file("SUN", 5),   graphic_file("MOON", 6),  graphic_file("STAR", 7),
                graphic_file("TREE", 8),  graphic_file("FISH", 9),  graphic_file("CAR", 10),
                graphic_file("HEART", 11), graphic_file("X2CATS", 12)};
    }

    std::vector<expected_file> birds_files(const std::string& suffix) const
    {
        return {graphic_file("HEART" + suffix, 20), graphic_file("X2CATS" + suffix, 21), graphic_file("ZED", 22)};
    }

    std::map<std::string, bytes> inputs;
};

std::vector<expected_file> joined(std::vector<expected_file> a, const std::vector<expected_file>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Dos33DiskRun, LibrariesOnADiskReadBackByTheIndependentReader)
{
    put_art_and_birds();
    run_result r = disk({"--dos33", "ART", "BIRDS"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("ART.DAT: 11 MiniPix files in ART\n"
                             "  2CATS renamed X2CATS\n"
                             "  HEART: graphic 11, replacing graphic 1\n"
                             "BIRDS.DAT: 3 MiniPix files in BIRDS\n"
                             "  HEART renamed HEART.2\n"
                             "  X2CATS renamed X2CATS.2\n"
                             "ART.dsk: 143360 bytes, DOS 3.3 volume 254, 88 of 560 sectors used\n"
                             "  ART: SET.A to SET.B\n"
                             "  BIRDS: SET.A\n"));
    EXPECT_EQ(r.err, "");
    std::map<std::string, bytes> got = files();
    ASSERT_EQ(got.count("ART.dsk"), 1u);
    const bytes image = got["ART.dsk"];
    got.erase("ART.dsk");
    EXPECT_TRUE(got == inputs);

    const dos33_check::dos33_disk d = sound_disk(image, dos33_check::dos33_order::dos, false, "ART.dsk");
    EXPECT_EQ(d.vtoc.volume, 254);
    EXPECT_EQ(d.vtoc.catalog, (dos33_check::dos33_ts{17, 15}));
    EXPECT_EQ(d.catalog.size(), 15u);
    EXPECT_TRUE(d.deleted.empty());
    expect_files(d, joined(art_files(), birds_files(".2")), "ART.dsk");
    // 14 files of 4 sectors each, the rest of tracks 1-16 and 18-34 free.
    int free_sectors = 0;
    for (std::uint16_t bits : d.vtoc.free_sectors)
        for (int s = 0; s < 16; ++s)
            free_sectors += (bits >> s) & 1;
    EXPECT_EQ(free_sectors, 560 - 32 - 14 * 4);
}

TEST_F(Dos33DiskRun, PagesAsBFilesAt2000BeforeTheirGraphics)
{
    put_art_and_birds();
    run_result r = disk({"-o", "PAGES.do", "--pages", "BIRDS", "--dos33"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("BIRDS.DAT: 1 page, 3 MiniPix files in BIRDS\n"
                             "PAGES.do: 143360 bytes, DOS 3.3 volume 254, 77 of 560 sectors used\n"
                             "  BIRDS: SET.A\n"));
    EXPECT_EQ(r.err, "");
    const dos33_check::dos33_disk d =
        sound_disk(read_file(work / "PAGES.do"), dos33_check::dos33_order::dos, false, "PAGES.do");
    expect_files(d, joined({page_file("BIRDS.SET.A", 20, 3)}, birds_files("")), "PAGES.do");
    ASSERT_FALSE(d.files.empty());
    EXPECT_EQ(d.files[0].sector_count, 33); // 32 data sectors and a T/S list
}

TEST_F(Dos33DiskRun, WhatDoesNotFitOneDiskGoesOnTheNext)
{
    struct spread_case {
        const char* what;
        int graphics;
        bool pages;
        std::string out;
        std::vector<std::pair<int, int>> disks; // sets on each: first set index, count
    };
    const std::vector<spread_case> cases = {
        // 10 sets of 9 graphics: 69 sectors a set, 7 sets fill 483 of 528.
        {"sectors", 90, true,
         "BIG.DAT: 10 pages, 90 MiniPix files in BIG\n"
         "BIG-1.dsk: 143360 bytes, DOS 3.3 volume 254, 515 of 560 sectors used\n"
         "  BIG: SET.A to SET.G\n"
         "BIG-2.dsk: 143360 bytes, DOS 3.3 volume 254, 239 of 560 sectors used\n"
         "  BIG: SET.H to SET.K\n",
         {{0, 7}, {7, 3}}},
        // 120 graphics: 11 sets of 9 are 99 of the 105 catalog entries.
        {"catalog entries", 120, false,
         "BIG.DAT: 120 MiniPix files in BIG\n"
         "BIG-1.dsk: 143360 bytes, DOS 3.3 volume 254, 428 of 560 sectors used\n"
         "  BIG: SET.A to SET.L\n"
         "BIG-2.dsk: 143360 bytes, DOS 3.3 volume 254, 116 of 560 sectors used\n"
         "  BIG: SET.M to SET.P\n",
         {{0, 11}, {11, 3}}},
    };
    for (const spread_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(work))
            fs::remove(entry.path());
        inputs.clear();
        put_library("BIG", graphics(1, c.graphics), names(numbered(c.graphics)));
        std::vector<std::string> args = {"--dos33", "BIG"};
        if (c.pages)
            args.push_back("--pages");
        run_result r = disk(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, console(c.out));
        EXPECT_EQ(r.err, "");
        std::map<std::string, bytes> got = files();
        EXPECT_EQ(got.size(), inputs.size() + c.disks.size());
        EXPECT_EQ(got.count("BIG.dsk"), 0u);
        for (std::size_t k = 0; k < c.disks.size(); ++k) {
            const std::string name = "BIG-" + std::to_string(k + 1) + ".dsk";
            ASSERT_EQ(got.count(name), 1u) << name;
            std::vector<expected_file> expected;
            for (int s = c.disks[k].first; s < c.disks[k].first + c.disks[k].second; ++s) {
                const int first = s * 9 + 1, count = std::min(9, c.graphics - s * 9);
                if (c.pages)
                    expected.push_back(page_file(std::string("BIG.SET.") + set_letters[static_cast<std::size_t>(s)],
                                                 first, count));
                for (int n = first; n < first + count; ++n)
                    expected.push_back(graphic_file(std::to_string(n).insert(0, 1, 'N'), n));
            }
            expect_files(sound_disk(got[name], dos33_check::dos33_order::dos, false, name), expected, name);
        }
    }
}

TEST_F(Dos33DiskRun, NamesThatMeetOnADiskAreNumbered)
{
    // Two libraries of one base name (no subdirectory holds either on DOS
    // 3.3), one with a file named as the number would name another.
    const std::string long_name = "ABCDEFGHIJKLMNO"; // the 15 a .NAM record holds
    put_library("ONE", graphics(1, 2), names({"HEART", long_name}));
    fs::create_directory(work / "sub");
    put("sub/ONE.DAT", graphics(5, 3));
    put("sub/ONE.NAM", names({"HEART", "HEART.2", long_name}));
    inputs["sub/"] = "";
    inputs["sub/ONE.DAT"] = graphics(5, 3);
    inputs["sub/ONE.NAM"] = names({"HEART", "HEART.2", long_name});
    run_result r = disk({"--dos33", "--pages", "-o", "TWO.dsk", "ONE", "sub/ONE"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("ONE.DAT: 1 page, 2 MiniPix files in ONE\n"
                             "sub/ONE.DAT: 1 page, 3 MiniPix files in ONE\n"
                             "  ONE.SET.A renamed ONE.SET.A.2\n"
                             "  HEART renamed HEART.2\n"
                             "  HEART.2 renamed HEART.2.2\n"
                             "  ABCDEFGHIJKLMNO renamed ABCDEFGHIJKLMNO.2\n"
                             "TWO.dsk: 143360 bytes, DOS 3.3 volume 254, 118 of 560 sectors used\n"
                             "  ONE: SET.A\n"
                             "  ONE: SET.A\n"));
    EXPECT_EQ(r.err, "");
    const dos33_check::dos33_disk d =
        sound_disk(read_file(work / "TWO.dsk"), dos33_check::dos33_order::dos, false, "TWO.dsk");
    expect_files(d,
                 {page_file("ONE.SET.A", 1, 2), graphic_file("HEART", 1), graphic_file(long_name, 2),
                  page_file("ONE.SET.A.2", 5, 3), graphic_file("HEART.2", 5), graphic_file("HEART.2.2", 6),
                  graphic_file(long_name + ".2", 7)},
                 "TWO.dsk");
}

// The System Master of the tests in DOS order, or in ProDOS order.
bytes master_image(dos33_check::dos33_order order)
{
    const std::vector<unsigned char> dos = master_disk::make();
    bytes image(dos.size(), '\0');
    for (int t = 0; t < 35; ++t)
        for (int s = 0; s < 16; ++s)
            for (int i = 0; i < 256; ++i)
                image[dos33_check::dos33_sector_offset(order, t, s) + static_cast<std::size_t>(i)] =
                    static_cast<char>(dos[master_disk::at(t, s) + static_cast<std::size_t>(i)]);
    return image;
}

TEST_F(Dos33DiskRun, AddedToASystemMasterEverySectorOfItsOwnKept)
{
    for (const char* name : {"MASTER.dsk", "MASTER.do", "MASTER.po"}) {
        SCOPED_TRACE(name);
        for (const auto& entry : fs::directory_iterator(work))
            fs::remove_all(entry.path());
        inputs.clear();
        put_art_and_birds();
        const dos33_check::dos33_order order = order_of(name);
        const bytes before = master_image(order);
        put(name, before);
        run_result r = disk({"--add-to", name, "--pages", "BIRDS"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, console(std::string("BIRDS.DAT: 1 page, 3 MiniPix files in BIRDS\n") + name +
                                 ": DOS 3.3 volume 254, 119 of 560 sectors used\n"
                                 "  BIRDS: SET.A, 4 files added\n"));
        EXPECT_EQ(r.err, "");
        const bytes after = read_file(work / name);
        ASSERT_EQ(after.size(), before.size());

        // The master's MUFFIN stands after entries never used, which the
        // reader counts as past the end of its catalog; the four new files
        // fill them (the deleted entry first), and the disk reads sound.
        dos33_check::dos33_disk old_disk;
        std::vector<std::string> old_problems;
        ASSERT_TRUE(dos33_check::read_dos33_image(before, order, old_disk, old_problems));
        dos33_check::dos33_disk d = sound_disk(after, order, true, name);
        const std::vector<std::string> old_names = {"HELLO", "BOOT13", "NOTES", "MUFFIN"};
        ASSERT_EQ(d.files.size(), old_names.size() + 4);
        for (const std::string& old : old_names)
            EXPECT_NE(dos33_check::find_dos33_file(d, old), nullptr) << old;
        EXPECT_EQ(d.deleted.size(), 0u);
        // Every entry in use before is byte for byte as it was.
        for (int s = 15; s >= 1; --s) {
            for (int e = 0; e < 7; ++e) {
                const std::size_t at = dos33_check::dos33_sector_offset(order, 17, s) + 0x0B + 35 * static_cast<std::size_t>(e);
                const unsigned char track = static_cast<unsigned char>(before[at]);
                if (track != 0 && track != 0xFF) {
                    EXPECT_TRUE(before.compare(at, 35, after, at, 35) == 0) << "T17 S" << s << " entry " << e;
                }
            }
        }
        dos33_check::dos33_disk just_new;
        for (const dos33_check::dos33_file& f : d.files)
            if (std::find(old_names.begin(), old_names.end(), f.name) == old_names.end())
                just_new.files.push_back(f);
        expect_files(just_new, joined({page_file("BIRDS.SET.A", 20, 3)}, birds_files("")), name);
        std::set<int> owned;
        for (const dos33_check::dos33_file& f : just_new.files)
            owned_sectors(f, owned);
        std::set<int> allowed(owned);
        allowed.insert(17 * 16); // the VTOC
        for (const dos33_check::dos33_ts& ts : d.catalog)
            allowed.insert(ts.track * 16 + ts.sector);
        for (int n : owned)
            EXPECT_TRUE((old_disk.vtoc.free_sectors[static_cast<std::size_t>(n / 16)] >> (n % 16)) & 1)
                << "T" << n / 16 << " S" << n % 16 << " was in use";
        for (int n = 0; n < 560; ++n) {
            if (allowed.count(n) != 0)
                continue;
            const std::size_t at = dos33_check::dos33_sector_offset(order, n / 16, n % 16);
            EXPECT_TRUE(before.compare(at, 256, after, at, 256) == 0) << "T" << n / 16 << " S" << n % 16 << " changed";
        }
        // In the VTOC only the bit map changed, and only for the new sectors.
        const std::size_t vtoc = dos33_check::dos33_sector_offset(order, 17, 0);
        EXPECT_TRUE(before.compare(vtoc, 0x38, after, vtoc, 0x38) == 0);
        for (int t = 0; t < 35; ++t)
            for (int s = 0; s < 16; ++s) {
                if (owned.count(t * 16 + s) == 0) {
                    EXPECT_EQ((old_disk.vtoc.free_sectors[static_cast<std::size_t>(t)] >> s) & 1,
                              (d.vtoc.free_sectors[static_cast<std::size_t>(t)] >> s) & 1)
                        << "T" << t << " S" << s;
                }
            }
        std::map<std::string, bytes> expected = inputs;
        expected[name] = after;
        EXPECT_TRUE(files() == expected);
    }
}

// A 2IMG header of DOS order (format 0) before the 143,360 bytes of a disk.
bytes dos_order_two_img(const bytes& disk)
{
    bytes header(64, '\0');
    header.replace(0, 4, "2IMG");
    header.replace(4, 4, "TEST");
    header[0x08] = 64; // header size
    header[0x0A] = 1;  // version
    header[0x18] = 64; // offset of the data
    header[0x1C] = static_cast<char>(disk.size() & 0xFF);
    header[0x1D] = static_cast<char>((disk.size() >> 8) & 0xFF);
    header[0x1E] = static_cast<char>((disk.size() >> 16) & 0xFF);
    return header + disk;
}

// Which image holds its sectors in DOS order, and which holds a DOS 3.3
// disk, is told by one rule for --add-to and every reader: a .dsk of 140k
// and a 2IMG of DOS order are in DOS order, a .dsk of another size in
// ProDOS order. A DOS 3.3 disk in DOS order one byte over, padded to 51
// tracks or to 40 is refused by --add-to, the disk as it was, for the
// reason vantrel-import and vantrel-png refuse it with; the disk of 140k,
// as a .dsk or in a 2IMG, is added to, and then read by both.
TEST_F(Dos33DiskRun, WhatAddToTakesInDosOrderTheReadersRead)
{
    struct shape {
        const char* what;
        const char* name;
        std::size_t size; // the master in DOS order, zeros after it
        std::string reason; // the readers'; empty: read
        std::string not_dos33; // what --add-to says besides, of a DOS-order name
    };
    const std::string not_dos_order = "a DOS-order image must be 143360 bytes (140k), not ";
    const std::vector<shape> shapes = {
        {"140k", "DISK.dsk", 143360, "", ""},
        {"140k in a 2IMG", "DISK.2mg", 143360, "", ""},
        {"a byte over", "DISK.dsk", 143361, "not a whole number of 512-byte blocks", not_dos_order + "143361"},
        {"51 tracks", "DISK.dsk", 208896, "not a ProDOS volume: block 2 holds no volume directory header",
         not_dos_order + "208896"},
        // Read in ProDOS order, as a .dsk of any size but 140k is, the
        // sectors of a disk in DOS order are out of place (only sectors 0
        // and 15 of each track stand where they did): BOOT13's T/S list is
        // read from another sector, which names no data sector.
        {"40 tracks", "DISK.dsk", 163840, "BOOT13: a B file with no data sector", ""},
    };
    put_art_and_birds();
    for (const shape& c : shapes) {
        SCOPED_TRACE(c.what);
        for (const char* out : {"OUT.DAT", "OUT.NAM", "OUT.png", "DISK.dsk", "DISK.2mg"})
            fs::remove(work / out);
        bytes image = master_image(dos33_check::dos33_order::dos);
        image.resize(c.size, '\0');
        const std::string name = c.name;
        if (name.ends_with(".2mg"))
            image = dos_order_two_img(image);
        put(name, image);
        const run_result added = disk({"--add-to", name, "--pages", "BIRDS"});
        const run_result png = run_tool("vantrel-png", {"-o", "OUT.png", name});
        const run_result imported = run_tool("vantrel-import", {"-o", "OUT", name});
        if (c.reason.empty()) {
            EXPECT_EQ(added.status, 0) << added.err;
            EXPECT_EQ(added.out, console("BIRDS.DAT: 1 page, 3 MiniPix files in BIRDS\n" + name +
                                         ": DOS 3.3 volume 254, 119 of 560 sectors used\n"
                                         "  BIRDS: SET.A, 4 files added\n"));
            EXPECT_EQ(png.status, 0) << png.err;
            EXPECT_EQ(imported.status, 0) << imported.err;
            const bytes after = read_file(work / name);
            ASSERT_EQ(after.size(), image.size());
            EXPECT_TRUE(after.compare(0, after.size() - 143360, image, 0, after.size() - 143360) == 0)
                << "the 2IMG header kept";
            dos33_check::dos33_disk d =
                sound_disk(after.substr(after.size() - 143360), dos33_check::dos33_order::dos, true, c.what);
            EXPECT_NE(dos33_check::find_dos33_file(d, "ZED"), nullptr);
            continue;
        }
        const std::string said = c.not_dos33.empty()
                                     ? c.reason
                                     : "neither a DOS 3.3 disk nor a ProDOS volume: " + c.not_dos33 + "; " + c.reason;
        EXPECT_EQ(added.status, 1);
        EXPECT_EQ(added.out, "");
        EXPECT_EQ(added.err, console("vantrel-disk: " + name + ": " + said + "\n"));
        EXPECT_EQ(png.status, 1);
        EXPECT_EQ(png.err, console("vantrel-png: " + name + ": " + c.reason + "\n"));
        EXPECT_EQ(imported.status, 1);
        EXPECT_EQ(imported.err.rfind(console("vantrel-import: " + name + ": " + c.reason + "\n"), 0), 0u)
            << imported.err;
        std::map<std::string, bytes> expected = inputs;
        expected[name] = image;
        EXPECT_TRUE(files() == expected);
    }
}

// A DOS 3.3 disk of 50 tracks, the most a VTOC describes, in ProDOS order
// (204,800 bytes): read whole as a DOS 3.3 disk may be, and added to; the
// System Master's 74 sectors in use and BIRDS' 12 (three files, each a T/S
// list and three data sectors for its 580 bytes) of 800.
TEST_F(Dos33DiskRun, AFiftyTrackDiskInProdosOrderIsAddedTo)
{
    put_art_and_birds();
    const bytes master = master_image(dos33_check::dos33_order::dos);
    bytes dos(50 * 4096, '\0');
    dos.replace(0, master.size(), master);
    const std::size_t vtoc = master_disk::at(17, 0);
    dos[vtoc + 0x34] = 50;
    for (int t = 35; t < 50; ++t) {
        dos[vtoc + 0x38 + 4 * static_cast<std::size_t>(t)] = static_cast<char>(0xFF);
        dos[vtoc + 0x39 + 4 * static_cast<std::size_t>(t)] = static_cast<char>(0xFF);
    }
    bytes image(dos.size(), '\0');
    for (int t = 0; t < 50; ++t)
        for (int s = 0; s < 16; ++s)
            image.replace(dos33_check::dos33_sector_offset(dos33_check::dos33_order::prodos, t, s), 256,
                          dos, static_cast<std::size_t>(t) * 4096 + static_cast<std::size_t>(s) * 256, 256);
    put("DISK.po", image);
    const run_result r = disk({"--add-to", "DISK.po", "BIRDS"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("BIRDS.DAT: 3 MiniPix files in BIRDS\n"
                             "DISK.po: DOS 3.3 volume 254, 86 of 800 sectors used\n"
                             "  BIRDS: SET.A, 3 files added\n"));
    EXPECT_EQ(r.err, "");
    const bytes after = read_file(work / "DISK.po");
    EXPECT_EQ(after.size(), image.size());
    EXPECT_TRUE(after != image);
    EXPECT_EQ(run_tool("vantrel-png", {"-o", "DISK.png", "DISK.po"}).status, 0);
}

TEST_F(Dos33DiskRun, ReplaceTakesTheFileOfTheSameName)
{
    // Four new files fill the entries before the master's MUFFIN.
    put_library("PASTRY", graphics(30, 5), names({"TART", "PIE", "CAKE", "BUN", "MUFFIN"}));
    put("MASTER.dsk", master_image(dos33_check::dos33_order::dos));
    run_result r = disk({"--add-to", "MASTER.dsk", "--replace", "PASTRY"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("PASTRY.DAT: 5 MiniPix files in PASTRY\n"
                             "MASTER.dsk: DOS 3.3 volume 254, 92 of 560 sectors used\n"
                             "  PASTRY: SET.A, 5 files: 4 added, 1 replaced\n"));
    EXPECT_EQ(r.err, "");
    const dos33_check::dos33_disk d =
        sound_disk(read_file(work / "MASTER.dsk"), dos33_check::dos33_order::dos, true, "MASTER.dsk");
    const dos33_check::dos33_file* muffin = dos33_check::find_dos33_file(d, "MUFFIN");
    ASSERT_NE(muffin, nullptr);
    EXPECT_EQ(muffin->load_address, 0x5800);
    EXPECT_TRUE(muffin->contents == minipix_of(graphic(34)));
    EXPECT_EQ(muffin->entry_sector, (dos33_check::dos33_ts{17, 14})); // where the one it replaced stood
    const dos33_check::dos33_file* tart = dos33_check::find_dos33_file(d, "TART");
    ASSERT_NE(tart, nullptr);
    EXPECT_TRUE(tart->contents == minipix_of(graphic(30)));
    EXPECT_EQ(tart->entry_sector, (dos33_check::dos33_ts{17, 15}));
    EXPECT_EQ(tart->entry_number, 2); // the deleted entry
}

TEST_F(Dos33DiskRun, RefusalsLeaveTheDiskAsItWas)
{
    struct refusal {
        const char* what;
        std::vector<std::string> args;
        std::string err;
        bool damaged = false;
    };
    put_library("FULLCAT", graphics(1, 102), names(numbered(102)));
    put_library("BIG", graphics(1, 70), names(numbered(70)));
    put_library("PASTRY", graphics(30, 1), names({"MUFFIN"}));
    put_library("HELLO", graphics(30, 1), names({"HELLO"}));
    put_library("BOOT", graphics(30, 1), names({"BOOT13"}));
    const std::vector<refusal> cases = {
        {"a full catalog", {"FULLCAT"}, "the catalog is full: the libraries need 102 entries, and 101 are free"},
        {"a full disk", {"--pages", "BIG"}, "does not fit: the libraries need 544 sectors, and 486 are free"},
        {"a name there", {"PASTRY"}, "MUFFIN is already on the disk (--replace replaces it)"},
        {"not a B file", {"--replace", "HELLO"},
         "HELLO is a file of type A on the disk, not a B file, and is never replaced"},
        {"locked", {"--replace", "BOOT"}, "BOOT13 is locked on the disk, and is never replaced"},
        {"--gs", {"--gs", "PASTRY"}, "a DOS 3.3 disk: --gs types files on ProDOS disks only"},
        {"a catalog that loops", {"PASTRY"}, "catalog sector at track 17 sector 15 comes back to one already read",
         true},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        bytes image = master_image(dos33_check::dos33_order::dos);
        if (c.damaged) {
            image[master_disk::at(17, 15) + 2] = 15; // the first catalog sector, all in use, leads back to itself
        }
        put("MASTER.dsk", image);
        std::vector<std::string> args = {"--add-to", "MASTER.dsk"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result r = disk(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, console("vantrel-disk: MASTER.dsk: " + c.err + "\n"));
        std::map<std::string, bytes> expected = inputs;
        expected["MASTER.dsk"] = image;
        EXPECT_TRUE(files() == expected);
    }
}

TEST_F(Dos33DiskRun, GsTypesTheMiniPixFilesForTheIIgs)
{
    put_art_and_birds();
    const std::map<std::string, std::pair<int, int>> bin = {{"SET.A", {0x06, 0x2000}}};
    for (bool add_to : {false, true}) {
        SCOPED_TRACE(add_to ? "--add-to" : "a new disk");
        fs::remove(work / "GS.po");
        if (add_to)
            put("GS.po", make_prodos_test_volume().image);
        run_result r = add_to ? disk({"--gs", "--add-to", "GS.po", "BIRDS"}) : disk({"--gs", "-o", "GS.po", "BIRDS"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        prodos_volume_tree volume;
        std::vector<std::string> problems;
        ASSERT_TRUE(read_prodos_image(read_file(work / "GS.po"), volume, problems));
        EXPECT_EQ(problems, std::vector<std::string>{});
        const prodos_image_file* birds = find_prodos_file(volume, "BIRDS");
        ASSERT_NE(birds, nullptr);
        ASSERT_EQ(birds->children.size(), 4u);
        EXPECT_EQ(birds->children[0].name, "SET.A");
        EXPECT_EQ(birds->children[0].file_type, 0x06);
        EXPECT_EQ(birds->children[0].aux_type, 0x2000);
        for (std::size_t i = 1; i < 4; ++i) {
            EXPECT_EQ(birds->children[i].file_type, 0xF8) << birds->children[i].name;
            EXPECT_EQ(birds->children[i].aux_type, 0xC313) << birds->children[i].name;
            EXPECT_TRUE(birds->children[i].data == minipix_of(graphic(20 + static_cast<int>(i) - 1)));
        }
    }
}

} // namespace
} // namespace e2e
