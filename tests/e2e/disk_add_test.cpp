// End-to-end runs of vantrel-disk --add-to: disks made by vantrel-disk and
// the tests' hand-laid volume in every container, read back before and
// after with the tests' own ProDOS reader; the subdirectory added compared
// with what vantrel writes into a directory, and every block it did not
// take compared byte for byte. Refusals leave the disk as it was.
#include "e2e_support.h"
#include "prodos_reader.h"
#include "prodos_test_volume.h"

#include <cstring>
#include <functional>
#include <iostream>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace e2e {
namespace {

constexpr const char* epoch = "SOURCE_DATE_EPOCH=981173106"; // 2001-02-03 04:05:06 UTC

bytes names(const std::vector<std::string>& texts)
{
    bytes all;
    for (const auto& text : texts)
        all += name_record(text);
    return all;
}

bool marked_free(const bytes& blocks, std::uint32_t bit_map, std::uint32_t block)
{
    return (static_cast<unsigned char>(blocks[bit_map * 512 + block / 8]) & (0x80 >> (block % 8))) != 0;
}

// Every block a file or subdirectory (and everything under it) owns, read
// from its entry and index blocks.
void owned_blocks(const bytes& blocks, const prodos_image_file& f, std::set<std::uint32_t>& owned)
{
    if (f.is_directory()) {
        owned.insert(f.directory_blocks.begin(), f.directory_blocks.end());
        for (const prodos_image_file& child : f.children)
            owned_blocks(blocks, child, owned);
        return;
    }
    owned.insert(f.key_pointer);
    auto index = [&](std::uint32_t b, std::uint32_t count, bool tree) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t p = static_cast<unsigned char>(blocks[b * 512 + i]) |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(blocks[b * 512 + 256 + i])) << 8;
            if (p == 0)
                continue;
            owned.insert(p);
            if (tree)
                for (std::uint32_t j = 0; j < 256; ++j) {
                    const std::uint32_t q =
                        static_cast<unsigned char>(blocks[p * 512 + j]) |
                        static_cast<std::uint32_t>(static_cast<unsigned char>(blocks[p * 512 + 256 + j])) << 8;
                    if (q != 0)
                        owned.insert(q);
                }
        }
    };
    if (f.storage_type == 2)
        index(f.key_pointer, 256, false);
    if (f.storage_type == 3)
        index(f.key_pointer, 128, true);
}

// Reads blocks (ProDOS order, or a 2IMG image), expecting it sound.
prodos_volume_tree sound_volume(const bytes& image, const std::string& what)
{
    prodos_volume_tree volume;
    std::vector<std::string> problems;
    EXPECT_TRUE(read_prodos_image(image, volume, problems)) << what;
    EXPECT_EQ(problems, std::vector<std::string>{}) << what;
    return volume;
}

// Checks that after differs from before only in the bit map, the volume
// directory and blocks that were free before and that added (the new
// subdirectories' entries) now owns.
void expect_only_added_blocks_changed(const bytes& before, const bytes& after, const prodos_volume_tree& volume,
                                      const std::vector<std::string>& added, const std::string& what)
{
    ASSERT_EQ(before.size(), after.size()) << what;
    std::set<std::uint32_t> owned;
    for (const std::string& name : added) {
        const prodos_image_file* f = find_prodos_file(volume, name);
        ASSERT_NE(f, nullptr) << what << ": " << name;
        owned_blocks(after, *f, owned);
    }
    for (std::uint32_t b : owned)
        EXPECT_TRUE(marked_free(before, volume.bit_map_pointer, b)) << what << ": block " << b << " was in use";
    std::set<std::uint32_t> allowed(volume.directory_blocks.begin(), volume.directory_blocks.end());
    allowed.insert(volume.bit_map_pointer);
    allowed.insert(owned.begin(), owned.end());
    for (std::uint32_t b = 0; b < before.size() / 512; ++b) {
        if (allowed.count(b) == 0) {
            EXPECT_TRUE(before.compare(b * 512, 512, after, b * 512, 512) == 0) << what << ": block " << b << " changed";
        }
    }
}

class DiskAddRun : public VantrelRun {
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

    // What vantrel writes into the directory stem for the library there.
    std::map<std::string, bytes> directory_output(const std::string& stem)
    {
        run_result r = run({stem});
        EXPECT_EQ(r.status, 0);
        std::map<std::string, bytes> out = tree(work / stem);
        fs::remove_all(work / stem);
        return out;
    }

