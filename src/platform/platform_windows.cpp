// Windows implementation of the platform services (MinGW-w64).
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

// MinGW's start-up code reads this variable to decide whether to expand
// wildcards in the arguments; it must be a program-wide variable. Set to 0,
// a library name such as "*" is taken as typed.
extern "C" int _dowildcard;
int _dowildcard = 0;

// The Windows file functions count bytes in an unsigned int; no record
// Vantrel reads or writes is anywhere near that large.
static unsigned chunk_size(std::size_t size)
{
    constexpr std::size_t largest = 1u << 30;
    return static_cast<unsigned>(size < largest ? size : largest);
}

int platform_open_read(const char* path)
{
    return _open(path, _O_RDONLY | _O_BINARY);
}

int platform_create_write(const char* path)
{
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long platform_read_once(int fd, void* buffer, std::size_t size)
{
    return _read(fd, buffer, chunk_size(size));
}

long platform_write_once(int fd, const void* buffer, std::size_t size)
{
    return _write(fd, buffer, chunk_size(size));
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

// A file where a directory must be is refused with EINVAL, as the system
// refuses to enter one.
int platform_check_directory(const char* path)
{
    struct _stat64 status;
    if (_stat64(path, &status) != 0)
        return -1;
    if ((status.st_mode & _S_IFDIR) == 0) {
        errno = EINVAL;
        return -1;
    }
    return 0;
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
