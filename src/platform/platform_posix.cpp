// POSIX implementation of the platform services (Linux, macOS, BSD).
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

long platform_read(int fd, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, bytes + done, size - done);
        if (got == -1) {
            if (errno == EINTR)
                continue;
            return -1;
        }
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
        ssize_t put = write(fd, bytes + done, size - done);
        if (put == -1) {
            if (errno == EINTR)
                continue;
            return -1;
        }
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

int platform_change_directory(const char* path)
{
    return chdir(path);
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
