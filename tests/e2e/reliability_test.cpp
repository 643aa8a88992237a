// End-to-end runs of vantrel under real faults: nothing the user owns is
// lost, nothing is written through a link, and every failure is reported.
#include "e2e_support.h"

#include <cerrno>

#ifndef _WIN32
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mount.h>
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

// "G1", "G2", ...
[[maybe_unused]] std::string numbered(int n)
{
    std::string name = std::to_string(n);
    name.insert(0, 1, 'G');
    return name;
}

// Whether any file below root has a temporary file's name.
[[maybe_unused]] bool temporary_files_left(const std::map<std::string, bytes>& files)
{
    // Keys are paths relative to the scanned root, so a match anywhere in a path counts, directory
    // parts included; an empty map gives false.
    for (const auto& [name, content] : files)
        if (name.find(".vantrel-") != std::string::npos)
            return true;
    return false;
}

#ifndef _WIN32
// Whether process pid holds a file open in directory (under /proc on Linux;
// elsewhere it cannot be told and is taken as so).
bool writes_in(pid_t pid, const fs::path& directory)
{
    // Each entry under /proc/<pid>/fd is a link to whatever that descriptor has open, so reading
    // the links shows which files the process holds.
    const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    // Any failure to see the descriptor directory also answers true, so a caller that polls on
    // this stops waiting instead of spinning.
    if (!fs::is_directory(descriptors, error))
        return true;
    // The trailing slash keeps a sibling such as ART2 from matching ART, and canonical makes the
    // prefix comparable with the resolved link targets.
    const std::string prefix = fs::canonical(directory).string() + "/";
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
        // Descriptors can close while the directory is walked; a failed read sets error and that
        // entry is skipped.
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}
#endif

class ReliabilityRun : public VantrelRun {
protected:
    // A library and an output directory holding good files of an earlier run.
    void put_library_over_earlier_output(int graphic_count, const bytes& nam = "")
    {
        // The library is kept in the member as well as written, with graphic_count graphics
        // numbered from 1.
        earlier_library = graphics(1, graphic_count);
        put("ART.DAT", earlier_library);
        // The default empty nam writes no ART.NAM at all, so the run sees a library without names.
        if (!nam.empty())
            put("ART.NAM", nam);
        // Text that no real conversion produces, so any rewrite of these names shows up as a
        // difference in files().
        put("ART/SET.A", "earlier page A");
        put("ART/SET.B", "earlier page B");
        put("ART/HEART", "earlier heart");
        put("ART/STAR", "earlier star");
    }

    bytes earlier_library;
};

TEST_F(ReliabilityRun, FailedWritesLeaveTheEarlierFiles)
{
    struct limit_case {
        const char* what;
        long long limit;
        bool ignore_signal;
        std::string err;
        std::map<std::string, bytes> changed; // files that differ from the earlier run's
        // The counts that summary() is expected to report: page images made, then MiniPix files
        // made.
        int images, minipix;
    };
    // Two names for twelve graphics; graphics 3 to 9 of the first page are unnamed, as the next
    // line's message says.
    const bytes nam = names({"HEART", "STAR"});
    // The first page's graphics past the two names, said before its failure.
    const std::string unnamed = console("vantrel: ART.NAM: graphics 3 to 9 get no MiniPix file: it holds only 2 names\n");
    // At 8191 bytes the two MiniPix files get through and only SET.A fails, so HEART and STAR
    // change; at 300 bytes even HEART fails, nothing changes and no unnamed-graphics line is
    // expected.
    const limit_case cases[] = {
        {"page image too large, signal at its default", 8191, false,
         unnamed + diagnostic(in_directory("ART", "SET.A"), EFBIG),
         {{"ART/HEART", minipix_of(graphic(1))}, {"ART/STAR", minipix_of(graphic(2))}}, 0, 2},
        {"page image too large, signal ignored by the parent", 8191, true,
         unnamed + diagnostic(in_directory("ART", "SET.A"), EFBIG),
         {{"ART/HEART", minipix_of(graphic(1))}, {"ART/STAR", minipix_of(graphic(2))}}, 0, 2},
        {"MiniPix file too large", 300, false,
         diagnostic(in_directory("ART", "HEART"), EFBIG) + diagnostic(in_directory("ART", "SET.A"), EFBIG), {}, 0, 0},
    };
    for (const auto& c : cases) {
        const run_limits limits{c.limit, false, c.ignore_signal};
        // GTEST_SKIP returns from the test body, so one unsupported case skips every case.
        if (!limits_supported(limits))
            GTEST_SKIP() << "no file size limit on this platform";
        // Each case starts from an empty work directory so the files of one case cannot satisfy
        // the next.
        fs::remove_all(work);
        fs::create_directory(work);
        put_library_over_earlier_output(12, nam);
        // The snapshot is taken before the run; only the entries listed in changed may differ
        // afterwards, with the earlier SET.A and SET.B kept.
        std::map<std::string, bytes> expected = files();
        run_result r = run({"ART"}, limits);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(c.images, c.minipix))) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        for (const auto& [name, content] : c.changed)
            expected[name] = content;
        EXPECT_EQ(files(), expected) << c.what;
    }
}

