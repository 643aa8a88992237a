// End-to-end: the same input files given to every program that takes them,
// and the result each must give. One library is made into each kind of
// input by the programs themselves (vantrel's directory, its page image
// and MiniPix files, vantrel-disk's images); the images in DOS sector order
// are made here from the ProDOS-order one, by the block-to-sector mapping
// of the Apple II's 16-sector disks, and taken back the same way.
#include "e2e_support.h"

#include <array>

namespace e2e {
namespace {

constexpr std::size_t block_size = 512;
constexpr std::size_t disk_140k = 143360;

// The DOS 3.3 logical sectors holding the first and the second half of
// ProDOS block b of a track, by b % 8.
constexpr std::array<std::array<int, 2>, 8> dos_sector_of_half = {{
    {0, 14}, {13, 12}, {11, 10}, {9, 8}, {7, 6}, {5, 4}, {3, 2}, {1, 15},
}};

std::size_t dos_offset(std::size_t block, int half)
{
    return block / 8 * 4096 + static_cast<std::size_t>(dos_sector_of_half[block % 8][static_cast<std::size_t>(half)]) * 256;
}

bytes to_dos_order(const bytes& prodos)
{
    bytes dos(prodos.size(), '\0');
    for (std::size_t b = 0; b < prodos.size() / block_size; ++b)
        for (int half = 0; half < 2; ++half)
            dos.replace(dos_offset(b, half), 256, prodos, b * block_size + static_cast<std::size_t>(half) * 256, 256);
    return dos;
}

bytes to_prodos_order(const bytes& dos)
{
    bytes prodos(dos.size(), '\0');
    for (std::size_t b = 0; b < dos.size() / block_size; ++b)
        for (int half = 0; half < 2; ++half)
            prodos.replace(b * block_size + static_cast<std::size_t>(half) * 256, 256, dos, dos_offset(b, half), 256);
    return prodos;
}

void put_le(bytes& at, std::size_t offset, unsigned long value, int size)
{
    for (int i = 0; i < size; ++i)
        at[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 2IMG file holding a 140k volume in DOS order (image format 0).
bytes two_img_dos_order(const bytes& dos)
{
    bytes header(64, '\0');
    header.replace(0, 4, "2IMG");
    header.replace(4, 4, "TEST");
    put_le(header, 0x08, 64, 2);
    put_le(header, 0x0A, 1, 2);
    put_le(header, 0x0C, 0, 4);
    put_le(header, 0x14, 0, 4);
    put_le(header, 0x18, 64, 4);
    put_le(header, 0x1C, dos.size(), 4);
    return header + dos;
}

// How a disk image file holds its volume: where, and in which order.
enum class order { prodos, dos };

struct disk_input {
    const char* name;
    order sectors;
    std::size_t offset; // of the volume in the file
};

// Every container and sector order a disk image comes in, and one more
// name that is no container's, whose bytes show a ProDOS-order volume.
const disk_input disk_inputs[] = {
    {"D.po", order::prodos, 0},   {"D.hdv", order::prodos, 0}, {"D.2mg", order::prodos, 64},
    {"O.2mg", order::dos, 64},    {"D.do", order::dos, 0},     {"D.dsk", order::dos, 0},
    {"P.dsk", order::prodos, 0},  {"D.IMAGE", order::prodos, 0},
};

class InputsRun : public VantrelRun {
protected:
    // ART (4 graphics with names), converted by vantrel into ART/ and put
    // by vantrel-disk on a 140k volume D; BIRDS (1 graphic) to add to it.
    void SetUp() override
    {
        VantrelRun::SetUp();
        library = graphics(1, 4);
        names = name_record("HEART") + name_record("STAR") + name_record("SUN") + name_record("MOON");
        put("ART.DAT", library);
        put("ART.NAM", names);
        put("BIRDS.DAT", graphics(40, 1));
        ASSERT_EQ(run({"ART"}).status, 0);
        ASSERT_EQ(run_tool("vantrel-disk", {"-o", "D.po", "-s", "140k", "ART"}).status, 0);
        ASSERT_EQ(run_tool("vantrel-disk", {"-o", "D.2mg", "-s", "140k", "ART"}).status, 0);
        prodos_volume = read_file(work / "D.po");
        ASSERT_EQ(prodos_volume.size(), disk_140k);
        const bytes dos = to_dos_order(prodos_volume);
        put("D.hdv", prodos_volume);
        put("P.dsk", prodos_volume);
        put("D.IMAGE", prodos_volume);
        put("D.do", dos);
        put("D.dsk", dos);
        put("O.2mg", two_img_dos_order(dos));
    }

    // The volume in the disk image file, in ProDOS order.
    bytes volume_of(const disk_input& disk) const
    {
        const bytes file = read_file(work / disk.name).substr(disk.offset, disk_140k);
        return disk.sectors == order::dos ? to_prodos_order(file) : file;
    }

    bytes library;
    bytes names;
    bytes prodos_volume;
};

TEST_F(InputsRun, EveryDiskContainerAndOrderImportsAsTheProdosOrderOriginal)
{
    for (const disk_input& disk : disk_inputs) {
        SCOPED_TRACE(disk.name);
        const run_result r = run_tool("vantrel-import", {"-o", "BACK", disk.name});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.ends_with(console("BACK.DAT: 4 graphics (4 imported), BACK.NAM: 4 names\n"))) << r.out;
        EXPECT_EQ(read_file(work / "BACK.DAT"), library);
        EXPECT_EQ(read_file(work / "BACK.NAM"), names);
    }
}

TEST_F(InputsRun, EveryDiskContainerAndOrderDrawsTheSameSheet)
{
    ASSERT_EQ(run_tool("vantrel-png", {"-o", "ORIGINAL.png", "D.po"}).status, 0);
    const bytes original = read_file(work / "ORIGINAL.png");
    for (const disk_input& disk : disk_inputs) {
        SCOPED_TRACE(disk.name);
        const run_result r = run_tool("vantrel-png", {"-o", "SHEET.png", disk.name});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, console("SHEET.png: contact sheet of " + std::string(disk.name) +
                                 ", volume D, 1 page, 4 MiniPix files\n"));
        EXPECT_EQ(read_file(work / "SHEET.png"), original);
    }
}

TEST_F(InputsRun, AddToKeepsEveryContainerAndOrderAndAddsAsToTheProdosOrderOriginal)
{
    ASSERT_EQ(run_tool("vantrel-disk", {"--add-to", "D.po", "BIRDS"}).status, 0);
    const bytes added = read_file(work / "D.po");
    ASSERT_NE(added, prodos_volume);
    for (const disk_input& disk : disk_inputs) {
        if (disk.name == std::string("D.po"))
            continue;
        SCOPED_TRACE(disk.name);
        const bytes before = read_file(work / disk.name);
        const run_result r = run_tool("vantrel-disk", {"--add-to", disk.name, "BIRDS"});
        if (disk.name == std::string("D.IMAGE")) {
            // Written back, an image needs the container its name gives.
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(r.err.starts_with(console("vantrel-disk: --add-to D.IMAGE: not a disk image name: it must end in "
                                                  ".po, .hdv, .2mg, .do or .dsk\n")))
                << r.err;
            EXPECT_EQ(read_file(work / disk.name), before);
            continue;
        }
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, console("BIRDS.DAT: 1 page, 0 MiniPix files in BIRDS\n" + std::string(disk.name) +
                                 ": volume D, 55 of 280 blocks used\n  BIRDS: SET.A, added\n"));
        const bytes after = read_file(work / disk.name);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(0, disk.offset), before.substr(0, disk.offset)); // the 2IMG header kept
        EXPECT_EQ(volume_of(disk), added);
    }
}

