// End-to-end runs of vantrel and vantrel-png on what the atomic path leaves:
// nothing after runs that are killed, a run never stopped by leftovers, runs
// at once into one directory, files synced before they replace others,
// unchanged files left alone, and earlier page images said.
#include "e2e_support.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

#ifndef _WIN32
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

namespace e2e {
namespace {

bytes names(const std::vector<std::string>& texts)
{
    bytes all;
    for (const auto& text : texts)
        all += name_record(text);
    return all;
}

// A library of count graphics from first on, each named G1, G2, ...
struct named_library {
    bytes dat;
    bytes nam;
};

named_library library_of(int first, int count)
{
    named_library library{graphics(first, count), ""};
    for (int n = 1; n <= count; ++n)
        library.nam += name_record(std::string(1, 'G').append(std::to_string(n)));
    return library;
}

// Every file a run of library makes in ART, and the library itself.
std::map<std::string, bytes> made_from(const named_library& library)
{
    std::map<std::string, bytes> files{{"ART.DAT", library.dat}, {"ART.NAM", library.nam}};
    add_set_files(files, "ART", library.dat);
    const int count = static_cast<int>(library.dat.size() / 572);
    for (int n = 1; n <= count; ++n)
        files["ART/G" + std::to_string(n)] = minipix_of(library.dat.substr(static_cast<std::size_t>(n - 1) * 572, 572));
    return files;
}

// The two ways a file is written: unnamed where the system has them, and
// under a temporary name.
struct write_mode {
    const char* what;
    std::vector<std::string> environment;
};
const write_mode write_modes[] = {{"the system's way", {}}, {"temporary names", {named_temporary_files}}};

class DurableRun : public VantrelRun {
protected:
    void put_library(const named_library& library)
    {
        put("ART.DAT", library.dat);
        put("ART.NAM", library.nam);
    }
};

TEST_F(DurableRun, LeftoversOfEndedRunsNeverStopARun)
{
    // A thousand temporary files of runs that are gone (numbers no process
    // has), one of a process whose number is this one's but which started
    // at another time, and one of this process, which is running.
    for (const auto& mode : write_modes) {
        fs::remove_all(work);
        fs::create_directory(work);
        const named_library library = library_of(1, 20);
        put_library(library);
        for (unsigned long long n = 0; n < 1000; ++n)
            put("ART/" + temporary_name({4200000 + 4 * (n % 250), 1 + n / 250}, n), "left by a killed run");
        const process_identity self = this_process();
        const std::string running = temporary_name(self, 0);
        put("ART/" + running, "being written by a run");
        if (self.start != 0)
            put("ART/" + temporary_name({self.pid, self.start + 1}, 0), "left by a run with this number before");
        run_limits limits;
        limits.environment = mode.environment;
        run_result r = run({"ART"}, limits);
        EXPECT_EQ(r.status, 0) << mode.what;
        EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(3, 20))) << mode.what;
        EXPECT_EQ(r.err, "") << mode.what;
        auto expected = made_from(library);
        expected["ART/" + running] = "being written by a run";
        EXPECT_EQ(files(), expected) << mode.what;
    }
}

#ifdef __linux__
// The record a run killed while renaming its set leaves in its temporary
// directory: for each member, its device and file number, whether a file
// stood under its final name (and that file's numbers), and that name.
std::string set_record_of(const fs::path& member, const std::string& final_name)
{
    struct stat status {};
    EXPECT_EQ(lstat(member.c_str(), &status), 0) << member;
    std::string record = std::to_string(static_cast<unsigned long long>(status.st_dev)) + " " +
                         std::to_string(static_cast<unsigned long long>(status.st_ino)) + " 0 0 0 " + final_name;
    record += '\0';
    return record;
}

