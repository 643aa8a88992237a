// End-to-end runs over WOZ and nibble images. The WOZ images are made by an
// independent writer, floptool (Debian's mame-tools), from disks vantrel-disk
// made; the import of each gives exactly the library of the disk it was made
// from. A .nib written by the tests' own writer is read back by floptool to
// the disk it was written from. Without floptool those runs are skipped,
// saying so; the refusals run on images the tests write.
#include "e2e_support.h"
#include "nibble_writer.h"

#include <cstdlib>

namespace e2e {
namespace {

// floptool is a Linux program: the Windows build's tests, run under Wine,
// go without it.
const char* floptool_path()
{
#ifdef _WIN32
    // Under Windows floptool_path always yields null, so every test that needs floptool skips
    // there.
    return nullptr;
#else
    // The first of these paths that exists is used; if none exists the result is null, which the
    // floptool tests take as their cue to skip.
    for (const char* p : {"/usr/bin/floptool", "/usr/games/floptool", "/usr/local/bin/floptool"})
        if (fs::exists(p))
            return p;
    return nullptr;
#endif
}

// Copies byte for byte from the tests' bytes string into the vector the nibble writer takes.
std::vector<unsigned char> as_vector(const bytes& b)
{
    return {b.begin(), b.end()};
}

// Copies back the other way, so the writer's output can be passed to put and compared with
// read_file.
bytes as_bytes(const std::vector<unsigned char>& v)
{
    return {v.begin(), v.end()};
}

// text with every from made to.
std::string replaced(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    std::size_t at = 0;
    // Each search resumes just past the last match, so text inserted by to is never searched
    // again. For example, "ART.dsk: ART.dsk" with from "ART.dsk" and to "ART.woz" gives "ART.woz:
    // ART.woz".
    for (std::size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size())
        out += text.substr(at, found - at) + to;
    // Whatever follows the last match, or the whole text if there was no match, is appended
    // unchanged.
    return out + text.substr(at);
}

class NibbleRun : public VantrelRun {
protected:
    // Runs floptool in work, its output thrown away: its exit status.
    int floptool(const std::string& args)
    {
        // The command runs inside work so that relative image names resolve there. Callers check
        // floptool_path first, since the command is built from it.
        const std::string command = "cd '" + work.string() + "' && '" + floptool_path() + "' " + args +
                                    " >/dev/null 2>&1";
        // Output is discarded, so the exit status is the only result; the tests count only 0 as
        // success.
        return std::system(command.c_str());
    }

