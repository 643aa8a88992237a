// Running the real vantrel program in a fresh directory, and the fixtures
// and expected files the end-to-end tests compare it with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;
using bytes = std::string;

struct run_result {
    int status;
    bytes out;
    bytes err;
};

struct run_limits {
    long long file_size_limit = -1; // RLIMIT_FSIZE for the program, -1 for none
    bool stdout_to_full_device = false;
    bool ignore_file_size_signal = false; // start it with SIGXFSZ ignored rather than at its default
    bool close_stdin = false;             // start it with these descriptors closed
    bool close_stdout = false;
    bool close_stderr = false;
    // Changes to the program's environment: "NAME=value" sets NAME, "NAME"
    // alone removes it.
    std::vector<std::string> environment = {};
    // Standard error goes to standard output's file, as with `> FILE 2>&1`:
    // out then holds both streams in the order written, and err is empty.
    bool merge_output = false;
    // Called with the program's process number once it exists and before it
    // starts running (POSIX only), to plant what it will meet.
    std::function<void(long long pid)> before_start = {};
    // RLIMIT_AS for the program, -1 for none (POSIX only, and not under the
    // address sanitizer, which needs more address space than any limit).
    long long address_space_limit = -1;
    // RLIMIT_NOFILE for the program, as `ulimit -n`, -1 for none (POSIX only).
    long long open_files_limit = -1;
    // Standard output a pipe whose reader has gone before the program starts,
    // as in `vantrel --help | head -1` once head has ended.
    bool stdout_to_closed_pipe = false;
};

// Runs one of the programs ("vantrel", "vantrel-disk", "vantrel-png", found
// beside the test program) with args in directory work, standard input
// empty, and captures its standard output and error in files under capture.
run_result run_program(const std::string& program, const fs::path& work, const fs::path& capture,
                       const std::vector<std::string>& args, const run_limits& limits);

// The same for vantrel.
inline run_result run_vantrel(const fs::path& work, const fs::path& capture, const std::vector<std::string>& args,
                              const run_limits& limits)
{
    return run_program("vantrel", work, capture, args, limits);
}

// Whether this platform can run a program under the given limits.
bool limits_supported(const run_limits& limits);

// A folder on a file system so small that it is full once a library of three
// 4 KiB pages and one MiniPix file are on it, for the running test alone: in
// the directory named by the environment variable VANTREL_TEST_SMALL_DISKS
// (a POSIX path, also under Wine), the folder named after the test
// ("DiskRun.FullDiskWhenWritingTheImage"), each its own file system, so that
// tests running at once never share one (for a test that copies a 32m disk,
// one of 48 MiB: room for the disk and half a copy). Empty when there is
// none.
fs::path small_disk();

// Why a test that needs small_disk() is skipped without it.
std::string no_small_disk();

// The identity of a process as the programs' temporary names carry it: its
// number and its start time (clock ticks after boot from /proc/PID/stat on
// Linux, the creation time as a FILETIME on Windows, 0 where neither is).
struct process_identity {
    unsigned long long pid = 0;
    unsigned long long start = 0;
};
process_identity identity_of(long long pid);
process_identity this_process();

// The name of a temporary file of a process, number telling apart its files
// written at once: 0 for the first of them, as the first page image's, for
// a library with no .NAM file. The one place the tests know it.
inline std::string temporary_name(const process_identity& owner, unsigned long long number)
{
    return ".vantrel-" + std::to_string(owner.pid) + "-" + std::to_string(owner.start) + "-" +
           std::to_string(number) + ".tmp";
}

// The environment that makes the programs write every file under a
// temporary name, as on file systems without unnamed files.
inline const std::string named_temporary_files = "VANTREL_TEST_NAMED_TEMPORARY_FILES=1";

// Text as the program's standard output carries it on this platform.
bytes console(const std::string& text);

// Standard output lines of a run.
std::string banner();
std::string usage();
std::string directory_line(const std::string& base);
std::string summary(int images);
std::string summary(int images, int minipix);

// "vantrel: NAME: reason" for an error number, as the program reports it.
std::string diagnostic(const std::string& name, int error_number);

// A file name inside the output directory, as a diagnostic shows it.
std::string in_directory(const std::string& directory, const std::string& name);

// A graphic record of 572 bytes, different for every n.
bytes graphic(int n);
bytes graphics(int first, int count);

// A name record: text, then fill up to 16 bytes.
bytes name_record(const std::string& text, char fill = '\0');

// The page image of a set holding these graphic records, drawn pixel by
// pixel from the hi-res layout.
bytes page_image_of(const std::vector<bytes>& set);

// The MiniPix file of a graphic record.
bytes minipix_of(const bytes& graphic_record);

// Gives the B file name of a DOS 3.3 disk (DOS order) another load address
// and length, as another maker's disk holds its clip art.
void retype_b_file(bytes& image, const std::string& name, int load_address, int length);

// Adds the set files that a library of these graphic records gives in
// output directory dir, and dir itself when there is one; gives their number.
int add_set_files(std::map<std::string, bytes>& files, const std::string& dir, const bytes& library);

// The letters of the 33 sets in order, and the size of the set of a letter.
extern const std::string set_letters;
int set_size(char letter);

// Every file below root as relative path (UTF-8) -> content; a directory is
// listed as "path/" with empty content. A symbolic link is listed under its
// own name with what it points to, and is not followed into.
std::map<std::string, bytes> tree(const fs::path& root);

// A path from UTF-8 text, on every platform.
fs::path utf8_path(const std::string& text);

bytes read_file(const fs::path& path);
void write_file(const fs::path& path, const bytes& content);

// Each test gets a fresh directory "work" to run in, removed afterwards.
class VantrelRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    run_result run(const std::vector<std::string>& args, const run_limits& limits = {});
    run_result run_tool(const std::string& program, const std::vector<std::string>& args,
                        const run_limits& limits = {});
    void put(const std::string& relative, const bytes& content);
    std::map<std::string, bytes> files() const { return tree(work); }

    fs::path base;
    fs::path work;
};

} // namespace e2e