TEST_F(ReliabilityRun, FullDiskLeavesTheEarlierFiles)
{
    // An empty path means no small file system was provided, and the test is skipped with the
    // reason no_small_disk() gives.
    const fs::path disk = small_disk();
    if (disk.empty())
        GTEST_SKIP() << no_small_disk();
    // The disk is emptied before and after because it lies outside work and is not cleared for the
    // test.
    for (const auto& entry : fs::directory_iterator(disk))
        fs::remove_all(entry.path());
    const bytes library_bytes = graphics(1, 12); // two pages of the disk, and one for the earlier SET.A
    write_file(disk / "ART.DAT", library_bytes);
    fs::create_directory(disk / "ART");
    write_file(disk / "ART" / "SET.A", "earlier page A");
    run_result r = run_vantrel(disk, base, {"ART"}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(0)));
    EXPECT_EQ(r.err, diagnostic(in_directory("ART", "SET.A"), ENOSPC));
    // The earlier SET.A survives, no temporary file is left on the full disk, and no SET.B
    // appears.
    EXPECT_EQ(tree(disk), (std::map<std::string, bytes>{
                              {"ART.DAT", library_bytes}, {"ART/", ""}, {"ART/SET.A", "earlier page A"}}));
    for (const auto& entry : fs::directory_iterator(disk))
        fs::remove_all(entry.path());
}

TEST_F(ReliabilityRun, LibraryNamesThatAreDirectoriesAreRefused)
{
    // Both files exist, so a run that took any of the names below as a library would find input
    // and write output, which the unchanged files() would reveal.
    put("W/.DAT", graphics(1, 2));
    put("W/.NAM", name_record(" DAT"));
    const auto before = files();
    // Each candidate has an empty base name or names a directory; the run must refuse it before
    // opening anything.
    for (const std::string name : {"W/", "W/.", "W/.DAT", "W/..", ".", ".DAT", ".."}) {
        run_result r = run({name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, console(banner())) << name;
        EXPECT_EQ(r.err, console("vantrel: " + name + ": names no library: its base name is empty or a directory\n"))
            << name;
        EXPECT_EQ(files(), before) << name;
    }
}

TEST_F(ReliabilityRun, HiddenNamesLoseTheirLeadingDots)
{
    const bytes library = graphics(1, 3);
    put("ART.DAT", library);
    // " Heart" becomes HEART, "..." is left with nothing and gets no file, and ".Star." becomes
    // STAR, as the expected map shows.
    put("ART.NAM", names({" Heart", "...", ".Star."}));
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    // One page and two MiniPix files: graphic 2, named "...", is the one without a file.
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, 2)));
    std::map<std::string, bytes> expected{{"ART.DAT", library},
                                          {"ART.NAM", names({" Heart", "...", ".Star."})},
                                          {"ART/HEART", minipix_of(graphic(1))},
                                          {"ART/STAR", minipix_of(graphic(3))}};
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);
}