    // Compares the subdirectory dir of volume with vantrel's directory output.
    void expect_directory_output(const prodos_volume_tree& volume, const std::string& dir,
                                 const std::map<std::string, bytes>& expected, const std::string& what)
    {
        const prodos_image_file* d = find_prodos_file(volume, dir);
        ASSERT_NE(d, nullptr) << what;
        ASSERT_TRUE(d->is_directory()) << what;
        EXPECT_EQ(d->children.size(), expected.size()) << what;
        for (const auto& [name, data] : expected) {
            const prodos_image_file* f = find_prodos_file(volume, dir + "/" + name);
            ASSERT_NE(f, nullptr) << what << ": " << name;
            EXPECT_EQ(f->file_type, 0x06) << what << ": " << name;
            EXPECT_EQ(f->aux_type, name.rfind("SET.", 0) == 0 ? 0x2000 : 0x5800) << what << ": " << name;
            EXPECT_EQ(f->access, 0xC3) << what << ": " << name;
            EXPECT_TRUE(f->data == data) << what << ": " << name << " has other bytes";
        }
    }

    std::map<std::string, bytes> inputs;
};

const std::vector<std::string> bird_names = {"ROBIN", "WREN", "OWL"};

TEST_F(DiskAddRun, AddsALibraryToADiskVantrelDiskMade)
{
    put_library("ART", graphics(1, 4), names({"HEART", "CAT", "STAR", "MOON"}));
    ASSERT_EQ(disk({"-s", "800k", "-o", "DISK.po", "ART"}).status, 0);
    const bytes before = read_file(work / "DISK.po");
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    const std::map<std::string, bytes> birds = directory_output("BIRDS");

    run_result r = disk({"--add-to", "DISK.po", "BIRDS"});
    EXPECT_EQ(r.status, 0);
    // 37 blocks before; BIRDS takes 1 directory block, 17 for its page and 3
    // for each MiniPix file.
    EXPECT_EQ(r.out, console("BIRDS.DAT: 1 page, 3 MiniPix files in BIRDS\n"
                             "DISK.po: volume DISK, 64 of 1600 blocks used\n"
                             "  BIRDS: SET.A, added\n"));
    EXPECT_EQ(r.err, "");
    std::map<std::string, bytes> expected = inputs;
    const bytes after = read_file(work / "DISK.po");
    expected["DISK.po"] = after;
    EXPECT_EQ(files(), expected); // nothing left beside it

    const prodos_volume_tree old_volume = sound_volume(before, "before");
    const prodos_volume_tree volume = sound_volume(after, "after");
    EXPECT_EQ(volume.file_count, 2);
    expect_directory_output(volume, "BIRDS", birds, "DISK.po");
    expect_only_added_blocks_changed(before, after, volume, {"BIRDS"}, "DISK.po");
    const prodos_image_file* birds_entry = find_prodos_file(volume, "BIRDS");
    ASSERT_NE(birds_entry, nullptr);
    EXPECT_EQ(birds_entry->creation_date, 1 << 9 | 2 << 5 | 3);
    EXPECT_EQ(birds_entry->creation_time, 4 << 8 | 5);
    for (const char* kept : {"ART/SET.A", "ART/HEART", "ART/MOON"}) {
        const prodos_image_file* now = find_prodos_file(volume, kept);
        const prodos_image_file* then = find_prodos_file(old_volume, kept);
        EXPECT_TRUE(now != nullptr && then != nullptr && now->data == then->data) << kept;
    }
}

// The report of --add-to lists the files renamed to fit ProDOS and those
// that replace an earlier graphic of their name, as a new image's does; the
// volume holds just the later graphic.
TEST_F(DiskAddRun, ReportsRenamedAndReplacedFilesAsANewImageDoes)
{
    put_library("ART", graphics(1, 1), names({"HEART"}));
    ASSERT_EQ(disk({"-s", "800k", "-o", "DISK.po", "ART"}).status, 0);
    put_library("DUP", graphics(30, 4), names({"2CATS", "HEART", "STAR", "HEART"}));
    const std::map<std::string, bytes> dup = directory_output("DUP");
    const std::string library_lines = "DUP.DAT: 1 page, 3 MiniPix files in DUP\n"
                                      "  2CATS renamed X2CATS\n"
                                      "  HEART: graphic 4, replacing graphic 2\n";

    run_result r = disk({"--add-to", "DISK.po", "DUP"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, console(library_lines).size()), console(library_lines));
    EXPECT_NE(r.out.find(console("  DUP: SET.A, added\n")), std::string::npos) << r.out;

    run_result fresh = disk({"-o", "NEW.po", "DUP"});
    EXPECT_EQ(fresh.status, 0);
    EXPECT_EQ(fresh.out.substr(0, console(library_lines).size()), console(library_lines));

    const prodos_volume_tree volume = sound_volume(read_file(work / "DISK.po"), "DISK.po");
    std::map<std::string, bytes> expected = dup;
    expected["X2CATS"] = expected["2CATS"];
    expected.erase("2CATS");
    expect_directory_output(volume, "DUP", expected, "DISK.po");
    const prodos_image_file* heart = find_prodos_file(volume, "DUP/HEART");
    ASSERT_NE(heart, nullptr);
    EXPECT_TRUE(heart->data == minipix_of(graphic(33))) << "the later HEART, graphic 4";
}