// Whoever may write the output directory swaps a leftover temporary
// directory for a link to a directory of someone else's, over and over,
// while runs clean the leftover up: no file of that other directory is ever
// removed or renamed away, not even by the finishing of a set that one
// written there names, and the leftover goes once it is seen as itself.
TEST_F(DurableRun, ALeftoverSwappedForALinkLeadsTheCleanUpNowhereElse)
{
    put("ART.DAT", graphics(1, 3));
    fs::create_directory(work / "out");
    fs::create_directory(work / "other");
    const std::vector<std::string> members = {"1", "2", "3", "1.old", "1.name", "2.old"};
    for (int n = 1; n <= 20; ++n)
        put("other/" + std::to_string(n), "someone else's");
    for (const auto& name : members)
        put("other/" + name, "someone else's");
    // A set whose member is the other directory's file 1, to go under a
    // free name beside the leftover.
    put("other/set", set_record_of(work / "other" / "1", "taken.po"));
    const auto others = tree(work / "other");
    // A number no process has: Linux gives none past 2^22.
    const fs::path left = work / "out" / ".vantrel-999999990-0.tmp";
    const fs::path link = work / "out" / "swap";
    fs::create_directory_symlink(work / "other", link);
    const auto leave = [&] {
        fs::create_directory(left);
        for (int n = 1; n <= 20; ++n)
            write_file(left / std::to_string(n), "left by a killed run");
        for (const auto& name : members)
            write_file(left / name, "left by a killed run");
        write_file(left / "set", set_record_of(left / "1", "finished.po"));
    };
    for (int run = 0; run < 150 && !HasFailure(); ++run) {
        if (!fs::exists(fs::symlink_status(left)))
            leave();
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop)
                renameat2(AT_FDCWD, left.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        });
        run_result r = run_tool("vantrel-disk", {"-o", "out/x.po", "ART"});
        stop = true;
        swapper.join();
        EXPECT_EQ(r.status, 0) << r.err;
        if (fs::is_symlink(left)) {
            ASSERT_EQ(renameat2(AT_FDCWD, left.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
        }
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(tree(work / "other"), others) << "run " << run;
        EXPECT_FALSE(fs::exists(fs::symlink_status(work / "out" / "taken.po"))) << "run " << run;
        if (!fs::exists(fs::symlink_status(left))) {
            // Its set was finished, from the leftover itself.
            EXPECT_EQ(read_file(work / "out" / "finished.po"), "left by a killed run") << "run " << run;
            fs::remove(work / "out" / "finished.po");
        }
    }
    // The clean-up is not simply refused: a leftover met as itself, with
    // nothing swapping it, goes, its set finished from it. (How many go
    // while the swapping runs depends on how the two threads are scheduled.)
    if (!fs::exists(fs::symlink_status(left)))
        leave();
    run_result r = run_tool("vantrel-disk", {"-o", "out/x.po", "ART"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(left)));
    EXPECT_EQ(read_file(work / "out" / "finished.po"), "left by a killed run");
    EXPECT_EQ(tree(work / "other"), others);
}
#endif

