// End-to-end runs of two programs at once on one target, each target a run
// reads and writes back or whose files it replaces: the second waits,
// saying for which process, until the first is through, and both changes
// are there at the end, as if they had run one after the other.
#include "e2e_support.h"
#include "prodos_reader.h"

#include <chrono>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// The name the hold on a directory once took, with whatever of the user's
// stands under it: their own file, a hard link of that name to a file in
// another directory, a symbolic link to nowhere or to a directory, a FIFO.
// Every run that holds the directory goes through, makes what a run in a
// directory without it makes, and leaves it exactly as it was; nor is any
// other name left in the directory.
TEST_F(OneWriter, NothingOfTheUsersIsTheLock)
{
    const fs::path elsewhere = base / "elsewhere";
    struct standing_case {
        const char* what;
        std::function<void(const fs::path& at)> make;
        std::function<void(const fs::path& at)> check;
    };
    const auto regular_holding = [](const fs::path& at, const bytes& text, std::uint64_t links) {
        struct stat status {};
        ASSERT_EQ(lstat(at.c_str(), &status), 0) << at;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << at;
        EXPECT_EQ(status.st_nlink, links) << at;
        EXPECT_EQ(read_file(at), text) << at;
    };
    const standing_case cases[] = {
        {"the user's own file", [](const fs::path& at) { write_file(at, "my precious notes\n"); },
         [&](const fs::path& at) { regular_holding(at, "my precious notes\n", 1); }},
        {"a hard link to a file elsewhere",
         [&](const fs::path& at) {
             write_file(elsewhere / "keep.txt", "kept elsewhere\n");
             fs::create_hard_link(elsewhere / "keep.txt", at);
         },
         [&](const fs::path& at) {
             regular_holding(at, "kept elsewhere\n", 2);
             regular_holding(elsewhere / "keep.txt", "kept elsewhere\n", 2);
         }},
        {"a symbolic link to nowhere", [](const fs::path& at) { fs::create_symlink("no/such/file", at); },
         [](const fs::path& at) {
             ASSERT_TRUE(fs::is_symlink(fs::symlink_status(at)));
             EXPECT_EQ(fs::read_symlink(at), "no/such/file");
         }},
        {"a symbolic link to a directory",
         [&](const fs::path& at) { fs::create_directory_symlink(elsewhere, at); },
         [&](const fs::path& at) {
             ASSERT_TRUE(fs::is_symlink(fs::symlink_status(at)));
             EXPECT_EQ(fs::read_symlink(at), elsewhere);
             EXPECT_EQ(tree(elsewhere).size(), 0u);
         }},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         [](const fs::path& at) {
             struct stat status {};
             ASSERT_EQ(lstat(at.c_str(), &status), 0);
             EXPECT_TRUE(S_ISFIFO(status.st_mode));
         }},
    };
    struct run_case {
        const char* program;
        std::vector<std::string> args;
    };
    const run_case runs[] = {
        {"vantrel-disk", {"-o", "DISK.po", "ART"}},
        {"vantrel-disk", {"--add-to", "HAVE.po", "ART"}},
        {"vantrel-disk", {"--dos33", "-o", "DISK.dsk", "ART"}},
        {"vantrel-import", {"-o", "LIB", "a"}},
        {"vantrel-import", {"--append", "-o", "LIB", "a"}},
    };
    const fs::path clean = base / "clean";
    const auto fill = [](const fs::path& directory) {
        fs::remove_all(directory);
        fs::create_directories(directory);
        write_file(directory / "ART.DAT", graphics(1, 4));
        write_file(directory / "LIB.DAT", graphic(9));
        write_file(directory / "a", minipix_of(graphic(10)));
    };
    fill(clean);
    ASSERT_EQ(run_program("vantrel-disk", clean, base, {"-s", "140k", "-o", "HAVE.po", "LIB"}, limits_with({})).status,
              0);
    const bytes have = read_file(clean / "HAVE.po");
    for (const auto& c : cases) {
        for (const auto& r : runs) {
            const std::string shown = std::string(c.what) + ", " + r.program + " " + r.args[0];
            fill(clean);
            write_file(clean / "HAVE.po", have);
            const run_result expected = run_program(r.program, clean, base, r.args, limits_with({}));
            ASSERT_EQ(expected.status, 0) << shown << ": " << expected.err;
            fs::remove_all(elsewhere);
            fs::create_directory(elsewhere);
            fill(work);
            write_file(work / "HAVE.po", have);
            const fs::path standing = work / ".vantrel.lock";
            c.make(standing);
            const run_result got = run_program(r.program, work, base, r.args, limits_with({}));
            EXPECT_EQ(got.status, 0) << shown;
            EXPECT_EQ(got.out, expected.out) << shown;
            EXPECT_EQ(got.err, "") << shown;
            c.check(standing);
            fs::remove(standing);
            EXPECT_TRUE(files() == tree(clean)) << shown << ": other files, or something left";
        }
    }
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