    // Writes name.DAT holding graphics 1 to graphics, and name.NAM holding one record per graphic
    // in the same order. For example, library("ART", 3) names them G1, G2 and G3.
    void library(const std::string& name, int graphics)
    {
        bytes nam;
        for (int n = 1; n <= graphics; ++n) {
            std::string text = "G";
            text += std::to_string(n);
            nam += name_record(text);
        }
        // The qualification is needed because the int parameter named graphics hides the function
        // of the same name.
        put(name + ".DAT", e2e::graphics(1, graphics));
        put(name + ".NAM", nam);
    }
};

TEST_F(NibbleRun, AWozImageFloptoolMadeImportsAsTheDiskItWasMadeFrom)
{
    if (floptool_path() == nullptr)
        GTEST_SKIP() << "floptool is not installed (Debian's mame-tools): no independent WOZ writer to test against";
    struct disk_case {
        const char* what;
        std::vector<std::string> make; // vantrel-disk's arguments
        const char* disk;
        const char* floptool_format;
    };
    const disk_case cases[] = {
        {"DOS 3.3", {"--dos33", "-o", "ART.dsk", "ART"}, "ART.dsk", "a2_16sect_dos"},
        {"ProDOS", {"-s", "140k", "-o", "ART.po", "ART"}, "ART.po", "a2_16sect_prodos"},
        {"DOS 3.3 with pages", {"--dos33", "--pages", "-o", "ART.dsk", "ART"}, "ART.dsk", "a2_16sect_dos"},
    };
    // Each case rebuilds work from empty, so no earlier case's .woz or import can be read in its
    // place.
    for (const disk_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        library("ART", 20);
        ASSERT_EQ(run_tool("vantrel-disk", c.make).status, 0);
        // floptool converts vantrel-disk's image to WOZ; the "WOZ2" magic confirms a WOZ 2 file
        // was written.
        ASSERT_EQ(floptool(std::string("flopconvert ") + c.floptool_format + " woz " + c.disk + " ART.woz"), 0);
        const bytes woz = read_file(work / "ART.woz");
        ASSERT_EQ(woz.substr(0, 4), "WOZ2");

        const run_result from_disk = run_tool("vantrel-import", {"-o", "FROMDISK", c.disk});
        ASSERT_EQ(from_disk.status, 0) << from_disk.err;
        const run_result from_woz = run_tool("vantrel-import", {"-o", "FROMWOZ", "ART.woz"});
        EXPECT_EQ(from_woz.status, 0) << from_woz.err;
        EXPECT_EQ(from_woz.err, "");
        // The same lines, the disk's name aside.
        EXPECT_EQ(from_woz.out, replaced(replaced(from_disk.out, c.disk, "ART.woz"), "FROMDISK", "FROMWOZ"));
        // The WOZ import must match the library the disk was made from, and also the import of the
        // disk itself.
        EXPECT_TRUE(read_file(work / "FROMWOZ.DAT") == read_file(work / "ART.DAT"));
        EXPECT_TRUE(read_file(work / "FROMWOZ.NAM") == read_file(work / "ART.NAM"));
        EXPECT_TRUE(read_file(work / "FROMWOZ.DAT") == read_file(work / "FROMDISK.DAT"));

        // vantrel-png's contact sheet of the image is the disk's.
        ASSERT_EQ(run_tool("vantrel-png", {"-o", "DISK.png", c.disk}).status, 0);
        const run_result png = run_tool("vantrel-png", {"-o", "WOZ.png", "ART.woz"});
        EXPECT_EQ(png.status, 0) << png.err;
        EXPECT_TRUE(read_file(work / "WOZ.png") == read_file(work / "DISK.png"));
    }
}

TEST_F(NibbleRun, FloptoolReadsTheTestsOwnImagesBackToTheirDisk)
{
    if (floptool_path() == nullptr)
        GTEST_SKIP() << "floptool is not installed (Debian's mame-tools): the tests' writer is not checked";
    library("ART", 12);
    ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "-o", "ART.dsk", "ART"}).status, 0);
    const bytes dsk = read_file(work / "ART.dsk");
    // Writes one nibble image and two WOZ images, with second arguments 2 and 1, all from the same
    // DOS-order sectors.
    put("ART.nib", as_bytes(nib_of_dos_order(as_vector(dsk))));
    put("TWO.woz", as_bytes(woz_of_dos_order(as_vector(dsk), 2)));
    put("ONE.woz", as_bytes(woz_of_dos_order(as_vector(dsk), 1)));
    // Each conversion back to .dsk must give the original image exactly, byte for byte.
    ASSERT_EQ(floptool("flopconvert a2_nib a2_16sect_dos ART.nib NIB.dsk"), 0);
    EXPECT_TRUE(read_file(work / "NIB.dsk") == dsk);
    ASSERT_EQ(floptool("flopconvert woz a2_16sect_dos TWO.woz TWO.dsk"), 0);
    EXPECT_TRUE(read_file(work / "TWO.dsk") == dsk);
    ASSERT_EQ(floptool("flopconvert woz a2_16sect_dos ONE.woz ONE.dsk"), 0);
    EXPECT_TRUE(read_file(work / "ONE.dsk") == dsk);
}