#ifdef __linux__
// A run whose temporary directory is made but cannot be opened (too few
// descriptors, as `ulimit -n 5` leaves; a device that cannot read it) fails
// with the reason, naming the file it was to write, and leaves nothing
// behind: no temporary directory, no file.
TEST_F(DurableRun, ATemporaryDirectoryThatCannotBeOpenedIsNotLeft)
{
    struct fault_case {
        const char* what;
        run_limits limits;
        int error_number;
    };
    run_limits few_descriptors;
    few_descriptors.open_files_limit = 5;
    const fault_case faults[] = {
        {"ulimit -n 5", few_descriptors, EMFILE},
        {"EIO opening it",
         {.environment = {"LD_PRELOAD=" VANTREL_RENAME_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0",
                          "VANTREL_TEMP_DIRECTORY_OPEN_FAIL=1"}},
         EIO},
    };
    struct program_case {
        const char* program;
        std::vector<std::string> args;
        const char* named;
        const char* out;
    };
    const program_case programs[] = {
        {"vantrel-disk", {"--dos33", "-o", "d/x.dsk", "ART"}, "d/x.dsk", ""},
        {"vantrel-disk", {"-o", "d/x.po", "ART"}, "d/x.po", ""},
        {"vantrel-import", {"-o", "d/LIB", "a"}, "d/LIB.DAT", "a: A, graphic 1 (A1)\n"},
    };
    for (const auto& fault : faults) {
        for (const auto& p : programs) {
            const std::string shown = std::string(fault.what) + ", " + p.program + " " + p.args[0];
            fs::remove_all(work);
            fs::create_directories(work / "d");
            put("ART.DAT", graphics(1, 3));
            put("a", minipix_of(graphic(7)));
            const auto before = files();
            const run_result r = run_tool(p.program, p.args, fault.limits);
            EXPECT_EQ(r.status, 1) << shown;
            EXPECT_EQ(r.out, p.out) << shown;
            EXPECT_EQ(r.err, std::string(p.program) + ": " + p.named + ": " + std::strerror(fault.error_number) + "\n")
                << shown;
            EXPECT_TRUE(files() == before) << shown << ": something left";
        }
    }
}
#endif

TEST_F(DurableRun, FilesAreSyncedBeforeTheyReplaceOthersAndTheDirectoryAtTheEnd)
{
    // Graphics 1, 2 and 10 are named; a second run of other graphics names
    // graphic 3 too, whose name is free.
    for (const auto& mode : write_modes) {
        fs::remove_all(work);
        fs::create_directory(work);
        const fs::path log = base / "calls";
        fs::remove(log);
        run_limits limits;
        limits.environment = mode.environment;
        limits.environment.push_back("VANTREL_TEST_FILE_CALL_LOG=" + log.string());
        const auto calls = [&](const std::vector<std::string>& lines) {
            std::string text;
            for (const auto& line : lines)
                text += line + "\n";
            return text;
        };
        const auto in_art = [](const std::string& name) { return in_directory("ART", name); };
#ifdef _WIN32
        const std::vector<std::string> directory_synced; // NTFS journals its directories
#else
        const std::vector<std::string> directory_synced{"sync-directory ART"};
#endif
        const auto with_directory = [&](std::vector<std::string> lines) {
            lines.insert(lines.end(), directory_synced.begin(), directory_synced.end());
            return lines;
        };
        bytes nam = names({"HEART", "STAR", "", "", "", "", "", "", "", "SUN"});
        put("ART.DAT", graphics(1, 10));
        put("ART.NAM", nam);
        run_result r = run({"ART"}, limits);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(log), calls(with_directory({"link " + in_art("HEART"), "link " + in_art("STAR"),
                                                        "link " + in_art("SET.A"), "link " + in_art("SUN"),
                                                        "link " + in_art("SET.B")})));

        fs::remove(log);
        nam = names({"HEART", "STAR", "MOON", "", "", "", "", "", "", "SUN"});
        put("ART.DAT", graphics(21, 10));
        put("ART.NAM", nam);
        r = run({"ART"}, limits);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(2, 4)));
        EXPECT_EQ(read_file(log),
                  calls(with_directory({"sync " + in_art("HEART"), "rename " + in_art("HEART"), "sync " + in_art("STAR"),
                                        "rename " + in_art("STAR"), "link " + in_art("MOON"), "sync " + in_art("SET.A"),
                                        "rename " + in_art("SET.A"), "sync " + in_art("SUN"), "rename " + in_art("SUN"),
                                        "sync " + in_art("SET.B"), "rename " + in_art("SET.B")})));

        // Nothing changed: nothing is written, and there is nothing to sync.
        fs::remove(log);
        r = run({"ART"}, limits);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(2, 4)));
        EXPECT_EQ(read_file(log), "") << mode.what;
    }
}

// Limits that have a run log its file calls to log, in environment.
run_limits logging_calls(const fs::path& log, std::vector<std::string> environment)
{
    run_limits limits;
    limits.environment = std::move(environment);
    limits.environment.push_back("VANTREL_TEST_FILE_CALL_LOG=" + log.string());
    return limits;
}