TEST_F(ReliabilityRun, ControlBytesOfNamesAreShownAsQuestionMarks)
{
    struct shown_case {
        std::string name;
        std::string shown;
    };
    // The first name could otherwise print a forged finishing line and terminal control sequences;
    // every control byte, DEL included, is expected as a question mark. The literals are split so
    // that the hex escape does not swallow the B that follows.
    const shown_case cases[] = {
        {"X\nDone! 9 images created\x1b[2K\x7f", "X?Done! 9 images created?[2K?"},
        {"A\x01" "B", "A?B"}, // the first control byte and the last below the space
        {"A\x1f" "B", "A?B"},
    };
#ifdef _WIN32
    const int refused = EINVAL; // Windows has no file names with control bytes
#else
    const int refused = ENOENT;
#endif
    for (const auto& c : cases) {
        // No file by these names exists, so each run fails to open the .DAT and must echo the name
        // on both streams.
        run_result r = run({c.name});
        EXPECT_EQ(r.status, 1) << c.shown;
        EXPECT_EQ(r.out, console(banner() + "Unable to open " + c.shown + ".DAT.\n")) << c.shown;
        EXPECT_EQ(r.err, diagnostic(c.shown + ".DAT", refused)) << c.shown;
    }
}

TEST_F(ReliabilityRun, DeviceNamesIncludeComZeroAndLptZero)
{
    const bytes library = graphics(1, 4);
    // COM0 and LPT0 are reserved device names on Windows even with an extension, while COM10 and
    // LPT are not, so only the first two are skipped there.
    const bytes nam = names({"COM0", "lpt0.txt", "COM10", "LPT"});
    put("ART.DAT", library);
    put("ART.NAM", nam);
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    std::map<std::string, bytes> expected{{"ART.DAT", library}, {"ART.NAM", nam}};
    add_set_files(expected, "ART", library);
    // Two MiniPix files where the device names are skipped, four elsewhere; the page count is one
    // in both.
    int made = 2;
#ifndef _WIN32
    expected["ART/COM0"] = minipix_of(graphic(1));
    // Names are written upper-cased, so lpt0.txt becomes LPT0.TXT.
    expected["ART/LPT0.TXT"] = minipix_of(graphic(2));
    made = 4;
#endif
    expected["ART/COM10"] = minipix_of(graphic(3));
    expected["ART/LPT"] = minipix_of(graphic(4));
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, made)));
    EXPECT_EQ(files(), expected);
}

#ifndef _WIN32

TEST_F(ReliabilityRun, LinksAtOutputNamesAreReplacedNotWrittenThrough)
{
    const bytes library = graphics(1, 2);
    const bytes nam = names({"HEART", "STAR"});
    put("ART.DAT", library);
    put("ART.NAM", nam);
    put("profile", "the user's own file");
    put("linked", "a file with a second name");
    fs::create_directory(work / "ART");
    // Two symbolic links and a hard link sit where the run writes SET.A, HEART and STAR; writing
    // through any of them would change profile or linked.
    fs::create_symlink("../profile", work / "ART" / "SET.A");
    fs::create_symlink("../profile", work / "ART" / "HEART");
    fs::create_hard_link(work / "linked", work / "ART" / "STAR");
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::map<std::string, bytes> expected{{"ART.DAT", library},
                                          {"ART.NAM", nam},
                                          {"profile", "the user's own file"},
                                          {"linked", "a file with a second name"},
                                          {"ART/HEART", minipix_of(graphic(1))},
                                          {"ART/STAR", minipix_of(graphic(2))}};
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);
    // files() alone matches as long as profile is unchanged; this check shows SET.A is now a file
    // of its own and not the link.
    EXPECT_FALSE(fs::is_symlink(work / "ART" / "SET.A"));
    // The count drops back to one only if STAR was replaced by a new file rather than rewritten in
    // place.
    EXPECT_EQ(fs::hard_link_count(work / "linked"), 1u);
}

TEST_F(ReliabilityRun, FifoAtAnOutputNameIsReplaced)
{
    const bytes library = graphics(1, 1);
    put("ART.DAT", library);
    fs::create_directory(work / "ART");
    // Opening a FIFO for writing blocks until a reader appears, so a run that opened the existing
    // name would hang; it must replace it instead.
    ASSERT_EQ(mkfifo((work / "ART" / "SET.A").c_str(), 0644), 0);
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    std::map<std::string, bytes> expected{{"ART.DAT", library}};
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);
}