// A 2IMG file around the blocks, with a comment after them.
bytes two_img_of(const bytes& blocks, const std::string& comment)
{
    bytes h(64, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    h.replace(0, 4, "2IMG");
    h.replace(4, 4, "TEST");
    h[8] = 64;
    h[10] = 1;
    put32(0x0C, 1);
    put32(0x14, static_cast<std::uint32_t>(blocks.size() / 512));
    put32(0x18, 64);
    put32(0x1C, static_cast<std::uint32_t>(blocks.size()));
    put32(0x20, static_cast<std::uint32_t>(64 + blocks.size()));
    put32(0x24, static_cast<std::uint32_t>(comment.size()));
    return h + blocks + comment;
}

TEST_F(DiskAddRun, AddsToAVolumeMadeElsewhereInEveryContainer)
{
    struct container {
        const char* name;
        std::function<bytes(const bytes&)> pack;   // ProDOS-order blocks to the file
        std::function<bytes(const bytes&)> unpack; // the file to what read_prodos_image reads
        std::function<bytes(const bytes&)> blocks; // the file to ProDOS-order blocks
    };
    const auto same = [](const bytes& b) { return b; };
    const std::string comment = "made by hand";
    const std::vector<container> containers = {
        {"DISK.po", same, same, same},
        {"DISK.HDV", same, same, same},
        {"DISK.2mg", [&](const bytes& b) { return two_img_of(b, comment); }, same,
         [](const bytes& f) { return f.substr(64, 280 * 512); }},
        {"DISK.do", dos_order_of, prodos_order_of, prodos_order_of},
        {"DISK.dsk", dos_order_of, prodos_order_of, prodos_order_of},
        {"PRODOS.dsk", same, same, same}, // a .dsk in ProDOS order
    };
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    const std::map<std::string, bytes> birds = directory_output("BIRDS");
    const prodos_test_volume v = make_prodos_test_volume();
    for (const container& c : containers) {
        SCOPED_TRACE(c.name);
        const bytes file = c.pack(v.image);
        put(c.name, file);
        run_result r = disk({"--add-to", c.name, "BIRDS"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, console("BIRDS.DAT: 1 page, 3 MiniPix files in BIRDS\n" + std::string(c.name) +
                                 ": volume TEST.VOL, 55 of 280 blocks used\n"
                                 "  BIRDS: SET.A, added\n"));
        EXPECT_EQ(r.err, "");
        const bytes after_file = read_file(work / c.name);
        ASSERT_EQ(after_file.size(), file.size());
        const bytes after = c.blocks(after_file);
        const prodos_volume_tree volume = sound_volume(c.unpack(after_file), c.name);
        for (const auto& [path, data] : v.data) {
            const prodos_image_file* f = find_prodos_file(volume, path);
            EXPECT_TRUE(f != nullptr && f->data == data) << path;
        }
        expect_directory_output(volume, "BIRDS", birds, c.name);
        expect_only_added_blocks_changed(v.image, after, volume, {"BIRDS"}, c.name);
        if (std::string(c.name) == "DISK.2mg") {
            EXPECT_EQ(after_file.substr(0, 64), file.substr(0, 64));
            EXPECT_EQ(after_file.substr(64 + 280 * 512), comment);
        }
        fs::remove(work / c.name);
    }
    EXPECT_EQ(files(), inputs);
}

TEST_F(DiskAddRun, ReplaceSwapsJustThatSubdirectory)
{
    put_library("ART", graphics(1, 4), names({"HEART", "CAT", "STAR", "MOON"}));
    // BIRDS of 12 graphics, 11 named: two pages.
    put_library("BIRDS", graphics(40, 12), names({"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B1", "B2"}));
    ASSERT_EQ(disk({"-s", "140k", "-o", "DISK.po", "ART", "BIRDS"}).status, 0);
    const bytes before = read_file(work / "DISK.po");

    // BIRDS again, now of 3 graphics.
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    const std::map<std::string, bytes> birds = directory_output("BIRDS");
    run_result r = disk({"--add-to", "DISK.po", "BIRDS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console("vantrel-disk: DISK.po: BIRDS is already on the volume (--replace replaces it)\n"));
    EXPECT_TRUE(read_file(work / "DISK.po") == before);

    r = disk({"--replace", "--add-to", "DISK.po", "BIRDS"});
    EXPECT_EQ(r.status, 0);
    // 106 before: 7, 30 of ART, 69 of BIRDS (2 directory blocks for 13
    // entries and the header, 2 * 17, 11 * 3); now BIRDS takes 1 + 17 + 3 * 3.
    EXPECT_EQ(r.out, console("BIRDS.DAT: 1 page, 3 MiniPix files in BIRDS\n"
                             "DISK.po: volume DISK, 64 of 280 blocks used\n"
                             "  BIRDS: SET.A, replaced\n"));
    EXPECT_EQ(r.err, "");
    const bytes after = read_file(work / "DISK.po");
    const prodos_volume_tree old_volume = sound_volume(before, "before");
    const prodos_volume_tree volume = sound_volume(after, "after"); // the old blocks marked free
    EXPECT_EQ(volume.file_count, 2);
    expect_directory_output(volume, "BIRDS", birds, "DISK.po");
    const prodos_image_file* old_birds_entry = find_prodos_file(old_volume, "BIRDS");
    const prodos_image_file* new_birds_entry = find_prodos_file(volume, "BIRDS");
    ASSERT_TRUE(old_birds_entry != nullptr && new_birds_entry != nullptr);
    EXPECT_EQ(new_birds_entry->entry_number, old_birds_entry->entry_number);
    // ART's blocks, and every block neither BIRDS had, stay.
    std::set<std::uint32_t> old_birds, new_birds;
    owned_blocks(before, *old_birds_entry, old_birds);
    owned_blocks(after, *new_birds_entry, new_birds);
    for (std::uint32_t b = 0; b < 280; ++b) {
        if (b == 2 || b == 6 || old_birds.count(b) != 0 || new_birds.count(b) != 0)
            continue;
        EXPECT_TRUE(before.compare(b * 512, 512, after, b * 512, 512) == 0) << "block " << b;
    }
    for (std::uint32_t b : old_birds) {
        if (new_birds.count(b) == 0) {
            EXPECT_EQ(after.substr(b * 512, 512), bytes(512, '\0')) << "freed block " << b;
        }
    }
}

// A subdirectory of more entries than one block holds, on a volume whose
// free blocks lie apart: the hand-laid volume has block 8 free alone, then
// 29 on, so its directory takes blocks 8 and 29, and each block's pointers
// and each entry's header pointer must name the blocks it really has.
TEST_F(DiskAddRun, ASubdirectoryOfTwoBlocksApartIsChainedByItsBlocks)
{
    // 12 graphics: two pages and 12 MiniPix files, 14 entries and the header.
    put_library("BIRDS", graphics(40, 12),
                names({"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B1", "B2", "B3"}));
    const std::map<std::string, bytes> birds = directory_output("BIRDS");
    const prodos_test_volume v = make_prodos_test_volume();
    put("DISK.po", v.image);

    run_result r = disk({"--add-to", "DISK.po", "BIRDS"});
    EXPECT_EQ(r.status, 0);
    // 28 blocks before; 2 directory blocks, 2 * 17 and 12 * 3.
    EXPECT_EQ(r.out, console("BIRDS.DAT: 2 pages, 12 MiniPix files in BIRDS\n"
                             "DISK.po: volume TEST.VOL, 100 of 280 blocks used\n"
                             "  BIRDS: SET.A to SET.B, added\n"));
    EXPECT_EQ(r.err, "");
    const bytes after = read_file(work / "DISK.po");
    const prodos_volume_tree volume = sound_volume(after, "DISK.po"); // chains and header pointers
    const prodos_image_file* d = find_prodos_file(volume, "BIRDS");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->directory_blocks, (std::vector<std::uint16_t>{8, 29}));
    expect_directory_output(volume, "BIRDS", birds, "DISK.po");
    expect_only_added_blocks_changed(v.image, after, volume, {"BIRDS"}, "DISK.po");
}

// The hand-laid volume of total blocks with every entry of its volume
// directory in use but its last (block 5 entry 13), whose file is deleted:
// blocks 8, 73 and 74 on are free, total - 72 of them.
bytes one_entry_free(std::uint32_t total)
{
    bytes image = make_prodos_test_volume(true, total).image;
    const std::size_t last = prodos_test_entry_at(5, 13);
    EXPECT_EQ(image.substr(last + 1, 7), "FILL.45");
    EXPECT_EQ(static_cast<unsigned char>(image[last + 0x11]), 73);
    image[last] = 0;
    image[6 * 512 + 73 / 8] = static_cast<char>(image[6 * 512 + 73 / 8] | 0x80 >> (73 % 8));
    const std::size_t file_count = prodos_test_entry_at(2, 1) + 0x21;
    image[file_count] = static_cast<char>(image[file_count] - 1);
    return image;
}

// Entries and blocks at their limits: the last entry left and exactly the
// blocks that are free are enough, one entry or one block fewer is not.
TEST_F(DiskAddRun, TheLastEntryAndTheLastFreeBlocksAreTaken)
{
    struct edge {
        const char* what;
        std::uint32_t total_blocks;
        std::vector<std::string> libraries;
        int status;
        std::string out;
        std::string err;
    };
    // BIRDS takes 1 directory block, 17 for its page and 3 for each of its
    // 3 MiniPix files: 27.
    const std::vector<edge> cases = {
        {"one entry and 27 blocks free", 99, {"BIRDS"}, 0,
         "BIRDS.DAT: 1 page, 3 MiniPix files in BIRDS\n"
         "DISK.po: volume TEST.VOL, 99 of 99 blocks used\n"
         "  BIRDS: SET.A, added\n",
         ""},
        {"one entry and 26 blocks free", 98, {"BIRDS"}, 1, "",
         "vantrel-disk: DISK.po: does not fit: the libraries need 27 blocks, and 26 are free\n"},
        {"one entry for two", 200, {"BIRDS", "WRENS"}, 1, "",
         "vantrel-disk: DISK.po: the volume directory is full: no entry is left for WRENS\n"},
    };
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    put_library("WRENS", graphics(30, 1), names({"WREN"}));
    const std::map<std::string, bytes> birds = directory_output("BIRDS");
    for (const edge& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes image = one_entry_free(c.total_blocks);
        sound_volume(image, "before");
        put("DISK.po", image);
        std::vector<std::string> args = {"--add-to", "DISK.po"};
        args.insert(args.end(), c.libraries.begin(), c.libraries.end());
        run_result r = disk(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, console(c.out));
        EXPECT_EQ(r.err, console(c.err));
        const bytes after = read_file(work / "DISK.po");
        if (c.status != 0) {
            EXPECT_TRUE(after == image);
        } else {
            const prodos_volume_tree volume = sound_volume(after, "after");
            const prodos_image_file* d = find_prodos_file(volume, "BIRDS");
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->entry_block, 5);
            EXPECT_EQ(d->entry_number, 13);
            expect_directory_output(volume, "BIRDS", birds, "DISK.po");
            expect_only_added_blocks_changed(image, after, volume, {"BIRDS"}, "DISK.po");
        }
        fs::remove(work / "DISK.po");
    }
    EXPECT_EQ(files(), inputs);
}

TEST_F(DiskAddRun, RefusalsLeaveTheDiskAsItWas)
{
    struct refusal {
        const char* what;
        const char* disk;
        std::function<bytes()> image;
        std::vector<std::string> args;
        std::string err;
    };
    const auto test_volume = [] { return make_prodos_test_volume().image; };
    const std::vector<refusal> cases = {
        {"damaged", "DISK.po",
         [] {
             bytes image = make_prodos_test_volume().image;
             image[22 * 512 + 2] = 21; // DOCS's last block leads back to its first
             return image;
         },
         {"BIRDS"}, "DISK.po: /TEST.VOL/DOCS: its chain of directory blocks loops back to block 21"},
        {"bit map marks a used block free", "DISK.po",
         [] {
             bytes image = make_prodos_test_volume().image;
             image[6 * 512 + 1] = static_cast<char>(0x80 >> 3); // block 11
             return image;
         },
         {"BIRDS"}, "DISK.po: block 11 of /TEST.VOL/PICTURE is marked free in the bit map"},
        {"not ProDOS", "DISK.po", [] { return bytes(143360, static_cast<char>(0xE5)); }, {"BIRDS"},
         "DISK.po: not a ProDOS volume: block 2 holds no volume directory header"},
        {"DOS order of another size", "DISK.do", [] { return bytes(1000, '\0'); }, {"BIRDS"},
         "DISK.do: neither a DOS 3.3 disk nor a ProDOS volume: too small for a DOS 3.3 disk, which has its VTOC on "
         "track 17; a DOS-order image must be 143360 bytes (140k), not 1000"},
        {"no 2IMG header", "DISK.2mg", test_volume, {"BIRDS"}, "DISK.2mg: not a 2IMG image: no 2IMG header"},
        {"2IMG data starting inside the file and running past its end", "DISK.2mg",
         [] {
             // Its length, 280 blocks, is less than the file's; from block 1 on it ends a block past it.
             bytes file = two_img_of(make_prodos_test_volume().image, "");
             file[0x19] = 2; // offset 64 + 512
             return file;
         },
         {"BIRDS"}, "DISK.2mg: the 2IMG header's data lies outside the file"},
        {"name there without --replace", "DISK.po", test_volume, {"DOCS"},
         "DISK.po: DOCS is already on the volume (--replace replaces it)"},
        {"name of a file", "DISK.po", test_volume, {"--replace", "README"},
         "DISK.po: README is a file on the volume, not a subdirectory"},
        {"does not fit", "DISK.po", test_volume, {"HUNDRED"},
         "DISK.po: does not fit: the libraries need 513 blocks, and 252 are free"},
        {"volume directory full", "DISK.po", [] { return make_prodos_test_volume(true).image; }, {"BIRDS"},
         "DISK.po: the volume directory is full: no entry is left for BIRDS"},
    };
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    put_library("DOCS", graphics(20, 3), names(bird_names));
    put_library("README", graphics(20, 3), names(bird_names));
    std::vector<std::string> hundred;
    for (int n = 1; n <= 100; ++n)
        hundred.push_back(std::to_string(n).insert(0, 1, 'N'));
    put_library("HUNDRED", graphics(1, 100), names(hundred)); // 12 pages, 100 MiniPix files, 9 directory blocks
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const bytes image = c.image();
        put(c.disk, image);
        std::vector<std::string> args = {"--add-to", c.disk};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result r = disk(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, console("vantrel-disk: " + c.err + "\n"));
        std::map<std::string, bytes> expected = inputs;
        expected[c.disk] = image;
        EXPECT_TRUE(files() == expected);
        fs::remove(work / c.disk);
    }
}

// A disk large enough to be read block by block, and copied by several
// threads once it is to be changed: refused, it is left as it was, the
// copy begun meanwhile stopped and removed; on a file system with room for
// half a copy, the copy fails, reported with the system's reason, the disk
// as it was and nothing beside it.
TEST_F(DiskAddRun, ALargeDiskRefusedOrMetByAFullFileSystemIsLeftAsItWas)
{
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    put_library("MORE", graphics(40, 5), names({"FIVE"}));
    ASSERT_EQ(disk({"-s", "32m", "-o", "DISK.po", "BIRDS"}).status, 0);
    // Its free blocks hold what earlier files left there, as on a disk in
    // use for years: the copy has 31 MiB to write.
    bytes image = read_file(work / "DISK.po");
    ASSERT_EQ(image.size(), 33553920u);
    for (std::size_t at = 2000 * 512; at < image.size(); ++at)
        image[at] = static_cast<char>(0xA5 ^ (at >> 9));
    put("DISK.po", image);
    inputs["DISK.po"] = image;

    run_result r = disk({"--add-to", "DISK.po", "BIRDS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console("vantrel-disk: DISK.po: BIRDS is already on the volume (--replace replaces it)\n"));
    EXPECT_TRUE(files() == inputs);

    const fs::path small = small_disk();
    if (small.empty())
        GTEST_SKIP() << "no small disk: mount an empty 48 MiB file system at $VANTREL_TEST_SMALL_DISKS/"
                        "DiskAddRun.ALargeDiskRefusedOrMetByAFullFileSystemIsLeftAsItWas";
    for (const auto& entry : fs::directory_iterator(small))
        fs::remove_all(entry.path());
    for (const auto& [name, content] : inputs)
        write_file(small / name, content);
    run_limits limits;
    limits.environment = {epoch};
    const run_result full = run_program("vantrel-disk", small, base, {"--add-to", "DISK.po", "MORE"}, limits);
    // What goes out before the disk is written is a run's that has room.
    const run_result roomy = disk({"--add-to", "DISK.po", "MORE"});
    ASSERT_EQ(roomy.status, 0);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, roomy.out);
    EXPECT_EQ(full.err, console("vantrel-disk: DISK.po: " + std::string(std::strerror(ENOSPC)) + "\n"));
    EXPECT_TRUE(tree(small) == inputs);
    for (const auto& entry : fs::directory_iterator(small))
        fs::remove_all(entry.path());
}

// The disk is opened as every input is, whether it is then read whole or
// block by block: what is no regular file, a FIFO among them (opened
// without waiting for a writer), one too large for any disk image, and a
// large ProDOS-order one of part of a block over, each refused with
// nothing changed.
TEST_F(DiskAddRun, WhatIsNoDiskToAddToIsRefusedAsItIsOpened)
{
    struct refusal {
        const char* what;
        const char* disk;
        std::function<void(const fs::path&)> make;
        const char* err;
    };
    const std::vector<refusal> cases = {
        {"a directory", "DISK.po", [](const fs::path& at) { fs::create_directory(at); }, "not a regular file"},
#ifndef _WIN32
        {"a FIFO", "DISK.po", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
         "not a regular file"},
#endif
        {"a ProDOS-order disk too large", "DISK.hdv", [](const fs::path& at) { write_file(at, ""); fs::resize_file(at, (64 << 20) + 512); },
         "larger than any ProDOS disk image"},
        {"a DOS-order disk too large", "DISK.dsk", [](const fs::path& at) { write_file(at, ""); fs::resize_file(at, (64 << 20) + 1); },
         "larger than any ProDOS disk image"},
        {"a large disk of part of a block over", "DISK.po",
         [](const fs::path& at) { write_file(at, bytes(300 * 1024 + 100, '\0')); },
         "not a whole number of 512-byte blocks"},
    };
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    const std::map<std::string, bytes> others = files();
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path at = work / c.disk;
        c.make(at);
        const fs::file_type type = fs::symlink_status(at).type();
        const bool small = type == fs::file_type::regular && fs::file_size(at) < (1 << 20);
        const bytes content = small ? read_file(at) : bytes();
        const auto size = type == fs::file_type::regular ? fs::file_size(at) : 0;
        run_result r = disk({"--add-to", c.disk, "BIRDS"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, console(std::string("vantrel-disk: ") + c.disk + ": " + c.err + "\n"));
        // The disk as it was (a FIFO is not read here: nothing writes to it).
        EXPECT_EQ(fs::symlink_status(at).type(), type);
        if (type == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(at), size);
        }
        if (small) {
            EXPECT_TRUE(read_file(at) == content);
        }
        fs::remove_all(at);
        EXPECT_TRUE(files() == others);
    }
}

TEST_F(DiskAddRun, UsageErrors)
{
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    const std::string usage = "Usage: vantrel-disk [-o IMAGE] [-s SIZE] [--gs] LIBRARY...\n"
                              "       vantrel-disk --dos33 [-o IMAGE] [--pages] LIBRARY...\n"
                              "       vantrel-disk --add-to DISK [--replace] [--pages] [--gs] LIBRARY...\n"
                              "       vantrel-disk --help | --version\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--add-to", "DISK.img", "BIRDS"},
         "vantrel-disk: --add-to DISK.img: not a disk image name: it must end in .po, .hdv, .2mg, .do or .dsk\n"},
        {{"--replace", "BIRDS"}, "vantrel-disk: --replace: only with --add-to\n"},
        {{"--add-to=DISK.po", "-s", "140k", "BIRDS"}, "vantrel-disk: --add-to: not with -o or -s: the disk is there already\n"},
        {{"BIRDS", "--add-to"}, "vantrel-disk: --add-to: needs an argument\n"},
        {{"--add-to", "DISK.po"}, ""},
    };
    for (const auto& [args, err] : cases) {
        run_result r = disk(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, console(err + usage)) << args[0];
    }
    EXPECT_EQ(files(), inputs);
}

