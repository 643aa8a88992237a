// End-to-end runs of vantrel-png on disk images: the contact sheet decoded
// and compared, pixel by pixel, with the page and record bits, at the places
// the layout in src/sheet/disk_sheet.h gives; and the same disk drawn by
// vantrel-png and imported by vantrel-import, which take the same files.
#include "dos33_reader.h"
#include "e2e_support.h"

#include "page_layout.h"

#include <algorithm>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h> // its code is compiled in png_test.cpp

namespace e2e {
namespace {

struct grey {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    int at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

grey decode_png(const bytes& png)
{
    grey g;
    int channels = 0;
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                static_cast<int>(png.size()), &g.width, &g.height, &channels, 1);
    if (data == nullptr) {
        ADD_FAILURE() << "not a PNG file";
        return g;
    }
    g.pixels.assign(data, data + static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
    stbi_image_free(data);
    return g;
}

bytes names(const std::vector<std::string>& texts)
{
    bytes all;
    for (const auto& text : texts)
        all += name_record(text);
    return all;
}

// Pixels of the 280 x 192 page at (x, y) that are not as its bits say.
int page_mismatches(const grey& g, int x, int y, const bytes& page)
{
    int wrong = 0;
    for (int py = 0; py < 192; ++py)
        for (int px = 0; px < 280; ++px)
            if (g.at(x + px, y + py) !=
                (layout::lit(reinterpret_cast<const unsigned char*>(page.data()), px, py) ? 255 : 0))
                ++wrong;
    return wrong;
}

// Pixels of the graphic at (x, y), twice its size, that are not as its bits say.
int graphic_mismatches(const grey& g, int x, int y, const bytes& record)
{
    int wrong = 0;
    for (int py = 0; py < 104; ++py)
        for (int px = 0; px < 176; ++px)
            if (g.at(x + px, y + py) !=
                (layout::ink(reinterpret_cast<const unsigned char*>(record.data()), py / 2, px / 2) ? 0 : 255))
                ++wrong;
    return wrong;
}

class PngDiskRun : public VantrelRun {};

TEST_F(PngDiskRun, DrawsEachSubdirectorysPagesAndMinipixFiles)
{
    const bytes art = graphics(1, 4);
    const bytes birds = graphics(30, 3);
    put("ART.DAT", art);
    put("ART.NAM", names({"HEART", "CAT", "STAR", "MOON"}));
    put("BIRDS.DAT", birds);
    put("BIRDS.NAM", names({"ROBIN", "WREN", "OWL"}));
    ASSERT_EQ(run_tool("vantrel-disk", {"-s", "800k", "-o", "DISK.po", "ART"}).status, 0);
    ASSERT_EQ(run_tool("vantrel-disk", {"--add-to", "DISK.po", "BIRDS"}).status, 0);
    const bytes disk = read_file(work / "DISK.po");

    run_result r = run_tool("vantrel-png", {"DISK.po"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("DISK.po.png: contact sheet of DISK.po, volume DISK, 2 pages, 7 MiniPix files\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(work / "DISK.po") == disk);

    const grey g = decode_png(read_file(work / "DISK.po.png"));
    // Each group: a heading of 24, a row of pages of 226, a row of MiniPix
    // files of 152, and 8 before the next.
    ASSERT_EQ(g.width, 1728);
    ASSERT_EQ(g.height, 8 + 2 * (24 + 226 + 152 + 8));
    struct group {
        int top;
        const bytes* library;
        int graphics;
    };
    for (const group& gr : {group{8, &art, 4}, group{8 + 410, &birds, 3}}) {
        std::vector<bytes> set;
        for (int n = 0; n < gr.graphics; ++n)
            set.push_back(gr.library->substr(static_cast<std::size_t>(n) * 572, 572));
        EXPECT_EQ(page_mismatches(g, 8, gr.top + 24, page_image_of(set)), 0) << "page of group at " << gr.top;
        EXPECT_EQ(g.at(7, gr.top + 23), 160) << "the page's frame";
        for (int n = 0; n < gr.graphics; ++n)
            EXPECT_EQ(graphic_mismatches(g, 8 + 192 * n, gr.top + 24 + 226, set[static_cast<std::size_t>(n)]), 0)
                << "graphic " << n << " of group at " << gr.top;
    }
}

TEST_F(PngDiskRun, DrawsTheCatalogOfADos33DiskAndClipArtOfOtherMakers)
{
    const bytes art = graphics(1, 4);
    put("ART.DAT", art);
    put("ART.NAM", names({"HEART", "CAT", "STAR", "MOON"}));
    ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "--pages", "-o", "DISK.dsk", "ART"}).status, 0);
    // CAT as its 572 bytes loaded at $4800, as other makers saved clip art.
    bytes disk = read_file(work / "DISK.dsk");
    retype_b_file(disk, "CAT", 0x4800, 572);
    put("DISK.dsk", disk);

    run_result r = run_tool("vantrel-png", {"DISK.dsk"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("DISK.dsk.png: contact sheet of DISK.dsk, volume 254, 1 page, 4 MiniPix files\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(work / "DISK.dsk") == disk);

    const grey g = decode_png(read_file(work / "DISK.dsk.png"));
    ASSERT_EQ(g.width, 1728);
    ASSERT_EQ(g.height, 8 + 24 + 226 + 152 + 8);
    std::vector<bytes> set;
    for (int n = 0; n < 4; ++n)
        set.push_back(art.substr(static_cast<std::size_t>(n) * 572, 572));
    EXPECT_EQ(page_mismatches(g, 8, 8 + 24, page_image_of(set)), 0) << "the page of 8184 bytes";
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(graphic_mismatches(g, 8 + 192 * n, 8 + 24 + 226, set[static_cast<std::size_t>(n)]), 0)
            << "graphic " << n;
}

// Sets byte k of the contents of the DOS 3.3 B file name (after its load
// address and length), found by the independent reader.
void poke_b_file(bytes& image, const std::string& name, std::size_t k, char value)
{
    dos33_check::dos33_disk disk;
    std::vector<std::string> problems;
    ASSERT_TRUE(dos33_check::read_dos33_image(image, dos33_check::dos33_order::dos, disk, problems));
    const dos33_check::dos33_file* f = dos33_check::find_dos33_file(disk, name);
    ASSERT_NE(f, nullptr) << name;
    const std::size_t at = k + 4;
    ASSERT_LT(at / 256, f->data_sectors.size());
    const dos33_check::dos33_ts sector = f->data_sectors[at / 256];
    image[dos33_check::dos33_sector_offset(dos33_check::dos33_order::dos, sector.track, sector.sector) + at % 256] =
        value;
}

TEST_F(PngDiskRun, AnOddFileOfADiskIsNamedAndPassedOverAndTheRestTaken)
{
    // HEART a good MiniPix file, CAT a B file of 576 bytes at $5800 whose
    // last byte is not FF: each program takes HEART and names CAT.
    const bytes art = graphics(1, 2);
    put("ART.DAT", art);
    put("ART.NAM", names({"HEART", "CAT"}));
    ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "-o", "DISK.dsk", "ART"}).status, 0);
    bytes disk = read_file(work / "DISK.dsk");
    poke_b_file(disk, "CAT", 575, '\x7F');
    fs::remove(work / "ART.DAT");
    fs::remove(work / "ART.NAM");
    put("DISK.dsk", disk);
    const std::string odd = ": DISK.dsk:/254/CAT: not a graphic: its last 4 bytes are not FF FF FF FF\n";

    struct program_case {
        const char* program;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::vector<std::string> made;
    };
    const program_case cases[] = {
        {"vantrel-png", {"DISK.dsk"}, 0,
         "DISK.dsk.png: contact sheet of DISK.dsk, volume 254, 0 pages, 1 MiniPix file\n", {"DISK.dsk.png"}},
        {"vantrel-png", {"-o", "BOOK.pdf", "DISK.dsk"}, 0, "BOOK.pdf: booklet of 1 file, 1 graphic on 1 A4 page\n",
         {"BOOK.pdf"}},
        {"vantrel-import", {"-o", "BACK", "DISK.dsk"}, 1,
         "DISK.dsk:/254/HEART: HEART, graphic 1 (A1)\n"
         "BACK.DAT: 1 graphic (1 imported), BACK.NAM: 1 name\n",
         {"BACK.DAT", "BACK.NAM"}},
    };
    for (const program_case& c : cases) {
        SCOPED_TRACE(c.program + (" " + c.args[0]));
        for (const auto& [name, content] : files())
            if (name != "DISK.dsk")
                fs::remove(work / name);
        run_result r = run_tool(c.program, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, console(c.out));
        EXPECT_EQ(r.err, console(c.program + odd));
        std::vector<std::string> listed;
        for (const auto& [name, content] : files())
            listed.push_back(name);
        std::vector<std::string> wanted = c.made;
        wanted.push_back("DISK.dsk");
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(listed, wanted);
        EXPECT_TRUE(read_file(work / "DISK.dsk") == disk);
    }
    EXPECT_EQ(read_file(work / "BACK.DAT"), art.substr(0, 572));
    EXPECT_EQ(read_file(work / "BACK.NAM"), name_record("HEART"));
    run_tool("vantrel-png", {"DISK.dsk"});
    const grey g = decode_png(read_file(work / "DISK.dsk.png"));
    ASSERT_EQ(g.height, 8 + 24 + 152 + 8);
    EXPECT_EQ(graphic_mismatches(g, 8, 8 + 24, art.substr(0, 572)), 0);
}

TEST_F(PngDiskRun, IigsClipArtOfAGraphicsBytesIsDrawnAsItIsImported)
{
    // A ProDOS disk of another maker: its page untyped, so neither a page
    // nor clip art; ONE clip art typed $F8/$C313 of a graphic's 572 bytes,
    // THREE of 576 with the MiniPix trailer.
    put("ART.DAT", graphic(1) + graphic(2) + graphic(3));
    put("ART.NAM", names({"ONE", "", "THREE"}));
    ASSERT_EQ(run_tool("vantrel-disk", {"--gs", "ART"}).status, 0);
    bytes disk = read_file(work / "ART.po");
    const std::size_t page = disk.find("\x25SET.A");
    ASSERT_NE(page, std::string::npos);
    disk.replace(page + 1, 5, "PIC.A");
    disk[page + 0x10] = 0;
    const std::size_t one = disk.find("\x23ONE");
    ASSERT_NE(one, std::string::npos);
    ASSERT_EQ(static_cast<unsigned char>(disk[one + 0x10]), 0xF8);
    disk[one + 0x15] = static_cast<char>(572 & 0xFF); // its length, low byte first
    disk[one + 0x16] = static_cast<char>(572 >> 8);
    put("ART.po", disk);

    run_result imported = run_tool("vantrel-import", {"-o", "BACK", "ART.po"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, console("ART.po:/ART/ART/ONE: ONE, graphic 1 (A1)\n"
                                    "ART.po:/ART/ART/THREE: THREE, graphic 2 (A2)\n"
                                    "BACK.DAT: 2 graphics (2 imported), BACK.NAM: 2 names\n"));
    const bytes back = read_file(work / "BACK.DAT");
    ASSERT_EQ(back, graphic(1) + graphic(3));

    run_result r = run_tool("vantrel-png", {"ART.po"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("ART.po.png: contact sheet of ART.po, volume ART, 0 pages, 2 MiniPix files\n"));
    EXPECT_EQ(r.err, "");
    // The sheet's one group holds what the import took, in its order.
    const grey g = decode_png(read_file(work / "ART.po.png"));
    ASSERT_EQ(g.height, 8 + 24 + 152 + 8);
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(graphic_mismatches(g, 8 + 192 * n, 8 + 24, back.substr(static_cast<std::size_t>(n) * 572, 572)), 0)
            << "graphic " << n;
}

TEST_F(PngDiskRun, ImageThatIsNotProdosIsReported)
{
    put("DISK.po", bytes(143360, static_cast<char>(0xE5)));
    run_result r = run_tool("vantrel-png", {"DISK.po"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              console("vantrel-png: DISK.po: not a ProDOS volume: block 2 holds no volume directory header\n"));
    EXPECT_EQ(files().size(), 1u);
}

} // namespace
} // namespace e2e