TEST_F(ReliabilityRun, LinksToDirectoriesAtOutputNamesAreReplaced)
{
    // The names are looked at, not what they point to: a link to a
    // directory is a link, which the new file replaces.
    const bytes library = graphics(1, 2);
    const bytes nam = names({"HEART", "STAR"});
    put("ART.DAT", library);
    put("ART.NAM", nam);
    put("albums/kept", "a file in the user's own directory");
    fs::create_directory(work / "ART");
    fs::create_directory_symlink("../albums", work / "ART" / "SET.A");
    fs::create_directory_symlink("../albums", work / "ART" / "HEART");
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    // Both links were replaced, so a page image and two MiniPix files are counted.
    EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(1, 2));
    EXPECT_EQ(r.err, "");
    // albums and its file are untouched, so nothing was written into the linked directory.
    std::map<std::string, bytes> expected{{"ART.DAT", library},
                                          {"ART.NAM", nam},
                                          {"albums/", ""},
                                          {"albums/kept", "a file in the user's own directory"},
                                          {"ART/HEART", minipix_of(graphic(1))},
                                          {"ART/STAR", minipix_of(graphic(2))}};
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);
    EXPECT_FALSE(fs::is_symlink(work / "ART" / "SET.A"));
    EXPECT_FALSE(fs::is_symlink(work / "ART" / "HEART"));
}

