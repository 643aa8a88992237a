// The conversion walk: what it hands to a destination and when, and that it
// carries nothing over from one run to the next.
#include "convert/conversion_walk.h"
#include "vantrel/vantrel_run.h"

#include "page_layout.h"

#include <gtest/gtest.h>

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
