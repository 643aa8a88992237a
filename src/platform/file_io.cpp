// Whole-buffer reads and writes over the platform's one-call primitives.
#include "platform/platform.h"

#include "platform/platform_primitives.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Reads until size bytes are in, the file ends or a read fails, through
// read_part(bytes, wanted, done), one call of the platform's: the bytes
// read, or -1 on a read that failed (one interrupted is tried again).
template <typename ReadPart>
long read_parts(void* buffer, std::size_t size, ReadPart read_part)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        long got = read_part(bytes + done, size - done, done);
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

// Writes all size bytes through write_part, likewise; a write that puts
// nothing is a full disk.
template <typename WritePart>
int write_parts(const void* buffer, std::size_t size, WritePart write_part)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        long put = write_part(bytes + done, size - done, done);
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

} // namespace

long platform_read_all(int fd, void* buffer, std::size_t size)
{
    return read_parts(buffer, size, [fd](unsigned char* at, std::size_t wanted, std::size_t) {
        return platform_read_once(fd, at, wanted);
    });
}

int platform_write_all(int fd, const void* buffer, std::size_t size)
{
    return write_parts(buffer, size, [fd](const unsigned char* at, std::size_t wanted, std::size_t) {
        return platform_write_once(fd, at, wanted);
    });
}

int platform_list_directory(const char* path, void (*each)(void* context, const char* name), void* context)
{
    int directory = platform_open_directory_at(platform_here, path, true);
    if (directory == -1)
        return -1;
    int listed = platform_each_name_at(directory, each, context);
    int error_number = errno;
    platform_close_directory(directory);
    errno = error_number;
    return listed;
}

// The directory part of path, or "." when it has none.
static int directory_of(const char* path, char (&directory)[platform_path_size])
{
    const std::size_t directory_length = platform_directory_part(path);
    if (directory_length >= sizeof directory) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (directory_length == 0)
        std::strcpy(directory, ".");
    else {
        std::memcpy(directory, path, directory_length);
        directory[directory_length] = '\0';
    }
    return 0;
}

int lock_directory_path(const char* path, char (&directory)[platform_path_size])
{
    if (directory_of(path, directory) != 0)
        return -1;
    std::size_t length = std::strlen(directory);
    while (length > 1 && platform_is_directory_separator(directory[length - 1]) &&
           !(length == 3 && directory[1] == ':'))
        directory[--length] = '\0';
    return 0;
}

int platform_sync_directory_of(const char* path)
{
    char directory[platform_path_size];
    if (directory_of(path, directory) != 0)
        return -1;
    return platform_sync_directory(directory);
}

// Puts the temporary file, written when written is true, under path: synced
// first, so that path holds its earlier file or this one whole, then the
// entries of its directory (the file itself is on the disk already). On a
// failure the temporary file is removed and path stays as it was: -1; once
// the file is under its name, a failure to sync the entries gives
// platform_in_place_unconfirmed.
static int put_in_place(platform_temp_file& temp, const char* path, bool written)
{
    if (!written || platform_sync_file(temp.fd, path) != 0) {
        int error_number = errno;
        platform_discard_temp(temp);
        errno = error_number;
        return -1;
    }
    temp.synced = true;
    if (platform_commit_temp(temp, path) != 0)
        return -1;
    return platform_sync_entries_of(path) == 0 ? 0 : platform_in_place_unconfirmed;
}

// Writes a whole file under path through a temporary file, given kept's
// status first when kept is not null.
static int write_whole(const char* path, const void* data, std::size_t size, const platform_file_status* kept)
{
    char directory[platform_path_size];
    if (directory_of(path, directory) != 0)
        return -1;
    platform_remove_dead_temps(directory);
    platform_temp_file temp;
    if (platform_create_temp(path, temp) != 0)
        return -1;
    const bool written = (kept == nullptr || platform_give_file_status(temp.fd, *kept) == 0) &&
                         platform_write_all(temp.fd, data, size) == 0;
    return put_in_place(temp, path, written);
}

int platform_write_file_whole(const char* path, const void* data, std::size_t size)
{
    return write_whole(path, data, size, nullptr);
}