TEST_F(ReliabilityRun, LinksAtTheTemporaryNameAreNotWrittenThrough)
{
    // A link planted at the name the first page would be written under, by
    // a run that writes under temporary names: the run goes on to another
    // name, and the file it points to keeps its bytes.
    struct planted_case {
        const char* what;
        // A plain function pointer suffices because neither lambda captures anything.
        void (*plant)(const fs::path& target, const fs::path& link);
    };
    const planted_case cases[] = {
        {"a hard link", [](const fs::path& target, const fs::path& link) { fs::create_hard_link(target, link); }},
        {"a symbolic link", [](const fs::path&, const fs::path& link) { fs::create_symlink("../profile", link); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        const bytes library = graphics(1, 2);
        put("ART.DAT", library);
        put("profile", "the user's own file");
        fs::create_directory(work / "ART");
        std::string planted;
        run_limits limits;
        // This environment makes the run write under temporary names, the same mode the interrupt
        // test turns on through its environment variable.
        limits.environment = {named_temporary_files};
        // The hook gets the child's pid before it starts, and index 0 gives the temporary name its
        // first page would use, so the link is in place before the run looks for it.
        limits.before_start = [&](long long pid) {
            planted = temporary_name(identity_of(pid), 0);
            c.plant(work / "profile", work / "ART" / planted);
        };
        run_result r = run({"ART"}, limits);
        // Fails the test outright if the hook never ran, since the remaining checks would be
        // meaningless.
        ASSERT_FALSE(planted.empty());
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(1)) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        std::map<std::string, bytes> expected{{"ART.DAT", library},
                                              {"profile", "the user's own file"},
                                              {"ART/" + planted, "the user's own file"}};
        add_set_files(expected, "ART", library);
        EXPECT_EQ(files(), expected) << c.what;
    }
}

#ifdef __linux__
TEST_F(ReliabilityRun, FailedRenameLeavesNoTemporaryFile)
{
    // A file mounted over the page's name cannot be replaced: the rename
    // fails, and the temporary file written for it goes too.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file over an output name needs root";
    const bytes library = graphics(1, 2);
    put("ART.DAT", library);
    put("ART/SET.A", "earlier page A");
    put("mounted", "a file mounted at ART/SET.A");
    const std::string target = (work / "ART" / "SET.A").string();
    // A bind mount makes ART/SET.A a mount point; on Linux a rename onto a mount point fails with
    // EBUSY.
    if (mount((work / "mounted").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a file over an output name: " << std::strerror(errno);
    // The guard unmounts even when an assertion ends the test early; it holds a reference to
    // target, which is declared before it and outlives it. MNT_DETACH detaches even if the mount
    // is still busy.
    struct unmount_at_end {
        const std::string& path;
        ~unmount_at_end() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{target};
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(0));
    EXPECT_EQ(r.err, diagnostic(in_directory("ART", "SET.A"), EBUSY));
    // No temporary file is left in ART; SET.A shows the mounted file, and the earlier page stays
    // hidden under the mount.
    EXPECT_EQ(files(), (std::map<std::string, bytes>{{"ART.DAT", library},
                                                      {"mounted", "a file mounted at ART/SET.A"},
                                                      {"ART/", ""},
                                                      {"ART/SET.A", "a file mounted at ART/SET.A"}}));
}
#endif

TEST_F(ReliabilityRun, NothingPastThe291stGraphicIsRead)
{
    // The .DAT is a FIFO that the test fills with 292 graphics and 100 bytes
    // more; what is left in it after the run is what the run did not take.
    const fs::path fifo = work / "ART.DAT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The test's own reading end, opened first, lets the writing end open
    // at once; it never waits.
    const int leftover = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(leftover, -1);
    // Opening the writing end blocks until a reader exists; the reading end opened above is that
    // reader.
    const int feed = open(fifo.c_str(), O_WRONLY);
    ASSERT_NE(feed, -1);
    // 292 graphics and 100 bytes of filler; everything after the first 291 graphics must still be
    // in the FIFO after the run.
    const bytes library = graphics(1, 292) + bytes(100, '\x55');
    bool all_in_first = false;
#ifdef F_SETPIPE_SZ
    // Room for all of it at once where the system gives it, so that the
    // whole library is there before the run starts.
    all_in_first = fcntl(feed, F_SETPIPE_SZ, 256 * 1024) >= static_cast<int>(library.size());
#endif
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        for (std::size_t at = 0; at < library.size();) {
            // The write may be partial while the pipe is full; the loop goes on from where it
            // stopped and stops only on an error other than an interrupt.
            const ssize_t wrote = write(feed, library.data() + at, library.size() - at);
            if (wrote <= 0 && errno != EINTR)
                break;
            at += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
        }
        fed = true;
    });
    // With room for the whole library the feeder finishes first, so the run sees the 292nd graphic
    // waiting and can report it.
    while (all_in_first && !fed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run_result r = run({"ART"});
    // Whatever the run left, the test takes, until the feeder is done.
    bytes left;
    // The test's own reading end keeps the FIFO open, so the feeder still has a reader after the
    // run closes its end.
    for (;;) {
        // fed is read before each read, so a read that finds nothing after the feeder finished
        // means every written byte has been taken.
        const bool done = fed;
        char buffer[4096];
        const ssize_t got = read(leftover, buffer, sizeof buffer);
        if (got > 0)
            left.append(buffer, static_cast<std::size_t>(got));
        else if (done)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    feeder.join();
    close(feed);
    close(leftover);
    fs::remove(fifo);
    EXPECT_EQ(r.status, 0);
    // The summary counts agree with nine graphics to a page elsewhere in these tests: 291 graphics
    // make 32 full pages and one of 3, so 33.
    EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(33));
    // What waits in the FIFO past the limit is counted without being read.
    if (all_in_first) {
        // Only checked when the whole library was in the FIFO at the start; otherwise the run may
        // see the extra graphic or not.
        EXPECT_EQ(r.err, "vantrel: ART.DAT: 1 graphic past the 291st not converted; vantrel-disk keeps them all\n");
    }
    // What is left is the 292nd graphic and the 100 filler bytes, 291 * 572 bytes being taken as
    // the first 291 graphics.
    EXPECT_EQ(left.size(), library.size() - 291 * 572);
    EXPECT_TRUE(left == library.substr(291 * 572)) << "the run took other bytes than the first 291 graphics";
    std::map<std::string, bytes> expected;
    // The FIFO has been removed, so only the page images of the first 291 graphics are expected.
    add_set_files(expected, "ART", library.substr(0, 291 * 572));
    EXPECT_EQ(files(), expected);
}

TEST_F(ReliabilityRun, TheLibraryIsNeverReplaced)
{
    // The output directory is a link to the library's own directory, and a
    // name record names the library's .DAT file.
    const bytes library = graphics(1, 3);
    // "art.dat" is upper-cased to ART.DAT, which in the linked output directory is the library
    // itself.
    const bytes nam = names({"HEART", "art.dat", "STAR"});
    put("lib/ART.DAT", library);
    put("lib/ART.NAM", nam);
    // The link "." makes lib/ART the same directory as lib, so output lands beside the library.
    fs::create_directory_symlink(".", work / "lib" / "ART");
    run_result r = run({"lib/ART"});
    EXPECT_EQ(r.status, 1);
    // Only HEART's MiniPix file is counted: STAR is never written, and the refused name gets
    // nothing.
    EXPECT_EQ(r.out, console(banner() + directory_line("lib/ART") + summary(1, 1)));
    EXPECT_EQ(r.err, "vantrel: lib/ART/ART.DAT: is a file of the library being read; not replaced\n");
    auto found = files();
    EXPECT_EQ(found["lib/ART.DAT"], library);
    EXPECT_EQ(found["lib/HEART"], minipix_of(graphic(1)));
    // The page image holds graphics 1 and 2 only; graphic 3 is not in it.
    EXPECT_EQ(found["lib/SET.A"], page_image_of({graphic(1), graphic(2)}));
    EXPECT_EQ(found.count("lib/STAR"), 0u);
    EXPECT_FALSE(temporary_files_left(found));
}

TEST_F(ReliabilityRun, AHardLinkToTheLibraryIsNotReplaced)
{
    const bytes library = graphics(1, 2);
    put("ART.DAT", library);
    fs::create_directory(work / "ART");
    // The hard link makes ART/SET.A the same file as ART.DAT, so the run must recognise it as part
    // of the library.
    fs::create_hard_link(work / "ART.DAT", work / "ART" / "SET.A");
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(0)));
    EXPECT_EQ(r.err, "vantrel: ART/SET.A: is a file of the library being read; not replaced\n");
    // The linked SET.A still holds the library's bytes, and no page image is counted.
    EXPECT_EQ(files(), (std::map<std::string, bytes>{{"ART.DAT", library}, {"ART/", ""}, {"ART/SET.A", library}}));
}

