// End-to-end runs of vantrel-import over a library already there: its .DAT
// and .NAM files are both the new ones or both as they were, whether the run
// fails on the second file or is killed between the two.
#include "e2e_support.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/types.h>
#endif

namespace e2e {
namespace {

class LibraryPair : public VantrelRun {
protected:
    void SetUp() override
    {
        VantrelRun::SetUp();
        // The earlier library: 100 graphics, 57,200 bytes, with 1,600 bytes
        // of names.
        for (int n = 1; n <= 100; ++n) {
            std::string name = std::to_string(n);
            name.insert(0, 1, 'N');
            earlier_nam += name_record(name);
        }
        put("LIBX.DAT", graphics(1, 100));
        put("LIBX.NAM", earlier_nam);
        put("a", minipix_of(graphic(500)));
    }

    run_result import(const std::vector<std::string>& args, const run_limits& limits = {})
    {
        return run_tool("vantrel-import", args, limits);
    }

    bytes earlier_nam;
};

// A file-size limit that the names stay under and the graphics do not
// (ulimit -f 100: 51,200 bytes).
TEST_F(LibraryPair, AFileTooLargeForTheLimitLeavesBothEarlierFiles)
{
    struct limit_case {
        const char* what;
        std::vector<std::string> args;
        const char* written; // the line a run without the limit adds
        bytes dat;           // and the graphics it writes
    };
    // -o from a directory of 100 graphics vantrel made, and --append of one
    // more graphic to the 100 there.
    put("ART.DAT", graphics(200, 100));
    ASSERT_EQ(run({"ART"}).status, 0);
    const limit_case cases[] = {
        {"-o over the library", {"-o", "LIBX", "ART"}, "LIBX.DAT: 100 graphics (100 imported), LIBX.NAM: 100 names\n",
         graphics(200, 100)},
        {"--append to it", {"--append", "-o", "LIBX", "a"}, "LIBX.DAT: 101 graphics (1 imported), LIBX.NAM: 101 names\n",
         graphics(1, 100) + graphic(500)},
    };
    for (const auto& c : cases) {
        put("LIBX.DAT", graphics(1, 100));
        put("LIBX.NAM", earlier_nam);
        const std::map<std::string, bytes> before = files();
        run_limits limits;
        limits.file_size_limit = 100 * 512;
        if (!limits_supported(limits))
            GTEST_SKIP() << "no file size limit on this platform";
        limits.ignore_file_size_signal = true;
        run_result failed = import(c.args, limits);
        EXPECT_EQ(failed.status, 1) << c.what;
        const std::string reason = std::strerror(EFBIG);
        EXPECT_EQ(failed.err, "vantrel-import: LIBX.DAT: " + reason + "\n") << c.what;
        EXPECT_TRUE(files() == before) << c.what << ": the earlier library changed, or something was left";

        // Without the limit the same run says just one more line: that the
        // library is written.
        run_result whole = import(c.args);
        EXPECT_EQ(whole.status, 0) << c.what;
        EXPECT_EQ(whole.out, failed.out + console(c.written)) << c.what;
        EXPECT_TRUE(read_file(work / "LIBX.DAT") == c.dat) << c.what;
    }
}

// A disk that has room for the new names but not for the new graphics
// beside the earlier library.
TEST_F(LibraryPair, AFullDiskLeavesBothEarlierFiles)
{
    const fs::path disk = small_disk();
    if (disk.empty())
        GTEST_SKIP() << no_small_disk();
    for (const auto& entry : fs::directory_iterator(disk))
        fs::remove_all(entry.path());
    // A page of the disk for each earlier file; the new graphics take two.
    write_file(disk / "LIBX.DAT", graphics(1, 7));
    write_file(disk / "LIBX.NAM", earlier_nam.substr(0, 7 * 16));
    put("ART.DAT", graphics(200, 12));
    ASSERT_EQ(run({"ART"}).status, 0);
    const std::string library = (disk / "LIBX").string();
    run_result failed = import({"-o", library, "ART"});
    EXPECT_EQ(failed.status, 1);
    const std::string reason = std::strerror(ENOSPC);
    EXPECT_EQ(failed.err, console("vantrel-import: " + library + ".DAT: " + reason + "\n"));
    EXPECT_TRUE(tree(disk) == (std::map<std::string, bytes>{{"LIBX.DAT", graphics(1, 7)},
                                                             {"LIBX.NAM", earlier_nam.substr(0, 7 * 16)}}))
        << "the earlier library changed, or something was left";
    // The same run with room says just one more line.
    run_result whole = import({"-o", "LIBX", "ART"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out, failed.out + console("LIBX.DAT: 12 graphics (12 imported), LIBX.NAM: 12 names\n"));
    for (const auto& entry : fs::directory_iterator(disk))
        fs::remove_all(entry.path());
}

#ifndef _WIN32
class KilledPair : public LibraryPair {
protected:
    // Runs vantrel-import -o LIBX a, killed with SIGKILL just before rename
    // call number rename (links refused when not links).
    void kill_at(int rename, bool links)
    {
        const fs::path signals = base / "signals";
        fs::remove_all(signals);
        fs::create_directory(signals);
        run_result killed;
        std::thread running([&] {
            run_limits limits;
            limits.environment = {"LD_PRELOAD=" VANTREL_RENAME_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0",
                                  "VANTREL_RENAME_PAUSE=" + signals.string(),
                                  "VANTREL_RENAME_PAUSE_AT=" + std::to_string(rename),
                                  links ? "VANTREL_NO_LINKS=" : "VANTREL_NO_LINKS=1"};
            killed = import({"-o", "LIBX", "a"}, limits);
        });
        std::string pid;
        for (int waited = 0; waited < 3000 && pid.empty(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fs::exists(signals / "paused"))
                pid = read_file(signals / "paused");
        }
        EXPECT_FALSE(pid.empty()) << "never came to rename " << rename;
        if (!pid.empty())
            kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
        running.join();
        EXPECT_EQ(killed.status, 128 + SIGKILL);
    }
};

// Killed with SIGKILL just before one of the renames that put the files
// under their names: the next run in the directory finishes the set before
// it reads anything, so that both are the new ones, and says which it put
// in place; --append then adds to the new library.
TEST_F(KilledPair, ARunKilledBetweenTheTwoFilesIsFinishedByTheNext)
{
    struct killed_case {
        bool links;
        int rename;
        const char* held; // .NAM then .DAT: earlier, new or missing
    };
    // With links, one rename each (.NAM first); without, each earlier file
    // is moved aside first.
    const killed_case cases[] = {
        {true, 1, "ee"}, {true, 2, "ne"}, {false, 2, "me"}, {false, 3, "ne"}, {false, 4, "nm"},
    };
    const bytes new_dat = graphic(500);
    const bytes new_nam = name_record("A");
    put("b", minipix_of(graphic(501)));
    for (const auto& c : cases) {
        const std::string shown =
            (c.links ? "killed before rename " : "without links, killed before rename ") + std::to_string(c.rename);
        put("LIBX.DAT", graphics(1, 100));
        put("LIBX.NAM", earlier_nam);
        fs::remove(work / "OTHER.DAT");
        fs::remove(work / "OTHER.NAM");
        const std::map<std::string, bytes> before = files();
        SCOPED_TRACE(shown);
        kill_at(c.rename, c.links);
        const std::string names[] = {"LIBX.NAM", "LIBX.DAT"};
        const bytes* fresh[] = {&new_nam, &new_dat};
        for (int f = 0; f < 2; ++f) {
            const char state = c.held[f];
            EXPECT_EQ(fs::exists(work / names[f]), state != 'm') << shown << ", " << names[f];
            if (state != 'm') {
                EXPECT_EQ(read_file(work / names[f]), state == 'n' ? *fresh[f] : before.at(names[f]))
                    << shown << ", " << names[f];
            }
        }

        // The next run writing in the directory puts the rest in place.
        run_result next = import({"--append", "-o", "LIBX", "b"});
        EXPECT_EQ(next.status, 0) << shown;
        EXPECT_EQ(next.out, console("b: B, graphic 2 (A2)\n"
                                    "LIBX.DAT: 2 graphics (1 imported), LIBX.NAM: 2 names\n"))
            << shown;
        std::string finished;
        for (int f = 0; f < 2; ++f)
            if (c.held[f] != 'n')
                finished += "vantrel-import: " + names[f] + ": put in place, finishing a run that was stopped\n";
        EXPECT_EQ(next.err, finished) << shown;
        std::map<std::string, bytes> after = before;
        after["LIBX.DAT"] = new_dat + graphic(501);
        after["LIBX.NAM"] = new_nam + name_record("B");
        EXPECT_TRUE(files() == after) << shown << ": not both new, or something was left";
    }
}

// Once a name the killed run had renamed onto, or one it had yet to, holds
// another file, the set is no longer the killed run's to finish: the next
// run removes what it left and changes no name.
TEST_F(KilledPair, ANameChangedSinceTheKillIsLeftAsItIs)
{
    put("b", minipix_of(graphic(501)));
    const char* changed[] = {"LIBX.NAM", "LIBX.DAT"};
    for (const char* name : changed) {
        SCOPED_TRACE(name);
        put("LIBX.DAT", graphics(1, 100));
        put("LIBX.NAM", earlier_nam);
        fs::remove(work / "OTHER.DAT");
        fs::remove(work / "OTHER.NAM");
        kill_at(2, true); // the .NAM renamed, the .DAT not
        fs::remove(work / name);
        put(name, "the user's own");
        std::map<std::string, bytes> after = files();
        for (auto it = after.begin(); it != after.end();)
            it = it->first.rfind(".vantrel-", 0) == 0 ? after.erase(it) : std::next(it);
        run_result next = import({"-o", "OTHER", "b"});
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.err, "");
        after["OTHER.DAT"] = graphic(501);
        after["OTHER.NAM"] = name_record("B");
        EXPECT_TRUE(files() == after) << "a name changed, or something was left";
    }
}
#endif

} // namespace
} // namespace e2e