TEST_F(DiskAddRun, MissingDiskIsReportedWithTheSystemsReason)
{
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    run_result r = disk({"--add-to", "NONE.po", "BIRDS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console("vantrel-disk: NONE.po: " + std::string(std::strerror(ENOENT)) + "\n"));
    EXPECT_EQ(files(), inputs);
}

#ifndef _WIN32
// Through a symbolic link, --add-to changes the disk the link names: the
// link stays a link, and the file it leads to gets the library.
TEST_F(DiskAddRun, ThroughALinkTheDiskItNamesIsChanged)
{
    struct link_case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, what it points to
        std::string named;                                      // the name given to --add-to
    };
    const link_case cases[] = {
        {"a link beside the disk", {{"link.po", "real.po"}}, "link.po"},
        {"a link in another directory, relative", {{"links/link.po", "../disks/real.po"}}, "links/link.po"},
        {"a link to a link", {{"a.po", "b.po"}, {"b.po", "disks/real.po"}}, "a.po"},
        {"a link by its absolute path", {{"link.po", ""}}, "link.po"},
    };
    put_library("ART", graphics(1, 4), names({"HEART", "CAT", "STAR", "MOON"}));
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    const std::map<std::string, bytes> birds = directory_output("BIRDS");
    ASSERT_EQ(disk({"-s", "800k", "-o", "DISK.po", "ART"}).status, 0);
    const bytes before = read_file(work / "DISK.po");
    fs::remove(work / "DISK.po");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* dir : {"disks", "links"})
            fs::remove_all(work / dir);
        for (const char* name : {"link.po", "a.po", "b.po", "real.po"})
            fs::remove(work / name);
        const std::string real = c.links.back().second.empty() || c.links.back().second == "real.po"
                                     ? "real.po"
                                     : (fs::path(c.links.back().first).parent_path() / c.links.back().second)
                                           .lexically_normal()
                                           .generic_string();
        put(real, before);
        for (const auto& [name, to] : c.links) {
            fs::create_directories((work / name).parent_path());
            fs::create_symlink(to.empty() ? (work / real).string() : to, work / name);
        }
        const std::map<std::string, bytes> links = files();

        run_result r = disk({"--add-to", c.named, "BIRDS"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, console("BIRDS.DAT: 1 page, 3 MiniPix files in BIRDS\n" + c.named +
                                 ": volume DISK, 64 of 1600 blocks used\n"
                                 "  BIRDS: SET.A, added\n"));
        EXPECT_EQ(r.err, "");
        // Every link is as it was and leads to the changed disk.
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(work / name)) << name;
            EXPECT_EQ(fs::read_symlink(work / name).string(), to.empty() ? (work / real).string() : to) << name;
        }
        std::map<std::string, bytes> expected = links;
        const bytes after = read_file(work / real);
        for (auto& [name, data] : expected)
            if (data == before)
                data = after;
        EXPECT_TRUE(files() == expected) << "something left beside the disk";
        const prodos_volume_tree volume = sound_volume(after, real);
        expect_directory_output(volume, "BIRDS", birds, real);
        expect_only_added_blocks_changed(before, after, volume, {"BIRDS"}, real);
    }
}

