// End-to-end runs of vantrel-import, vantrel-png and vantrel-disk --add-to
// on DOS 3.3 disks laid out as other tools leave them, read as DOS reads
// them: the catalog up to its first entry never used and nothing behind it
// (neither a file nor junk), and a bit map that marks free sectors in use
// read with a note but never added to. The disks are made here by
// vantrel-disk --dos33 and then changed byte by byte; the tests' own DOS 3.3
// reader checks what --add-to writes.
#include "dos33_reader.h"
#include "e2e_support.h"

#include <set>

namespace e2e {
namespace {

bytes names(const std::vector<std::string>& texts)
{
    bytes all;
    for (const auto& text : texts)
        all += name_record(text);
    return all;
}

// The byte offset of track t sector s of a DOS-order disk, and of entry k
// (0..6) of a catalog sector.
constexpr std::size_t at(int track, int sector) { return static_cast<std::size_t>(track) * 4096 + sector * 256; }
constexpr std::size_t entry(int sector, int k) { return at(17, sector) + 0x0B + 35 * static_cast<std::size_t>(k); }

class Dos33CatalogRun : public VantrelRun {
protected:
    // DISK.dsk: WREN, OWL and JAY in catalog entries 0-2 of T17 S15, entry
    // 3 never used, their sectors T18 S15 down to S4 (each a T/S list and
    // three data sectors); MORE: one graphic, LARK. REF.dsk holds WREN alone.
    void SetUp() override
    {
        VantrelRun::SetUp();
        put("BIRDS.DAT", graphics(400, 3));
        put("BIRDS.NAM", names({"WREN", "OWL", "JAY"}));
        put("MORE.DAT", graphic(410));
        put("MORE.NAM", names({"LARK"}));
        put("ONE.DAT", graphic(400));
        put("ONE.NAM", names({"WREN"}));
        ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "-o", "DISK.dsk", "BIRDS"}).status, 0);
        ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "-o", "REF.dsk", "ONE"}).status, 0);
        ASSERT_EQ(run_tool("vantrel-png", {"DISK.dsk", "REF.dsk"}).status, 0);
        sound = read_file(work / "DISK.dsk");
        sound_png = read_file(work / "DISK.dsk.png");
        wren_png = read_file(work / "REF.dsk.png");
        fs::remove(work / "DISK.dsk.png");
        fs::remove(work / "REF.dsk.png");
        fs::remove(work / "REF.dsk");
        fs::remove(work / "ONE.DAT");
        fs::remove(work / "ONE.NAM");
        ASSERT_EQ(sound[entry(15, 3)], '\0');
        ASSERT_EQ(sound[entry(15, 2) + 3], static_cast<char>('J' | 0x80));
    }

    std::string imported(const std::vector<std::string>& birds) const
    {
        std::string out;
        for (std::size_t i = 0; i < birds.size(); ++i)
            out += "DISK.dsk:/254/" + birds[i] + ": " + birds[i] + ", graphic " + std::to_string(i + 1) + " (A" +
                   std::to_string(i + 1) + ")\n";
        const std::string n = std::to_string(birds.size());
        return out + "BACK.DAT: " + n + " graphic" + (birds.size() == 1 ? "" : "s") + " (" + n +
               " imported), BACK.NAM: " + n + " name" + (birds.size() == 1 ? "" : "s") + "\n";
    }

    bytes sound, sound_png, wren_png;
};

// The disk with junk behind the end of its catalog: in entry 4 a copy of
// WREN's entry (its sectors twice over), in entry 5 a file whose T/S list
// is off the disk, and in the next catalog sector a copy of JAY's.
bytes with_junk_behind_the_end(bytes disk)
{
    const bytes wren = disk.substr(entry(15, 0), 35), owl = disk.substr(entry(15, 1), 35),
                jay = disk.substr(entry(15, 2), 35);
    disk.replace(entry(15, 4), 35, wren);
    disk.replace(entry(15, 5), 35, owl);
    disk[entry(15, 5)] = 40;
    disk.replace(entry(14, 0), 35, jay);
    return disk;
}

