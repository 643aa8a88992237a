// End-to-end runs of the programs that write one whole file over an earlier
// one (vantrel-png's picture, vantrel-import's library, vantrel-disk
// --add-to's disk) when the write fails at its end, and of every kind of
// output meeting what ended runs left beside it.
#include "e2e_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __linux__
#include <unistd.h>
#endif

namespace e2e {
namespace {

// The two ways a file is written: unnamed where the system has them, and
// under a temporary name.
struct write_mode {
    const char* what;
    std::string environment;
};
const write_mode write_modes[] = {{"the system's way", "VANTREL_UNUSED="},
                                  {"temporary names", named_temporary_files}};

// A program that writes one whole file over an earlier one: what it is
// given and the file it writes first.
struct one_file_writer {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string written;
};

class WriteAtTheEnd : public VantrelRun {
protected:
    // The inputs of every writer and the earlier files they would replace.
    void put_earlier_files()
    {
        put("ART.DAT", graphics(40, 1));
        const run_result drawn = run_tool("vantrel-png", {"ART"});
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        put("ART.DAT", graphics(1, 3));
        put("HEART", minipix_of(graphic(7)));
        put("LIB.DAT", graphics(20, 2));
        put("LIB.NAM", name_record("ONE") + name_record("TWO"));
        put("OTHER.DAT", graphics(30, 1));
        const run_result made = run_tool("vantrel-disk", {"-o", "D.po", "OTHER"}, {.environment = {"TZ=UTC0"}});
        ASSERT_EQ(made.status, 0) << made.err;
        fs::remove(work / "OTHER.DAT");
    }

