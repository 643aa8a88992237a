// Whole-buffer reads and writes over the platform's one-call primitives.
#include "platform/platform.h"

#include <cerrno>
#include <cstring>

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

// Made by hand rather than with snprintf: one is made for every file written,
// and formatting it cost more than all the drawing of a run.
int temp_path_beside(const char* final_path, std::size_t directory_length, unsigned slot, unsigned attempt,
                     char (&path)[platform_path_size])
{
    // ".vantrel-S-AA.tmp"
    constexpr std::size_t name_length = 17;
    if (directory_length + name_length + 1 > sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(path, final_path, directory_length);
    char* name = path + directory_length;
    std::memcpy(name, ".vantrel-0-00.tmp", name_length + 1);
    name[9] = static_cast<char>('0' + slot % 10);
    name[11] = static_cast<char>('0' + attempt / 10 % 10);
    name[12] = static_cast<char>('0' + attempt % 10);
    return 0;
}