// What the log of a run in the working directory ends with: NTFS journals
// its directories, which are never synced there.
#ifdef _WIN32
const std::string working_directory_synced;
#else
const std::string working_directory_synced = "sync-directory .\n";
#endif

// A log with the process number in each temporary directory's name as PID.
std::string with_pid_named(const std::string& log)
{
    std::string named;
    const std::string prefix = ".vantrel-";
    for (std::size_t at = 0; at < log.size();) {
        if (log.compare(at, prefix.size(), prefix) == 0) {
            named += prefix + "PID";
            at += prefix.size();
            while (at < log.size() && log[at] >= '0' && log[at] <= '9')
                ++at;
        } else {
            named += log[at++];
        }
    }
    return named;
}

// What a vantrel-disk run logs as it writes its images' set down before
// renaming them: the record synced, and the directory that holds it.
#ifdef _WIN32
const std::string set_recorded = "sync .vantrel-PID-0.tmp\\set\n";
#else
const std::string set_recorded = "sync .vantrel-PID-0.tmp/set\nsync-directory .vantrel-PID-0.tmp\n";
#endif

TEST_F(DurableRun, VantrelPngSyncsItsPictureBeforeRenamingIt)
{
    for (const auto& mode : write_modes) {
        fs::remove_all(work);
        fs::create_directory(work);
        const fs::path log = base / "calls";
        fs::remove(log);
        run_limits limits = logging_calls(log, mode.environment);
        put("PAGE", bytes(8192, '\x01'));
        run_result r = run_tool("vantrel-png", {"PAGE"}, limits);
        EXPECT_EQ(r.status, 0) << r.err;
        // Under a free name nothing is lost if it fails to be written back:
        // it is left to the sync of its directory and file system at the
        // end of the run, which finds the error. One that replaces another
        // is synced before it does.
        EXPECT_EQ(read_file(log), "link PAGE.png\n" + working_directory_synced) << mode.what;
        fs::remove(log);
        put("PAGE", bytes(8192, '\x02'));
        r = run_tool("vantrel-png", {"PAGE"}, limits);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(log), "sync PAGE.png\nrename PAGE.png\n" + working_directory_synced) << mode.what;
    }
}

TEST_F(DurableRun, VantrelPngSyncsEachDirectoryOnceAfterItsLastPicture)
{
    // Pictures in two directories: each directory synced once, at the end,
    // after every picture of the run is under its name.
    for (const auto& mode : write_modes) {
        fs::remove_all(work);
        fs::create_directory(work);
        fs::create_directory(work / "SUB");
        const fs::path log = base / "calls";
        fs::remove(log);
        const run_limits limits = logging_calls(log, mode.environment);
        put("ONE", bytes(8192, '\x01'));
        put("TWO", bytes(8192, '\x02'));
        put(in_directory("SUB", "THREE"), bytes(8192, '\x03'));
        const run_result r = run_tool("vantrel-png", {"ONE", in_directory("SUB", "THREE"), "TWO"}, limits);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string sub = in_directory("SUB", "");
#ifdef _WIN32
        const std::string sub_synced;
#else
        const std::string sub_synced = "sync-directory " + sub + "\n";
#endif
        EXPECT_EQ(read_file(log), "link ONE.png\nlink " + sub + "THREE.png\nlink TWO.png\n" +
                                      working_directory_synced + sub_synced)
            << mode.what;
    }
}