TEST_F(ReliabilityRun, NamFilesThatCannotBeUsedAreReported)
{
    struct nam_case {
        const char* what;
        // ASSERT_EQ can be used inside make because the function returns void, which gtest's fatal
        // assertions require.
        void (*make)(const fs::path&);
        std::string err;
    };
    const nam_case cases[] = {
        {"a symbolic-link loop", [](const fs::path& p) { fs::create_symlink("ART.NAM", p); },
         diagnostic("ART.NAM", ELOOP)},
        {"a FIFO with no writer", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "vantrel: ART.NAM: not a regular file\n"},
    };
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        const bytes library = graphics(1, 10);
        put("ART.DAT", library);
        c.make(work / "ART.NAM");
        run_result r = run({"ART"});
        EXPECT_EQ(r.status, 1) << c.what;
        // The graphics are still converted without names: ten graphics make two page images.
        EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(2)) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        std::map<std::string, bytes> expected{{"ART.DAT", library}};
        add_set_files(expected, "ART", library);
        // The unusable ART.NAM is removed before comparing, so the expected map need not describe
        // it.
        fs::remove(work / "ART.NAM");
        EXPECT_EQ(files(), expected) << c.what;
    }
}

TEST_F(ReliabilityRun, ClosedStandardDescriptorsAreNotTakenByOutputFiles)
{
    const bytes library = graphics(1, 9);
    put("ART.DAT", library);
    run_limits limits;
    // A newly opened file takes the lowest free descriptor, so with 0 and 1 closed an output file
    // could land on descriptor 1 and receive what is printed as standard output.
    limits.close_stdin = true;
    limits.close_stdout = true;
    run_result r = run({"ART"}, limits);
    EXPECT_EQ(r.status, 1);
    // Writing to the closed standard output must fail with EBADF and make the status 1, while the
    // output files stay exact.
    EXPECT_EQ(r.err, diagnostic("standard output", EBADF));
    std::map<std::string, bytes> expected{{"ART.DAT", library}};
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);

    limits.close_stdout = false;
    limits.close_stderr = true;
    // ART is removed so the second run writes its page image afresh, this time with only standard
    // error closed.
    fs::remove_all(work / "ART");
    r = run({"ART"}, limits);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(1));
    EXPECT_EQ(files(), expected);
}