TEST_F(NibbleRun, ImagesThatCannotBeReadAreNamedWithTheirReason)
{
    library("ART", 3);
    ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "-o", "ART.dsk", "ART"}).status, 0);
    const std::vector<unsigned char> dsk = as_vector(read_file(work / "ART.dsk"));
    bytes bad_crc = as_bytes(woz_of_dos_order(dsk, 2));
    // Flipping a single bit of byte 2000 is enough to make the image's CRC fail.
    bad_crc[2000] = static_cast<char>(bad_crc[2000] ^ 4);
    put("CRC.woz", bad_crc);
    bytes short_woz = as_bytes(woz_of_dos_order(dsk, 2));
    // A WOZ truncated to 100000 bytes is reported as a CRC failure too, not as a length error.
    short_woz.resize(100000);
    put("SHORT.woz", short_woz);
    // Only 1000 bytes are kept, against the required 232960, which is 35 tracks of 6656 nibbles
    // each.
    put("SHORT.nib", as_bytes(nib_of_dos_order(dsk)).substr(0, 1000));
    // The catalog's first sector without its data field.
    put("CATALOG.nib", as_bytes(nib_of_dos_order(dsk, {nibble_fault::no_data_field, 17, 15})));
    // A track no file uses, blank.
    put("FREE.woz", as_bytes(woz_of_dos_order(dsk, 2, {nibble_fault::blank_track, 25, -1})));
    // This snapshot lets the test prove that only OUT.DAT and OUT.NAM are written.
    const std::map<std::string, bytes> before = files();

    const run_result r =
        run_tool("vantrel-import", {"-o", "OUT", "CRC.woz", "SHORT.woz", "SHORT.nib", "CATALOG.nib", "FREE.woz"});
    // The status is 1 because four images fail. FREE.woz still imports, since its blank track 25
    // holds no file.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, console("vantrel-import: CRC.woz: the WOZ image's CRC is wrong: the file is damaged\n"
                             "vantrel-import: SHORT.woz: the WOZ image's CRC is wrong: the file is damaged\n"
                             "vantrel-import: SHORT.nib: a nibble image must be 232960 bytes (35 tracks of 6656 "
                             "nibbles), not 1000\n"
                             "vantrel-import: CATALOG.nib: track 17 sector 15: no data field, a sector of the "
                             "catalog\n"));
    std::string out;
    // Builds one line per graphic of FREE.woz, for example "FREE.woz:/254/G1: G1, graphic 1 (A1)".
    for (int n = 1; n <= 3; ++n)
        out += "FREE.woz:/254/G" + std::to_string(n) + ": G" + std::to_string(n) + ", graphic " + std::to_string(n) +
               " (A" + std::to_string(n) + ")\n";
    out += "OUT.DAT: 3 graphics (3 imported), OUT.NAM: 3 names\n";
    EXPECT_EQ(r.out, console(out));
    // The library of the image read, and nothing else written.
    std::map<std::string, bytes> after = before;
    // The OUT library must equal ART's, because FREE.woz is the only image that contributes to it.
    after["OUT.DAT"] = before.at("ART.DAT");
    after["OUT.NAM"] = before.at("ART.NAM");
    EXPECT_TRUE(files() == after);
}

TEST_F(NibbleRun, AddingToAWozOrNibbleImageIsRefusedAndTheImageKept)
{
    library("ART", 3);
    ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "-o", "ART.dsk", "ART"}).status, 0);
    const std::vector<unsigned char> dsk = as_vector(read_file(work / "ART.dsk"));
    put("ART.woz", as_bytes(woz_of_dos_order(dsk, 2)));
    put("ART.nib", as_bytes(nib_of_dos_order(dsk)));
    const std::map<std::string, bytes> before = files();
    const struct {
        const char* disk;
        const char* reason;
    } cases[] = {
        {"ART.woz", "a WOZ image cannot be added to: it holds the disk's tracks as bits, not its sectors; convert it "
                    "to a .dsk or .po first"},
        {"ART.nib", "a nibble image cannot be added to: it holds the disk's tracks as nibbles, not its sectors; "
                    "convert it to a .dsk or .po first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        // Each --add-to must fail with status 1, print nothing on standard output, and give the
        // stated reason.
        const run_result r = run_tool("vantrel-disk", {"--add-to", c.disk, "ART"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, console(std::string("vantrel-disk: ") + c.disk + ": " + c.reason + "\n"));
        // The comparison is against the snapshot taken before the loop, so the first case's
        // refusal must also have left every file unchanged.
        EXPECT_TRUE(files() == before);
    }
}

} // namespace
} // namespace e2e
