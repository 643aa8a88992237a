// POSIX implementation of the platform services (Linux and other Unix systems).
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int platform_open_read(const char* path)
{
    int fd;
    do {
        fd = open(path, O_RDONLY);
    } while (fd == -1 && errno == EINTR);
    return fd;
}

int platform_create_write(const char* path)
{
    int fd;
    do {
        fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    } while (fd == -1 && errno == EINTR);
    return fd;
}

long platform_read_once(int fd, void* buffer, std::size_t size)
{
    return static_cast<long>(read(fd, buffer, size));
}

long platform_write_once(int fd, const void* buffer, std::size_t size)
{
    return static_cast<long>(write(fd, buffer, size));
}

int platform_close(int fd)
{
    return close(fd);
}

int platform_remove_file(const char* path)
{
    return unlink(path);
}

int platform_make_directory(const char* path)
{
    return mkdir(path, 0777);
}

int platform_check_directory(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return -1;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

bool platform_is_directory_separator(char c)
{
    return c == '/';
}

char platform_directory_separator()
{
    return '/';
}

bool platform_is_device_name(const char*)
{
    return false;
}
