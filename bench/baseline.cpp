// The file-system work of converting a full library, with no pixel work:
// makes in directory DIR the same 324 files of the same sizes as vantrel (33
// page images of 8192 bytes and 291 MiniPix files of 576 bytes), in the same
// order, in one of three ways, straight on the system's calls:
//
//   atomic   each an unnamed file (O_TMPFILE) linked to its free name; at the
//            end the file system synced (syncfs), which writes back every
//            file and reports a write the device refused, then the
//            directory: what vantrel does for a new library
//   plain    each opened with O_CREAT | O_TRUNC and written: no atomicity
//            and no sync
//   replace  each written to a temporary file, synced and renamed over the
//            file of that name in DIR; at the end the file system and the
//            directory synced as for atomic: what vantrel does when every
//            file changed
//
// atomic and replace are the least a program can do to make these files
// with vantrel's guarantees: each name holds its earlier file or its new one
// whole after a power cut, and every file is on the disk, its write-back
// errors reported, once the program has ended with status 0.
//
// DIR is made for atomic and plain, and must hold the files for replace.
//
//   vantrel_baseline atomic|plain|replace DIR
#include "library/set_sequence.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class way { atomic, plain, replace };

int write_file(way how, const char* directory, const char* path, const unsigned char* bytes, std::size_t size)
{
    if (how == way::plain) {
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        bool ok = fd != -1 && write(fd, bytes, size) == static_cast<ssize_t>(size);
        return fd != -1 && close(fd) == 0 && ok ? 0 : -1;
    }
    if (how == way::atomic) {
        int fd = open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd == -1 || write(fd, bytes, size) != static_cast<ssize_t>(size))
            return -1;
        char from[32];
        std::snprintf(from, sizeof from, "/proc/self/fd/%d", fd);
        bool ok = linkat(AT_FDCWD, from, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
        return close(fd) == 0 && ok ? 0 : -1;
    }
    char temp[4096];
    std::snprintf(temp, sizeof temp, "%s/.baseline-%ld.tmp", directory, static_cast<long>(getpid()));
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool ok = fd != -1 && write(fd, bytes, size) == static_cast<ssize_t>(size) && fsync(fd) == 0;
    ok = fd != -1 && close(fd) == 0 && ok;
    return ok && rename(temp, path) == 0 ? 0 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "atomic") != 0 && std::strcmp(argv[1], "plain") != 0 &&
                      std::strcmp(argv[1], "replace") != 0)) {
        std::fprintf(stderr, "usage: vantrel_baseline atomic|plain|replace DIR\n");
        return 2;
    }
    const way how = argv[1][0] == 'a' ? way::atomic : argv[1][0] == 'p' ? way::plain : way::replace;
    const char* directory = argv[2];
    if (how != way::replace && mkdir(directory, 0777) != 0)
        return 1;
    static unsigned char page[8192];
    static unsigned char minipix[576];
    char path[4096];
    int graphic = 0;
    for (char letter : set_letters) {
        int in_set = (letter == 'X' || letter == 'Y') ? 6 : 9;
        for (int i = 0; i < in_set; ++i, ++graphic) {
            std::snprintf(path, sizeof path, "%s/G%d", directory, graphic + 1);
            if (write_file(how, directory, path, minipix, sizeof minipix) != 0)
                return 1;
        }
        std::snprintf(path, sizeof path, "%s/SET.%c", directory, letter);
        if (write_file(how, directory, path, page, sizeof page) != 0)
            return 1;
    }
    if (how != way::plain) {
        int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd == -1 || syncfs(fd) != 0 || fsync(fd) != 0 || close(fd) != 0)
            return 1;
    }
    return 0;
}