TEST_F(ReliabilityRun, FewInodesIsAReportedFailure)
{
    // The folder must be an otherwise empty file system with few inodes; it is emptied before and
    // after the run.
    const char* folder = std::getenv("VANTREL_TEST_FEW_INODES");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "set VANTREL_TEST_FEW_INODES to an empty file system with few inodes";
    const fs::path disk = folder;
    for (const auto& entry : fs::directory_iterator(disk))
        fs::remove_all(entry.path());
    const bytes library = graphics(1, 9);
    std::vector<std::string> texts;
    for (int n = 1; n <= 9; ++n)
        texts.push_back(numbered(n));
    write_file(disk / "ART.DAT", library);
    write_file(disk / "ART.NAM", names(texts));
    struct statvfs status {};
    ASSERT_EQ(statvfs(disk.c_str(), &status), 0);
    // The output directory and the page's temporary file take one inode
    // each; each MiniPix file takes one more.
    const int minipix = static_cast<int>(status.f_favail) - 2;
    ASSERT_GE(minipix, 0);
    // With fewer than nine inodes for MiniPix files, the failure falls within the single page of
    // nine graphics.
    ASSERT_LT(minipix, 9) << "the file system has too many inodes for this test";
    run_result r = run_vantrel(disk, base, {"ART"}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + directory_line("ART") + summary(1, minipix));
    EXPECT_EQ(r.err, diagnostic(in_directory("ART", numbered(minipix + 1)), ENOSPC));
    std::map<std::string, bytes> expected{{"ART.DAT", library}, {"ART.NAM", names(texts)}, {"ART/", ""}};
    std::vector<bytes> drawn;
    // The page image holds every graphic up to and including the one whose MiniPix file failed,
    // while MiniPix files exist only for those before it.
    for (int n = 1; n <= minipix + 1; ++n) {
        drawn.push_back(graphic(n));
        if (n <= minipix)
            expected["ART/" + numbered(n)] = minipix_of(graphic(n));
    }
    expected["ART/SET.A"] = page_image_of(drawn);
    EXPECT_EQ(tree(disk), expected);
    for (const auto& entry : fs::directory_iterator(disk))
        fs::remove_all(entry.path());
}

// Started with a .DAT that is a FIFO fed by the test, the run can be stopped
// between two graphics: the interrupt removes the page being written, and
// the pages finished before and the earlier files stay.
TEST_F(ReliabilityRun, InterruptRemovesOnlyThePageBeingWritten)
{
    // Each signal is sent twice: positive to a normal run, negative to a run writing under
    // temporary names.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, -SIGINT, -SIGTERM, -SIGHUP}) {
        // A negative number: the same signal to a run writing under temporary names.
        const bool named = signal_number < 0;
        signal_number = named ? -signal_number : signal_number;
        fs::remove_all(work);
        fs::create_directory(work);
        put("ART/SET.B", "earlier page B");
        ASSERT_EQ(mkfifo((work / "ART.DAT").c_str(), 0644), 0);
        // Opening the FIFO read-write on Linux does not block, and the write end it keeps open
        // means the run finds no end of input after twelve graphics but waits for more in the
        // middle of the second page.
        int feed = open((work / "ART.DAT").c_str(), O_RDWR);
        ASSERT_NE(feed, -1);
        const bytes library = graphics(1, 12);
        // All twelve graphics go in with one write, which must take them all at once for the wait
        // below to be reached.
        ASSERT_EQ(write(feed, library.data(), library.size()), static_cast<ssize_t>(library.size()));

        const std::string program = (fs::path(VANTREL_BIN_DIR) / "vantrel").string();
        pid_t child = fork();
        if (child == 0) {
            // The child's standard input and output go to /dev/null while its standard error stays
            // the test's; 126 and 127 mark a failed chdir or exec.
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            if (chdir(work.c_str()) != 0)
                _exit(126);
            if (named)
                setenv("VANTREL_TEST_NAMED_TEMPORARY_FILES", "1", 1);
            execl(program.c_str(), program.c_str(), "ART", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        // Wait until SET.A is done and the page of SET.B is being written:
        // a temporary file is in the directory, or, when it has no name, the
        // run holds one open there.
        for (int wait = 0; wait < 1000; ++wait) {
            auto found = fs::exists(work / "ART") ? tree(work / "ART") : std::map<std::string, bytes>{};
            if (found.count("SET.A") && (temporary_files_left(found) || writes_in(child, work / "ART")))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(child, signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        close(feed);
        // The run must end through the signal itself, not by exiting, after removing its partial
        // page.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
        // Only the finished SET.A with graphics 1 to 9 and the earlier SET.B remain; no temporary
        // file or partial page is left.
        EXPECT_EQ(tree(work / "ART"), (std::map<std::string, bytes>{{"SET.A", page_image_of([] {
                                                             std::vector<bytes> set;
                                                             for (int n = 1; n <= 9; ++n)
                                                                 set.push_back(graphic(n));
                                                             return set;
                                                         }())},
                                                        {"SET.B", "earlier page B"}}))
            << signal_number;
    }
}

#endif

} // namespace
} // namespace e2e