// A DOS 3.2 disk as DOS 3.2 lays it out: 13 sectors a track, its VTOC on
// track 17 sector 0 saying so (13 sectors of 256 bytes, 35 tracks).
bytes thirteen_sector_disk()
{
    bytes disk(35 * 13 * 256, '\0');
    const std::size_t vtoc = 17 * 13 * 256;
    disk[vtoc + 0x01] = 17;
    disk[vtoc + 0x02] = 12;
    disk[vtoc + 0x03] = 2; // DOS 3.2
    disk[vtoc + 0x06] = static_cast<char>(254);
    disk[vtoc + 0x27] = 122;
    disk[vtoc + 0x34] = 35;
    disk[vtoc + 0x35] = 13;
    disk[vtoc + 0x37] = 1; // 256 bytes a sector
    return disk;
}

TEST_F(InputsRun, AddToA13SectorDiskSaysWhatItIsAndLeavesItAsItWas)
{
    const bytes old = thirteen_sector_disk();
    ASSERT_EQ(old.size(), 116480u);
    for (const char* name : {"OLD.d13", "OLD.D13", "OLD.dsk", "OLD.do"}) {
        SCOPED_TRACE(name);
        put(name, old);
        const run_result r = run_tool("vantrel-disk", {"--add-to", name, "BIRDS"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, console("vantrel-disk: " + std::string(name) +
                                 ": a 13-sector DOS 3.2 disk image: Vantrel reads 16-sector disks only\n"));
        EXPECT_EQ(read_file(work / name), old);
    }
}

// The other kinds, each given to every program that takes a FILE: what
// each must say and give.
struct kind_case {
    const char* what;
    const char* file;
    int png_status;
    const char* png_out; // vantrel-png -o SHEET.png FILE
    const char* png_err;
    int import_status;
    const char* import_last; // the last line vantrel-import -o BACK FILE prints
    const char* import_err;
    int import_graphics; // graphics BACK.DAT holds (from the first)
};

const kind_case kind_cases[] = {
    {"vantrel's directory, and the library of its name", "ART", 0, "SHEET.png: contact sheet of ART.DAT, 4 graphics\n",
     "", 0, "BACK.DAT: 4 graphics (4 imported), BACK.NAM: 4 names\n", "", 4},
    {"a library's .DAT file", "ART.DAT", 0, "SHEET.png: contact sheet of ART.DAT, 4 graphics\n", "", 1, "",
     "vantrel-import: ART.DAT: not a MiniPix file (576 bytes ending in FF FF FF FF), a page image (8192 bytes), a "
     "directory vantrel made, text art, a picture (PNG, GIF, JPEG, BMP, PNM) or a disk image (.po, .hdv, .2mg, .do, "
     ".dsk, .woz, .nib)\n"
     "vantrel-import: BACK.DAT: nothing could be imported; nothing written\n",
     0},
    {"a page image", "ART/SET.A", 0, "SHEET.png: page image ART/SET.A\n", "", 0,
     "BACK.DAT: 4 graphics (4 imported), BACK.NAM: 4 names\n", "", 4},
    {"a MiniPix file", "ART/HEART", 0, "SHEET.png: MiniPix file ART/HEART\n", "", 0,
     "BACK.DAT: 1 graphic (1 imported), BACK.NAM: 1 name\n", "", 1},
    {"a DOS-order image of the wrong size", "SHORT.do", 1, "",
     "vantrel-png: SHORT.do: a DOS-order image must be 143360 bytes (140k), not 4608\n", 1, "",
     "vantrel-import: SHORT.do: a DOS-order image must be 143360 bytes (140k), not 4608\n"
     "vantrel-import: BACK.DAT: nothing could be imported; nothing written\n",
     0},
    // 35 tracks of 13 sectors of 256 bytes: 116480 bytes, not whole blocks.
    {"a 13-sector disk named .d13", "OLD.d13", 1, "",
     "vantrel-png: OLD.d13: a 13-sector DOS 3.2 disk image: Vantrel reads 16-sector disks only\n", 1, "",
     "vantrel-import: OLD.d13: a 13-sector DOS 3.2 disk image: Vantrel reads 16-sector disks only\n"
     "vantrel-import: BACK.DAT: nothing could be imported; nothing written\n",
     0},
    {"a 13-sector disk named .dsk", "OLD.dsk", 1, "",
     "vantrel-png: OLD.dsk: a 13-sector DOS 3.2 disk image: Vantrel reads 16-sector disks only\n", 1, "",
     "vantrel-import: OLD.dsk: a 13-sector DOS 3.2 disk image: Vantrel reads 16-sector disks only\n"
     "vantrel-import: BACK.DAT: nothing could be imported; nothing written\n",
     0},
    {"a 13-sector disk named .DO", "OLD.DO", 1, "",
     "vantrel-png: OLD.DO: a 13-sector DOS 3.2 disk image: Vantrel reads 16-sector disks only\n", 1, "",
     "vantrel-import: OLD.DO: a 13-sector DOS 3.2 disk image: Vantrel reads 16-sector disks only\n"
     "vantrel-import: BACK.DAT: nothing could be imported; nothing written\n",
     0},
};


TEST_F(InputsRun, EachKindGivesWhatEachProgramMakesOfIt)
{
    put("SHORT.do", bytes(4608, '\0'));
    for (const char* name : {"OLD.d13", "OLD.dsk", "OLD.DO"})
        put(name, thirteen_sector_disk());
    for (const kind_case& c : kind_cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(work / "SHEET.png");
        std::filesystem::remove(work / "BACK.DAT");
        std::filesystem::remove(work / "BACK.NAM");
        const run_result png = run_tool("vantrel-png", {"-o", "SHEET.png", c.file});
        EXPECT_EQ(png.status, c.png_status);
        EXPECT_EQ(png.out, console(c.png_out));
        EXPECT_EQ(png.err, console(c.png_err));
        EXPECT_EQ(std::filesystem::exists(work / "SHEET.png"), c.png_status == 0);

        const std::vector<std::string> import_args = {"-o", "BACK", c.file};
        const run_result imported = run_tool("vantrel-import", import_args);
        EXPECT_EQ(imported.status, c.import_status);
        EXPECT_TRUE(imported.out.ends_with(console(c.import_last))) << imported.out;
        EXPECT_EQ(imported.err, console(c.import_err));
        if (c.import_graphics > 0) {
            EXPECT_EQ(read_file(work / "BACK.DAT"), library.substr(0, static_cast<std::size_t>(c.import_graphics) * 572));
            EXPECT_EQ(read_file(work / "BACK.NAM"), names.substr(0, static_cast<std::size_t>(c.import_graphics) * 16));
        } else {
            EXPECT_FALSE(std::filesystem::exists(work / "BACK.DAT"));
        }
    }
}

#ifndef _WIN32
// --append reads the library it adds to as every program opens a library:
// with its suffixes in lower case when that is where it is (on a file
// system whose names are case-sensitive).
TEST_F(InputsRun, AppendAddsToALibraryWithLowerCaseSuffixes)
{
    std::filesystem::rename(work / "ART.DAT", work / "LOW.dat");
    std::filesystem::rename(work / "ART.NAM", work / "LOW.nam");
    const run_result r = run_tool("vantrel-import", {"--append", "-o", "LOW", "ART/HEART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.ends_with(console("LOW.dat: 5 graphics (1 imported), LOW.nam: 5 names\n"))) << r.out;
    EXPECT_EQ(read_file(work / "LOW.dat"), library + library.substr(0, 572));
    EXPECT_EQ(read_file(work / "LOW.nam"), names + names.substr(0, 16));
    EXPECT_FALSE(std::filesystem::exists(work / "LOW.DAT"));
    EXPECT_FALSE(std::filesystem::exists(work / "LOW.NAM"));
    // The same library is what vantrel reads.
    EXPECT_EQ(run({"LOW"}).status, 0);

    // Without a .NAM file, the names are written beside the .DAT file in
    // the case of its suffix.
    std::filesystem::remove(work / "LOW.nam");
    const run_result unnamed = run_tool("vantrel-import", {"--append", "-o", "LOW", "ART/STAR"});
    EXPECT_EQ(unnamed.status, 0);
    EXPECT_TRUE(unnamed.out.ends_with(console("LOW.dat: 6 graphics (1 imported), LOW.nam: 6 names\n"))) << unnamed.out;
    EXPECT_EQ(read_file(work / "LOW.nam"), bytes(5 * 16, '\0') + names.substr(16, 16));
    EXPECT_FALSE(std::filesystem::exists(work / "LOW.NAM"));
}
#endif

} // namespace
} // namespace e2e