TEST_F(DurableRun, VantrelDiskSyncsEveryImageBeforeAnyRename)
{
    const fs::path log = base / "calls";
    const run_limits limits = logging_calls(log, {});
    const named_library library = library_of(1, 100);
    put("ART.DAT", library.dat);
    put("ART.NAM", library.nam);
    // Two 140k images; the first time under free names, then over both,
    // then over the first only (the second name freed before the run):
    // each image synced before the set is recorded, under a free name too,
    // and after the renames only the directory.
    struct sync_case {
        bool first_there, second_there;
        std::string calls;
    };
    const std::string both_synced = "sync ART-1.po\nsync ART-2.po\n" + set_recorded + working_directory_synced;
    const sync_case cases[] = {
        {false, false, both_synced},
        {true, true, both_synced},
        {true, false, both_synced},
    };
    for (const auto& c : cases) {
        if (!c.first_there)
            fs::remove(work / "ART-1.po");
        if (!c.second_there)
            fs::remove(work / "ART-2.po");
        fs::remove(log);
        run_result r = run_tool("vantrel-disk", {"-s", "140k", "-o", "ART.po", "ART.DAT"}, limits);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(with_pid_named(read_file(log)), c.calls) << c.first_there << c.second_there;
        EXPECT_TRUE(fs::exists(work / "ART-2.po"));
        EXPECT_FALSE(fs::exists(work / "ART-3.po"));
    }
    // Added to a disk: the disk is replaced through the atomic path.
    put("ONE.DAT", graphics(1, 1));
    fs::remove(log);
    run_result r = run_tool("vantrel-disk", {"--add-to", "ART-2.po", "ONE.DAT"}, limits);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(log), "sync ART-2.po\nrename ART-2.po\n" + working_directory_synced);
}

TEST_F(DurableRun, VantrelImportSyncsBothFilesBeforeAnyRename)
{
    // A new library, one over it and one appended to it: each file synced
    // before the set is recorded, under a free name too, and after the
    // renames only the directory.
    const fs::path log = base / "calls";
    const run_limits limits = logging_calls(log, {});
    put("a", minipix_of(graphic(1)));
    const std::string both_synced = "sync LIB.NAM\nsync LIB.DAT\n" + set_recorded + working_directory_synced;
    const std::vector<std::string> runs[] = {{"-o", "LIB", "a"}, {"-o", "LIB", "a"}, {"--append", "-o", "LIB", "a"}};
    for (const auto& args : runs) {
        fs::remove(log);
        const run_result r = run_tool("vantrel-import", args, limits);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(with_pid_named(read_file(log)), both_synced) << args[0];
    }
    EXPECT_TRUE(read_file(work / "LIB.DAT") == graphic(1) + graphic(1));
}

