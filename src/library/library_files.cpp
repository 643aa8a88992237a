// Opening a library's .DAT and .NAM files, and reading records from them.
#include "library/library_files.h"

#include "library/set_sequence.h"

#include <cerrno>
#include <cstring>

namespace {

// Opens an input file without waiting. When path does not exist, the same
// name with its suffix in lower case is tried, and on success path becomes
// that name. -1 with errno on failure.
int open_library_file(char* path, bool* regular)
{
    int fd = platform_open_input(path, regular);
    if (fd != -1 || errno != ENOENT)
        return fd;
    char lower[path_buffer_size];
    std::strcpy(lower, path);
    std::size_t length = std::strlen(lower);
    for (std::size_t i = length - 3; i < length; ++i)
        lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    fd = platform_open_input(lower, regular);
    if (fd != -1) {
        std::strcpy(path, lower);
        return fd;
    }
    errno = ENOENT;
    return -1;
}

void remember_identity(library_files& files, int fd)
{
    if (platform_file_id_of(fd, files.ids[files.id_count]) == 0)
        ++files.id_count;
}

} // namespace

library_opened open_library(const char* library_name, library_files& files)
{
    if (derive_library_names(library_name, files.paths) != 0)
        return library_opened::too_long;
    if (!names_a_library(files.paths))
        return library_opened::not_library;
    return open_library_at(files);
}

library_opened open_library_at(library_files& files)
{
    files.dat_fd = open_library_file(files.paths.dat, &files.dat_regular);
    if (files.dat_fd == -1) {
        files.dat_error = errno;
        return files.dat_error == ENOENT ? library_opened::missing : library_opened::failed;
    }
    remember_identity(files, files.dat_fd);

    // No .NAM file is no failure; one that is there and cannot be read is.
    bool regular = false;
    files.nam_fd = open_library_file(files.paths.nam, &regular);
    if (files.nam_fd == -1) {
        if (errno != ENOENT) {
            files.names_error = errno;
            files.names_failed = true;
        }
    } else if (!regular) {
        platform_close(files.nam_fd);
        files.nam_fd = -1;
        files.names_error = 0;
        files.names_failed = true;
    } else {
        remember_identity(files, files.nam_fd);
    }
    return library_opened::opened;
}

void say_library_not_opened(console& out, const char* library_name, library_opened opened,
                            const library_files& files)
{
    switch (opened) {
    case library_opened::opened:
        break;
    case library_opened::too_long:
        console_report(out, library_name, ENAMETOOLONG);
        break;
    case library_opened::not_library:
        console_note(out, library_name, "names no library: its base name is empty or a directory");
        break;
    case library_opened::missing:
    case library_opened::failed:
        console_report(out, files.paths.dat, files.dat_error);
        break;
    }
}

void say_names_not_opened(console& out, const library_files& files)
{
    if (!files.names_failed)
        return;
    if (files.names_error != 0)
        console_report(out, files.paths.nam, files.names_error);
    else
        console_note(out, files.paths.nam, "not a regular file");
}

void close_library(library_files& files)
{
    if (files.dat_fd != -1)
        platform_close(files.dat_fd);
    if (files.nam_fd != -1)
        platform_close(files.nam_fd);
    files.dat_fd = -1;
    files.nam_fd = -1;
}

int library_dat_mtime(const library_files& files, std::int64_t& unix_seconds)
{
    return platform_file_mtime(files.dat_fd, unix_seconds);
}

// Takes the next record from the buffer, reading when it holds less than
// one. A read gives what the file has at the moment, so a pipe or FIFO is
// never waited on for more than the record being taken.
static record_read take_buffered(record_buffer& buffer, unsigned char* out, std::size_t size)
{
    while (buffer.end - buffer.start < size) {
        if (buffer.ended)
            return record_read::end;
        std::memmove(buffer.bytes, buffer.bytes + buffer.start, buffer.end - buffer.start);
        buffer.end -= buffer.start;
        buffer.start = 0;
        std::size_t room = sizeof buffer.bytes - buffer.end;
        if (buffer.left >= 0 && static_cast<unsigned long long>(buffer.left) < room)
            room = static_cast<std::size_t>(buffer.left);
        if (room == 0) {
            buffer.ended = true;
            continue;
        }
        long got = platform_read_once(buffer.fd, buffer.bytes + buffer.end, room);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return record_read::error;
        }
        if (got == 0) {
            buffer.ended = true;
            continue;
        }
        buffer.end += static_cast<std::size_t>(got);
        if (buffer.left >= 0)
            buffer.left -= got;
    }
    std::memcpy(out, buffer.bytes + buffer.start, size);
    buffer.start += size;
    return record_read::whole;
}

