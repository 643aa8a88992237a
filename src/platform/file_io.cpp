// Whole-buffer reads and writes over the platform's one-call primitives.
#include "platform/platform.h"

#include <cerrno>

long platform_read_all(int fd, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        long got = platform_read_once(fd, bytes + done, size - done);
        if (got < 0) {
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

int platform_write_all(int fd, const void* buffer, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        long put = platform_write_once(fd, bytes + done, size - done);
        if (put < 0) {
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

int platform_write_file_whole(const char* path, const void* data, std::size_t size)
{
    platform_temp_file temp;
    if (platform_create_temp(path, temp) != 0)
        return -1;
    if (platform_write_all(temp.fd, data, size) != 0) {
        int error_number = errno;
        platform_discard_temp(temp);
        errno = error_number;
        return -1;
    }
    return platform_commit_temp(temp, path);
}