int platform_write_file_keeping(const char* path, const void* data, std::size_t size,
                                const platform_file_status& kept)
{
    return write_whole(path, data, size, &kept);
}

int platform_read_all_at(int fd, void* buffer, std::size_t size, unsigned long long offset)
{
    const long got = read_parts(buffer, size, [fd, offset](unsigned char* at, std::size_t wanted, std::size_t done) {
        return platform_read_at(fd, at, wanted, offset + done);
    });
    if (got < 0)
        return -1;
    if (static_cast<std::size_t>(got) < size) {
        errno = EIO; // the file is shorter than it was when it was looked at
        return -1;
    }
    return 0;
}

int platform_write_all_at(int fd, const void* buffer, std::size_t size, unsigned long long offset)
{
    return write_parts(buffer, size, [fd, offset](const unsigned char* at, std::size_t wanted, std::size_t done) {
        return platform_write_at(fd, at, wanted, offset + done);
    });
}

int platform_copy_by_reads(int from, int to, unsigned long long offset, unsigned long long size)
{
    constexpr std::size_t stretch = 64 * 1024;
    unsigned char buffer[stretch];
    static constexpr unsigned char zeros[4096] = {};
    for (unsigned long long done = 0; done < size;) {
        const std::size_t part = size - done < stretch ? static_cast<std::size_t>(size - done) : stretch;
        if (platform_read_all_at(from, buffer, part, offset + done) != 0)
            return -1;
        // Zeros are left to the file's end, which platform_copy_file sets,
        // and to platform_give_room: nothing is written for them.
        bool all_zero = true;
        for (std::size_t at = 0; all_zero && at < part; at += sizeof zeros)
            all_zero = std::memcmp(buffer + at, zeros, part - at < sizeof zeros ? part - at : sizeof zeros) == 0;
        if (!all_zero && platform_write_all_at(to, buffer, part, offset + done) != 0)
            return -1;
        done += part;
    }
    return 0;
}

void platform_begin_rewrite(const char* path, int from, unsigned long long size, const platform_file_status& kept,
                            platform_rewrite& rewrite)
{
    rewrite.from = from;
    rewrite.size = size;
    char directory[platform_path_size];
    if (directory_of(path, directory) != 0) {
        rewrite.error_number = errno;
        return;
    }
    platform_remove_dead_temps(directory);
    if (platform_create_temp(path, rewrite.temp) != 0) {
        rewrite.error_number = errno;
        return;
    }
    rewrite.started = true;
    if (platform_give_file_status(rewrite.temp.fd, kept) != 0) {
        rewrite.error_number = errno;
        return;
    }
    platform_begin_copy(from, rewrite.temp.fd, size, rewrite);
}

int platform_finish_rewrite(platform_rewrite& rewrite, const char* path, const platform_file_piece* pieces,
                            std::size_t count)
{
    bool written = rewrite.error_number == 0;
    if (platform_end_copy(rewrite, false) != 0 && written) {
        rewrite.error_number = errno;
        written = false;
    }
    for (std::size_t i = 0; written && i < count; ++i)
        if (platform_write_all_at(rewrite.temp.fd, pieces[i].data, pieces[i].size, pieces[i].offset) != 0) {
            rewrite.error_number = errno;
            written = false;
        }
    if (written && platform_give_room(rewrite.temp.fd, rewrite.size) != 0) {
        rewrite.error_number = errno;
        written = false;
    }
    // Closed before anything is renamed onto it: Windows renames over no
    // file that is open.
    platform_close(rewrite.from);
    if (!rewrite.started) {
        errno = rewrite.error_number;
        return -1;
    }
    if (!written)
        errno = rewrite.error_number;
    return put_in_place(rewrite.temp, path, written);
}

void platform_abandon_rewrite(platform_rewrite& rewrite)
{
    const int error_number = errno;
    platform_end_copy(rewrite, true);
    if (rewrite.started)
        platform_discard_temp(rewrite.temp);
    errno = error_number;
}

int platform_sync_entries_of(const char* path)
{
    char directory[platform_path_size];
    if (directory_of(path, directory) != 0)
        return -1;
    const int held = platform_open_directory_at(platform_here, directory, true);
    if (held == -1)
        return -1;
    const int result = platform_sync_held_directory(held, directory);
    const int error_number = errno;
    platform_close_directory(held);
    errno = error_number;
    return result;
}

