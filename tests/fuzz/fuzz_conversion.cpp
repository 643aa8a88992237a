// Fuzz target over a whole conversion in a temporary directory: the input is
// cut into a .DAT and a .NAM file, vantrel's run converts them, and what is
// left must be what a conversion may leave: page images of 8192 bytes and
// MiniPix files of 576 bytes, each named as those files are named, and no
// temporary file.
#include "console/console.h"
#include "library/set_sequence.h"
#include "vantrel/vantrel_run.h"
#include "minipix/minipix_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string work_directory;

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd != -1);
    check(write(fd, data, size) == static_cast<ssize_t>(size));
    close(fd);
}

void remove_directory(const std::string& path)
{
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            unlink((path + "/" + name).c_str());
    }
    closedir(directory);
    rmdir(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/vantrel-fuzz-XXXXXX";
    check(mkdtemp(pattern) != nullptr);
    work_directory = pattern;
    // The program's messages are not what is checked here; diagnostics stay
    // on standard error, beside the fuzzer's own.
    check(std::freopen("/dev/null", "w", stdout) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first two bytes say how many name records the .NAM file gets.
    if (size < 2)
        return 0;
    std::size_t nam_size = (static_cast<std::size_t>(data[0]) << 8 | data[1]) * 16 % (size - 1);
    const std::uint8_t* nam = data + 2;
    const std::uint8_t* dat = nam + nam_size;
    std::size_t dat_size = size - 2 - nam_size;

    const std::string library = work_directory + "/ART";
    remove_directory(library);
    write_file(library + ".DAT", dat, dat_size);
    write_file(library + ".NAM", nam, nam_size);

    std::string argument = library;
    char* argv[] = {const_cast<char*>("vantrel"), argument.data(), nullptr};
    console out{"vantrel"};
    int status = run_vantrel(2, argv, out);
    check(status == 0);

    std::size_t graphics = dat_size / 572;
    std::size_t pages = 0;
    DIR* directory = opendir(library.c_str());
    check((directory != nullptr) == (graphics > 0));
    if (directory == nullptr)
        return 0;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status_of {};
        check(stat((library + "/" + name).c_str(), &status_of) == 0);
        check(name.find(".vantrel-") == std::string::npos);
        if (is_set_file_name(name.c_str())) {
            check(status_of.st_size == 8192);
            ++pages;
        } else {
            check(status_of.st_size == 576);
            check(name.size() <= 15 && name.front() != '.' && name.back() != '.');
        }
    }
    closedir(directory);
    std::size_t converted = graphics < 291 ? graphics : 291;
    std::size_t expected_pages = 0;
    for (std::size_t taken = 0, set = 0; taken < converted; ++set, ++expected_pages)
        taken += (set_letters[set] == 'X' || set_letters[set] == 'Y') ? 6 : 9;
    check(pages == expected_pages);
    return 0;
}
