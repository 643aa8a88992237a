// Whole-buffer reads and writes over the platform's one-call primitives.
#include "platform/platform.h"

#include "platform/platform_primitives.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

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

namespace {

// The path of member (1 on) of a temporary directory, with suffix after it.
int member_path(const char* directory, int member, const char* suffix, char (&path)[platform_path_size])
{
    int length = std::snprintf(path, sizeof path, "%s%c%d%s", directory, platform_directory_separator(), member,
                               suffix);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

// The length of the directory part of path, its last separator included.
std::size_t directory_part(const char* path)
{
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i)
        if (platform_is_directory_separator(path[i]))
            length = i + 1;
    return length;
}

// The process id of a temporary directory's name ".vantrel-PID-N.tmp",
// or -1 when it is not such a name.
long temp_directory_pid(const char* name)
{
    constexpr const char prefix[] = ".vantrel-";
    if (std::strncmp(name, prefix, sizeof prefix - 1) != 0)
        return -1;
    const char* p = name + sizeof prefix - 1;
    long pid = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits)
        pid = pid * 10 + (*p - '0');
    if (digits == 0 || *p++ != '-')
        return -1;
    int attempt_digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++attempt_digits;
    if (attempt_digits == 0 || attempt_digits > 2 || std::strcmp(p, ".tmp") != 0)
        return -1;
    return pid;
}

struct directory_walk {
    char directory[platform_path_size]; // with its separator, or empty
    long own_pid;
};

void remove_member(const char* name, void* context)
{
    const char* directory = static_cast<const char*>(context);
    char path[platform_path_size];
    if (std::snprintf(path, sizeof path, "%s%c%s", directory, platform_directory_separator(), name) <
        static_cast<int>(sizeof path))
        platform_remove_file(path);
}

void remove_if_left_behind(const char* name, void* context)
{
    const auto* walk = static_cast<const directory_walk*>(context);
    const long pid = temp_directory_pid(name);
    if (pid <= 0 || pid == walk->own_pid || platform_process_alive(pid))
        return;
    char path[platform_path_size];
    int length = std::snprintf(path, sizeof path, "%s%s", walk->directory, name);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path || !platform_is_directory(path))
        return;
    platform_each_name(path, remove_member, path);
    platform_remove_directory(path);
}

} // namespace

int platform_create_temp_directory(const char* beside, platform_temp_directory& directory)
{
    const std::size_t directory_length = directory_part(beside);
    directory_walk walk{};
    walk.own_pid = platform_process_id();
    if (directory_length >= sizeof walk.directory) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(walk.directory, beside, directory_length);
    platform_each_name(directory_length == 0 ? "." : walk.directory, remove_if_left_behind, &walk);

    for (int attempt = 0; attempt < 100; ++attempt) {
        int length = std::snprintf(directory.path, sizeof directory.path, "%.*s.vantrel-%ld-%d.tmp",
                                   static_cast<int>(directory_length), beside, walk.own_pid, attempt);
        // Room for a member's name after the directory.
        if (length < 0 || static_cast<std::size_t>(length) + 16 >= sizeof directory.path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        if (platform_watch_temp_directory(directory.path) != 0)
            return -1;
        if (platform_make_private_directory(directory.path) == 0) {
            directory.members = 0;
            directory.made = true;
            return 0;
        }
        int error_number = errno;
        platform_unwatch_temp_directory();
        if (error_number != EEXIST) {
            errno = error_number;
            return -1;
        }
    }
    return -1;
}

int platform_open_temp_member(platform_temp_directory& directory)
{
    char path[platform_path_size];
    const int member = directory.members + 1;
    if (member_path(directory.path, member, "", path) != 0)
        return -1;
    platform_watch_members(member, -1);
    int fd = platform_create_new_file(path);
    if (fd == -1) {
        int error_number = errno;
        platform_watch_members(directory.members, -1);
        errno = error_number;
        return -1;
    }
    directory.members = member;
    platform_watch_members(member, fd);
    return fd;
}

int platform_close_temp_member(platform_temp_directory& directory, int fd)
{
    platform_watch_members(directory.members, -1);
    return platform_close(fd);
}

int platform_commit_temp_member(const platform_temp_directory& directory, int member, const char* final_path,
                                bool& kept)
{
    char path[platform_path_size];
    char saved[platform_path_size];
    if (member_path(directory.path, member, "", path) != 0 || member_path(directory.path, member, ".old", saved) != 0)
        return -1;
    platform_file_id standing;
    kept = platform_path_file_id(final_path, standing) == 0;
    if (kept && platform_rename_replacing(final_path, saved) != 0)
        return -1;
    if (platform_rename_replacing(path, final_path) == 0)
        return 0;
    int error_number = errno;
    if (kept)
        platform_rename_replacing(saved, final_path);
    errno = error_number;
    return -1;
}

int platform_restore_temp_member(const platform_temp_directory& directory, int member, const char* final_path,
                                 bool kept)
{
    if (!kept)
        return platform_remove_file(final_path);
    char saved[platform_path_size];
    if (member_path(directory.path, member, ".old", saved) != 0)
        return -1;
    return platform_rename_replacing(saved, final_path);
}

void platform_discard_temp_directory(platform_temp_directory& directory)
{
    if (!directory.made)
        return;
    char path[platform_path_size];
    for (int member = directory.members; member > 0; --member) {
        for (const char* suffix : {"", ".old"})
            if (member_path(directory.path, member, suffix, path) == 0)
                platform_remove_file(path);
    }
    platform_remove_directory(directory.path);
    platform_unwatch_temp_directory();
    directory.made = false;
    directory.members = 0;
}
