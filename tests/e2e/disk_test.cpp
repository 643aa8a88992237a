// End-to-end runs of vantrel-disk: every image is read back with the
// independent ProDOS reader, checked sound, and its files compared with the
// page images and MiniPix files drawn from the formats, and with what
// vantrel writes into a directory.
#include "e2e_support.h"
#include "mos6502.h"
#include "prodos_reader.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

namespace e2e {
namespace {

// One entry of a volume as the tests compare it.
struct disk_file {
    int file_type;
    int aux_type;
    int access;
    bytes data; // empty for a directory

    bool operator==(const disk_file&) const = default;
};

using listing = std::map<std::string, disk_file>;

constexpr int bin = 0x06;
constexpr int directory_type = 0x0F;
constexpr int page_aux = 0x2000;
constexpr int minipix_aux = 0x5800;
constexpr int access_c3 = 0xC3; // destroy, rename, write, read

constexpr std::int64_t feb_2001 = 981173106;  // 2001-02-03 04:05:06 UTC
constexpr std::int64_t nov_2023 = 1700000000; // 2023-11-14 22:13:20 UTC

// Their date and time words: year << 9 | month << 5 | day, hour << 8 | minute.
struct date_words {
    std::uint16_t date;
    std::uint16_t time;
};
constexpr date_words feb_2001_words{1 << 9 | 2 << 5 | 3, 4 << 8 | 5};
constexpr date_words nov_2023_words{23 << 9 | 11 << 5 | 14, 22 << 8 | 13};

bytes names(const std::vector<std::string>& texts)
{
    bytes all;
    for (const auto& text : texts)
        all += name_record(text);
    return all;
}

// letter and the number: "N1". (Built by insertion: GCC 12 warns
// wrongly about a string literal added to std::to_string.)
std::string numbered(char letter, int n)
{
    std::string name = std::to_string(n);
    name.insert(0, 1, letter);
    return name;
}

// "N1", "N2", ...
std::vector<std::string> numbered_names(int first, int count)
{
    std::vector<std::string> texts;
    for (int n = first; n < first + count; ++n)
        texts.push_back(numbered('N', n));
    return texts;
}

// What an Apple II shows when it starts loaded at $800 with X = x (slot *
// 16), once the code stands still at one address; what went wrong otherwise.
std::string boot_text(const bytes& loaded, std::uint8_t x)
{
    mos6502_machine m = apple_boot_machine(loaded, x, 0xFF);
    mos6502_run(m, 5000);
    const std::uint16_t waiting_at = m.pc;
    mos6502_run(m, 100);
    if (!m.fault.empty())
        return "fault: " + m.fault;
    if (m.pc != waiting_at)
        return "does not wait";
    return m.text;
}

const std::string booted_text = "VANTREL DATA DISK\rSTART FROM A PRODOS DISK";

void set_mtime(const fs::path& path, std::int64_t unix_seconds)
{
    const std::chrono::sys_seconds when{std::chrono::seconds{unix_seconds}};
    fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

// The files a library of these graphic records gives in subdirectory dir:
// its page images, and a MiniPix file for each (graphic number in the
// library, 1 on; file name) pair.
listing library_listing(const std::string& dir, const bytes& library,
                        const std::vector<std::pair<int, std::string>>& minipix)
{
    std::map<std::string, bytes> sets;
    add_set_files(sets, dir, library);
    listing expected;
    for (const auto& [path, data] : sets) {
        if (path.back() == '/')
            expected[path] = {directory_type, 0, access_c3, ""};
        else
            expected[path] = {bin, page_aux, access_c3, data};
    }
    for (const auto& [n, name] : minipix)
        expected[dir + "/" + name] = {bin, minipix_aux, access_c3,
                                      minipix_of(library.substr(static_cast<std::size_t>(n - 1) * 572, 572))};
    return expected;
}

// The same with every graphic named by its own record.
listing named_library_listing(const std::string& dir, const bytes& library, const std::vector<std::string>& texts)
{
    std::vector<std::pair<int, std::string>> minipix;
    for (std::size_t n = 0; n < texts.size(); ++n)
        minipix.emplace_back(static_cast<int>(n) + 1, texts[n]);
    return library_listing(dir, library, minipix);
}

void add_listing(listing& all, const listing& more)
{
    all.insert(more.begin(), more.end());
}

void list_entries(const std::vector<prodos_image_file>& files, const std::string& prefix, listing& out)
{
    for (const prodos_image_file& f : files) {
        if (f.is_directory()) {
            out[prefix + f.name + "/"] = {f.file_type, f.aux_type, f.access, ""};
            list_entries(f.children, prefix + f.name + "/", out);
        } else {
            out[prefix + f.name] = {f.file_type, f.aux_type, f.access, f.data};
        }
    }
}

listing list_volume(const prodos_volume_tree& volume)
{
    listing out;
    list_entries(volume.files, "", out);
    return out;
}

// Compares two listings entry by entry, naming what differs rather than
// printing whole files.
void expect_listing(const listing& actual, const listing& expected, const std::string& what)
{
    for (const auto& [path, file] : expected) {
        auto found = actual.find(path);
        if (found == actual.end()) {
            ADD_FAILURE() << what << ": " << path << " is missing";
            continue;
        }
        const disk_file& got = found->second;
        EXPECT_EQ(got.file_type, file.file_type) << what << ": " << path;
        EXPECT_EQ(got.aux_type, file.aux_type) << what << ": " << path;
        EXPECT_EQ(got.access, file.access) << what << ": " << path;
        EXPECT_EQ(got.data.size(), file.data.size()) << what << ": " << path;
        EXPECT_TRUE(got.data == file.data) << what << ": " << path << " has other bytes";
    }
    for (const auto& [path, file] : actual)
        if (expected.find(path) == expected.end())
            ADD_FAILURE() << what << ": " << path << " should not be there";
}

// Every date of a volume: its own, and creation and modification of each
// entry and of each subdirectory header.
void expect_dates(const std::vector<prodos_image_file>& files, date_words when, const std::string& what)
{
    for (const prodos_image_file& f : files) {
        EXPECT_EQ(f.creation_date, when.date) << what << ": " << f.name;
        EXPECT_EQ(f.creation_time, when.time) << what << ": " << f.name;
        EXPECT_EQ(f.modification_date, when.date) << what << ": " << f.name;
        EXPECT_EQ(f.modification_time, when.time) << what << ": " << f.name;
        if (f.is_directory()) {
            EXPECT_EQ(f.header.creation_date, when.date) << what << ": " << f.name << " header";
            EXPECT_EQ(f.header.creation_time, when.time) << what << ": " << f.name << " header";
            expect_dates(f.children, when, what);
        }
    }
}

// Blocks the volume bit map marks used, counted from the image's bytes.
unsigned used_blocks(const bytes& image, const prodos_volume_tree& volume)
{
    const std::size_t start = volume.two_img ? 64 : 0;
    unsigned used = 0;
    for (unsigned b = 0; b < volume.total_blocks; ++b) {
        auto byte = static_cast<unsigned char>(image[start + volume.bit_map_pointer * 512u + b / 8]);
        used += (byte & (0x80 >> (b % 8))) == 0;
    }
    return used;
}

// Compares the files of a folder with the expected ones by name, naming
// each that is missing, extra or different rather than printing it.
void expect_files(const std::map<std::string, bytes>& actual, const std::map<std::string, bytes>& expected,
                  const std::string& what = "")
{
    for (const auto& [path, data] : expected) {
        auto found = actual.find(path);
        if (found == actual.end())
            ADD_FAILURE() << what << ": " << path << " is missing";
        else if (found->second != data)
            ADD_FAILURE() << what << ": " << path << " has other bytes (" << found->second.size() << " bytes, "
                          << data.size() << " expected)";
    }
    for (const auto& [path, data] : actual)
        if (expected.find(path) == expected.end())
            ADD_FAILURE() << what << ": " << path << " should not be there (" << data.size() << " bytes)";
}

std::string disk_note(const std::string& name, const std::string& text)
{
    return console("vantrel-disk: " + name + ": " + text + "\n");
}

std::string disk_diagnostic(const std::string& name, int error_number)
{
    return disk_note(name, std::strerror(error_number));
}

const std::string disk_usage = "Usage: vantrel-disk [-o IMAGE] [-s SIZE] [--gs] LIBRARY...\n"
                               "       vantrel-disk --dos33 [-o IMAGE] [--pages] LIBRARY...\n"
                               "       vantrel-disk --add-to DISK [--replace] [--pages] [--gs] LIBRARY...\n"
                               "       vantrel-disk --help | --version\n";

class DiskRun : public VantrelRun {
protected:
    // Runs vantrel-disk with SOURCE_DATE_EPOCH unset and local time UTC
    // unless environment sets them.
    run_result disk(const std::vector<std::string>& args, std::vector<std::string> environment = {})
    {
        environment.insert(environment.begin(), {"SOURCE_DATE_EPOCH", "TZ=UTC0"});
        run_limits limits;
        limits.environment = environment;
        return run_tool("vantrel-disk", args, limits);
    }

    // Puts BASE.DAT (and BASE.NAM when nam is given) with its modification time.
    void put_library(const std::string& stem, const bytes& library, const bytes* nam = nullptr,
                     std::int64_t modified = feb_2001)
    {
        put(stem + ".DAT", library);
        set_mtime(work / (stem + ".DAT"), modified);
        inputs[stem + ".DAT"] = library;
        if (nam != nullptr) {
            put(stem + ".NAM", *nam);
            inputs[stem + ".NAM"] = *nam;
        }
        for (fs::path dir = fs::path(stem).parent_path(); !dir.empty(); dir = dir.parent_path())
            inputs[dir.generic_string() + "/"] = "";
    }

    // Reads the image at a path under work, expecting it sound.
    prodos_volume_tree volume_of(const std::string& image)
    {
        image_bytes = read_file(work / image);
        prodos_volume_tree volume;
        std::vector<std::string> problems;
        EXPECT_TRUE(read_prodos_image(image_bytes, volume, problems)) << image;
        EXPECT_EQ(problems, std::vector<std::string>{}) << image;
        return volume;
    }

    // The files under work: the inputs and these images.
    std::map<std::string, bytes> with_images(const std::vector<std::string>& images)
    {
        std::map<std::string, bytes> all = inputs;
        for (const auto& image : images)
            all[image] = read_file(work / image);
        return all;
    }

    std::map<std::string, bytes> inputs;
    bytes image_bytes;
};

TEST_F(DiskRun, SmallLibraryOn140k)
{
    const bytes library = graphics(1, 4);
    const std::vector<std::string> texts = {"HEART", "BIG.CAT", "PIC.A1", "STAR"};
    const bytes nam = names({"HEART", "Big Cat", "PIC A1", "star"});
    put_library("ART", library, &nam);
    run_result r = disk({"ART"});
    EXPECT_EQ(r.status, 0);
    // 7 blocks of loader, volume directory and bit map, 1 of the
    // subdirectory, 17 of the page (index and 16 data), 3 of each MiniPix.
    EXPECT_EQ(r.out, console("ART.DAT: 1 page, 4 MiniPix files in ART\n"
                             "ART.po: 143360 bytes, volume ART, 37 of 280 blocks used\n"
                             "  ART: SET.A\n"));
    EXPECT_EQ(r.err, "");
    expect_files(files(), with_images({"ART.po"}));

    prodos_volume_tree volume = volume_of("ART.po");
    EXPECT_FALSE(volume.two_img);
    EXPECT_EQ(volume.name, "ART");
    EXPECT_EQ(volume.total_blocks, 280);
    EXPECT_EQ(volume.access, access_c3);
    EXPECT_EQ(used_blocks(image_bytes, volume), 37u);
    expect_listing(list_volume(volume), named_library_listing("ART", library, texts), "ART.po");
    EXPECT_EQ(volume.creation_date, feb_2001_words.date);
    EXPECT_EQ(volume.creation_time, feb_2001_words.time);
    expect_dates(volume.files, feb_2001_words, "ART.po");
    // A data disk that says so when started: from the Disk II ROM, which
    // loads the first 256 bytes of block 0, and from a block device's
    // firmware, which loads all of it. Block 1 is zero.
    EXPECT_EQ(boot_text(image_bytes.substr(0, 256), 0x60), booted_text);
    EXPECT_EQ(boot_text(image_bytes.substr(0, 512), 0x70), booted_text);
    EXPECT_EQ(image_bytes.substr(512, 512), bytes(512, '\0'));
}

TEST_F(DiskRun, FullLibraryOn800kHoldsTheDirectoryOutput)
{
    const bytes library = graphics(1, 291);
    const std::vector<std::string> texts = numbered_names(1, 291);
    const bytes nam = names(texts);
    put_library("ART", library, &nam);

    // What vantrel writes into a directory, for comparison.
    run_result converted = run({"ART"});
    ASSERT_EQ(converted.status, 0);
    listing directory_output;
    for (const auto& [path, data] : tree(work / "ART"))
        directory_output["ART/" + path] = {bin, path.rfind("SET.", 0) == 0 ? page_aux : minipix_aux, access_c3, data};
    directory_output["ART/"] = {directory_type, 0, access_c3, ""};
    ASSERT_EQ(directory_output.size(), 1u + 33 + 291);
    fs::remove_all(work / "ART");

    run_result r = disk({"ART"});
    EXPECT_EQ(r.status, 0);
    // 7 + 25 directory blocks (324 entries and the header, 13 a block)
    // + 33 pages of 17 + 291 MiniPix files of 3.
    EXPECT_EQ(r.out, console("ART.DAT: 33 pages, 291 MiniPix files in ART\n"
                             "ART.po: 819200 bytes, volume ART, 1466 of 1600 blocks used\n"
                             "  ART: SET.A to SET.9\n"));
    EXPECT_EQ(r.err, "");
    expect_files(files(), with_images({"ART.po"}));
    prodos_volume_tree volume = volume_of("ART.po");
    EXPECT_EQ(volume.total_blocks, 1600);
    EXPECT_EQ(used_blocks(image_bytes, volume), 1466u);
    expect_listing(list_volume(volume), named_library_listing("ART", library, texts), "ART.po");
    expect_listing(list_volume(volume), directory_output, "ART.po against the directory output");
}

TEST_F(DiskRun, SeveralLibrariesOn32mIn2img)
{
    const bytes art = graphics(1, 4);
    const bytes birds = graphics(101, 10);
    const bytes cats = graphics(201, 3);
    const std::vector<std::string> art_names = {"A1", "A2", "A3", "A4"};
    const std::vector<std::string> bird_names = numbered_names(1, 10);
    const bytes art_nam = names(art_names);
    const bytes birds_nam = names(bird_names);
    put_library("ART", art, &art_nam);
    put_library("dir/BIRDS", birds, &birds_nam);
    put_library("CATS", cats); // no names: pages only
    run_result r = disk({"-s", "32m", "-o", "ALL.2mg", "ART", "dir/BIRDS", "CATS.DAT"});
    EXPECT_EQ(r.status, 0);
    // 6 blocks of loader and volume directory, 16 of bit map (4096 blocks a
    // block), ART 1 + 17 + 4 * 3, BIRDS 1 + 2 * 17 + 10 * 3, CATS 1 + 17.
    EXPECT_EQ(r.out, console("ART.DAT: 1 page, 4 MiniPix files in ART\n"
                             "dir/BIRDS.DAT: 2 pages, 10 MiniPix files in BIRDS\n"
                             "CATS.DAT: 1 page, 0 MiniPix files in CATS\n"
                             "ALL.2mg: 33553984 bytes, volume ALL, 135 of 65535 blocks used\n"
                             "  ART: SET.A\n"
                             "  BIRDS: SET.A to SET.B\n"
                             "  CATS: SET.A\n"));
    EXPECT_EQ(r.err, "");
    expect_files(files(), with_images({"ALL.2mg"}));
    prodos_volume_tree volume = volume_of("ALL.2mg");
    EXPECT_TRUE(volume.two_img);
    EXPECT_EQ(volume.name, "ALL");
    EXPECT_EQ(volume.total_blocks, 65535);
    // Block 0, behind the 64-byte header, started from the hard disk card.
    EXPECT_EQ(boot_text(image_bytes.substr(64, 512), 0x70), booted_text);
    EXPECT_EQ(volume.file_count, 3);
    listing expected = named_library_listing("ART", art, art_names);
    add_listing(expected, named_library_listing("BIRDS", birds, bird_names));
    add_listing(expected, library_listing("CATS", cats, {}));
    expect_listing(list_volume(volume), expected, "ALL.2mg");
}

#ifndef _WIN32
// The free blocks of an image are not written, yet their room is taken on
// the disk, in a new image and in one added to: an emulator writing into
// the image later must not meet a full disk halfway through a write.
TEST_F(DiskRun, ImagesTakeTheirWholeSizeOnTheDisk)
{
    const bytes art = graphics(1, 4);
    put_library("ART", art);
    put_library("MORE", graphics(11, 3));
    const auto allocated = [this](const char* name) {
        struct stat status {};
        EXPECT_EQ(stat((work / name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_size, 33553920) << name;
        return static_cast<long long>(status.st_blocks) * 512;
    };
    ASSERT_EQ(disk({"-s", "32m", "ART"}).status, 0);
    EXPECT_GE(allocated("ART.po"), 33553920LL);
    ASSERT_EQ(disk({"--add-to", "ART.po", "MORE"}).status, 0);
    EXPECT_GE(allocated("ART.po"), 33553920LL);
}
#endif

TEST_F(DiskRun, LibraryOf600GraphicsGoesOnWhole)
{
    const bytes library = graphics(1, 600);
    const std::vector<std::string> texts = numbered_names(1, 600);
    const bytes nam = names(texts);
    put_library("ART", library, &nam);

    // Graphics 292 onwards converted as libraries of their own would be.
    const bytes second = library.substr(291 * 572, 291 * 572);
    const bytes third = library.substr(582 * 572);
    const std::vector<std::string> second_names(texts.begin() + 291, texts.begin() + 582);
    const std::vector<std::string> third_names(texts.begin() + 582, texts.end());
    const bytes second_nam = names(second_names);
    put_library("ART2", second, &second_nam);
    run_result converted = run({"ART2"});
    ASSERT_EQ(converted.status, 0);
    listing second_output;
    for (const auto& [path, data] : tree(work / "ART2"))
        second_output["ART.2/" + path] = {bin, path.rfind("SET.", 0) == 0 ? page_aux : minipix_aux, access_c3, data};

    run_result r = disk({"ART"});
    EXPECT_EQ(r.status, 0);
    // Two full parts of 1459 blocks each, and 2 pages, 18 MiniPix files and
    // 2 directory blocks: more than 800k holds. On 32m, 6 + 16 blocks of
    // loader, volume directory and bit map.
    EXPECT_EQ(r.out, console("ART.DAT: 33 pages, 291 MiniPix files in ART\n"
                             "ART.DAT: 33 pages, 291 MiniPix files in ART.2\n"
                             "ART.DAT: 2 pages, 18 MiniPix files in ART.3\n"
                             "ART.po: 33553920 bytes, volume ART, 3030 of 65535 blocks used\n"
                             "  ART: SET.A to SET.9\n"
                             "  ART.2: SET.A to SET.9\n"
                             "  ART.3: SET.A to SET.B\n"));
    EXPECT_EQ(r.err, "");
    prodos_volume_tree volume = volume_of("ART.po");
    listing expected = named_library_listing("ART", library.substr(0, 291 * 572),
                                             std::vector<std::string>(texts.begin(), texts.begin() + 291));
    add_listing(expected, named_library_listing("ART.2", second, second_names));
    add_listing(expected, named_library_listing("ART.3", third, third_names));
    const listing on_disk = list_volume(volume);
    expect_listing(on_disk, expected, "ART.po");
    listing second_on_disk;
    for (const auto& [path, file] : on_disk)
        if (path.rfind("ART.2/", 0) == 0 && path != "ART.2/")
            second_on_disk[path] = file;
    expect_listing(second_on_disk, second_output, "ART.2 against the directory output of its graphics");
}

TEST_F(DiskRun, SplitOver140kDisksKeepsEachSetWithItsMinipixFiles)
{
    const bytes library = graphics(1, 291);
    const std::vector<std::string> texts = numbered_names(1, 291);
    const bytes nam = names(texts);
    put_library("ART", library, &nam);
    run_result r = disk({"-s", "140k", "ART"});
    EXPECT_EQ(r.status, 0);
    // A set of nine is 17 + 9 * 3 = 44 blocks: six of them and 5 directory
    // blocks (61 entries) and 7 fill 276 of 280; U, V, W, X, Y (six each)
    // and 0 fill 7 + 5 + 246 = 258, where one more set of 44 does not fit.
    EXPECT_EQ(r.out, console("ART.DAT: 33 pages, 291 MiniPix files in ART\n"
                             "ART-1.po: 143360 bytes, volume ART.1 (renamed from ART-1), 276 of 280 blocks used\n"
                             "  ART: SET.A to SET.F\n"
                             "ART-2.po: 143360 bytes, volume ART.2 (renamed from ART-2), 276 of 280 blocks used\n"
                             "  ART: SET.G to SET.M\n"
                             "ART-3.po: 143360 bytes, volume ART.3 (renamed from ART-3), 276 of 280 blocks used\n"
                             "  ART: SET.N to SET.T\n"
                             "ART-4.po: 143360 bytes, volume ART.4 (renamed from ART-4), 258 of 280 blocks used\n"
                             "  ART: SET.U to SET.0\n"
                             "ART-5.po: 143360 bytes, volume ART.5 (renamed from ART-5), 276 of 280 blocks used\n"
                             "  ART: SET.1 to SET.6\n"
                             "ART-6.po: 143360 bytes, volume ART.6 (renamed from ART-6), 142 of 280 blocks used\n"
                             "  ART: SET.7 to SET.9\n"));
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> images = {"ART-1.po", "ART-2.po", "ART-3.po", "ART-4.po", "ART-5.po", "ART-6.po"};
    expect_files(files(), with_images(images));

    const listing expected = named_library_listing("ART", library, texts);
    listing all;
    for (std::size_t i = 0; i < images.size(); ++i) {
        prodos_volume_tree volume = volume_of(images[i]);
        EXPECT_EQ(volume.name, "ART." + std::to_string(i + 1));
        EXPECT_EQ(volume.total_blocks, 280);
        const listing on_disk = list_volume(volume);
        for (const auto& [path, file] : on_disk) {
            if (path != "ART/") {
                EXPECT_TRUE(all.find(path) == all.end()) << path << " is on two disks";
            }
            all[path] = file;
        }
        // Each page's graphics have their MiniPix files on the same disk.
        int graphic_number = 0;
        for (char letter : set_letters) {
            const bool page_here = on_disk.count("ART/SET." + std::string(1, letter)) == 1;
            for (int p = 0; p < set_size(letter); ++p) {
                ++graphic_number;
                EXPECT_EQ(on_disk.count("ART/" + numbered('N', graphic_number)) == 1, page_here)
                    << images[i] << ": graphic " << graphic_number << " of SET." << letter;
            }
        }
    }
    expect_listing(all, expected, "the six disks together");
}

TEST_F(DiskRun, SplitImagesKeepTheirNumberInTheVolumeName)
{
    // 900 named graphics: four parts, 102 sets, six to a 140k disk.
    const bytes nam = names(numbered_names(1, 900));
    put_library("G900", graphics(1, 900), &nam);
    struct split_case {
        std::string image;
        std::string short_base; // the fitted base before ".1" to ".9"
        std::string long_base;  // before ".10" to ".17"
    };
    const split_case cases[] = {
        {"averyveryverylongvolumename", "AVERYVERYVERY", "AVERYVERYVER"},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM", "ABCDEFGHIJKL"},
    };
    for (const auto& c : cases) {
        run_result r = disk({"-s", "140k", "-o", c.image + ".po", "G900"});
        EXPECT_EQ(r.status, 0) << c.image;
        EXPECT_EQ(r.err, "") << c.image;
        for (int v = 1; v <= 17; ++v) {
            const std::string image = c.image + "-" + std::to_string(v) + ".po";
            const std::string volume = (v < 10 ? c.short_base : c.long_base) + "." + std::to_string(v);
            EXPECT_EQ(volume_of(image).name, volume) << image;
            EXPECT_NE(r.out.find(console(image + ": 143360 bytes, volume " + volume + " (renamed from ")),
                      std::string::npos)
                << image;
            fs::remove(work / image);
        }
        EXPECT_FALSE(fs::exists(work / (c.image + "-18.po"))) << c.image;
    }
}

TEST_F(DiskRun, ImagesOfAnEarlierRunThatStandAreSaid)
{
    // On 30 blocks one page an image: a set of nine graphics an image.
    struct stale_case {
        int sets;
        std::string err;
    };
    const stale_case cases[] = {
        {7, ""},
        {2, "vantrel-disk: SPLIT-3.po to SPLIT-7.po are from an earlier run and stay\n"},
        // Two, as vantrel says two pages: each named.
        {5, "vantrel-disk: SPLIT-6.po and SPLIT-7.po are from an earlier run and stay\n"},
        {6, "vantrel-disk: SPLIT-7.po is from an earlier run and stays\n"},
        {1, "vantrel-disk: SPLIT-1.po to SPLIT-7.po are from an earlier run and stay\n"},
    };
    std::map<std::string, bytes> expected;
    for (const auto& c : cases) {
        put_library("ART", graphics(1, 9 * c.sets));
        run_result r = disk({"-s", "30b", "-o", "SPLIT.po", "ART"});
        const std::string shown = std::to_string(c.sets) + " sets";
        EXPECT_EQ(r.status, 0) << shown;
        EXPECT_EQ(r.err, console(c.err)) << shown;
        // Nothing of the earlier run is removed.
        for (int v = 1; v <= c.sets; ++v) {
            const std::string image = c.sets == 1 ? "SPLIT.po" : "SPLIT-" + std::to_string(v) + ".po";
            expected[image] = read_file(work / image);
        }
        std::map<std::string, bytes> all = inputs;
        all.insert(expected.begin(), expected.end());
        expect_files(files(), all, shown);
    }
}

TEST_F(DiskRun, NamesThatMustChangeAreListed)
{
    const bytes art = graphics(1, 6);
    const bytes nam = names({"2CATS", "#1 DOG", "123456789012345", "9LIVES", "X9LIVES", "HEART"});
    put_library("my-art", art, &nam);
    const bytes other = graphics(50, 1);
    put_library("ABCDEFGHIJKLMNOPQ", other);
    run_result r = disk({"-o", "Clip Art!.po", "my-art", "ABCDEFGHIJKLMNOPQ"});
    EXPECT_EQ(r.status, 0);
    // 9LIVES becomes X9LIVES, which the later X9LIVES meets only through
    // that fitting: it is numbered rather than replacing it.
    EXPECT_EQ(r.out, console("my-art.DAT: 1 page, 6 MiniPix files in MY.ART (renamed from my-art)\n"
                             "  2CATS renamed X2CATS\n"
                             "  1.DOG renamed X1.DOG\n"
                             "  123456789012345 renamed X12345678901234\n"
                             "  9LIVES renamed X9LIVES\n"
                             "  X9LIVES renamed X9LIVES.2\n"
                             "ABCDEFGHIJKLMNOPQ.DAT: 1 page, 0 MiniPix files in ABCDEFGHIJKLMNO"
                             " (renamed from ABCDEFGHIJKLMNOPQ)\n"
                             "Clip Art!.po: 143360 bytes, volume CLIP.ART. (renamed from Clip Art!),"
                             " 61 of 280 blocks used\n"
                             "  MY.ART: SET.A\n"
                             "  ABCDEFGHIJKLMNO: SET.A\n"));
    EXPECT_EQ(r.err, "");
    prodos_volume_tree volume = volume_of("Clip Art!.po");
    EXPECT_EQ(volume.name, "CLIP.ART.");
    listing expected =
        library_listing("MY.ART", art,
                        {{1, "X2CATS"}, {2, "X1.DOG"}, {3, "X12345678901234"}, {4, "X9LIVES"}, {5, "X9LIVES.2"},
                         {6, "HEART"}});
    add_listing(expected, library_listing("ABCDEFGHIJKLMNO", other, {}));
    expect_listing(list_volume(volume), expected, "Clip Art!.po");
}

TEST_F(DiskRun, NoMinipixFileIsLostToTheFitting)
{
    struct fitting_case {
        std::vector<std::string> names;                 // of graphics 1 on
        std::vector<std::pair<int, std::string>> files; // (graphic, name) on the disk
        std::string lines;                               // the report's indented lines
    };
    const fitting_case cases[] = {
        {{"2CATS", "X2CATS"}, {{1, "X2CATS"}, {2, "X2CATS.2"}},
         "  2CATS renamed X2CATS\n  X2CATS renamed X2CATS.2\n"},
        {{"X2CATS", "2CATS"}, {{1, "X2CATS"}, {2, "X2CATS.2"}}, "  2CATS renamed X2CATS.2\n"},
        {{"2ABCDEFGHIJKLMN", "2ABCDEFGHIJKLMZ"},
         {{1, "X2ABCDEFGHIJKLM"}, {2, "X2ABCDEFGHIJK.2"}},
         "  2ABCDEFGHIJKLMN renamed X2ABCDEFGHIJKLM\n  2ABCDEFGHIJKLMZ renamed X2ABCDEFGHIJK.2\n"},
        // A third meeting takes the next number, past one a name took already.
        {{"2CATS", "X2CATS.2", "X2CATS"}, {{1, "X2CATS"}, {2, "X2CATS.2"}, {3, "X2CATS.3"}},
         "  2CATS renamed X2CATS\n  X2CATS renamed X2CATS.3\n"},
        // The same name in the directory output: the later replaces the earlier.
        {{"STAR", "HEART", "MOON", "HEART"}, {{1, "STAR"}, {3, "MOON"}, {4, "HEART"}},
         "  HEART: graphic 4, replacing graphic 2\n"},
        {{"HEART", "HEART", "HEART"}, {{3, "HEART"}},
         "  HEART: graphic 2, replacing graphic 1\n  HEART: graphic 3, replacing graphic 2\n"},
        // A file replaced before the last: the files behind it are still
        // found by their names.
        {{"HEART", "STAR", "MOON", "HEART", "STAR", "MOON"}, {{4, "HEART"}, {5, "STAR"}, {6, "MOON"}},
         "  HEART: graphic 4, replacing graphic 1\n  STAR: graphic 5, replacing graphic 2\n"
         "  MOON: graphic 6, replacing graphic 3\n"},
        // A replacement keeps the name the earlier file was numbered to.
        {{"2CATS", "X2CATS", "X2CATS"}, {{1, "X2CATS"}, {3, "X2CATS.2"}},
         "  2CATS renamed X2CATS\n  X2CATS renamed X2CATS.2\n  X2CATS.2: graphic 3, replacing graphic 2\n"},
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        inputs.clear();
        const bytes library = graphics(1, static_cast<int>(c.names.size()));
        const bytes nam = names(c.names);
        put_library("ART", library, &nam);
        run_result r = disk({"ART"});
        const std::string shown = c.names[0] + " " + c.names[1];
        EXPECT_EQ(r.status, 0) << shown;
        const std::string files_text = std::to_string(c.files.size()) + " MiniPix file" + (c.files.size() == 1 ? "" : "s");
        const std::string head = "ART.DAT: 1 page, " + files_text + " in ART\n" + c.lines + "ART.po: ";
        EXPECT_EQ(r.out.substr(0, console(head).size()), console(head)) << shown;
        EXPECT_EQ(r.err, "") << shown;
        expect_listing(list_volume(volume_of("ART.po")), library_listing("ART", library, c.files), shown);
    }

    // Graphics are numbered in the library, past the first part's 291.
    std::vector<std::string> texts = numbered_names(1, 300);
    texts[294] = "HEART";
    texts[298] = "HEART";
    const bytes nam = names(texts);
    put_library("BIG", graphics(1, 300), &nam);
    run_result r = disk({"BIG"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(console("BIG.DAT: 1 page, 8 MiniPix files in BIG.2\n"
                                 "  HEART: graphic 299, replacing graphic 295\n")),
              std::string::npos)
        << r.out;
}

TEST_F(DiskRun, MoreLibrariesThanTheVolumeDirectoryHolds)
{
    // The volume directory has room for 51 entries; past them the libraries
    // go in groups of 77, LIBS.1 on, each group a subdirectory of the volume.
    struct many_case {
        int libraries;
        std::vector<std::string> size;
        std::string image_line;
        unsigned used;
    };
    const many_case cases[] = {
        // 7 + 51 * (1 + 17).
        {51, {"-s", "800k"}, "L1.po: 819200 bytes, volume L1, 925 of 1600 blocks used\n", 925},
        // 7 + 5 blocks of LIBS.1 (52 entries and its header) + 52 * 18.
        {52, {"-s", "800k"}, "L1.po: 819200 bytes, volume L1, 948 of 1600 blocks used\n", 948},
        // The smallest size that holds them: 22 of loader, volume directory and
        // bit map, 6 blocks for each of the four groups (77, 77, 77 and 69
        // entries), 300 * 18.
        {300, {}, "L1.po: 33553920 bytes, volume L1, 5446 of 65535 blocks used\n", 5446},
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        inputs.clear();
        std::string out;
        std::vector<std::string> args = c.size;
        listing expected;
        std::string sets;
        for (int n = 1; n <= c.libraries; ++n) {
            const std::string stem = numbered('L', n);
            put_library(stem, graphic(n));
            args.push_back(stem);
            out += stem + ".DAT: 1 page, 0 MiniPix files in " + stem + "\n";
            std::string dir = stem;
            if (c.libraries > 51) {
                const std::string group = "LIBS." + std::to_string((n - 1) / 77 + 1);
                expected[group + "/"] = {directory_type, 0, access_c3, ""};
                dir = group + "/" + stem;
            }
            add_listing(expected, library_listing(dir, graphic(n), {}));
            sets += "  " + dir + ": SET.A\n";
        }
        run_result r = disk(args);
        const std::string shown = std::to_string(c.libraries) + " libraries";
        EXPECT_EQ(r.status, 0) << shown;
        EXPECT_EQ(r.out, console(out + c.image_line + sets)) << shown;
        EXPECT_EQ(r.err, "") << shown;
        prodos_volume_tree volume = volume_of("L1.po");
        EXPECT_EQ(used_blocks(image_bytes, volume), c.used) << shown;
        EXPECT_EQ(volume.file_count, c.libraries > 51 ? (c.libraries + 76) / 77 : c.libraries) << shown;
        expect_listing(list_volume(volume), expected, shown);
        expect_files(files(), with_images({"L1.po"}), shown);
    }

    // The blocks of the groups, or of none, count when the volume fills: 51
    // libraries take 925 blocks and no group, 52 take 948 with LIBS.1; a
    // block fewer and the last goes on a second volume.
    struct full_case {
        int libraries;
        const char* size;
        std::vector<std::string> image_lines;
    };
    const full_case full_cases[] = {
        {51, "925b", {"L1.po: 473600 bytes, volume L1, 925 of 925 blocks used\n"}},
        {51, "924b",
         {"L1-1.po: 473088 bytes, volume L1.1 (renamed from L1-1), 907 of 924 blocks used\n",
          "L1-2.po: 473088 bytes, volume L1.2 (renamed from L1-2), 25 of 924 blocks used\n  L51: SET.A\n"}},
        {52, "948b", {"L1.po: 485376 bytes, volume L1, 948 of 948 blocks used\n"}},
        {52, "947b",
         {"L1-1.po: 484864 bytes, volume L1.1 (renamed from L1-1), 925 of 947 blocks used\n",
          "L1-2.po: 484864 bytes, volume L1.2 (renamed from L1-2), 25 of 947 blocks used\n  L52: SET.A\n"}},
    };
    for (const auto& c : full_cases) {
        const std::string shown = std::to_string(c.libraries) + " libraries on " + c.size;
        for (const char* image : {"L1.po", "L1-1.po", "L1-2.po"})
            fs::remove(work / image);
        std::vector<std::string> args = {"-s", c.size};
        for (int n = 1; n <= c.libraries; ++n)
            args.push_back(numbered('L', n));
        run_result r = disk(args);
        EXPECT_EQ(r.status, 0) << shown;
        EXPECT_EQ(r.err, "") << shown;
        for (const std::string& line : c.image_lines)
            EXPECT_NE(r.out.find(console(line)), std::string::npos) << shown << ": " << line << r.out;
    }
}

TEST_F(DiskRun, LibrariesSharingASubdirectoryAreRefused)
{
    struct shared_case {
        std::vector<std::string> bases; // libraries to put, 300 graphics for "BIG"
        std::vector<std::string> args;
        std::string err;
    };
    const shared_case cases[] = {
        {{"ART", "dir/ART"}, {"ART", "dir/ART"}, "vantrel-disk: ART: subdirectory of both ART.DAT and dir/ART.DAT\n"},
        {{"my-art", "my_art"},
         {"my-art", "my_art"},
         "vantrel-disk: MY.ART: subdirectory of both my-art.DAT and my_art.DAT\n"},
        {{"BIG", "BIG.2"},
         {"BIG", "BIG.2.DAT"},
         "vantrel-disk: BIG.2: subdirectory of both BIG.DAT and BIG.2.DAT\n"},
        // Each later one with the first, in the order they were named.
        {{"B", "dir/A", "dir/B", "x/A", "y/B"},
         {"B", "dir/A", "dir/B", "x/A", "y/B"},
         "vantrel-disk: B: subdirectory of both B.DAT and dir/B.DAT\n"
         "vantrel-disk: A: subdirectory of both dir/A.DAT and x/A.DAT\n"
         "vantrel-disk: B: subdirectory of both B.DAT and y/B.DAT\n"},
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        inputs.clear();
        for (const auto& stem : c.bases)
            put_library(stem, stem == "BIG" ? graphics(1, 300) : graphics(1, 2));
        run_result r = disk(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, console(c.err));
        expect_files(files(), inputs, c.err);
    }
}

TEST_F(DiskRun, TheSameLibraryNamedTwiceIsConvertedOnce)
{
    const bytes one = graphics(1, 2);
    const bytes one_nam = names({"HEART", "STAR"});
    put_library("libs/ONE", one, &one_nam);
    put_library("libs/TWO", graphics(10, 1));
    // Another name of the same .DAT file.
    fs::create_hard_link(work / "libs/ONE.DAT", work / "libs/AGAIN.DAT");
    inputs["libs/AGAIN.DAT"] = one;
    run_result r = disk({"-o", "ALL.po", "libs/ONE.DAT", "libs/ONE.NAM", "libs/TWO", "libs/ONE", "libs/AGAIN",
                         "libs/TWO.DAT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("libs/ONE.DAT: 1 page, 2 MiniPix files in ONE\n"
                             "libs/TWO.DAT: 1 page, 0 MiniPix files in TWO\n"
                             "ALL.po: 143360 bytes, volume ALL, 49 of 280 blocks used\n"
                             "  ONE: SET.A\n"
                             "  TWO: SET.A\n"));
    EXPECT_EQ(r.err, "");
    listing expected = named_library_listing("ONE", one, {"HEART", "STAR"});
    add_listing(expected, library_listing("TWO", graphics(10, 1), {}));
    expect_listing(list_volume(volume_of("ALL.po")), expected, "ALL.po");
    expect_files(files(), with_images({"ALL.po"}));

    // A name that is no library is an error still.
    fs::remove(work / "ALL.po");
    r = disk({"-o", "ALL.po", "libs/ONE", "libs/ONE.NAM", "libs/THREE.NAM"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, disk_diagnostic("libs/THREE.DAT", ENOENT));
    expect_files(files(), inputs);
}

TEST_F(DiskRun, LibraryThatCannotBeOpenedWritesNothing)
{
    put_library("ART", graphics(1, 3));
    put("ART.po", "an image from before");
    inputs["ART.po"] = "an image from before";
    run_result r = disk({"ART", "MISSING", "ALSO.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, disk_diagnostic("MISSING.DAT", ENOENT) + disk_diagnostic("ALSO.DAT", ENOENT));
    expect_files(files(), inputs);
}

TEST_F(DiskRun, DatFileThatCannotBeReadWritesNothing)
{
    put_library("ART", graphics(1, 3));
    fs::create_directory(work / "BAD.DAT");
    inputs["BAD.DAT/"] = "";
    run_result r = disk({"ART", "BAD"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
#ifdef _WIN32
    EXPECT_EQ(r.err, disk_diagnostic("BAD.DAT", EACCES)); // a folder does not open
#else
    EXPECT_EQ(r.err, disk_diagnostic("BAD.DAT", EISDIR)); // it opens, but does not read
#endif
    expect_files(files(), inputs);
}

TEST_F(DiskRun, ImageGoesHereUnderTheFirstLibrarysName)
{
    put_library("dir.v2/ART", graphics(1, 1));
    run_result r = disk({"dir.v2/ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("dir.v2/ART.DAT: 1 page, 0 MiniPix files in ART\n"
                             "ART.po: 143360 bytes, volume ART, 25 of 280 blocks used\n"
                             "  ART: SET.A\n"));
    expect_files(files(), with_images({"ART.po"}));
}

TEST_F(DiskRun, NamFileThatCannotBeReadWritesNothing)
{
    put_library("ART", graphics(1, 3));
    fs::create_directory(work / "ART.NAM");
    inputs["ART.NAM/"] = "";
    run_result r = disk({"ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
#ifdef _WIN32
    EXPECT_EQ(r.err, disk_diagnostic("ART.NAM", EACCES));
#else
    EXPECT_EQ(r.err, disk_note("ART.NAM", "not a regular file"));
#endif
    expect_files(files(), inputs);
}

TEST_F(DiskRun, ImageThatCannotBePutWritesNothing)
{
    put_library("ART", graphics(1, 3));
    fs::create_directory(work / "ART.po");
    inputs["ART.po/"] = "";
    run_result r = disk({"ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
#ifdef _WIN32
    EXPECT_EQ(r.err, disk_diagnostic("ART.po", EACCES));
#else
    EXPECT_EQ(r.err, disk_diagnostic("ART.po", EISDIR));
#endif
    expect_files(files(), inputs);

    r = disk({"-o", "nowhere/ART.po", "ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, disk_diagnostic("nowhere/ART.po", ENOENT));
    expect_files(files(), inputs);
}

TEST_F(DiskRun, ImageThatCannotBeRenamedTakesBackTheOthers)
{
    // Ten images, one page each, of which only the tenth's name is longer
    // than a file name may be (255 bytes): renaming it fails after the nine
    // before it were renamed, and those nine go again.
    const std::string image(250, 'A');
    ASSERT_EQ((image + "-9.po").size(), 255u);
    put_library("ART", graphics(1, 90));
    // 7 blocks of loader, volume directory and bit map, 1 of the
    // subdirectory, 17 of the page: two pages do not fit 30 blocks.
    run_result r = disk({"-s", "30b", "-o", image + ".po", "ART"});
    std::string out = "ART.DAT: 10 pages, 0 MiniPix files in ART\n";
    for (int v = 1; v <= 10; ++v) {
        const std::string numbered_image = image + "-" + std::to_string(v);
        const std::string volume = v < 10 ? "AAAAAAAAAAAAA." + std::to_string(v) : "AAAAAAAAAAAA.10";
        out += numbered_image + ".po: 15360 bytes, volume " + volume + " (renamed from " + numbered_image +
               "), 25 of 30 blocks used\n  ART: SET." + set_letters[static_cast<std::size_t>(v - 1)] + "\n";
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(out));
#ifdef _WIN32
    // Which reason a name too long gets differs between Windows and Wine.
    const std::string named = console(disk_note(image + "-10.po", "")).substr(0, 20 + image.size());
    EXPECT_EQ(r.err.substr(0, named.size()), named);
#else
    EXPECT_EQ(r.err, disk_diagnostic(image + "-10.po", ENAMETOOLONG));
#endif
    expect_files(files(), inputs);
}

#ifndef _WIN32
// The entries of work whose names begin with ".vantrel-": temporary ones.
std::vector<std::string> temporaries(const fs::path& work)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.path().filename().string().rfind(".vantrel-", 0) == 0)
            found.push_back(entry.path().filename().string());
    return found;
}

// Four images on 30 blocks, of which images 1 and 3 stand from an earlier
// run. The commit renames 4 times (images 1 to 4), the earlier images 1 and
// 3 first given second names in the temporary directory; where a file
// system makes no such names (VANTREL_NO_LINKS), 6 times: the old image 1
// aside, image 1, image 2, the old image 3 aside, image 3, image 4.
class DiskCommit : public DiskRun {
protected:
    void SetUp() override
    {
        DiskRun::SetUp();
        put_library("ART", graphics(1, 36));
        for (int v : {1, 3}) {
            const std::string image = "SPLIT-" + std::to_string(v) + ".po";
            put(image, "image " + std::to_string(v) + " of an earlier run");
            inputs[image] = "image " + std::to_string(v) + " of an earlier run";
        }
        // The same run into a folder of its own, for what it writes.
        fs::create_directory(work / "fresh");
        report = disk({"-s", "30b", "-o", "fresh/SPLIT.po", "ART"}).out;
        for (int v = 1; v <= 4; ++v) {
            const std::string image = "SPLIT-" + std::to_string(v) + ".po";
            fresh[image] = read_file(work / "fresh" / image);
        }
        fs::remove_all(work / "fresh");
        for (std::size_t at = 0; (at = report.find("fresh/", at)) != std::string::npos;)
            report.erase(at, 6);
        EXPECT_EQ(fresh.size(), 4u);
    }

    run_result faulty(const std::string& fault, bool links = true, const std::string& also = "VANTREL_UNUSED=")
    {
        return disk({"-s", "30b", "-o", "SPLIT.po", "ART"},
                    {"LD_PRELOAD=" VANTREL_RENAME_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0", fault,
                     links ? "VANTREL_NO_LINKS=" : "VANTREL_NO_LINKS=1", also});
    }

    // The earlier images 1 and 3 back, images 2 and 4 gone.
    void put_earlier_images()
    {
        for (int v : {1, 3})
            write_file(work / ("SPLIT-" + std::to_string(v) + ".po"), inputs["SPLIT-" + std::to_string(v) + ".po"]);
        for (int v : {2, 4})
            fs::remove(work / ("SPLIT-" + std::to_string(v) + ".po"));
    }

    std::string report;                 // of a whole run
    std::map<std::string, bytes> fresh; // the images it writes
};

TEST_F(DiskCommit, ARenameThatFailsPutsBackEveryImageBeforeIt)
{
    struct failing_case {
        bool links;
        int call;
        int image; // the one being renamed
    };
    const failing_case cases[] = {{true, 1, 1},  {true, 2, 2},  {true, 3, 3},  {true, 4, 4},  {false, 1, 1},
                                  {false, 2, 1}, {false, 3, 2}, {false, 4, 3}, {false, 5, 3}, {false, 6, 4}};
    for (const auto& c : cases) {
        run_result r = faulty("VANTREL_RENAME_FAIL=" + std::to_string(c.call), c.links);
        const std::string shown = (c.links ? "rename " : "without links, rename ") + std::to_string(c.call);
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, report) << shown;
        EXPECT_EQ(r.err, disk_diagnostic("SPLIT-" + std::to_string(c.image) + ".po", EACCES)) << shown;
        expect_files(files(), inputs, shown);
    }
    // Without a fault every image is the new one.
    run_result r = faulty("VANTREL_RENAME_FAIL=7");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report);
    std::map<std::string, bytes> all = inputs;
    for (const auto& [name, data] : fresh)
        all[name] = data;
    expect_files(files(), all);
}

TEST_F(DiskCommit, AnEndingSignalWaitsUntilEveryImageIsUnderItsName)
{
    std::map<std::string, bytes> all = inputs;
    for (const auto& [name, data] : fresh)
        all[name] = data;
    for (int call = 1; call <= 10; ++call) {
        const bool links = call <= 4;
        const int rename = links ? call : call - 4;
        put_earlier_images();
        run_result r = faulty("VANTREL_RENAME_SIGNAL=" + std::to_string(rename), links);
        const std::string shown = (links ? "signal before rename " : "without links, signal before rename ") +
                                  std::to_string(rename);
        EXPECT_EQ(r.status, 128 + SIGTERM) << shown;
        EXPECT_EQ(r.out, report) << shown;
        EXPECT_EQ(r.err, "") << shown;
        expect_files(files(), all, shown);
    }
}

TEST_F(DiskCommit, TwoRunsAtOnceIntoOneDirectoryTakeTurns)
{
    // The first run stops at its first rename, its temporary directory full;
    // a second run in the same directory waits, saying for whom, until the
    // first is through, and then goes through whole.
    const fs::path signals = base / "signals";
    fs::create_directory(signals);
    run_result first;
    std::thread running([&] {
        first = disk({"-s", "30b", "-o", "SPLIT.po", "ART"},
                     {"LD_PRELOAD=" VANTREL_RENAME_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0",
                      "VANTREL_RENAME_PAUSE=" + signals.string()});
    });
    std::string pid;
    for (int waited = 0; waited < 3000 && pid.empty(); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fs::exists(signals / "paused"))
            pid = read_file(signals / "paused");
    }
    EXPECT_FALSE(pid.empty());
    EXPECT_EQ(temporaries(work).size(), 1u);
    put_library("OTHER", graphics(50, 1));
    const fs::path second_capture = base / "second";
    fs::create_directory(second_capture);
    const std::string waiting = "vantrel-disk: OTHER.po: waiting while process " + pid + " writes in its directory\n";
    run_result second;
    std::thread waiting_run([&] {
        run_limits limits;
        limits.environment = {"SOURCE_DATE_EPOCH", "TZ=UTC0"};
        second = run_program("vantrel-disk", work, second_capture, {"OTHER"}, limits);
    });
    bool said = false;
    for (int waited = 0; waited < 3000 && !said; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        said = fs::exists(second_capture / "stderr") && read_file(second_capture / "stderr") == waiting;
    }
    EXPECT_TRUE(said) << "the second run did not wait";
    EXPECT_FALSE(fs::exists(work / "OTHER.po"));
    write_file(signals / "go", "");
    running.join();
    waiting_run.join();
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, waiting);
    std::map<std::string, bytes> all = inputs;
    for (const auto& [name, data] : fresh)
        all[name] = data;
    all["OTHER.po"] = read_file(work / "OTHER.po");
    expect_files(files(), all);
}

TEST_F(DiskCommit, ARunKilledMidCommitIsFinishedByTheNext)
{
    // Killed just before a rename: with links, after the earlier image is
    // given its second name; without, after it is moved aside, when its
    // name is empty. The next run in the directory puts the rest of the
    // killed run's images under their names, so that the set is whole.
    struct killed_case {
        bool links;
        int rename;
        const char* held; // image 1 to 4: earlier, new, missing, absent
    };
    const killed_case cases[] = {
        {true, 1, "e-e-"}, {true, 3, "nne-"}, {true, 4, "nnn-"},
        {false, 2, "m-e-"}, {false, 5, "nnm-"},
    };
    put_library("OTHER", graphics(50, 1));
    for (const auto& c : cases) {
        const std::string shown =
            (c.links ? "killed before rename " : "without links, killed before rename ") + std::to_string(c.rename);
        put_earlier_images();
        fs::remove(work / "OTHER.po");
        const fs::path signals = base / "signals";
        fs::remove_all(signals);
        fs::create_directory(signals);
        run_result killed;
        std::thread running([&] {
            killed = faulty("VANTREL_RENAME_PAUSE=" + signals.string(), c.links,
                            "VANTREL_RENAME_PAUSE_AT=" + std::to_string(c.rename));
        });
        std::string pid;
        for (int waited = 0; waited < 3000 && pid.empty(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fs::exists(signals / "paused"))
            {
                const bytes written = read_file(signals / "paused");
                pid.assign(written.begin(), written.end());
            }
        }
        ASSERT_FALSE(pid.empty()) << shown;
        kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
        running.join();
        EXPECT_EQ(killed.status, 128 + SIGKILL) << shown;

        std::map<std::string, bytes> held = inputs;
        for (int v = 1; v <= 4; ++v) {
            const std::string image = "SPLIT-" + std::to_string(v) + ".po";
            const char state = c.held[v - 1];
            EXPECT_EQ(fs::exists(work / image), state == 'e' || state == 'n') << shown << ", " << image;
            if (state == 'e') {
                EXPECT_EQ(read_file(work / image), inputs[image]) << shown << ", " << image;
            }
            if (state == 'n') {
                EXPECT_EQ(read_file(work / image), fresh[image]) << shown << ", " << image;
                held[image] = fresh[image];
            }
        }
        EXPECT_EQ(temporaries(work).size(), 1u) << shown;

        // The next run in the directory finishes what the killed one began,
        // saying so, and removes what it left: every image is the new one.
        run_result next = disk({"OTHER"});
        EXPECT_EQ(next.status, 0) << shown;
        std::string finished;
        for (int v = 1; v <= 4; ++v)
            if (c.held[v - 1] != 'n')
                finished += "vantrel-disk: SPLIT-" + std::to_string(v) +
                            ".po: put in place, finishing a run that was stopped\n";
        EXPECT_EQ(next.err, finished) << shown;
        EXPECT_TRUE(temporaries(work).empty()) << shown;
        for (const auto& [name, data] : fresh)
            held[name] = data;
        held["OTHER.po"] = read_file(work / "OTHER.po");
        expect_files(files(), held, shown);
    }
}
#endif

TEST_F(DiskRun, WhatAKilledRunLeftIsRemovedByTheNext)
{
    put_library("ART", graphics(1, 3));
#ifdef _WIN32
    const long gone = 999999996; // no process has it
    const long alive = static_cast<long>(_getpid());
#else
    // A process that has ended, and this one, which is running.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    const long gone = static_cast<long>(child);
    const long alive = static_cast<long>(getpid());
#endif
    const std::string left = ".vantrel-" + std::to_string(gone) + "-0.tmp";
    const std::string going = ".vantrel-" + std::to_string(alive) + "-3.tmp";
    fs::create_directory(work / left);
    put(left + "/1", "half an image");
    put(left + "/2.old", "what stood under a name");
    fs::create_directory(work / going);
    put(going + "/1", "another run's image");
    // Not directories of a run, and not to be touched.
    put(".vantrel-" + std::to_string(gone) + "-1.tmp", "a file");
    put(".vantrel-" + std::to_string(gone) + "-x.tmp/1", "another name");
    inputs[going + "/"] = "";
    inputs[going + "/1"] = "another run's image";
    inputs[".vantrel-" + std::to_string(gone) + "-1.tmp"] = "a file";
    inputs[".vantrel-" + std::to_string(gone) + "-x.tmp/"] = "";
    inputs[".vantrel-" + std::to_string(gone) + "-x.tmp/1"] = "another name";
    run_result r = disk({"ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_files(files(), with_images({"ART.po"}));
}

TEST_F(DiskRun, StandardOutputThatCannotBeWrittenWritesNothing)
{
    run_limits limits;
    limits.stdout_to_full_device = true;
    limits.environment = {"SOURCE_DATE_EPOCH"};
    if (!limits_supported(limits))
        GTEST_SKIP() << "no full device on this platform";
    put_library("ART", graphics(1, 3));
    run_result r = run_tool("vantrel-disk", {"ART"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, disk_diagnostic("standard output", ENOSPC));
    expect_files(files(), inputs);
}

TEST_F(DiskRun, SetLargerThanTheVolumeIsRefused)
{
    const bytes nam = names(numbered_names(1, 9));
    put_library("ART", graphics(1, 9), &nam);
    // 7 + 1 + 17 + 9 * 3 = 52 blocks.
    run_result r = disk({"-s", "51b", "ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, disk_note(in_directory("ART", "SET.A"), "needs 52 blocks, more than a volume of 51 blocks holds"));
    expect_files(files(), inputs);

    r = disk({"-s", "52B", "ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("ART.DAT: 1 page, 9 MiniPix files in ART\n"
                             "ART.po: 26624 bytes, volume ART, 52 of 52 blocks used\n"
                             "  ART: SET.A\n"));
    prodos_volume_tree volume = volume_of("ART.po");
    EXPECT_EQ(used_blocks(image_bytes, volume), 52u);
}

TEST_F(DiskRun, SevenBlocksIsTheSmallestSize)
{
    // Loader, volume directory and bit map: a volume with room for nothing.
    put_library("EMPTY", "");
    run_result r = disk({"-s", "7b", "EMPTY"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("EMPTY.DAT: no graphics\n"
                             "EMPTY.po: 3584 bytes, volume EMPTY, 7 of 7 blocks used\n"));
    EXPECT_EQ(r.err, "");
    prodos_volume_tree volume = volume_of("EMPTY.po");
    EXPECT_EQ(volume.total_blocks, 7);
    EXPECT_EQ(used_blocks(image_bytes, volume), 7u);
    EXPECT_TRUE(volume.files.empty());
    expect_files(files(), with_images({"EMPTY.po"}));

    // A library that does not fit is refused for its size, not as a usage error.
    put_library("ART", graphics(1, 1));
    r = disk({"-s", "7b", "ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, disk_note(in_directory("ART", "SET.A"), "needs 25 blocks, more than a volume of 7 blocks holds"));
}

TEST_F(DiskRun, BlockCountsAreTheSizesTheyName)
{
    // 280 blocks of 512 bytes are a 140k floppy, 1600 an 800k one.
    put_library("ART", graphics(1, 2));
    struct size_case {
        std::string size;
        std::string same_as;
        std::string image_size;
    };
    const size_case cases[] = {{"280b", "140k", "143360"}, {"1600B", "800K", "819200"}};
    for (const auto& c : cases) {
        run_result r = disk({"-s", c.size, "ART"});
        EXPECT_EQ(r.status, 0) << c.size;
        EXPECT_EQ(r.err, "") << c.size;
        const bytes image = read_file(work / "ART.po");
        EXPECT_EQ(std::to_string(image.size()), c.image_size) << c.size;
        r = disk({"-s", c.same_as, "ART"});
        EXPECT_EQ(r.status, 0) << c.same_as;
        EXPECT_EQ(image, read_file(work / "ART.po")) << c.size;
    }
}

TEST_F(DiskRun, FullDiskWhenWritingTheImage)
{
    const fs::path small = small_disk();
    if (small.empty())
        GTEST_SKIP() << no_small_disk();
    auto empty_disk = [&small] {
        for (const auto& entry : fs::directory_iterator(small))
            fs::remove_all(entry.path());
    };
    empty_disk();
    const bytes library = graphics(1, 12);
    const bytes nam = names({"HEART", "STAR"});
    write_file(small / "ART.DAT", library);
    write_file(small / "ART.NAM", nam);
    run_limits limits;
    limits.environment = {"SOURCE_DATE_EPOCH"};
    run_result r = run_program("vantrel-disk", small, base, {"ART"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, disk_diagnostic("ART.po", ENOSPC));
    expect_files(tree(small), {{"ART.DAT", library}, {"ART.NAM", nam}});
    empty_disk();
}

TEST_F(DiskRun, SameInputsGiveTheSameBytesInEveryFormat)
{
    const bytes nam = names({"HEART", "STAR"});
    put_library("ART", graphics(1, 12), &nam);
    ASSERT_EQ(disk({"-o", "ONE.po", "ART"}).status, 0);
    const bytes one = read_file(work / "ONE.po");
    ASSERT_EQ(disk({"-o", "ONE.po", "ART"}).status, 0);
    EXPECT_TRUE(read_file(work / "ONE.po") == one);
    ASSERT_EQ(disk({"-o", "THREE.hdv", "ART"}).status, 0);
    ASSERT_EQ(disk({"-o", "FOUR.2MG", "ART"}).status, 0);
    // Only the volume name differs: byte 0 of the header entry in block 2
    // holds $F0 | name length, the name follows.
    bytes three = read_file(work / "THREE.hdv");
    ASSERT_EQ(three.size(), one.size());
    EXPECT_EQ(three.substr(1024 + 4, 6), "\xF5THREE");
    three.replace(1024 + 4, 6, "\xF3ONE\0\0", 6);
    EXPECT_TRUE(three == one);
    const bytes four = read_file(work / "FOUR.2MG");
    // The 2IMG header: "2IMG", creator, header size 64, version 1, format
    // 1 (ProDOS order), flags 0, 280 blocks, data at 64, 143360 bytes long,
    // no comment, no creator data.
    const bytes header = bytes("2IMGVNTR\x40\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00", 20) +
                         bytes("\x18\x01\x00\x00\x40\x00\x00\x00\x00\x30\x02\x00", 12) + bytes(32, '\0');
    ASSERT_EQ(four.size(), 64 + one.size());
    EXPECT_EQ(four.substr(0, 64), header);
    bytes four_blocks = four.substr(64);
    EXPECT_EQ(four_blocks.substr(1024 + 4, 5), "\xF4" "FOUR");
    four_blocks.replace(1024 + 4, 5, "\xF3ONE\0", 5);
    EXPECT_TRUE(four_blocks == one);
}

TEST_F(DiskRun, DatesComeFromTheLibrariesOrSourceDateEpoch)
{
    const bytes nam = names({"HEART"});
    put_library("OLD", graphics(1, 2), &nam, feb_2001);
    put_library("NEW", graphics(3, 2), nullptr, nov_2023);

    // Each library's files from its own .DAT, the volume from the latest.
    ASSERT_EQ(disk({"OLD", "NEW"}).status, 0);
    prodos_volume_tree volume = volume_of("OLD.po");
    EXPECT_EQ(volume.creation_date, nov_2023_words.date);
    EXPECT_EQ(volume.creation_time, nov_2023_words.time);
    ASSERT_EQ(volume.files.size(), 2u);
    expect_dates({volume.files[0]}, feb_2001_words, "OLD");
    expect_dates({volume.files[1]}, nov_2023_words, "NEW");

    struct epoch_case {
        std::string value;
        date_words when;
    };
    const epoch_case cases[] = {
        {"981173106", feb_2001_words},
        {"0", {70 << 9 | 1 << 5 | 1, 0}},              // 1970-01-01 00:00
        {"253402300799", {39 << 9 | 12 << 5 | 31, 23 << 8 | 59}}, // past 2039: the last ProDOS date
        {"", nov_2023_words},                            // empty: as if unset
    };
    for (const auto& c : cases) {
        ASSERT_EQ(disk({"-o", "EPOCH.po", "NEW", "OLD"}, {"SOURCE_DATE_EPOCH=" + c.value}).status, 0) << c.value;
        volume = volume_of("EPOCH.po");
        EXPECT_EQ(volume.creation_date, c.when.date) << c.value;
        EXPECT_EQ(volume.creation_time, c.when.time) << c.value;
        if (c.value.empty())
            continue;
        expect_dates(volume.files, c.when, "SOURCE_DATE_EPOCH=" + c.value);
    }

    // A volume of libraries without graphics holds no file to be dated
    // from: it is dated from the latest of them all the same.
    put_library("NONE", "", nullptr, feb_2001);
    put_library("NOTHING", "", nullptr, nov_2023);
    ASSERT_EQ(disk({"-o", "EMPTY.po", "NONE", "NOTHING"}).status, 0);
    volume = volume_of("EMPTY.po");
    EXPECT_TRUE(volume.files.empty());
    const prodos_date when = prodos_date_fields(volume.creation_date, volume.creation_time);
    EXPECT_EQ(when.year, 2023);
    EXPECT_EQ(when.month, 11);
    EXPECT_EQ(when.day, 14);
    EXPECT_EQ(when.hour, 22);
    EXPECT_EQ(when.minute, 13);
}

TEST_F(DiskRun, FileTimesAreLocalAndSourceDateEpochIsUtc)
{
#ifdef _WIN32
    const std::string new_york = "TZ=EST5EDT";
#else
    const std::string new_york = "TZ=America/New_York";
#endif
    constexpr std::int64_t july_2023 = 1688488500; // 2023-07-04 16:35:00 UTC
    put_library("SUMMER", graphics(1, 1), nullptr, july_2023);
    put_library("WINTER", graphics(2, 1), nullptr, feb_2001);
    struct zone_case {
        std::string tz;
        std::string epoch;
        date_words summer; // the SUMMER subdirectory and the volume
        date_words winter;
    };
    const zone_case cases[] = {
        // New York: 12:35 daylight time, and the evening before in standard time.
        {new_york, "", {23 << 9 | 7 << 5 | 4, 12 << 8 | 35}, {1 << 9 | 2 << 5 | 2, 23 << 8 | 5}},
        {"TZ=UTC0", "", {23 << 9 | 7 << 5 | 4, 16 << 8 | 35}, feb_2001_words},
        {"TZ=JST-9", "", {23 << 9 | 7 << 5 | 5, 1 << 8 | 35}, {1 << 9 | 2 << 5 | 3, 13 << 8 | 5}},
        // SOURCE_DATE_EPOCH is UTC wherever the run is.
        {new_york, "SOURCE_DATE_EPOCH=981173106", feb_2001_words, feb_2001_words},
    };
    for (const auto& c : cases) {
        std::vector<std::string> environment = {c.tz};
        if (!c.epoch.empty())
            environment.push_back(c.epoch);
        ASSERT_EQ(disk({"-o", "ZONE.po", "SUMMER", "WINTER"}, environment).status, 0) << c.tz;
        prodos_volume_tree volume = volume_of("ZONE.po");
        const std::string shown = c.tz + " " + c.epoch;
        EXPECT_EQ(volume.creation_date, c.summer.date) << shown;
        EXPECT_EQ(volume.creation_time, c.summer.time) << shown;
        ASSERT_EQ(volume.files.size(), 2u) << shown;
        expect_dates({volume.files[0]}, c.summer, shown + " SUMMER");
        expect_dates({volume.files[1]}, c.winter, shown + " WINTER");
    }
}

TEST_F(DiskRun, BadSourceDateEpochWritesNothing)
{
    put_library("ART", graphics(1, 2));
    for (const std::string value : {"abc", "-1", "+5", " 5", "5 ", "1.5", "0x10", "253402300800",
                                    "99999999999999999999999"}) {
        run_result r = disk({"ART"}, {"SOURCE_DATE_EPOCH=" + value});
        EXPECT_EQ(r.status, 1) << value;
        EXPECT_EQ(r.out, "") << value;
        EXPECT_EQ(r.err, disk_note("SOURCE_DATE_EPOCH",
                                   "not a number of seconds since 1970 up to 253402300799: \"" + value + "\""))
            << value;
        expect_files(files(), inputs, value);
    }
}

TEST_F(DiskRun, UsageErrorsExitWithStatus2)
{
    put_library("ART", graphics(1, 2));
    struct usage_case {
        std::vector<std::string> args;
        std::string err; // before the usage
    };
    const std::string not_a_size = "not a disk size: 140k, 800k, 32m or a number of blocks from 7b to 65535b\n";
    const usage_case cases[] = {
        {{}, ""},
        {{"-o", "X.po"}, ""},
        {{"-x", "ART"}, "vantrel-disk: -x: unknown option\n"},
        {{"ART", "--bogus"}, "vantrel-disk: --bogus: unknown option\n"},
        {{"ART", "-o"}, "vantrel-disk: -o: needs an argument\n"},
        {{"ART", "-s"}, "vantrel-disk: -s: needs an argument\n"},
        {{"-s", "12q", "ART"}, "vantrel-disk: -s 12q: " + not_a_size},
        {{"-s", "6b", "ART"}, "vantrel-disk: -s 6b: " + not_a_size},
        {{"-s", "6", "ART"}, "vantrel-disk: -s 6: " + not_a_size},
        {{"-s65536b", "ART"}, "vantrel-disk: -s65536b: " + not_a_size},
        {{"-s65536", "ART"}, "vantrel-disk: -s65536: " + not_a_size},
        {{"-s", "140kb", "ART"}, "vantrel-disk: -s 140kb: " + not_a_size},
        {{"-s", "b", "ART"}, "vantrel-disk: -s b: " + not_a_size},
        {{"-s", "1600k", "ART"}, "vantrel-disk: -s 1600k: " + not_a_size},
        {{"-s", "-800b", "ART"}, "vantrel-disk: -s -800b: " + not_a_size},
        // A number alone could be blocks or kilobytes: it is asked again.
        {{"-s", "800", "ART"}, "vantrel-disk: -s 800: a size needs its unit: 140k, 800k or 32m, or 800b for 800 blocks\n"},
        {{"-s140", "ART"}, "vantrel-disk: -s140: a size needs its unit: 140k, 800k or 32m, or 140b for 140 blocks\n"},
        {{"-s", "7", "ART"}, "vantrel-disk: -s 7: a size needs its unit: 140k, 800k or 32m, or 7b for 7 blocks\n"},
        {{"-s", "65535", "ART"},
         "vantrel-disk: -s 65535: a size needs its unit: 140k, 800k or 32m, or 65535b for 65535 blocks\n"},
        {{"-o", "ART.dsk", "ART"}, "vantrel-disk: -o ART.dsk: a DOS 3.3 disk image name: give --dos33 to write one\n"},
        {{"-o", "ART", "ART"},
         "vantrel-disk: -o ART: not a disk image name: it must end in .po, .hdv or .2mg (.dsk or .do with --dos33)\n"},
        {{"--dos33", "-oART.po", "ART"}, "vantrel-disk: -oART.po: not a DOS 3.3 disk image name: it must end in .dsk or .do\n"},
        {{"--dos33", "-s", "140k", "ART"}, "vantrel-disk: --dos33: not with -s: a DOS 3.3 disk is 140k\n"},
        {{"--dos33", "--add-to", "X.dsk", "ART"},
         "vantrel-disk: --dos33: not with --add-to: the disk's own file system is used\n"},
        {{"ART", "--gs", "--dos33"}, "vantrel-disk: --gs: not with --dos33: it types files on ProDOS disks\n"},
        {{"--pages", "ART"}, "vantrel-disk: --pages: only with --dos33 or --add-to: a ProDOS disk always holds them\n"},
        {{"--dos33=yes", "ART"}, "vantrel-disk: --dos33=yes: takes no argument\n"},
    };
    for (const auto& c : cases) {
        run_result r = disk(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err, console(c.err + disk_usage)) << shown;
        expect_files(files(), inputs, shown);
    }
}

TEST_F(DiskRun, OptionsAndLibrariesInAnyOrder)
{
    put_library("ART", graphics(1, 2));
    put_library("-DASH", graphics(3, 1));
    run_result r = disk({"ART", "-s140K", "-oOUT.po", "--", "-DASH"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("ART.DAT: 1 page, 0 MiniPix files in ART\n"
                             "-DASH.DAT: 1 page, 0 MiniPix files in X.DASH (renamed from -DASH)\n"
                             "OUT.po: 143360 bytes, volume OUT, 43 of 280 blocks used\n"
                             "  ART: SET.A\n"
                             "  X.DASH: SET.A\n"));
    EXPECT_EQ(r.err, "");
    expect_files(files(), with_images({"OUT.po"}));
}

TEST_F(DiskRun, LibraryWithoutGraphicsGivesNoSubdirectory)
{
    put_library("EMPTY", "");
    put_library("ART", graphics(1, 1));
    run_result r = disk({"EMPTY", "ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("EMPTY.DAT: no graphics\n"
                             "ART.DAT: 1 page, 0 MiniPix files in ART\n"
                             "EMPTY.po: 143360 bytes, volume EMPTY, 25 of 280 blocks used\n"
                             "  ART: SET.A\n"));
    expect_listing(list_volume(volume_of("EMPTY.po")), library_listing("ART", graphic(1), {}), "EMPTY.po");
}

} // namespace
} // namespace e2e
