// End-to-end runs of two programs at once on one target, each target a run
// reads and writes back or whose files it replaces: the second waits,
// saying for which process, until the first is through, and both changes
// are there at the end, as if they had run one after the other.
#include "e2e_support.h"
#include "prodos_reader.h"

#include <chrono>
#include <thread>

namespace e2e {
namespace {

#ifndef _WIN32
class OneWriter : public VantrelRun {
protected:
    struct both_runs {
        run_result first;
        run_result second;
    };

    static run_limits limits_with(std::vector<std::string> environment)
    {
        run_limits limits;
        environment.insert(environment.begin(), {"SOURCE_DATE_EPOCH=981173106", "TZ=UTC0"});
        limits.environment = environment;
        return limits;
    }

    // Runs first until its first rename, where it stops; then second, which
    // must say that it waits for first with a note on name; then lets first
    // go on. Each run's output is kept apart; the second's standard error
    // holds that note, then later.
    both_runs at_once(const std::string& program, const std::vector<std::string>& first_args,
                      const std::vector<std::string>& second_args, const std::string& name,
                      const std::string& later = "")
    {
        const fs::path signals = base / "signals";
        fs::remove_all(signals);
        fs::create_directory(signals);
        for (const char* capture : {"first", "second"}) {
            fs::remove_all(base / capture);
            fs::create_directory(base / capture);
        }
        both_runs runs;
        std::thread first([&] {
            runs.first = run_program(program, work, base / "first", first_args,
                                     limits_with({"LD_PRELOAD=" VANTREL_RENAME_FAULTS,
                                                  "ASAN_OPTIONS=verify_asan_link_order=0",
                                                  "VANTREL_RENAME_PAUSE=" + signals.string()}));
        });
        std::string pid;
        for (int waited = 0; waited < 3000 && pid.empty(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fs::exists(signals / "paused"))
                pid = read_file(signals / "paused");
        }
        EXPECT_FALSE(pid.empty()) << "the first run never came to its first rename";
        const std::string waiting = program + ": " + name + ": waiting while process " + pid + " writes in its directory\n";
        std::thread second([&] { runs.second = run_program(program, work, base / "second", second_args, limits_with({})); });
        bool said = false;
        const fs::path second_err = base / "second" / "stderr";
        for (int waited = 0; waited < 3000 && !said; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            said = fs::exists(second_err) && read_file(second_err).rfind(waiting, 0) == 0;
        }
        EXPECT_TRUE(said) << "the second run did not wait for the first";
        write_file(signals / "go", "");
        first.join();
        second.join();
        EXPECT_EQ(runs.first.status, 0) << runs.first.err;
        EXPECT_EQ(runs.first.err, "");
        EXPECT_EQ(runs.second.status, 0) << runs.second.err;
        EXPECT_EQ(runs.second.err, waiting + later);
        return runs;
    }

    run_result disk(const std::vector<std::string>& args)
    {
        return run_program("vantrel-disk", work, base, args, limits_with({}));
    }
};

TEST_F(OneWriter, TwoAddToRunsOnOneDiskBothAddTheirLibrary)
{
    put("ART.DAT", graphics(1, 4));
    put("BIRDS.DAT", graphics(20, 3));
    put("FISH.DAT", graphics(40, 2));
    ASSERT_EQ(disk({"-s", "800k", "-o", "DISK.po", "ART"}).status, 0);
    at_once("vantrel-disk", {"--add-to", "DISK.po", "BIRDS"}, {"--add-to", "DISK.po", "FISH"}, "DISK.po");
    prodos_volume_tree volume;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(read_file(work / "DISK.po"), volume, problems));
    EXPECT_EQ(problems, std::vector<std::string>{});
    for (const char* library : {"ART", "BIRDS", "FISH"})
        EXPECT_NE(find_prodos_file(volume, library), nullptr) << library << " is not on the disk";
    EXPECT_EQ(volume.file_count, 3);
    EXPECT_EQ(files().count(".vantrel.lock"), 0u);
}

TEST_F(OneWriter, TwoAppendRunsOnOneLibraryBothAddTheirGraphics)
{
    put("ART.DAT", graphic(1));
    put("ART.NAM", name_record("ONE"));
    put("b", minipix_of(graphic(2)));
    put("c", minipix_of(graphic(3)));
    const both_runs runs = at_once("vantrel-import", {"--append", "-o", "ART", "b"}, {"--append", "-o", "ART", "c"},
                                   "ART.DAT");
    EXPECT_EQ(runs.second.out, console("c: C, graphic 3 (A3)\n"
                                       "ART.DAT: 3 graphics (1 imported), ART.NAM: 3 names\n"));
    EXPECT_TRUE(read_file(work / "ART.DAT") == graphic(1) + graphic(2) + graphic(3)) << "a run's graphics lost";
    EXPECT_EQ(read_file(work / "ART.NAM"), name_record("ONE") + name_record("B") + name_record("C"));
    EXPECT_EQ(files().size(), 4u); // ART.DAT, ART.NAM, b and c: nothing left beside them
}

TEST_F(OneWriter, TwoImportRunsOntoOneLibraryLeaveTheSecondsWhole)
{
    put("a", minipix_of(graphic(1)));
    put("b", minipix_of(graphic(2)));
    put("c", minipix_of(graphic(3)));
    at_once("vantrel-import", {"-o", "ART", "a", "b"}, {"-o", "ART", "c"}, "ART.DAT");
    EXPECT_TRUE(read_file(work / "ART.DAT") == graphic(3)) << "not the second run's graphics";
    EXPECT_EQ(read_file(work / "ART.NAM"), name_record("C"));
    EXPECT_EQ(files().size(), 5u);
}

TEST_F(OneWriter, TwoDiskRunsOntoOneImageNameLeaveEachSetWhole)
{
    // The first run makes four images, the second two: after both, the
    // second's two, then the first's last two, which the second says stand
    // from an earlier run.
    put("ART.DAT", graphics(1, 36));
    put("OTHER.DAT", graphics(100, 18));
    std::map<std::string, bytes> made[2];
    const char* libraries[] = {"ART", "OTHER"};
    for (int run = 0; run < 2; ++run) {
        fs::create_directory(work / "fresh");
        ASSERT_EQ(disk({"-s", "30b", "-o", "fresh/SPLIT.po", libraries[run]}).status, 0);
        made[run] = tree(work / "fresh");
        fs::remove_all(work / "fresh");
    }
    ASSERT_EQ(made[0].size(), 4u);
    ASSERT_EQ(made[1].size(), 2u);
    const both_runs runs = at_once("vantrel-disk", {"-s", "30b", "-o", "SPLIT.po", "ART"},
                                   {"-s", "30b", "-o", "SPLIT.po", "OTHER"}, "SPLIT-1.po",
                                   "vantrel-disk: SPLIT-3.po and SPLIT-4.po are from an earlier run and stay\n");
    std::map<std::string, bytes> expected = {{"ART.DAT", graphics(1, 36)}, {"OTHER.DAT", graphics(100, 18)}};
    for (const auto& [name, data] : made[0])
        expected[name] = data;
    for (const auto& [name, data] : made[1])
        expected[name] = data;
    EXPECT_TRUE(files() == expected) << "a set of images from both runs, or something left";
}
#endif

} // namespace
} // namespace e2e