#ifdef __linux__
// Once the files of a run are under their names, a failing sync of their
// directory fails the run (status 1) and says that they are in place but
// cannot be told to be on the disk: each file that is, or the directory of
// a run of many files. The files are what a run without the fault makes.
TEST_F(DurableRun, ASyncFailingAfterTheRenamesSaysTheFilesAreInPlace)
{
    struct program_case {
        const char* program;
        std::vector<std::string> args;
        std::vector<std::string> named; // what the failure is said of
        bool many = false;              // a run of many files, said of their directory
    };
    const program_case programs[] = {
        {"vantrel-import", {"-o", "d/LIB", "a"}, {"d/LIB.NAM", "d/LIB.DAT"}},
        {"vantrel-import", {"--append", "-o", "d/HAVE", "a"}, {"d/HAVE.NAM", "d/HAVE.DAT"}},
        {"vantrel-disk", {"-s", "30b", "-o", "d/x.po", "ART"}, {"d/x-1.po", "d/x-2.po"}},
        {"vantrel-disk", {"--dos33", "-o", "d/x.dsk", "ART"}, {"d/x.dsk"}},
        {"vantrel-disk", {"--add-to", "d/H.po", "ART"}, {"d/H.po"}},
        {"vantrel", {"d/ART"}, {"d/ART"}, true},
        {"vantrel-png", {"d/ART"}, {"d/"}, true},
    };
    const fs::path clean = base / "clean";
    const auto fill = [](const fs::path& directory) {
        fs::remove_all(directory);
        fs::create_directories(directory / "d");
        write_file(directory / "ART.DAT", graphics(1, 12));
        write_file(directory / "d" / "ART.DAT", graphics(1, 3));
        write_file(directory / "d" / "HAVE.DAT", graphics(20, 2));
        write_file(directory / "a", minipix_of(graphic(7)));
    };
    fill(clean);
    ASSERT_EQ(run_program("vantrel-disk", clean, base, {"-o", "d/H.po", "d/HAVE"}, {.environment = {"TZ=UTC0"}}).status,
              0);
    const bytes disk = read_file(clean / "d" / "H.po");
    const std::string reason = std::strerror(EIO);
    for (const auto& p : programs) {
        const std::string shown = std::string(p.program) + " " + p.args[0];
        fill(clean);
        write_file(clean / "d" / "H.po", disk);
        const run_result expected =
            run_program(p.program, clean, base, p.args, {.environment = {"TZ=UTC0", "SOURCE_DATE_EPOCH=981173106"}});
        ASSERT_EQ(expected.status, 0) << shown << ": " << expected.err;
        fill(work);
        write_file(work / "d" / "H.po", disk);
        const run_result r = run_tool(p.program, p.args,
                                      {.environment = {"LD_PRELOAD=" VANTREL_RENAME_FAULTS,
                                                       "ASAN_OPTIONS=verify_asan_link_order=0",
                                                       "VANTREL_DIRECTORY_SYNC_FAIL=/" + p.named[0].substr(0, p.named[0].find('/', 0)) +
                                                           (p.program == std::string("vantrel") ? "/ART" : ""),
                                                       "TZ=UTC0", "SOURCE_DATE_EPOCH=981173106"}});
        std::string said;
        for (const auto& name : p.named)
            said += std::string(p.program) + ": " + name + ": " +
                    (p.many ? "the files are in place, but their write-back could not be confirmed: "
                            : "in place, but its write-back could not be confirmed: ") +
                    reason + "\n";
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, expected.out) << shown;
        EXPECT_EQ(r.err, said) << shown;
        EXPECT_TRUE(files() == tree(clean)) << shown << ": other files than a run without the fault makes";
    }
}
#endif

TEST_F(DurableRun, EarlierPageImagesPastTheLastOneMadeAreSaid)
{
    struct earlier_case {
        int earlier, now; // graphics in the library on the earlier run and now
        std::string err;
    };
    const earlier_case cases[] = {
        {40, 12, "vantrel: ART: SET.C to SET.E are from an earlier run and stay\n"},
        {20, 12, "vantrel: ART: SET.C is from an earlier run and stays\n"},
        {12, 12, ""},
        {12, 30, ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        put("ART.DAT", graphics(1, c.earlier));
        ASSERT_EQ(run({"ART"}).status, 0);
        std::map<std::string, bytes> expected;
        add_set_files(expected, "ART", graphics(1, c.earlier));
        put("ART.DAT", graphics(100, c.now));
        add_set_files(expected, "ART", graphics(100, c.now));
        expected["ART.DAT"] = graphics(100, c.now);
        run_result r = run({"ART"});
        EXPECT_EQ(r.status, 0) << c.earlier << " " << c.now;
        EXPECT_EQ(r.err, console(c.err)) << c.earlier << " " << c.now;
        EXPECT_EQ(files(), expected) << c.earlier << " " << c.now;
    }
}

TEST_F(DurableRun, EarlierPagesAreNamedAsTheyStand)
{
    struct standing_case {
        std::vector<std::string> pages;       // page images left by an earlier run
        std::vector<std::string> directories; // directories standing at page names
        std::string err;
    };
    const standing_case cases[] = {
        {{"SET.D", "SET.9"}, {"SET.E"}, "vantrel: ART: SET.D and SET.9 are from an earlier run and stay\n"},
        {{"SET.B", "SET.C", "SET.F", "SET.G", "SET.H", "SET.Y", "SET.0", "SET.1", "SET.3"},
         {},
         "vantrel: ART: SET.B, SET.C, SET.F to SET.H, SET.Y to SET.1 and SET.3 are from an earlier run and stay\n"},
        {{"SET.D", "SET.F"}, {"SET.E"}, "vantrel: ART: SET.D and SET.F are from an earlier run and stay\n"},
        {{"SET.9"}, {"SET.B"}, "vantrel: ART: SET.9 is from an earlier run and stays\n"},
        {{}, {"SET.E"}, ""},
    };
    const bytes library = graphics(1, 3);
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        put("ART.DAT", library);
        std::map<std::string, bytes> expected = {{"ART.DAT", library}};
        add_set_files(expected, "ART", library);
        for (const auto& page : c.pages) {
            put("ART/" + page, "earlier page");
            expected["ART/" + page] = "earlier page";
        }
        for (const auto& directory : c.directories) {
            fs::create_directories(work / "ART" / directory);
            expected["ART/" + directory + "/"] = "";
        }
        run_result r = run({"ART"});
        EXPECT_EQ(r.status, 0) << c.err;
        EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1))) << c.err;
        EXPECT_EQ(r.err, console(c.err));
        EXPECT_EQ(files(), expected) << c.err;
    }
}