int platform_write_run_file(const char* path, const void* data, std::size_t size)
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

// The name of member (1 on) of a temporary directory, with suffix after it.
void member_name(int member, const char* suffix, char (&name)[24])
{
    std::snprintf(name, sizeof name, "%d%s", member, suffix);
}

// The record of a set being renamed, in its temporary directory (see
// platform_commit_temp_set).
constexpr char set_record_name[] = "set";

// Whether name is one a run gives in its temporary directory: N, N.old,
// N.name or N.new for a number N, or the record of its set.
bool is_member_name(const char* name)
{
    std::size_t digits = 0;
    while (name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    const char* rest = name + digits;
    if (digits == 0)
        return std::strcmp(name, set_record_name) == 0;
    return digits < 10 && (*rest == '\0' || std::strcmp(rest, ".old") == 0 || std::strcmp(rest, ".name") == 0 ||
                           std::strcmp(rest, ".new") == 0);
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

// The directory the temporary directories are in, held open.
struct directory_walk {
    int parent;
    const char* parent_path; // with its separator, or empty: for put_back
    long own_pid;
    void (*put_back)(const char* path, void* context);
    void* context;
    void (*finished)(const char* path, void* context);
};

// One temporary directory in it, held open likewise.
struct left_directory {
    int directory;
    const directory_walk* walk;
};

void remove_member(void* context, const char* name)
{
    const auto* left = static_cast<const left_directory*>(context);
    platform_entry entry = platform_entry_at(left->directory, name, nullptr, nullptr);
    if (is_member_name(name) && entry != platform_entry::none && entry != platform_entry::directory)
        platform_remove_at(left->directory, name);
}

// Reads the final name written as N.name beside N.old into name: a bare
// file name, never "." or "..". -1 when there is none such.
int read_final_name(int directory, const char* written, char (&name)[platform_path_size])
{
    int fd = platform_open_file_at(directory, written);
    if (fd == -1)
        return -1;
    long got = platform_read_all(fd, name, sizeof name - 1);
    platform_close(fd);
    if (got <= 0 || static_cast<std::size_t>(got) >= sizeof name - 1)
        return -1;
    name[got] = '\0';
    for (long i = 0; i < got; ++i)
        if (name[i] == '\0' || platform_is_directory_separator(name[i]))
            return -1;
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ? -1 : 0;
}

// N.old of a killed run, moved aside with its final name written as N.name:
// put back under that name when nothing stands there.
void put_back_if_missing(void* context, const char* name)
{
    const auto* left = static_cast<const left_directory*>(context);
    const std::size_t length = std::strlen(name);
    if (!is_member_name(name) || length < 5 || std::strcmp(name + length - 4, ".old") != 0)
        return;
    char written[24];
    char final_name[platform_path_size];
    std::snprintf(written, sizeof written, "%.*s.name", static_cast<int>(length - 4), name);
    const platform_entry saved = platform_entry_at(left->directory, name, nullptr, nullptr);
    if (saved == platform_entry::none || saved == platform_entry::directory ||
        read_final_name(left->directory, written, final_name) != 0)
        return;
    if (platform_entry_at(left->walk->parent, final_name, nullptr, nullptr) != platform_entry::none ||
        errno != ENOENT)
        return;
    if (platform_rename_at(left->directory, name, left->walk->parent, final_name) != 0 ||
        left->walk->put_back == nullptr)
        return;
    char final_path[2 * platform_path_size];
    std::snprintf(final_path, sizeof final_path, "%s%s", left->walk->parent_path, final_name);
    left->walk->put_back(final_path, left->walk->context);
}

// The record of a set, "set" in its temporary directory: for each member in
// order, in decimal with a space after each, its device and file number, 1
// or 0 for whether a file stood under its final name, that file's device
// and file number (0 0 for none), then its final name and a zero byte.
struct set_entry {
    platform_file_id member;
    bool stood;                // a file stood under the final name
    platform_file_id standing; // that file
    const char* name;          // the final name, a bare file name
};

// Reads the next entry of a set's record at text (up to end); advances
// text past it.
bool take_set_entry(const char*& text, const char* end, set_entry& entry)
{
    const char* zero = static_cast<const char*>(std::memchr(text, '\0', static_cast<std::size_t>(end - text)));
    if (zero == nullptr)
        return false;
    unsigned long long numbers[5] = {};
    for (unsigned long long& number : numbers)
        if (!take_decimal(text, ' ', number) || text > zero)
            return false;
    if (text >= zero || numbers[2] > 1)
        return false;
    entry.member = {numbers[0], numbers[1]};
    entry.stood = numbers[2] == 1;
    entry.standing = {numbers[3], numbers[4]};
    entry.name = text;
    text = zero + 1;
    for (const char* c = entry.name; *c != '\0'; ++c)
        if (platform_is_directory_separator(*c))
            return false;
    return std::strcmp(entry.name, ".") != 0 && std::strcmp(entry.name, "..") != 0;
}

bool same_file(const platform_file_id& a, const platform_file_id& b)
{
    return a.device == b.device && a.file == b.file;
}

// The longest record read back: far more members than any run makes.
constexpr long long largest_set_record = 1 << 20;

// Finishes the set a killed run had begun to rename, when it wrote one down
// in its temporary directory: each member still there is renamed onto its
// name, as long as every name of the set still holds what the killed run
// left there (the earlier file, nothing, or the member it renamed in).
// Everything is reached through the descriptors held of the directory and
// of the one it is in.
void finish_left_set(const left_directory& left)
{
    const directory_walk& walk = *left.walk;
    const int fd = platform_open_file_at(left.directory, set_record_name);
    if (fd == -1)
        return;
    const long long size = platform_file_size(fd);
    std::vector<char> record(size > 0 && size <= largest_set_record ? static_cast<std::size_t>(size) : 0);
    const bool read = !record.empty() &&
                      platform_read_all(fd, record.data(), record.size()) == static_cast<long>(record.size());
    platform_close(fd);
    if (!read)
        return;
    struct pending_member {
        int member;
        const char* name;
    };
    std::vector<pending_member> pending;
    const char* text = record.data();
    const char* end = text + record.size();
    for (int member = 1; text < end; ++member) {
        set_entry recorded{};
        if (!take_set_entry(text, end, recorded))
            return;
        char name[24];
        member_name(member, "", name);
        platform_file_id member_now;
        platform_file_id final_now;
        const bool member_there = platform_entry_at(left.directory, name, &member_now, nullptr) ==
                                      platform_entry::regular &&
                                  same_file(member_now, recorded.member);
        const platform_entry final_entry = platform_entry_at(walk.parent, recorded.name, &final_now, nullptr);
        if (final_entry == platform_entry::none && errno != ENOENT)
            return;
        const bool final_there = final_entry != platform_entry::none;
        // A name changed since (a member renamed there replaced, or the
        // earlier file replaced by another) is no longer the killed run's
        // to set: then none is.
        if (member_there) {
            // Not renamed yet: its name holds the earlier file, or nothing
            // (nothing stood there, or the earlier file was moved aside).
            if (final_there && !(recorded.stood && same_file(final_now, recorded.standing)))
                return;
            pending.push_back({member, recorded.name});
        } else if (!final_there || !same_file(final_now, recorded.member)) {
            return;
        }
    }
    for (const pending_member& left_over : pending) {
        char name[24];
        member_name(left_over.member, "", name);
        if (platform_rename_at(left.directory, name, walk.parent, left_over.name) != 0)
            return;
        if (walk.finished != nullptr) {
            char final_path[2 * platform_path_size];
            std::snprintf(final_path, sizeof final_path, "%s%s", walk.parent_path, left_over.name);
            walk.finished(final_path, walk.context);
        }
    }
    if (!pending.empty())
        platform_sync_held_directory(walk.parent, walk.parent_path[0] == '\0' ? "." : walk.parent_path);
}

// Empties and removes the temporary directory name of a run that has ended:
// reached through a descriptor of it, only when it is a directory of this
// user's, and its name removed only while it still names that directory.
void remove_if_left_behind(void* context, const char* name)
{
    const auto* walk = static_cast<const directory_walk*>(context);
    const long pid = temp_directory_pid(name);
    if (pid <= 0 || pid == walk->own_pid || platform_process_alive(pid))
        return;
    platform_file_id seen;
    bool ours = false;
    if (platform_entry_at(walk->parent, name, &seen, &ours) != platform_entry::directory || !ours)
        return;
    left_directory left{platform_open_directory_at(walk->parent, name, false), walk};
    if (left.directory == -1)
        return;
    platform_file_id opened;
    if (platform_entry_at(left.directory, nullptr, &opened, &ours) == platform_entry::directory && ours &&
        opened.device == seen.device && opened.file == seen.file) {
        finish_left_set(left);
        platform_each_name_at(left.directory, put_back_if_missing, &left);
        platform_each_name_at(left.directory, remove_member, &left);
    }
    platform_close_directory(left.directory);
    platform_file_id now;
    if (platform_entry_at(walk->parent, name, &now, nullptr) == platform_entry::directory &&
        now.device == opened.device && now.file == opened.file)
        platform_remove_directory_at(walk->parent, name);
}

// Writes the final name of member, without its directory, as N.name.
int write_final_name(const platform_temp_directory& directory, int member, const char* final_name)
{
    char name[24];
    member_name(member, ".name", name);
    int fd = platform_create_new_file_at(directory.directory, name);
    if (fd == -1)
        return -1;
    int written = platform_write_all(fd, final_name, std::strlen(final_name));
    int error_number = errno;
    if (platform_close(fd) != 0 && written == 0) {
        written = -1;
        error_number = errno;
    }
    if (written != 0) {
        platform_remove_at(directory.directory, name);
        errno = error_number;
    }
    return written;
}

} // namespace

int platform_create_temp_directory(const char* beside, platform_temp_directory& directory,
                                   void (*put_back)(const char* path, void* context), void* context,
                                   void (*finished)(const char* path, void* context))
{
    const std::size_t directory_length = platform_directory_part(beside);
    if (directory_length >= sizeof directory.parent_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(directory.parent_path, beside, directory_length);
    directory.parent_path[directory_length] = '\0';
    directory.parent = platform_open_directory_at(platform_here, directory_length == 0 ? "." : directory.parent_path,
                                                  true);
    if (directory.parent == -1)
        return -1;
    directory_walk walk{directory.parent, directory.parent_path, platform_process_id(), put_back, context, finished};
    platform_each_name_at(directory.parent, remove_if_left_behind, &walk);
    // And the temporary files of the other programs' runs that ended there.
    platform_remove_dead_temps(directory_length == 0 ? "." : directory.parent_path);

    int error_number = EEXIST;
    for (int attempt = 0; attempt < 100 && error_number == EEXIST; ++attempt) {
        std::snprintf(directory.name, sizeof directory.name, ".vantrel-%ld-%d.tmp", walk.own_pid, attempt);
        if (platform_make_private_directory_at(directory.parent, directory.name) != 0) {
            error_number = errno;
            continue;
        }
        bool ours = false;
        directory.directory = platform_open_directory_at(directory.parent, directory.name, false);
        if (directory.directory == -1) {
            // Made, empty, and not to be left: what could not be opened
            // (too few descriptors, a device that cannot read it) is
            // removed by its name, which removes no directory with anything
            // in it.
            error_number = errno;
            platform_remove_directory_at(directory.parent, directory.name);
            break;
        }
        if (platform_entry_at(directory.directory, nullptr, nullptr, &ours) != platform_entry::directory || !ours) {
            platform_close_directory(directory.directory);
            directory.directory = -1;
            errno = EEXIST;
        }
        if (directory.directory == -1 ||
            platform_watch_temp_directory(directory.parent, directory.name, directory.directory) != 0) {
            error_number = errno;
            if (directory.directory != -1) {
                platform_close_directory(directory.directory);
                directory.directory = -1;
                platform_remove_directory_at(directory.parent, directory.name);
            }
            break;
        }
        directory.members = 0;
        directory.made = true;
        return 0;
    }
    platform_close_directory(directory.parent);
    directory.parent = -1;
    errno = error_number;
    return -1;
}

int platform_open_temp_member(platform_temp_directory& directory)
{
    char name[24];
    const int member = directory.members + 1;
    member_name(member, "", name);
    platform_watch_members(member, -1);
    int fd = platform_create_new_file_at(directory.directory, name);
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
    char name[24];
    char saved[24];
    member_name(member, "", name);
    member_name(member, ".old", saved);
    const char* final_name = final_path + platform_directory_part(final_path);
    kept = platform_entry_at(directory.parent, final_name, nullptr, nullptr) != platform_entry::none;
    bool moved = false;
    if (kept && platform_link_at(directory.parent, final_name, directory.directory, saved) != 0) {
        if (!platform_links_unavailable(errno) || write_final_name(directory, member, final_name) != 0 ||
            platform_rename_at(directory.parent, final_name, directory.directory, saved) != 0)
            return -1;
        moved = true;
    }
    if (platform_rename_at(directory.directory, name, directory.parent, final_name) == 0)
        return 0;
    int error_number = errno;
    if (moved)
        platform_rename_at(directory.directory, saved, directory.parent, final_name);
    else if (kept)
        platform_remove_at(directory.directory, saved);
    errno = error_number;
    return -1;
}

int platform_restore_temp_member(const platform_temp_directory& directory, int member, const char* final_path,
                                 bool kept)
{
    const char* final_name = final_path + platform_directory_part(final_path);
    if (!kept)
        return platform_remove_at(directory.parent, final_name);
    char saved[24];
    member_name(member, ".old", saved);
    return platform_rename_at(directory.directory, saved, directory.parent, final_name);
}

void platform_discard_temp_directory(platform_temp_directory& directory)
{
    if (!directory.made)
        return;
    // What was moved aside and could not be renamed back goes back now.
    directory_walk walk{directory.parent, directory.parent_path, platform_process_id(), nullptr, nullptr, nullptr};
    left_directory left{directory.directory, &walk};
    char name[24];
    for (int member = directory.members; member > 0; --member) {
        member_name(member, ".old", name);
        put_back_if_missing(&left, name);
        for (const char* suffix : {"", ".old", ".name", ".new"}) {
            member_name(member, suffix, name);
            platform_remove_at(directory.directory, name);
        }
    }
    platform_remove_at(directory.directory, set_record_name);
    platform_unwatch_temp_directory();
    platform_close_directory(directory.directory);
    platform_remove_directory_at(directory.parent, directory.name);
    platform_close_directory(directory.parent);
    directory.directory = -1;
    directory.parent = -1;
    directory.made = false;
    directory.members = 0;
}

void platform_log_file_call(int fd, const char* what, const char* path)
{
    if (fd == -1)
        return;
    char line[platform_path_size + 32];
    std::size_t what_length = std::strlen(what);
    std::size_t path_length = std::strlen(path);
    if (what_length + path_length + 2 > sizeof line)
        return;
    std::memcpy(line, what, what_length);
    line[what_length] = ' ';
    std::memcpy(line + what_length + 1, path, path_length);
    line[what_length + 1 + path_length] = '\n';
    platform_write_all(fd, line, what_length + path_length + 2);
}

// ---- Files that go under their names together ----

namespace {

// The path of name in a temporary directory, as the tests' log of file
// calls shows it; the directory's own when name is null.
void shown_in(const platform_temp_directory& directory, const char* name, char (&path)[2 * platform_path_size])
{
    if (name == nullptr)
        std::snprintf(path, sizeof path, "%s%s", directory.parent_path, directory.name);
    else
        std::snprintf(path, sizeof path, "%s%s%c%s", directory.parent_path, directory.name,
                      platform_directory_separator(), name);
}

// Writes the record of the set down (see set_entry) and syncs it, and the
// directory that holds it.
int write_set_record(const platform_temp_directory& directory, const char* const* final_paths, int count)
{
    std::vector<char> record;
    for (int i = 0; i < count; ++i) {
        char name[24];
        member_name(i + 1, "", name);
        platform_file_id id;
        if (platform_entry_at(directory.directory, name, &id, nullptr) == platform_entry::none)
            return -1;
        const char* final_name = final_paths[i] + platform_directory_part(final_paths[i]);
        platform_file_id standing{};
        const bool stood = platform_entry_at(directory.parent, final_name, &standing, nullptr) != platform_entry::none;
        char numbers[112];
        const int length = std::snprintf(numbers, sizeof numbers, "%llu %llu %d %llu %llu ",
                                         static_cast<unsigned long long>(id.device),
                                         static_cast<unsigned long long>(id.file), stood ? 1 : 0,
                                         static_cast<unsigned long long>(standing.device),
                                         static_cast<unsigned long long>(standing.file));
        record.insert(record.end(), numbers, numbers + length);
        record.insert(record.end(), final_name, final_name + std::strlen(final_name) + 1);
    }
    char shown[2 * platform_path_size];
    shown_in(directory, set_record_name, shown);
    const int fd = platform_create_new_file_at(directory.directory, set_record_name);
    if (fd == -1)
        return -1;
    int result = platform_write_all(fd, record.data(), record.size());
    if (result == 0)
        result = platform_sync_file(fd, shown);
    int error_number = errno;
    if (platform_close(fd) != 0 && result == 0) {
        result = -1;
        error_number = errno;
    }
    if (result == 0) {
        shown_in(directory, nullptr, shown);
        result = platform_sync_held_directory(directory.directory, shown);
        error_number = errno;
    }
    if (result != 0) {
        platform_remove_at(directory.directory, set_record_name);
        errno = error_number;
    }
    return result;
}

// Gives each member a second name, N.new, while the set is renamed, so that
// the file a member becomes under its final name keeps its identity for as
// long as the record says it: should that name be given another file
// meanwhile, the other file cannot take the member's number. Where the file
// system has no second names, the members go without.
void pin_members(const platform_temp_directory& directory, int count, bool pin)
{
    for (int member = 1; member <= count; ++member) {
        char name[24];
        char pinned[24];
        member_name(member, "", name);
        member_name(member, ".new", pinned);
        if (pin)
            platform_link_at(directory.directory, name, directory.directory, pinned);
        else
            platform_remove_at(directory.directory, pinned);
    }
}

} // namespace

int platform_commit_temp_set(const platform_temp_directory& directory, const char* const* final_paths, int count,
                             void (*failed)(const char* path, int error_number, void* context), void* context)
{
    pin_members(directory, count, true);
    if (write_set_record(directory, final_paths, count) != 0) {
        failed(final_paths[0], errno, context);
        pin_members(directory, count, false);
        return -1;
    }
    // Whether something stood under each name, kept until the set is whole.
    std::vector<char> kept(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        bool kept_here = false;
        if (platform_commit_temp_member(directory, i + 1, final_paths[i], kept_here) != 0) {
            failed(final_paths[i], errno, context);
            // Put back, not to be finished.
            platform_remove_at(directory.directory, set_record_name);
            for (int done = i; done-- > 0;)
                if (platform_restore_temp_member(directory, done + 1, final_paths[done],
                                                 kept[static_cast<std::size_t>(done)] != 0) != 0)
                    failed(final_paths[done], errno, context);
            pin_members(directory, count, false);
            return -1;
        }
        kept[static_cast<std::size_t>(i)] = kept_here ? 1 : 0;
    }
    platform_remove_at(directory.directory, set_record_name);
    pin_members(directory, count, false);
    return 0;
}

void platform_tidy_temp_directories(const char* beside, void (*put_back)(const char* path, void* context),
                                    void* context, void (*finished)(const char* path, void* context))
{
    const std::size_t directory_length = platform_directory_part(beside);
    char parent_path[platform_path_size];
    if (directory_length >= sizeof parent_path)
        return;
    std::memcpy(parent_path, beside, directory_length);
    parent_path[directory_length] = '\0';
    const int parent = platform_open_directory_at(platform_here, directory_length == 0 ? "." : parent_path, true);
    if (parent == -1)
        return;
    directory_walk walk{parent, parent_path, platform_process_id(), put_back, context, finished};
    platform_each_name_at(parent, remove_if_left_behind, &walk);
    platform_close_directory(parent);
}