// A whole record already in the buffer is taken here, at a record's own
// size; the buffer is filled again by take_buffered.
template <std::size_t size>
static record_read take_record(record_buffer& buffer, std::array<unsigned char, size>& record)
{
    if (buffer.end - buffer.start < size)
        return take_buffered(buffer, record.data(), size);
    std::memcpy(record.data(), buffer.bytes + buffer.start, size);
    buffer.start += size;
    return record_read::whole;
}

record_read descriptor_library_reader::read_graphic(graphic_record& record)
{
    return take_record(graphics_, record);
}

record_read descriptor_library_reader::read_name(name_record& record)
{
    return take_record(names_, record);
}

long long descriptor_library_reader::graphics_past_limit() const
{
    if (graphics_.left != 0)
        return 0;
    long long size = platform_file_size(graphics_.fd);
    if (size >= 0) // the reader has taken exactly the limit from its start
        return size > graphics_limit_ ? (size - graphics_limit_) / graphic_record_size : 0;
    long long waiting = platform_pending_bytes(graphics_.fd);
    return waiting > 0 ? waiting / graphic_record_size : 0;
}

namespace {

// Reads fd, keeping its first keep bytes (all when -1) in kept and counting
// what it reads in total: to its end when to_end, else no further than
// keep. Gives 0, 1 when it holds more than byte_limit bytes (none when -1),
// or -1 with errno.
int read_counted(int fd, long long keep, bool to_end, long long byte_limit, std::vector<unsigned char>& kept,
                 long long& total)
{
    kept.clear();
    total = 0;
    if (byte_limit >= 0 && platform_file_size(fd) > byte_limit)
        return 1;
    unsigned char chunk[16 * graphic_record_size];
    for (;;) {
        const long long room = keep < 0 ? -1 : keep - static_cast<long long>(kept.size());
        if (!to_end && room == 0)
            return 0;
        const std::size_t want = !to_end && room < static_cast<long long>(sizeof chunk) ? static_cast<std::size_t>(room)
                                                                                        : sizeof chunk;
        const long got = platform_read_all(fd, chunk, want);
        if (got < 0)
            return -1;
        if (got == 0)
            return 0;
        total += got;
        if (byte_limit >= 0 && total > byte_limit)
            return 1;
        if (room != 0)
            kept.insert(kept.end(), chunk, chunk + (room < 0 || room > got ? got : room));
    }
}

} // namespace

int read_library_records(const library_files& files, int record_limit, int name_limit, long long byte_limit,
                         library_records& read, records_failure& failed)
{
    failed = records_failure::none;
    const long long keep = record_limit < 0 ? -1 : static_cast<long long>(record_limit) * graphic_record_size;
    const int dat = read_counted(files.dat_fd, keep, true, byte_limit, read.graphics, read.dat_size);
    if (dat != 0) {
        failed = dat < 0 ? records_failure::dat_error : records_failure::dat_too_large;
        return -1;
    }
    read.names.clear();
    if (files.nam_fd != -1) {
        long long nam_size = 0;
        const long long keep_names = name_limit < 0 ? -1 : static_cast<long long>(name_limit) * name_record_size;
        const int nam = read_counted(files.nam_fd, keep_names, name_limit < 0, byte_limit, read.names, nam_size);
        if (nam != 0) {
            failed = nam < 0 ? records_failure::nam_error : records_failure::nam_too_large;
            return -1;
        }
    }
    // An empty .NAM file is still one: its view's names are not null.
    static constexpr unsigned char no_names[1] = {};
    const unsigned char* names = files.nam_fd == -1 ? nullptr : read.names.empty() ? no_names : read.names.data();
    read.view = library_view_of(read.graphics.data(), static_cast<long long>(read.graphics.size()), read.dat_size,
                                record_limit, names,
                                static_cast<long long>(read.names.size()), name_limit);
    return 0;
}