#ifndef _WIN32

// Starts vantrel on ART in work with these environment changes, its output
// to out and err; gives its process number.
pid_t start_vantrel(const fs::path& work, const std::vector<std::string>& environment, const fs::path& out,
                    const fs::path& err)
{
    const std::string program = (fs::path(VANTREL_BIN_DIR) / "vantrel").string();
    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in == -1 || out_fd == -1 || err_fd == -1 || dup2(in, 0) == -1 || dup2(out_fd, 1) == -1 ||
            dup2(err_fd, 2) == -1 || chdir(work.c_str()) != 0)
            _exit(126);
        for (const auto& change : environment) {
            const std::size_t equals = change.find('=');
            setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
        }
        execl(program.c_str(), program.c_str(), "ART", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int wait_for(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    return status;
}

TEST_F(DurableRun, RunsKilledAtAnyMomentLeaveNothingALaterRunTripsOver)
{
    // A full library, converted again and again into one directory by runs
    // killed at random moments, half of them over the files of another
    // library; then one run to its end.
    const named_library first = library_of(1, 291);
    const named_library second = library_of(300, 291);
    std::mt19937 random(20260101);
    for (const auto& mode : write_modes) {
        fs::remove_all(work);
        fs::create_directory(work);
        put_library(first);
        const auto began = std::chrono::steady_clock::now();
        ASSERT_EQ(wait_for(start_vantrel(work, mode.environment, base / "out", base / "err")), 0);
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                 began);
        int killed_early = 0;
        for (int kill_number = 0; kill_number < 36; ++kill_number) {
            put_library(kill_number % 2 == 0 ? second : first);
            const pid_t child = start_vantrel(work, mode.environment, base / "out", base / "err");
            ASSERT_GT(child, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<long long>(0, whole.count())(random)));
            kill(child, SIGKILL);
            const int status = wait_for(child);
            killed_early += WIFSIGNALED(status) ? 1 : 0;
        }
        EXPECT_GT(killed_early, 12) << mode.what << ": the runs ended before they were killed";
        put_library(first);
        run_result r = run({"ART"}, {.environment = mode.environment});
        EXPECT_EQ(r.status, 0) << mode.what;
        EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(33, 291)) << mode.what;
        EXPECT_EQ(r.err, "") << mode.what;
        EXPECT_TRUE(files() == made_from(first)) << mode.what << ": files left or wrong";
    }
}

