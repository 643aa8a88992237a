// The conversion walk: what it hands to a destination and when, and that it
// carries nothing over from one run to the next.
#include "convert/conversion_walk.h"
#include "vantrel/vantrel_run.h"

#include "page_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string graphic(int n)
{
    std::string record(572, '\0');
    std::mt19937 random(static_cast<unsigned>(n));
    for (auto& byte : record)
        byte = static_cast<char>(random());
    return record;
}

// "G1", "G2", ...: built without operator+ on a literal, which GCC 12 warns
// about wrongly (-Wrestrict).
std::string numbered(int n)
{
    std::string name = std::to_string(n);
    name.insert(0, 1, 'G');
    return name;
}

std::string event(const char* what, const char* name)
{
    std::string text = what;
    text.append(1, ' ').append(name);
    return text;
}

std::string name_record(const std::string& text)
{
    std::string record = text;
    record.resize(16, '\0');
    return record;
}

// Records every call of the walk, and the bytes it was given.
class recording_destination final : public conversion_destination {
public:
    int begin() override
    {
        events.push_back("begin");
        return 0;
    }
    int open_page(const char* name) override
    {
        events.push_back(event("open", name));
        return std::string(name) == fail_at ? -1 : 0;
    }
    int finish_page(const char* name, const page_image& page) override
    {
        events.push_back(event("finish", name));
        files[name] = std::string(page.begin(), page.end());
        return 0;
    }
    minipix_result put_minipix(const char* name, const minipix_bytes& file) override
    {
        events.push_back(event("minipix", name));
        files[name] = std::string(file.begin(), file.end());
        return minipix_result::made;
    }
    void names_ended() override { events.push_back("names end"); }
    void say_held() override { events.push_back("say held"); }

    std::string fail_at;
    std::vector<std::string> events;
    std::map<std::string, std::string> files;
};

struct walk_run {
    walk_totals totals;
    std::vector<std::string> events;
    std::map<std::string, std::string> files;
};

walk_run walk(const std::string& dat, const std::string* nam, const std::string& fail_at = "")
{
    auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    memory_library_reader library(bytes(dat), dat.size(), nam ? bytes(*nam) : nullptr, nam ? nam->size() : 0);
    recording_destination dest;
    dest.fail_at = fail_at;
    console out{"test"};
    walk_buffers buffers;
    walk_totals totals = convert_library(library, {"ART.DAT", "ART.NAM"}, dest, out, buffers);
    return {totals, dest.events, dest.files};
}

TEST(ConversionWalk, HandsEachFileToTheDestinationInOrder)
{
    std::string dat, nam;
    for (int n = 1; n <= 10; ++n) {
        dat += graphic(n);
        nam += name_record(numbered(n));
    }
    walk_run r = walk(dat, &nam);
    std::vector<std::string> expected{"begin", "open SET.A"};
    for (int n = 1; n <= 9; ++n)
        expected.push_back(event("minipix", numbered(n).c_str()));
    expected.insert(expected.end(), {"finish SET.A", "open SET.B", "minipix G10", "finish SET.B"});
    EXPECT_EQ(r.events, expected);
    EXPECT_EQ(r.totals.pages, 2);
    EXPECT_EQ(r.totals.minipix, 10);
    EXPECT_FALSE(r.totals.failed);
    EXPECT_TRUE(r.totals.ended);
    EXPECT_EQ(r.files["G10"], graphic(10) + "\xFF\xFF\xFF\xFF");

    // SET.B: graphic 10 at position 0, everything else as cleared.
    const auto* page = reinterpret_cast<const unsigned char*>(r.files["SET.B"].data());
    const std::string g10 = graphic(10);
    const auto* record = reinterpret_cast<const unsigned char*>(g10.data());
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 280; ++x)
            ASSERT_EQ(layout::lit(page, x, y), x < 88 && y < 52 && !layout::ink(record, y, x)) << x << "," << y;
}

