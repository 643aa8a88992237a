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
    // The directory part of path, or "." when it has none.
    char directory[platform_path_size] = ".";
    std::size_t directory_length = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i)
        if (platform_is_directory_separator(path[i]))
            directory_length = i + 1;
    if (directory_length >= sizeof directory) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (directory_length > 0) {
        std::memcpy(directory, path, directory_length);
        directory[directory_length] = '\0';
    }
    platform_remove_dead_temps(directory);
    platform_temp_file temp;
    if (platform_create_temp(path, temp) != 0)
        return -1;
    if (platform_write_all(temp.fd, data, size) != 0) {
        int error_number = errno;
        platform_discard_temp(temp);
        errno = error_number;
        return -1;
    }
    if (platform_commit_temp(temp, path) != 0)
        return -1;
    return platform_sync_directory(directory);
}

// Decimal digits of value at out; gives how many.
static std::size_t put_decimal(char* out, unsigned long long value)
{
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    return count;
}

// Made by hand rather than with snprintf: one may be made for every file
// written, and formatting cost more than all the drawing of a run.
int temp_path_beside(const char* final_path, std::size_t directory_length, const platform_process_identity& owner,
                     unsigned long long number, char (&path)[platform_path_size])
{
    char name[9 + 3 * 20 + 2 + 5];
    char* at = name;
    std::memcpy(at, ".vantrel-", 9);
    at += 9;
    at += put_decimal(at, owner.pid);
    *at++ = '-';
    at += put_decimal(at, owner.start);
    *at++ = '-';
    at += put_decimal(at, number);
    std::memcpy(at, ".tmp", 5);
    std::size_t name_length = static_cast<std::size_t>(at - name) + 4;
    if (directory_length + name_length + 1 > sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(path, final_path, directory_length);
    std::memcpy(path + directory_length, name, name_length + 1);
    return 0;
}

// Reads a decimal number of 1 to 20 digits at text, up to the byte end;
// advances text past it.
static bool take_decimal(const char*& text, char end, unsigned long long& value)
{
    value = 0;
    std::size_t count = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++count) {
        unsigned digit = static_cast<unsigned>(*text - '0');
        if (count == 20 || value > (~0ull - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    if (count == 0 || *text != end)
        return false;
    ++text;
    return true;
}

bool parse_temp_name(const char* name, platform_process_identity& owner)
{
    if (std::strncmp(name, ".vantrel-", 9) != 0)
        return false;
    const char* at = name + 9;
    unsigned long long number;
    return take_decimal(at, '-', owner.pid) && take_decimal(at, '-', owner.start) && take_decimal(at, '.', number) &&
           std::strcmp(at, "tmp") == 0;
}