// The disk keeps its permission bits, and its owner and group where this
// user may give them (all of them when the tests run as root).
TEST_F(DiskAddRun, TheDiskKeepsItsModeAndOwner)
{
    struct mode_case {
        fs::perms mode;
        bool other_owner; // owned by another user and group (root only)
    };
    const mode_case cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, false},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, false},
        {fs::perms::owner_read | fs::perms::group_read, false},
        {fs::perms::owner_read | fs::perms::owner_write, true},
    };
    put_library("ART", graphics(1, 4), names({"HEART", "CAT", "STAR", "MOON"}));
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    ASSERT_EQ(disk({"-s", "800k", "-o", "DISK.po", "ART"}).status, 0);
    const bytes before = read_file(work / "DISK.po");
    for (const auto& c : cases) {
        const std::string shown = std::to_string(static_cast<int>(c.mode)) + (c.other_owner ? ", another owner" : "");
        if (c.other_owner && geteuid() != 0) {
            std::cout << "not root: the disk of another owner is not tried\n";
            continue;
        }
        write_file(work / "DISK.po", before);
        const fs::path disk_path = work / "DISK.po";
        struct stat made;
        ASSERT_EQ(stat(disk_path.c_str(), &made), 0);
        const uid_t owner = c.other_owner ? 4321 : made.st_uid;
        const gid_t group = c.other_owner ? 4322 : made.st_gid;
        ASSERT_EQ(chown(disk_path.c_str(), owner, group), 0);
        fs::permissions(disk_path, c.mode);
        run_result r = disk({"--add-to", "DISK.po", "BIRDS"});
        EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
        struct stat after;
        ASSERT_EQ(stat(disk_path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, static_cast<unsigned>(c.mode)) << shown;
        EXPECT_EQ(after.st_uid, owner) << shown;
        EXPECT_EQ(after.st_gid, group) << shown;
        EXPECT_NE(read_file(disk_path), before) << shown << ": the library was not added";
        fs::permissions(disk_path, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// A disk with a second name (a hard link) is refused: replacing it under one
// name would leave the other with the disk as it was.
TEST_F(DiskAddRun, ADiskWithSeveralNamesIsRefused)
{
    put_library("ART", graphics(1, 4), names({"HEART", "CAT", "STAR", "MOON"}));
    put_library("BIRDS", graphics(20, 3), names(bird_names));
    ASSERT_EQ(disk({"-s", "800k", "-o", "DISK.po", "ART"}).status, 0);
    for (int names_count : {2, 3}) {
        fs::create_hard_link(work / "DISK.po", work / ("COPY" + std::to_string(names_count) + ".po"));
        const std::map<std::string, bytes> before = files();
        run_result r = disk({"--add-to", "DISK.po", "BIRDS"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vantrel-disk: DISK.po: has " + std::to_string(names_count) +
                             " names (hard links); not changed, as the others would keep the disk as it was\n");
        EXPECT_TRUE(files() == before);
        EXPECT_EQ(fs::hard_link_count(work / "DISK.po"), static_cast<std::uintmax_t>(names_count));
    }
}
#endif

} // namespace
} // namespace e2e