TEST_F(Dos33CatalogRun, ImportAndPngReadTheCatalogAsDosDoes)
{
    // OWL's entry made never used: DOS lists WREN alone, and finds neither
    // OWL nor JAY behind it.
    bytes gap = sound;
    gap[entry(15, 1)] = 0;
    const bytes junk = with_junk_behind_the_end(sound);
    const struct {
        const char* what;
        bytes disk;
        std::vector<std::string> birds;
        const bytes* png;
    } cases[] = {
        {"a file behind the gap", gap, {"WREN"}, &wren_png},
        {"junk behind the end", junk, {"WREN", "OWL", "JAY"}, &sound_png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The tests' own reader lists what DOS lists, and finds no fault.
        dos33_check::dos33_disk d;
        std::vector<std::string> problems;
        ASSERT_TRUE(dos33_check::read_dos33_image(c.disk, dos33_check::dos33_order::dos, d, problems));
        EXPECT_TRUE(problems.empty());
        std::vector<std::string> listed;
        for (const dos33_check::dos33_file& f : d.files)
            listed.push_back(f.name);
        EXPECT_EQ(listed, c.birds);

        put("DISK.dsk", c.disk);
        run_result r = run_tool("vantrel-import", {"-o", "BACK", "DISK.dsk"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, console(imported(c.birds)));
        EXPECT_EQ(r.err, "");
        bytes dat, nam;
        const std::vector<std::string> all = {"WREN", "OWL", "JAY"};
        for (std::size_t i = 0; i < c.birds.size(); ++i) {
            dat += graphic(400 + static_cast<int>(i));
            nam += name_record(all[i]);
        }
        std::map<std::string, bytes> expected = {{"BIRDS.DAT", graphics(400, 3)}, {"BIRDS.NAM", names(all)},
                                                 {"MORE.DAT", graphic(410)},      {"MORE.NAM", names({"LARK"})},
                                                 {"DISK.dsk", c.disk},           {"BACK.DAT", dat},
                                                 {"BACK.NAM", nam}};
        EXPECT_TRUE(files() == expected);
        fs::remove(work / "BACK.DAT");
        fs::remove(work / "BACK.NAM");

        r = run_tool("vantrel-png", {"DISK.dsk"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, console("DISK.dsk.png: contact sheet of DISK.dsk, volume 254, 0 pages, " +
                                 std::to_string(c.birds.size()) + " MiniPix file" +
                                 (c.birds.size() == 1 ? "" : "s") + "\n"));
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(read_file(work / "DISK.dsk.png") == *c.png);
        fs::remove(work / "DISK.dsk.png");
        EXPECT_TRUE(read_file(work / "DISK.dsk") == c.disk);
    }
}

TEST_F(Dos33CatalogRun, AddedToPastJunkTheCatalogEndsAfterTheNewFile)
{
    const bytes before = with_junk_behind_the_end(sound);
    put("DISK.dsk", before);
    run_result r = run_tool("vantrel-disk", {"--add-to", "DISK.dsk", "MORE"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("MORE.DAT: 1 MiniPix file in MORE\n"
                             "DISK.dsk: DOS 3.3 volume 254, 48 of 560 sectors used\n"
                             "  MORE: SET.A, 1 file added\n"));
    EXPECT_EQ(r.err, "");
    const bytes after = read_file(work / "DISK.dsk");

    // LARK in entry 3, where DOS would put it; entry 4, WREN's copy, now the
    // end: its track $00, its other bytes as they were.
    dos33_check::dos33_disk d;
    std::vector<std::string> problems;
    ASSERT_TRUE(dos33_check::read_dos33_image(after, dos33_check::dos33_order::dos, d, problems));
    dos33_check::check_dos33_bit_map(d, false, problems);
    std::vector<std::string> track_0;
    for (int s = 0; s < 16; ++s)
        track_0.push_back("T0 S" + std::to_string(s) + " is marked in use in the VTOC bit map but nothing uses it");
    EXPECT_EQ(problems, track_0);
    std::vector<std::string> listed;
    for (const dos33_check::dos33_file& f : d.files)
        listed.push_back(f.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"WREN", "OWL", "JAY", "LARK"}));
    const dos33_check::dos33_file* lark = dos33_check::find_dos33_file(d, "LARK");
    ASSERT_NE(lark, nullptr);
    EXPECT_EQ(lark->entry_number, 4);
    EXPECT_EQ(lark->load_address, 0x5800);
    EXPECT_TRUE(lark->contents == minipix_of(graphic(410)));
    EXPECT_EQ(after[entry(15, 4)], '\0');
    EXPECT_TRUE(after.compare(entry(15, 4) + 1, 34, before, entry(15, 4) + 1, 34) == 0);
    EXPECT_EQ(d.behind_end, (std::vector<dos33_check::dos33_entry_place>{{{17, 15}, 6}, {{17, 14}, 1}}));

    // Only the VTOC, the catalog sector and LARK's sectors changed.
    std::set<int> allowed = {17 * 16, 17 * 16 + 15};
    for (const dos33_check::dos33_ts& ts : lark->ts_lists)
        allowed.insert(ts.track * 16 + ts.sector);
    for (const dos33_check::dos33_ts& ts : lark->data_sectors)
        allowed.insert(ts.track * 16 + ts.sector);
    EXPECT_EQ(allowed.size(), 6u);
    for (int n = 0; n < 560; ++n) {
        const std::size_t from = static_cast<std::size_t>(n) * 256;
        if (allowed.count(n) == 0) {
            EXPECT_TRUE(after.compare(from, 256, before, from, 256) == 0) << "T" << n / 16 << " S" << n % 16;
        }
    }

    r = run_tool("vantrel-import", {"-o", "BACK", "DISK.dsk"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, console("DISK.dsk:/254/WREN: WREN, graphic 1 (A1)\nDISK.dsk:/254/OWL: OWL, graphic 2 (A2)\n"
                             "DISK.dsk:/254/JAY: JAY, graphic 3 (A3)\nDISK.dsk:/254/LARK: LARK, graphic 4 (A4)\n"
                             "BACK.DAT: 4 graphics (4 imported), BACK.NAM: 4 names\n"));
    EXPECT_TRUE(read_file(work / "BACK.DAT") == graphics(400, 3) + graphic(410));
}

// OWL's four sectors, T18 S11 down to S8, marked free: DOS's next SAVE may
// write over them. --add-to refuses the disk and leaves it as it was; the
// readers read it, with a note.
TEST_F(Dos33CatalogRun, ABitMapThatMarksFreeSectorsInUse)
{
    bytes disk = sound;
    ASSERT_EQ(disk[at(17, 0) + 0x38 + 4 * 18], '\0');
    disk[at(17, 0) + 0x38 + 4 * 18] = 0x0F;
    put("DISK.dsk", disk);
    const std::string fault = "DISK.dsk: track 18 sector 8 of OWL and 3 other sectors in use are marked free in the "
                              "bit map";
    const std::string read_anyway = "; the files are read as the catalog gives them, though DOS may save over them\n";
    // MANY would fill more than the catalog: the bit map is said first.
    std::vector<std::string> many;
    for (int i = 0; i < 106; ++i)
        many.push_back(std::to_string(i).insert(0, 1, 'M'));
    put("MANY.DAT", graphics(1, 106));
    put("MANY.NAM", names(many));
    const std::map<std::string, bytes> before = files();

    run_result r;
    for (const char* library : {"MORE", "MANY"}) {
        SCOPED_TRACE(library);
        r = run_tool("vantrel-disk", {"--add-to", "DISK.dsk", library});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, console("vantrel-disk: " + fault + "\n"));
        EXPECT_TRUE(files() == before);
    }

    r = run_tool("vantrel-import", {"-o", "BACK", "DISK.dsk"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(imported({"WREN", "OWL", "JAY"})));
    EXPECT_EQ(r.err, console("vantrel-import: " + fault + read_anyway));
    EXPECT_TRUE(read_file(work / "BACK.DAT") == graphics(400, 3));

    r = run_tool("vantrel-png", {"DISK.dsk"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("DISK.dsk.png: contact sheet of DISK.dsk, volume 254, 0 pages, 3 MiniPix files\n"));
    EXPECT_EQ(r.err, console("vantrel-png: " + fault + read_anyway));
    EXPECT_TRUE(read_file(work / "DISK.dsk.png") == sound_png);
    EXPECT_TRUE(read_file(work / "DISK.dsk") == disk);
}

} // namespace
} // namespace e2e
