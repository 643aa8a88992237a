// Put in front of the C library with LD_PRELOAD, for the end-to-end tests of
// a program's renames. Counted from 1 over the process's calls of rename and
// renameat:
//   VANTREL_RENAME_FAIL=N    call N fails with EACCES, renaming nothing
//   VANTREL_RENAME_SIGNAL=N  the process sends itself SIGTERM just before call N
//   VANTREL_RENAME_PAUSE=DIR before the first call, DIR/paused is made and the
//                            call waits until DIR/go is there (30 s at most)
//   VANTREL_RENAME_PAUSE_AT=N  the pause comes before call N instead
//   VANTREL_SYNC_FAIL=N      call N of fsync and syncfs, counted together from 1,
//                            fails with EIO, as a write the device refused
//                            shows itself when written back
//   VANTREL_SYNCFS_FAIL=1    every syncfs fails with EIO, as a file system's
//                            does when a file on it could not be written back
//   VANTREL_DIRECTORY_SYNC_FAIL=END  every fsync of a directory whose path ends
//                            in END fails with EIO, as a device's that refused
//                            to write the directory back
//   VANTREL_WRITE_FAIL=N     write N to a descriptor past the standard streams,
//                            counted from 1, fails with ENOSPC, as on a full disk
//   VANTREL_NO_LINKS=1       link and linkat fail with EPERM, as on a file system
//                            without hard links (unnamed files under /proc still
//                            get their names)
//   VANTREL_TEMP_DIRECTORY_OPEN_FAIL=1  every openat of a directory whose name
//                            is a temporary directory's (.vantrel-...tmp)
//                            fails with EIO, as on a device that cannot read it
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int calls = 0;

bool is_call(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && std::atoi(value) == calls;
}

void pause_here(const char* directory)
{
    const std::string paused = std::string(directory) + "/paused";
    const std::string go = std::string(directory) + "/go";
    // paused holds the process's id, for a test that kills it there.
    const std::string pid = std::to_string(getpid());
    int fd = open(paused.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd != -1) {
        if (write(fd, pid.data(), pid.size()) < 0) {
        }
        close(fd);
    }
    for (int waited = 0; waited < 3000 && access(go.c_str(), F_OK) != 0; ++waited)
        usleep(10000);
}

// The fault or pause of this call, if any: true when it is to fail.
bool fails_here()
{
    ++calls;
    const char* pause_directory = std::getenv("VANTREL_RENAME_PAUSE");
    const char* pause_at = std::getenv("VANTREL_RENAME_PAUSE_AT");
    if (pause_directory != nullptr && calls == (pause_at != nullptr ? std::atoi(pause_at) : 1))
        pause_here(pause_directory);
    if (is_call("VANTREL_RENAME_SIGNAL"))
        raise(SIGTERM);
    if (is_call("VANTREL_RENAME_FAIL")) {
        errno = EACCES;
        return true;
    }
    return false;
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    if (fails_here())
        return -1;
    using rename_function = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<rename_function>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

extern "C" int renameat(int from_directory, const char* from, int to_directory, const char* to)
{
    if (fails_here())
        return -1;
    using renameat_function = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<renameat_function>(dlsym(RTLD_NEXT, "renameat"));
    return real(from_directory, from, to_directory, to);
}

namespace {

bool links_refused(const char* from)
{
    const char* refused = std::getenv("VANTREL_NO_LINKS");
    if (refused == nullptr || *refused == '\0' || std::strncmp(from, "/proc/", 6) == 0)
        return false;
    errno = EPERM;
    return true;
}

} // namespace

extern "C" int link(const char* from, const char* to)
{
    if (links_refused(from))
        return -1;
    using link_function = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<link_function>(dlsym(RTLD_NEXT, "link"));
    return real(from, to);
}

extern "C" int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags)
{
    if (links_refused(from))
        return -1;
    using linkat_function = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<linkat_function>(dlsym(RTLD_NEXT, "linkat"));
    return real(from_directory, from, to_directory, to, flags);
}

namespace {

int syncs = 0;

bool sync_fails()
{
    ++syncs;
    const char* value = std::getenv("VANTREL_SYNC_FAIL");
    if (value == nullptr || std::atoi(value) != syncs)
        return false;
    errno = EIO;
    return true;
}

// Whether fd is a directory whose path ends in VANTREL_DIRECTORY_SYNC_FAIL.
bool directory_sync_fails(int fd)
{
    const char* end = std::getenv("VANTREL_DIRECTORY_SYNC_FAIL");
    struct stat status;
    if (end == nullptr || *end == '\0' || fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, path, sizeof path - 1);
    const std::size_t length = std::strlen(end);
    if (got < 0 || static_cast<std::size_t>(got) < length)
        return false;
    path[got] = '\0';
    return std::strcmp(path + got - length, end) == 0;
}

} // namespace

extern "C" int fsync(int fd)
{
    if (sync_fails())
        return -1;
    if (directory_sync_fails(fd)) {
        errno = EIO;
        return -1;
    }
    using fsync_function = int (*)(int);
    static const auto real = reinterpret_cast<fsync_function>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int syncfs(int fd)
{
    const char* every = std::getenv("VANTREL_SYNCFS_FAIL");
    if (sync_fails() || (every != nullptr && *every != '\0')) {
        errno = EIO;
        return -1;
    }
    using syncfs_function = int (*)(int);
    static const auto real = reinterpret_cast<syncfs_function>(dlsym(RTLD_NEXT, "syncfs"));
    return real(fd);
}

namespace {

bool temp_directory_open_fails(const char* name, int flags)
{
    const char* fail = std::getenv("VANTREL_TEMP_DIRECTORY_OPEN_FAIL");
    if (fail == nullptr || *fail == '\0' || (flags & O_DIRECTORY) == 0)
        return false;
    const char* last = std::strrchr(name, '/');
    const char* base = last == nullptr ? name : last + 1;
    const std::size_t length = std::strlen(base);
    return std::strncmp(base, ".vantrel-", 9) == 0 && length > 13 && std::strcmp(base + length - 4, ".tmp") == 0;
}

} // namespace

extern "C" int openat(int directory, const char* name, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    if (temp_directory_open_fails(name, flags)) {
        errno = EIO;
        return -1;
    }
    using openat_function = int (*)(int, const char*, int, ...);
    static const auto real = reinterpret_cast<openat_function>(dlsym(RTLD_NEXT, "openat"));
    return real(directory, name, flags, mode);
}

namespace {

int file_writes = 0;

} // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    if (fd > 2) {
        ++file_writes;
        const char* value = std::getenv("VANTREL_WRITE_FAIL");
        if (value != nullptr && std::atoi(value) == file_writes) {
            errno = ENOSPC;
            return -1;
        }
    }
    using write_function = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "write"));
    return real(fd, buffer, size);
}