TEST_F(DurableRun, TwoRunsAtOnceIntoOneDirectoryBothFinishWithTheirFiles)
{
    const named_library one = library_of(1, 291);
    const named_library other = library_of(300, 291);
    for (const auto& mode : write_modes) {
        fs::remove_all(work);
        fs::create_directory(work);
        for (int round = 0; round < 4; ++round) {
            const named_library& library = round % 2 == 0 ? one : other;
            put_library(library);
            const pid_t a = start_vantrel(work, mode.environment, base / "out-a", base / "err-a");
            const pid_t b = start_vantrel(work, mode.environment, base / "out-b", base / "err-b");
            ASSERT_GT(a, 0);
            ASSERT_GT(b, 0);
            EXPECT_EQ(wait_for(a), 0) << mode.what << " " << round << ": " << read_file(base / "err-a");
            EXPECT_EQ(wait_for(b), 0) << mode.what << " " << round << ": " << read_file(base / "err-b");
            for (const char* out : {"out-a", "out-b"})
                EXPECT_EQ(read_file(base / out), banner() + directory_line("ART") + summary(33, 291))
                    << mode.what << " " << round;
            EXPECT_TRUE(files() == made_from(library)) << mode.what << " " << round << ": files left or wrong";
        }
    }
}

TEST_F(DurableRun, UnchangedFilesAreLeftAloneAndOthersReplaced)
{
    const bytes library = graphics(1, 12);
    const bytes nam = names({"HEART", "STAR", "MOON"});
    put("ART.DAT", library);
    put("ART.NAM", nam);
    ASSERT_EQ(run({"ART"}).status, 0);
    const fs::path art = work / "ART";
    // Every file dated back, so that a file written again shows.
    const auto long_ago = fs::last_write_time(work / "ART.DAT") - std::chrono::hours(24 * 365 * 10);
    for (const auto& entry : fs::directory_iterator(art))
        fs::last_write_time(entry.path(), long_ago);
    // HEART now holds other bytes of its size; STAR is a hard link to a file
    // with its very bytes, SET.B a symbolic link to one.
    write_file(art / "HEART", minipix_of(graphic(99)));
    fs::last_write_time(art / "HEART", long_ago);
    write_file(work / "star-kept", read_file(art / "STAR"));
    fs::remove(art / "STAR");
    fs::create_hard_link(work / "star-kept", art / "STAR");
    write_file(work / "page-kept", read_file(art / "SET.B"));
    fs::remove(art / "SET.B");
    fs::create_symlink("../page-kept", art / "SET.B");
    struct stat before_moon {}, before_page {};
    ASSERT_EQ(stat((art / "MOON").c_str(), &before_moon), 0);
    ASSERT_EQ(stat((art / "SET.A").c_str(), &before_page), 0);
    struct stat before_heart {};
    ASSERT_EQ(stat((art / "HEART").c_str(), &before_heart), 0);

    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(2, 3));
    EXPECT_EQ(r.err, "vantrel: ART.NAM: graphics 4 to 12 get no MiniPix file: it holds only 3 names\n");
    std::map<std::string, bytes> expected{{"ART.DAT", library},
                                          {"ART.NAM", nam},
                                          {"star-kept", minipix_of(graphic(2))},
                                          {"page-kept", page_image_of({graphic(10), graphic(11), graphic(12)})},
                                          {"ART/HEART", minipix_of(graphic(1))},
                                          {"ART/STAR", minipix_of(graphic(2))},
                                          {"ART/MOON", minipix_of(graphic(3))}};
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);
    for (const auto& [name, was] : {std::pair{"MOON", before_moon}, std::pair{"SET.A", before_page}}) {
        struct stat now {};
        ASSERT_EQ(stat((art / name).c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino) << name << " was written again";
        EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec) << name << " was touched";
        EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec) << name << " was touched";
    }
    struct stat heart {};
    ASSERT_EQ(stat((art / "HEART").c_str(), &heart), 0);
    EXPECT_NE(heart.st_ino, before_heart.st_ino);
    EXPECT_EQ(fs::hard_link_count(art / "STAR"), 1u);
    EXPECT_EQ(fs::hard_link_count(work / "star-kept"), 1u);
    EXPECT_FALSE(fs::is_symlink(art / "SET.B"));
}

#endif

} // namespace
} // namespace e2e