    const std::vector<one_file_writer> writers = {
        {"a picture", "vantrel-png", {"ART"}, "ART.png"},
        {"a library", "vantrel-import", {"-o", "LIB", "HEART"}, "LIB.NAM"},
        {"a disk", "vantrel-disk", {"--add-to", "D.po", "ART"}, "D.po"},
    };
};

#ifndef _WIN32
TEST_F(WriteAtTheEnd, AFailureAtTheEndIsReportedAndTheEarlierFileKept)
{
    // The fault, the limits it needs and the reason it gives.
    struct fault {
        const char* what;
        std::string variable; // for the fault library
        int error_number;
    };
    const fault faults[] = {
        {"a failed rename", "VANTREL_RENAME_FAIL=1", EACCES},
        {"a failed write", "VANTREL_WRITE_FAIL=1", ENOSPC},
        {"a failed sync", "VANTREL_SYNC_FAIL=1", EIO},
    };
    for (const auto& writer : writers) {
        for (const auto& f : faults) {
            for (const auto& mode : write_modes) {
                fs::remove_all(work);
                fs::create_directory(work);
                put_earlier_files();
                const auto before = files();
                run_limits limits;
                limits.environment = {"LD_PRELOAD=" VANTREL_RENAME_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0",
                                      f.variable, mode.environment, "TZ=UTC0"};
                const run_result r = run_tool(writer.program, writer.args, limits);
                const std::string shown = std::string(writer.what) + ", " + f.what + ", " + mode.what;
                EXPECT_EQ(r.status, 1) << shown;
                EXPECT_EQ(r.err, writer.program + ": " + writer.written + ": " + std::strerror(f.error_number) + "\n")
                    << shown;
                // The earlier file as it was, and nothing left beside it.
                EXPECT_EQ(files(), before) << shown;
            }
        }
    }
}
#endif

#ifdef __linux__
// Files written under free names are not synced one by one; a write the
// device refused for any of them is found by the sync at the end of the
// run, and fails it, the files said to be in place with their write-back
// unconfirmed. vantrel-disk syncs each of its few images before any
// rename, under a free name too: the sync of one failing fails the run
// with nothing renamed.
TEST_F(WriteAtTheEnd, AWriteBackErrorFoundAtTheEndFailsTheRun)
{
    struct run_of_many {
        std::string program;
        std::vector<std::string> args;
        std::string said; // what the failure is said of, and how
        std::string fault = "VANTREL_SYNCFS_FAIL=1";
    };
    const std::string in_place = "the files are in place, but their write-back could not be confirmed: ";
    const run_of_many runs[] = {
        {"vantrel", {"ART"}, "ART: " + in_place},
        {"vantrel-disk", {"-o", "D.po", "ART"}, "D.po: ", "VANTREL_SYNC_FAIL=1"},
        // Its pictures' directory, synced with its file system once at the end.
        {"vantrel-png", {"ART"}, ".: " + in_place},
    };
    for (const auto& many : runs) {
        for (const auto& mode : write_modes) {
            fs::remove_all(work);
            fs::create_directory(work);
            put("ART.DAT", graphics(1, 3));
            run_limits limits;
            limits.environment = {"LD_PRELOAD=" VANTREL_RENAME_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0",
                                  many.fault, mode.environment};
            const run_result r = run_tool(many.program, many.args, limits);
            EXPECT_EQ(r.status, 1) << many.program << ", " << mode.what;
            EXPECT_EQ(r.err, many.program + ": " + many.said + std::strerror(EIO) + "\n")
                << many.program << ", " << mode.what;
        }
    }
}
#endif

#ifdef __linux__
// An ext4 file system on a loop device over a file on a full tmpfs: every
// write the kernel makes to it from the page cache fails, as on a disk whose
// device fails its writes. Made and taken down by the test; it needs root.
class FailingDevice {
public:
    explicit FailingDevice(const fs::path& root) : back_(root / "back"), mounted_(root / "mnt")
    {
        fs::create_directories(back_);
        fs::create_directories(mounted_);
        const std::string image = (back_ / "disk.img").string();
        if (!shell("mount -t tmpfs -o size=3m vantrel-failing-device '" + back_.string() + "'")) {
            reason = "no tmpfs could be mounted";
            return;
        }
        back_mounted_ = true;
        FILE* found = nullptr;
        char line[64] = {};
        if (!shell("truncate -s 32M '" + image + "' && mkfs.ext4 -q -F -O ^has_journal -E "
                   "lazy_itable_init=1,nodiscard '" + image + "'") ||
            (found = popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r")) == nullptr ||
            std::fgets(line, sizeof line, found) == nullptr) {
            if (found != nullptr)
                pclose(found);
            reason = "no loop device or mkfs.ext4";
            return;
        }
        pclose(found);
        loop_ = line;
        while (!loop_.empty() && loop_.back() == '\n')
            loop_.pop_back();
        if (!shell("mount '" + loop_ + "' '" + mounted_.string() + "'")) {
            reason = "the loop device could not be mounted";
            return;
        }
        loop_mounted_ = true;
    }

    // Fills the store under the device: from now on its writes fail.
    void fail_writes()
    {
        shell("sync -f '" + mounted_.string() + "' && dd if=/dev/zero of='" + (back_ / "filler").string() +
              "' bs=64k 2>/dev/null; true");
    }

    ~FailingDevice()
    {
        if (loop_mounted_)
            shell("umount '" + mounted_.string() + "'");
        if (!loop_.empty())
            shell("losetup -d '" + loop_ + "'");
        if (back_mounted_)
            shell("umount '" + back_.string() + "'");
    }

    const fs::path& folder() const { return mounted_; }
    std::string reason; // why there is none, empty when there is

private:
    static bool shell(const std::string& command)
    {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    fs::path back_;
    fs::path mounted_;
    std::string loop_;
    bool back_mounted_ = false;
    bool loop_mounted_ = false;
};

// Each program writing onto a device that fails its writes: status 1, the
// file named, and an earlier picture as it was.
TEST_F(WriteAtTheEnd, WritesTheDeviceRefusesFailTheRun)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a loop device needs root";
    struct on_device {
        std::string program;
        std::vector<std::string> args;
        std::string said; // what the failure is said of, and how
    };
    const on_device runs[] = {
        // Its files, under free names, found not written back at the end.
        {"vantrel", {"ART"}, "ART: the files are in place, but their write-back could not be confirmed: "},
        {"vantrel-png", {"ART"}, "ART.png: "},
        {"vantrel-disk", {"-o", "D.po", "ART"}, "D.po: "},
    };
    for (const auto& on : runs) {
        FailingDevice device(base / "device");
        if (!device.reason.empty())
            GTEST_SKIP() << device.reason;
        const fs::path& folder = device.folder();
        write_file(folder / "ART.DAT", graphics(40, 1));
        ASSERT_EQ(run_program("vantrel-png", folder, base, {"ART"}, {}).status, 0);
        write_file(folder / "ART.DAT", graphics(1, 100));
        const auto before = tree(folder);
        device.fail_writes();
        const run_result r = run_program(on.program, folder, base, on.args, {.environment = {"TZ=UTC0"}});
        EXPECT_EQ(r.status, 1) << on.program;
        // The reason is the kernel's: an error of the device, or its store full.
        const std::string start = on.program + ": " + on.said;
        EXPECT_TRUE(r.err == start + std::strerror(EIO) + "\n" || r.err == start + std::strerror(ENOSPC) + "\n")
            << on.program << ": " << r.err;
        EXPECT_TRUE(read_file(folder / "ART.png") == before.at("ART.png")) << on.program << ": the earlier picture";
    }
}
#endif

TEST_F(WriteAtTheEnd, AddingToADiskWithAnUnwritableStandardOutputLeavesTheDisk)
{
    run_limits limits;
    limits.stdout_to_full_device = true;
    if (!limits_supported(limits))
        GTEST_SKIP() << "no full device on this platform";
    put_earlier_files();
    const auto before = files();
    const run_result r = run_tool("vantrel-disk", {"--add-to", "D.po", "ART"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, console("vantrel-disk: standard output: " + std::string(std::strerror(ENOSPC)) + "\n"));
    EXPECT_EQ(files(), before);
}

// The same for a disk read block by block (800k, larger than any disk read
// whole): the disk as it was, and nothing beside it, its copy begun
// meanwhile removed.
TEST_F(WriteAtTheEnd, AddingToADiskReadBlockByBlockWithAnUnwritableStandardOutputLeavesTheDisk)
{
    run_limits limits;
    limits.stdout_to_full_device = true;
    if (!limits_supported(limits))
        GTEST_SKIP() << "no full device on this platform";
    put("ART.DAT", graphics(1, 3));
    put("BIG.DAT", graphics(30, 1));
    const run_result made = run_tool("vantrel-disk", {"-s", "800k", "-o", "BIG.po", "BIG"});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto before = files();
    const run_result r = run_tool("vantrel-disk", {"--add-to", "BIG.po", "ART"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, console("vantrel-disk: standard output: " + std::string(std::strerror(ENOSPC)) + "\n"));
    EXPECT_EQ(files(), before);
}

// Every kind of output, in the directory it writes in: the temporary files
// of ended runs there go, those of a running one stay; where a set of disk
// images is written, the same for temporary directories too.
TEST_F(WriteAtTheEnd, EveryKindOfOutputRemovesWhatEndedRunsLeftBesideIt)
{
    struct output_kind {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        std::string directory; // where it writes, "" for the working directory
        bool image_set;        // its leftovers are temporary directories too
    };
    const output_kind kinds[] = {
        {"vantrel's directory", "vantrel", {"ART"}, "ART/", false},
        {"a picture", "vantrel-png", {"ART"}, "", false},
        {"a library", "vantrel-import", {"-o", "LIB", "HEART"}, "", false},
        {"a disk added to", "vantrel-disk", {"--add-to", "D.po", "ART"}, "", false},
        {"a set of disk images", "vantrel-disk", {"-o", "D.po", "ART"}, "", true},
    };
    const process_identity self = this_process();
    for (const auto& kind : kinds) {
        for (const auto& mode : write_modes) {
            fs::remove_all(work);
            fs::create_directory(work);
            put_earlier_files();
            if (!kind.directory.empty())
                fs::create_directory(work / kind.directory);
            std::vector<std::string> gone = {temporary_name({4200000, 1}, 0), temporary_name({4200004, 2}, 5)};
            std::vector<std::string> staying = {temporary_name(self, 3)};
            if (kind.image_set) {
                for (const char* name : {".vantrel-999999990-0.tmp/", ".vantrel-999999990-0.tmp/1",
                                         ".vantrel-999999990-0.tmp/1.old"})
                    gone.push_back(name);
                staying.push_back(".vantrel-" + std::to_string(self.pid) + "-7.tmp/");
                staying.push_back(".vantrel-" + std::to_string(self.pid) + "-7.tmp/1");
            }
            for (const auto& name : gone)
                if (name.back() == '/')
                    fs::create_directory(work / (kind.directory + name));
                else
                    put(kind.directory + name, "left by a run that ended");
            for (const auto& name : staying)
                if (name.back() == '/')
                    fs::create_directory(work / (kind.directory + name));
                else
                    put(kind.directory + name, "being written by a run");
            const run_result r = run_tool(kind.program, kind.args,
                                          {.environment = {mode.environment, "TZ=UTC0", "SOURCE_DATE_EPOCH"}});
            const std::string shown = std::string(kind.what) + ", " + mode.what;
            EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
            const auto after = files();
            for (const auto& name : gone)
                EXPECT_EQ(after.count(kind.directory + name), 0u) << shown << ": " << name;
            for (const auto& name : staying)
                EXPECT_EQ(after.count(kind.directory + name), 1u) << shown << ": " << name;
        }
    }
}

} // namespace
} // namespace e2e
