// Windows implementation of the platform services (MinGW-w64 or MSVC).
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

// The arguments are taken as Windows splits the command line: a library
// name such as "*" is never expanded into the names of files.
extern "C" int _dowildcard;
int _dowildcard = 0;

// The Windows file functions count bytes in an unsigned int; no record
// Vantrel reads or writes is anywhere near that large.
static unsigned chunk_size(std::size_t remaining)
{
    constexpr std::size_t largest = 1u << 30;
    return static_cast<unsigned>(remaining < largest ? remaining : largest);
}

int platform_open_read(const char* path)
{
    return _open(path, _O_RDONLY | _O_BINARY);
}

int platform_create_write(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long platform_read(int fd, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        int got = _read(fd, bytes + done, chunk_size(size - done));
        if (got == -1)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

int platform_write(int fd, const void* buffer, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        int put = _write(fd, bytes + done, chunk_size(size - done));
        if (put == -1)
            return -1;
        if (put == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

int platform_close(int fd)
{
    return _close(fd);
}

int platform_remove_file(const char* path)
{
    return _unlink(path);
}

int platform_make_directory(const char* path)
{
    return _mkdir(path);
}

int platform_change_directory(const char* path)
{
    return _chdir(path);
}

bool platform_is_directory_separator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

char platform_directory_separator()
{
    return '\\';
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 name devices in every
// directory, alone or followed by a '.' and anything.
bool platform_is_device_name(const char* name)
{
    char stem[5] = {0, 0, 0, 0, 0};
    std::size_t length = 0;
    for (; name[length] != '\0' && name[length] != '.'; ++length) {
        if (length == 4)
            return false;
        char c = name[length];
        stem[length] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (length == 3)
        return std::strcmp(stem, "CON") == 0 || std::strcmp(stem, "PRN") == 0 || std::strcmp(stem, "AUX") == 0 ||
               std::strcmp(stem, "NUL") == 0;
    if (length == 4)
        return (std::memcmp(stem, "COM", 3) == 0 || std::memcmp(stem, "LPT", 3) == 0) && stem[3] >= '1' &&
               stem[3] <= '9';
    return false;
}