TEST(ConversionWalk, RunsAgainWithNothingCarriedOver)
{
    std::string dat;
    for (int n = 1; n <= 300; ++n)
        dat += graphic(n);
    const std::string nam = name_record("ONE") + name_record("SET.A") + name_record("");
    walk_run first = walk(dat, &nam);
    walk_run second = walk(dat, &nam);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.files, second.files);
    EXPECT_EQ(first.totals.pages, 33);
    EXPECT_EQ(first.totals.minipix, 1); // SET.A and the empty name give none
    EXPECT_FALSE(first.totals.ended);   // stopped after the 33 sets
    EXPECT_EQ(first.events[1], "open SET.A");
    EXPECT_EQ(first.events.back(), "finish SET.9");
}

TEST(ConversionWalk, PageThatCannotBeOpenedEndsTheWalk)
{
    std::string dat, nam;
    for (int n = 1; n <= 30; ++n) {
        dat += graphic(n);
        nam += name_record(numbered(n));
    }
    walk_run r = walk(dat, &nam, "SET.C");
    EXPECT_EQ(r.totals.pages, 2);
    EXPECT_EQ(r.totals.minipix, 18);
    EXPECT_TRUE(r.totals.failed);
    EXPECT_EQ(r.events.back(), "open SET.C");
}

TEST(ConversionWalk, NoNamesNoMinipix)
{
    walk_run r = walk(graphic(1) + graphic(2), nullptr);
    EXPECT_EQ(r.events, (std::vector<std::string>{"begin", "open SET.A", "finish SET.A"}));
    EXPECT_EQ(r.totals.minipix, 0);
}

// A reader that gives whole records, then, at a chosen read, the end (and
// the end ever after) or an error, after which it gives whole records
// again: a walk that reads on after an error shows in what it makes.
struct scripted_stream {
    int stop_at = -1; // the 0-based read that gives `stop`; -1 for never
    record_read stop = record_read::end;
    int reads = 0;

    record_read next(unsigned char* out, std::size_t size, int seed)
    {
        int n = reads++;
        if (stop_at >= 0 && n >= stop_at && (n == stop_at || stop == record_read::end)) {
            if (stop == record_read::error)
                errno = EIO;
            return stop;
        }
        std::memset(out, seed + n, size);
        return record_read::whole;
    }
};

class scripted_reader final : public library_reader {
public:
    scripted_reader(scripted_stream graphics, scripted_stream names, bool has_names)
        : graphics_(graphics), names_(names), has_names_(has_names)
    {
    }
    record_read read_graphic(graphic_record& record) override { return graphics_.next(record.data(), record.size(), 1); }
    record_read read_name(::name_record& record) override
    {
        record_read got = names_.next(record.data(), record.size(), 0);
        if (got == record_read::whole) // "N1", "N2", ...: a distinct name each
            std::snprintf(reinterpret_cast<char*>(record.data()), record.size(), "N%d", names_.reads);
        return got;
    }
    bool has_names() const override { return has_names_; }

    scripted_stream graphics_;
    scripted_stream names_;
    bool has_names_;
};

TEST(ConversionWalk, FailuresAndEndsOfTheInputs)
{
    constexpr record_read whole_on = record_read::whole; // never given: the stream goes on
    const struct {
        const char* what;
        int graphics_stop;
        record_read graphics_how;
        int names_stop;
        record_read names_how;
        bool has_names;
        int pages, minipix;
        bool failed, ended;
        int graphic_reads, name_reads;
        const char* report;
    } cases[] = {
        {"no graphics at all", 0, record_read::end, -1, whole_on, true, 0, 0, false, true, 1, 0, ""},
        {"a read error at once", 0, record_read::error, -1, whole_on, true, 0, 0, true, true, 1, 0,
         "test: ART.DAT: Input/output error\n"},
        {"a read error at graphic 12", 11, record_read::error, -1, whole_on, true, 2, 11, true, true, 12, 11,
         "test: ART.DAT: Input/output error\n"},
        {"the library ends at graphic 10", 10, record_read::end, -1, whole_on, true, 2, 10, false, true, 11, 10, ""},
        {"never more than 291 graphics", -1, whole_on, -1, whole_on, true, 33, 291, false, false, 291, 291, ""},
        // The names' end is told once, and nothing read past it.
        {"names end after 4", 20, record_read::end, 4, record_read::end, true, 3, 4, false, true, 21, 5, ""},
        {"a name read error stops the names", 20, record_read::end, 4, record_read::error, true, 3, 4, true, true,
         21, 5, "test: ART.NAM: Input/output error\n"},
        {"no .NAM file", 20, record_read::end, -1, whole_on, false, 3, 0, false, true, 21, 0, ""},
    };
    for (const auto& c : cases) {
        scripted_reader library({c.graphics_stop, c.graphics_how}, {c.names_stop, c.names_how}, c.has_names);
        recording_destination dest;
        console out{"test"};
        walk_buffers buffers;
        testing::internal::CaptureStderr();
        walk_totals totals = convert_library(library, {"ART.DAT", "ART.NAM"}, dest, out, buffers);
        std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(totals.pages, c.pages) << c.what;
        EXPECT_EQ(totals.minipix, c.minipix) << c.what;
        EXPECT_EQ(totals.failed, c.failed) << c.what;
        EXPECT_EQ(totals.ended, c.ended) << c.what;
        EXPECT_EQ(library.graphics_.reads, c.graphic_reads) << c.what;
        EXPECT_EQ(library.names_.reads, c.name_reads) << c.what;
        EXPECT_EQ(report, c.report) << c.what;
        // Every page begun is finished, and each MiniPix file made is counted.
        int opened = 0, finished = 0, minipix = 0;
        for (const auto& e : dest.events) {
            opened += e.rfind("open ", 0) == 0;
            finished += e.rfind("finish ", 0) == 0;
            minipix += e.rfind("minipix ", 0) == 0;
        }
        EXPECT_EQ(opened, c.pages) << c.what;
        EXPECT_EQ(finished, c.pages) << c.what;
        EXPECT_EQ(minipix, c.minipix) << c.what;
        // The end of the names follows the last name made; what the
        // destination holds back is said before each report of the walk's.
        const bool names_end = c.has_names && c.names_how == record_read::end && c.names_stop >= 0 &&
                               (c.graphics_stop < 0 || c.names_stop < c.graphics_stop);
        const auto end_at = std::find(dest.events.begin(), dest.events.end(), "names end");
        EXPECT_EQ(std::count(dest.events.begin(), dest.events.end(), "names end"), names_end ? 1 : 0) << c.what;
        if (names_end) {
            ASSERT_NE(end_at, dest.events.begin()) << c.what;
            EXPECT_EQ(*(end_at - 1), "minipix N" + std::to_string(c.names_stop)) << c.what;
        }
        EXPECT_EQ(std::count(dest.events.begin(), dest.events.end(), "say held"), *c.report != '\0' ? 1 : 0)
            << c.what;
    }
}

std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        found[fs::relative(entry.path(), root).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return found;
}

TEST(VantrelRun, TwiceInOneProcessGivesTheSameFiles)
{
    const fs::path dir = fs::temp_directory_path() / ("vantrel-twice-" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    std::string dat, nam;
    for (int n = 1; n <= 20; ++n) {
        dat += graphic(n);
        nam += name_record(numbered(n));
    }
    std::ofstream(dir / "ART.DAT", std::ios::binary) << dat;
    std::ofstream(dir / "ART.NAM", std::ios::binary) << nam;
    std::string library = (dir / "ART").string();
    char* argv[] = {const_cast<char*>("vantrel"), library.data(), nullptr};

    console out{"vantrel"};
    ASSERT_EQ(run_vantrel(2, argv, out), 0);
    const auto first = tree(dir);
    fs::remove_all(dir / "ART");
    ASSERT_EQ(run_vantrel(2, argv, out), 0);
    EXPECT_EQ(tree(dir), first);
    EXPECT_EQ(first.count("ART/SET.A"), 1u);
    EXPECT_EQ(first.count("ART/SET.C"), 1u);
    EXPECT_EQ(first.count("ART/SET.D"), 0u);
    EXPECT_EQ(first.count("ART/G20"), 1u);
    fs::remove_all(dir);
}

} // namespace
