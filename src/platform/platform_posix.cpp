// POSIX implementation of the platform services (Linux and other Unix systems).
#include "platform/platform.h"

#include "platform/platform_primitives.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The temporary files being written, for the signal handler to remove: a
// page image and a MiniPix file may be open at once. This is the one state
// that must be program-wide, since a signal handler gets no arguments.
constexpr int temp_slots = 4;
struct temp_slot {
    volatile std::sig_atomic_t active;
    char path[platform_path_size];
};
temp_slot active_temps[temp_slots];

// The temporary directory being filled, for the signal handler likewise:
// the directory it is in and itself, both held open, and its name.
struct temp_directory_slot {
    volatile std::sig_atomic_t active;
    volatile std::sig_atomic_t members;
    int parent;
    int directory;
    char name[64];
};
temp_directory_slot active_directory;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The name of a member of a temporary directory: its number. Safe in a
// signal handler: it calls nothing.
void member_name(int member, char (&name)[12])
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + member % 10);
        member /= 10;
    } while (member > 0 && count < 11);
    int length = 0;
    while (count > 0)
        name[length++] = digits[--count];
    name[length] = '\0';
}

void remove_temps_and_end(int signal_number)
{
    for (auto& slot : active_temps)
        if (slot.active)
            unlink(slot.path);
    if (active_directory.active) {
        char name[12];
        for (int member = active_directory.members; member > 0; --member) {
            member_name(member, name);
            unlinkat(active_directory.directory, name, 0);
        }
        unlinkat(active_directory.parent, active_directory.name, AT_REMOVEDIR);
    }
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Opens the null device at descriptor fd when fd is closed; gives whether it was.
bool fill_closed_descriptor(int fd)
{
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
    return true;
}

int open_retrying(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd == -1 && errno == EINTR);
    return fd;
}

} // namespace

platform_start_state platform_start(int&, char**&)
{
    platform_start_state state{};
    fill_closed_descriptor(0);
    state.output_was_closed = fill_closed_descriptor(1);
    fill_closed_descriptor(2);

    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal_number : ending_signals) {
        struct sigaction action {};
        if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue; // left ignored, as the parent asked
        action = {};
        action.sa_handler = remove_temps_and_end;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
    return state;
}

bool platform_allows_in_name(char c)
{
    return c != '/' && c != '\0';
}

int platform_write_text(int fd, const char* text, std::size_t size)
{
    return platform_write_all(fd, text, size);
}

namespace {

// The environment variables of the tests (see platform.h), looked at where
// they act rather than kept: a look costs less than the call it goes with.
bool named_temps_asked()
{
    const char* named = std::getenv("VANTREL_TEST_NAMED_TEMPORARY_FILES");
    return named != nullptr && *named != '\0';
}

// One line "what path" in the tests' log of file calls, when there is one:
// the log opened for the line alone.
void log_call(const char* what, const char* path)
{
    const char* log = std::getenv("VANTREL_TEST_FILE_CALL_LOG");
    if (log == nullptr || *log == '\0')
        return;
    const int fd = open_retrying(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    platform_log_file_call(fd, what, path);
    if (fd != -1)
        close(fd);
}


// The start time of process pid, from /proc/PID/stat (its 22nd field, in
// clock ticks after the system started). -1 when it cannot be read.
int process_start_time(unsigned long long pid, unsigned long long& start)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%llu/stat", pid);
    int fd = open_retrying(path, O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return -1;
    char text[1024];
    long got = platform_read_all(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return -1;
    text[got] = '\0';
    // The command name in parentheses may hold anything; the fields follow
    // its last ')', the state being the 3rd.
    const char* at = std::strrchr(text, ')');
    if (at == nullptr)
        return -1;
    ++at;
    for (int field = 2; field < 22; ++field) {
        while (*at == ' ')
            ++at;
        if (field == 21)
            break;
        while (*at != ' ' && *at != '\0')
            ++at;
    }
    if (*at < '0' || *at > '9')
        return -1;
    start = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        start = start * 10 + static_cast<unsigned>(*at - '0');
    return 0;
}

// Whether the process that owner names is gone: no process has its number,
// or the one that has it started at another time.
bool process_gone(const platform_process_identity& owner)
{
    if (owner.pid == 0 || owner.pid > 0x7fffffffull)
        return true;
    if (kill(static_cast<pid_t>(owner.pid), 0) == -1 && errno == ESRCH)
        return true;
    unsigned long long start;
    return owner.start != 0 && process_start_time(owner.pid, start) == 0 && start != owner.start;
}

// Links the unnamed file open at fd to path. -1 with EEXIST when a name
// stands there.
int link_unnamed(int fd, const char* path)
{
#ifdef O_TMPFILE
    // Formatted by hand: one is made for every file written, and snprintf
    // cost more than the drawing of a graphic.
    char from[32] = "/proc/self/fd/";
    char* at = from + sizeof "/proc/self/fd/" - 1;
    char digits[10];
    int count = 0;
    unsigned value = static_cast<unsigned>(fd);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *at++ = digits[--count];
    *at = '\0';
    return linkat(AT_FDCWD, from, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
#else
    static_cast<void>(fd);
    static_cast<void>(path);
    errno = ENOSYS;
    return -1;
#endif
}

// Creates the next free temporary name beside final_path for a new file:
// by opening it exclusively (fd set) or, when link_from is not negative, by
// linking that unnamed file there. Every name taken is passed over.
int take_temp_name(const char* final_path, std::size_t directory_length, temp_slot& slot, platform_temp_file& temp,
                   int link_from)
{
    if (temp.owner.pid == 0)
        temp.owner = platform_this_process();
    // Numbered by the slot, so that no two of this process's files being
    // written at once meet, with no count kept: a name is free again once
    // its file is committed or discarded.
    for (unsigned long long number = temp.slot;; number += temp_slots) {
        if (temp_path_beside(final_path, directory_length, temp.owner, number, temp.path) != 0)
            return -1;
        std::memcpy(slot.path, temp.path, std::strlen(temp.path) + 1);
        slot.active = 1;
        int made;
        if (link_from < 0) {
            temp.fd = open_retrying(temp.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            made = temp.fd != -1 ? 0 : -1;
        } else {
            made = link_unnamed(link_from, temp.path);
        }
        if (made == 0)
            return 0;
        slot.active = 0;
        if (errno != EEXIST)
            return -1;
    }
}

// Whether unnamed files can be given names here: the process's descriptors
// are reachable under /proc. Looked at for each file, one call, so that
// nothing of it is kept.
bool unnamed_files_usable()
{
#ifdef O_TMPFILE
    return !named_temps_asked() && access("/proc/self/fd", X_OK) == 0;
#else
    return false;
#endif
}

} // namespace

int platform_sync_file(int fd, const char* final_path)
{
    int result;
    do {
        result = fsync(fd);
    } while (result == -1 && errno == EINTR);
    if (result == 0)
        log_call("sync", final_path);
    return result;
}

platform_process_identity platform_this_process()
{
    platform_process_identity self;
    self.pid = static_cast<unsigned long long>(getpid());
    if (process_start_time(self.pid, self.start) != 0)
        self.start = 0;
    return self;
}

int platform_create_temp(const char* final_path, platform_temp_file& temp)
{
    // The one separator here found by the C library's search from the end,
    // a few instructions a word rather than several a byte: one temporary
    // file is made for every file written.
    const char* last_separator = std::strrchr(final_path, '/');
    std::size_t directory_length =
        last_separator == nullptr ? 0 : static_cast<std::size_t>(last_separator - final_path) + 1;
    unsigned index = 0;
    while (index < temp_slots && active_temps[index].active)
        ++index;
    if (index == temp_slots) {
        errno = EMFILE;
        return -1;
    }
    temp.slot = index;
    temp.unnamed = false;
    temp.synced = false;
#ifdef O_TMPFILE
    if (unnamed_files_usable()) {
        if (directory_length > 0) {
            std::memcpy(temp.path, final_path, directory_length);
            temp.path[directory_length] = '\0';
        } else {
            std::memcpy(temp.path, ".", 2);
        }
        temp.fd = open_retrying(temp.path, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (temp.fd != -1) {
            temp.unnamed = true;
            return 0;
        }
        // A file system without unnamed files takes a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
#endif
    return take_temp_name(final_path, directory_length, active_temps[index], temp, -1);
}

static void forget_temp(const platform_temp_file& temp)
{
    active_temps[temp.slot].active = 0;
}

// Puts the unnamed file under final_path: linked there when the name is
// free, otherwise synced, linked to a temporary name and renamed over it.
static int commit_unnamed(platform_temp_file& temp, const char* final_path)
{
    int fd = temp.fd;
    temp.fd = -1;
    if (link_unnamed(fd, final_path) == 0) {
        log_call("link", final_path);
        if (close(fd) == 0)
            return 0;
        int error_number = errno;
        unlink(final_path);
        errno = error_number;
        return -1;
    }
    if (errno != EEXIST) {
        int error_number = errno;
        close(fd);
        errno = error_number;
        return -1;
    }
    if ((!temp.synced && platform_sync_file(fd, final_path) != 0) ||
        take_temp_name(final_path, platform_directory_part(final_path), active_temps[temp.slot], temp, fd) != 0) {
        int error_number = errno;
        close(fd);
        errno = error_number;
        return -1;
    }
    int closed = close(fd);
    if (closed == 0 && rename(temp.path, final_path) == 0) {
        log_call("rename", final_path);
        forget_temp(temp);
        return 0;
    }
    int error_number = errno;
    unlink(temp.path);
    forget_temp(temp);
    errno = error_number;
    return -1;
}

int platform_commit_temp(platform_temp_file& temp, const char* final_path)
{
    if (temp.unnamed) {
        temp.unnamed = false;
        return commit_unnamed(temp, final_path);
    }
    // A file or link standing at final_path is replaced: the new file is
    // synced first. A free name costs no sync; should a file come there
    // in the meantime, the rename that may not replace it fails, and the
    // file is synced then.
    struct stat status;
    bool replacing = lstat(final_path, &status) == 0;
    int failed = replacing && !temp.synced ? platform_sync_file(temp.fd, final_path) : 0;
    int closed = close(temp.fd);
    temp.fd = -1;
    if (failed == 0 && closed == 0) {
        if (!replacing) {
#ifdef RENAME_NOREPLACE
            if (renameat2(AT_FDCWD, temp.path, AT_FDCWD, final_path, RENAME_NOREPLACE) == 0) {
                log_call("link", final_path);
                forget_temp(temp);
                return 0;
            }
            replacing = errno == EEXIST;
            if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
                failed = -1;
#endif
            if (replacing && failed == 0 && !temp.synced) {
                int fd = open_retrying(temp.path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                failed = fd == -1 ? -1 : platform_sync_file(fd, final_path);
                if (fd != -1)
                    close(fd);
            }
        }
        if (failed == 0 && rename(temp.path, final_path) == 0) {
            log_call(replacing ? "rename" : "link", final_path);
            forget_temp(temp);
            return 0;
        }
    }
    int error_number = errno;
    unlink(temp.path);
    forget_temp(temp);
    errno = error_number;
    return -1;
}

void platform_discard_temp(platform_temp_file& temp)
{
    if (temp.fd != -1)
        close(temp.fd);
    temp.fd = -1;
    if (!temp.unnamed)
        unlink(temp.path);
    temp.unnamed = false;
    forget_temp(temp);
}

void platform_remove_dead_temps(const char* directory)
{
    DIR* listing = opendir(directory);
    if (listing == nullptr)
        return;
    int fd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        platform_process_identity owner;
        // Only what a run makes: a regular file of this user's.
        bool ours = false;
        if (entry->d_name[0] == '.' && parse_temp_name(entry->d_name, owner) &&
            platform_entry_at(fd, entry->d_name, nullptr, &ours) == platform_entry::regular && ours &&
            process_gone(owner))
            unlinkat(fd, entry->d_name, 0);
    }
    closedir(listing);
}

int platform_sync_directory(const char* directory)
{
    int fd = open_retrying(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1)
        return -1;
    int result = 0;
#ifdef __linux__
    // What is still to be written back on the file system goes now, and a
    // write the device refused, for any file since it was written, fails
    // here.
    if (syncfs(fd) != 0) {
        int error_number = errno;
        close(fd);
        errno = error_number;
        return -1;
    }
#endif
    do {
        result = fsync(fd);
    } while (result == -1 && errno == EINTR);
    // Some file systems sync no directories; their names are kept as they
    // keep them.
    if (result == -1 && (errno == EINVAL || errno == EROFS))
        result = 0;
    int error_number = errno;
    close(fd);
    if (result == 0)
        log_call("sync-directory", directory);
    errno = error_number;
    return result;
}

int platform_holds_bytes(const char* path, const void* data, std::size_t size)
{
    // Looked at by name first, so that no device or FIFO is ever opened.
    struct stat named;
    if (lstat(path, &named) != 0 || !S_ISREG(named.st_mode) || named.st_nlink != 1 ||
        static_cast<unsigned long long>(named.st_size) != size)
        return 0;
    int fd = open_retrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1)
        return 0;
    struct stat status;
    bool same = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
                status.st_ino == named.st_ino && status.st_dev == named.st_dev &&
                static_cast<unsigned long long>(status.st_size) == size;
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char buffer[8192];
    for (std::size_t done = 0; same && done < size;) {
        std::size_t part = size - done < sizeof buffer ? size - done : sizeof buffer;
        same = platform_read_all(fd, buffer, part) == static_cast<long>(part) &&
               std::memcmp(buffer, bytes + done, part) == 0;
        done += part;
    }
    // Nothing past the end either: a file that grew since it was looked at.
    unsigned char beyond;
    same = same && platform_read_all(fd, &beyond, 1) == 0;
    close(fd);
    return same ? 1 : 0;
}

long platform_process_id()
{
    return static_cast<long>(getpid());
}

// Alive when a signal could be sent to it, whether or not this user may.
bool platform_process_alive(long pid)
{
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

namespace {

int at_of(int directory)
{
    return directory == platform_here ? AT_FDCWD : directory;
}

int openat_retrying(int directory, const char* name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = openat(at_of(directory), name, flags, mode);
    } while (fd == -1 && errno == EINTR);
    return fd;
}

} // namespace

int platform_open_directory_at(int at, const char* name, bool follow)
{
    return openat_retrying(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

void platform_close_directory(int directory)
{
    if (directory >= 0)
        close(directory);
}

platform_entry platform_entry_at(int directory, const char* name, platform_file_id* id, bool* ours)
{
    struct stat status;
    if ((name == nullptr ? fstat(directory, &status)
                         : fstatat(at_of(directory), name, &status, AT_SYMLINK_NOFOLLOW)) != 0)
        return platform_entry::none;
    if (id != nullptr)
        *id = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    if (ours != nullptr)
        *ours = status.st_uid == geteuid();
    return S_ISREG(status.st_mode)   ? platform_entry::regular
           : S_ISDIR(status.st_mode) ? platform_entry::directory
                                     : platform_entry::other;
}

int platform_each_name_at(int directory, void (*each)(void* context, const char* name), void* context)
{
    // A listing of its own, from the start, whatever listed it before.
    int fd = openat_retrying(at_of(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd == -1 ? nullptr : fdopendir(fd);
    if (listing == nullptr) {
        int error_number = errno;
        if (fd != -1)
            close(fd);
        errno = error_number;
        return -1;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (entry == nullptr)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            each(context, entry->d_name);
    }
    int error_number = errno;
    closedir(listing);
    errno = error_number;
    return error_number == 0 ? 0 : -1;
}

int platform_remove_at(int directory, const char* name)
{
    return unlinkat(at_of(directory), name, 0);
}

int platform_remove_directory_at(int directory, const char* name)
{
    return unlinkat(at_of(directory), name, AT_REMOVEDIR);
}

int platform_make_private_directory_at(int directory, const char* name)
{
    return mkdirat(at_of(directory), name, 0700);
}

int platform_create_new_file_at(int directory, const char* name)
{
    return openat_retrying(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int platform_open_file_at(int directory, const char* name)
{
    int fd = openat_retrying(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd != -1 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int platform_sync_held_directory(int directory, const char* shown)
{
    int result;
    do {
        result = fsync(directory);
    } while (result == -1 && errno == EINTR);
    // Some file systems sync no directories; their names are kept as they
    // keep them.
    if (result == -1 && (errno == EINVAL || errno == EROFS))
        result = 0;
    if (result == 0)
        log_call("sync-directory", shown);
    return result;
}

int platform_rename_at(int from_directory, const char* from, int to_directory, const char* to)
{
    return renameat(at_of(from_directory), from, at_of(to_directory), to);
}

int platform_link_at(int from_directory, const char* existing, int to_directory, const char* new_name)
{
    return linkat(at_of(from_directory), existing, at_of(to_directory), new_name, 0);
}

bool platform_links_unavailable(int error_number)
{
    return error_number == EPERM || error_number == EXDEV || error_number == ENOTSUP ||
           error_number == EOPNOTSUPP || error_number == EMLINK || error_number == ENOSYS;
}

int platform_watch_temp_directory(int parent, const char* name, int directory)
{
    std::size_t length = std::strlen(name);
    if (length >= sizeof active_directory.name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    active_directory.active = 0;
    std::memcpy(active_directory.name, name, length + 1);
    active_directory.parent = at_of(parent);
    active_directory.directory = directory;
    active_directory.members = 0;
    active_directory.active = 1;
    return 0;
}

void platform_watch_members(int members, int)
{
    active_directory.members = members;
}

void platform_unwatch_temp_directory()
{
    active_directory.active = 0;
}

platform_signal_hold platform_hold_ending_signals()
{
    static_assert(sizeof(sigset_t) <= sizeof(platform_signal_hold::saved), "room for a signal mask");
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal_number : ending_signals)
        sigaddset(&ending, signal_number);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    platform_signal_hold hold;
    std::memcpy(hold.saved, &before, sizeof before);
    return hold;
}

void platform_release_ending_signals(const platform_signal_hold& hold)
{
    sigset_t before;
    std::memcpy(&before, hold.saved, sizeof before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

int platform_file_mtime(int fd, std::int64_t& unix_seconds)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return -1;
    unix_seconds = static_cast<std::int64_t>(status.st_mtime);
    return 0;
}

std::int64_t platform_local_offset(std::int64_t unix_seconds)
{
    const time_t when = static_cast<time_t>(unix_seconds);
    struct tm local;
    if (static_cast<std::int64_t>(when) != unix_seconds || localtime_r(&when, &local) == nullptr)
        return 0;
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

int platform_file_id_of(int fd, platform_file_id& id)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return -1;
    id = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return 0;
}

int platform_path_file_id(const char* path, platform_file_id& id)
{
    struct stat status;
    if (lstat(path, &status) != 0)
        return -1;
    id = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return 0;
}

int platform_open_input(const char* path, bool* regular)
{
    int fd = open_retrying(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1)
        return -1;
    struct stat status;
    if (fstat(fd, &status) != 0) {
        int error_number = errno;
        close(fd);
        errno = error_number;
        return -1;
    }
    *regular = S_ISREG(status.st_mode);
    // Reading a regular file never waits, O_NONBLOCK or not: only a pipe or
    // a device is made to wait for its bytes again.
    if (*regular)
        return fd;
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        int error_number = errno;
        close(fd);
        errno = error_number;
        return -1;
    }
    return fd;
}

long long platform_file_size(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<long long>(status.st_size);
}

long long platform_pending_bytes(int fd)
{
    struct stat status;
    int waiting = 0;
    if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode) || ioctl(fd, FIONREAD, &waiting) != 0)
        return -1;
    return waiting;
}

int platform_check_replaceable(const char* path, platform_file_id* standing)
{
    struct stat status;
    bool found = lstat(path, &status) == 0;
    if (standing != nullptr)
        *standing = found ? platform_file_id{static_cast<std::uint64_t>(status.st_dev),
                                             static_cast<std::uint64_t>(status.st_ino)}
                          : platform_file_id{};
    if (found && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    return 0;
}


long platform_read_once(int fd, void* buffer, std::size_t size)
{
    return static_cast<long>(read(fd, buffer, size));
}

long platform_write_once(int fd, const void* buffer, std::size_t size)
{
    return static_cast<long>(write(fd, buffer, size));
}

long platform_read_at(int fd, void* buffer, std::size_t size, unsigned long long offset)
{
    return static_cast<long>(pread(fd, buffer, size, static_cast<off_t>(offset)));
}

long platform_write_at(int fd, const void* buffer, std::size_t size, unsigned long long offset)
{
    return static_cast<long>(pwrite(fd, buffer, size, static_cast<off_t>(offset)));
}

namespace {

// Gives the file its blocks from offset for size bytes, reading as zeros
// where nothing is written, so that a disk image has its whole size on the
// disk and an emulator writing into it later never meets a full disk:
// fallocate where the file system has it (no bytes written), else a zero
// byte in each block that holds none.
int reserve(int fd, unsigned long long offset, unsigned long long size)
{
    if (size == 0)
        return 0;
    int error_number;
    do {
        error_number = posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(size));
    } while (error_number == EINTR);
    if (error_number == 0)
        return 0;
    errno = error_number;
    return -1;
}

} // namespace

int platform_leave_zeros(int fd, unsigned long long size)
{
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start == -1 || reserve(fd, static_cast<unsigned long long>(start), size) != 0)
        return -1;
    return lseek(fd, start + static_cast<off_t>(size), SEEK_SET) == -1 ? -1 : 0;
}

namespace {

// What holds data of from between begin and end copied to to.
int copy_data(int from, int to, unsigned long long begin, unsigned long long end)
{
#ifdef __linux__
    // Only the stretches that hold data are read, and of them only what is
    // not zeros is written: a disk's free blocks are mostly zeros, which a
    // copy in the kernel would write and sync all over again, where here
    // they only take their room (platform_give_room, after the last write).
    unsigned long long at = begin;
    while (at < end) {
        off_t data = lseek(from, static_cast<off_t>(at), SEEK_DATA);
        if (data == -1 && errno == ENXIO)
            break; // nothing but a hole to the end
        if (data == -1)
            data = static_cast<off_t>(at); // no holes told: all of it is data
        if (static_cast<unsigned long long>(data) >= end)
            break;
        off_t hole = lseek(from, data, SEEK_HOLE);
        if (hole == -1 || static_cast<unsigned long long>(hole) > end)
            hole = static_cast<off_t>(end);
        if (platform_copy_by_reads(from, to, static_cast<unsigned long long>(data),
                                   static_cast<unsigned long long>(hole - data)) != 0)
            return -1;
        at = static_cast<unsigned long long>(hole);
    }
    // What was written starts on its way to the disk now, while the copy
    // goes on, rather than all at the sync before the rename.
    sync_file_range(to, static_cast<off_t>(begin), static_cast<off_t>(end - begin), SYNC_FILE_RANGE_WRITE);
    return 0;
#else
    return platform_copy_by_reads(from, to, begin, end - begin);
#endif
}

// The copy's end set where from's is.
int end_copy(int to, unsigned long long size)
{
    int result;
    do {
        result = ftruncate(to, static_cast<off_t>(size));
    } while (result == -1 && errno == EINTR);
    return result;
}

// Whether the file system made to a clone of from (sharing its blocks).
bool cloned(int from, int to, unsigned long long size)
{
#if defined(__linux__) && defined(FICLONE)
    struct stat from_status;
    return fstat(from, &from_status) == 0 && static_cast<unsigned long long>(from_status.st_size) == size &&
           ioctl(to, FICLONE, from) == 0;
#else
    (void)from;
    (void)to;
    (void)size;
    return false;
#endif
}

// A copy made alongside the caller. Reading a large file that is in memory
// goes as fast as a processor copies, so the file is copied a mebibyte at a
// time by up to three threads of its own, on the processors other than the
// caller's, and, once the caller comes to wait for it, by the caller too:
// each takes the next mebibyte left, so that however late a thread starts,
// no one waits while any is left.
constexpr unsigned long long copy_piece = 1ULL << 20;
constexpr int most_helpers = 3;
constexpr unsigned long long least_for_helpers = 8ULL << 20;

struct copy_job {
    int from;
    int to;
    unsigned long long size;
    std::atomic<unsigned long long> next{0};
    std::atomic<bool> stop{false};
    std::atomic<int> error_number{0}; // the first failure's
    pthread_t helpers[most_helpers]{};
    int started = 0;
};

void copy_pieces(copy_job& job)
{
    while (!job.stop.load(std::memory_order_relaxed)) {
        const unsigned long long begin = job.next.fetch_add(1, std::memory_order_relaxed) * copy_piece;
        if (begin >= job.size)
            return;
        const unsigned long long end = job.size - begin < copy_piece ? job.size : begin + copy_piece;
        if (copy_data(job.from, job.to, begin, end) != 0) {
            int none = 0;
            job.error_number.compare_exchange_strong(none, errno != 0 ? errno : EIO);
            job.stop.store(true, std::memory_order_relaxed);
            return;
        }
    }
}

void* help_copy(void* argument)
{
    copy_pieces(*static_cast<copy_job*>(argument));
    return nullptr;
}

} // namespace

int platform_give_room(int fd, unsigned long long size)
{
    unsigned long long at = 0;
    while (at < size) {
        const off_t hole = lseek(fd, static_cast<off_t>(at), SEEK_HOLE);
        if (hole == -1)
            return -1;
        if (static_cast<unsigned long long>(hole) >= size)
            break;
        off_t data = lseek(fd, hole, SEEK_DATA);
        if (data == -1 && errno != ENXIO)
            return -1;
        const unsigned long long end =
            data == -1 || static_cast<unsigned long long>(data) > size ? size : static_cast<unsigned long long>(data);
        if (reserve(fd, static_cast<unsigned long long>(hole), end - static_cast<unsigned long long>(hole)) != 0)
            return -1;
        at = end;
    }
    return 0;
}

int platform_copy_file(int from, int to, unsigned long long size)
{
    if (cloned(from, to, size))
        return 0;
    return copy_data(from, to, 0, size) == 0 ? end_copy(to, size) : -1;
}

void platform_begin_copy(int from, int to, unsigned long long size, platform_rewrite& rewrite)
{
    if (cloned(from, to, size))
        return;
    auto* job = new (std::nothrow) copy_job{from, to, size};
    if (job == nullptr) {
        rewrite.copied = platform_copy_file(from, to, size) == 0 ? 0 : errno != 0 ? errno : EIO;
        return;
    }
    rewrite.copy = job;
    if (size < least_for_helpers)
        return; // copied by the caller as it waits
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    int helpers = 0;
#ifdef __linux__
    // The helpers run on the processors this process may use other than the
    // caller's: a new thread that starts on the caller's processor can hold
    // the caller off it for a whole tick of the scheduler.
    cpu_set_t processors;
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_ISSET(here, &processors)) {
        CPU_CLR(here, &processors);
        const int others = CPU_COUNT(&processors);
        if (others > 0 && pthread_attr_setaffinity_np(&attributes, sizeof processors, &processors) == 0)
            helpers = others < most_helpers ? others : most_helpers;
    }
#endif
    // The threads start with every signal blocked, so that a signal meets
    // the caller's thread and its masks, as with no thread.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    while (job->started < helpers && pthread_create(&job->helpers[job->started], &attributes, help_copy, job) == 0)
        ++job->started;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
}

int platform_end_copy(platform_rewrite& rewrite, bool stop)
{
    if (rewrite.copy != nullptr) {
        auto* job = static_cast<copy_job*>(rewrite.copy);
        if (stop)
            job->stop.store(true, std::memory_order_relaxed);
        else
            copy_pieces(*job);
        for (int i = 0; i < job->started; ++i)
            pthread_join(job->helpers[i], nullptr);
        const int error_number = job->error_number.load();
        rewrite.copied = error_number != 0 ? error_number : stop ? ECANCELED : 0;
        if (rewrite.copied == 0 && end_copy(job->to, job->size) != 0)
            rewrite.copied = errno != 0 ? errno : EIO;
        delete job;
        rewrite.copy = nullptr;
    }
    if (rewrite.copied != 0) {
        errno = rewrite.copied;
        return -1;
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

platform_shell platform_command_shell()
{
    return platform_shell::posix;
}

bool platform_is_device_name(const char*)
{
    return false;
}

// ---- One writer at a time, and a file kept as its owner set it ----

namespace {

int flock_retrying(int fd, int operation)
{
    int result;
    do {
        result = flock(fd, operation);
    } while (result == -1 && errno == EINTR);
    return result;
}

// The number of the process that holds the lock on the directory open at
// fd, from the system's list of the locks held (Linux's /proc/locks, a line
// "N: FLOCK ADVISORY WRITE PID MAJOR:MINOR:INODE 0 EOF" each); 0 when it
// cannot be told.
unsigned long long lock_holder(int fd)
{
#ifdef __linux__
    struct stat held;
    if (fstat(fd, &held) != 0)
        return 0;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, " %02x:%02x:%llu ", major(held.st_dev), minor(held.st_dev),
                  static_cast<unsigned long long>(held.st_ino));
    const int locks = open_retrying("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (locks == -1)
        return 0;
    unsigned long long pid = 0;
    char text[4096 + 1];
    std::size_t kept = 0; // of a line not yet ended
    for (;;) {
        const long got = platform_read_all(locks, text + kept, sizeof text - 1 - kept);
        if (got <= 0)
            break;
        const std::size_t filled = kept + static_cast<std::size_t>(got);
        text[filled] = '\0';
        char* line = text;
        for (char* end; pid == 0 && (end = std::strchr(line, '\n')) != nullptr; line = end + 1) {
            *end = '\0';
            // A lock waited for is listed after the one held, marked "->".
            const char* at = std::strstr(line, wanted);
            if (at == nullptr || std::strstr(line, "FLOCK") == nullptr || std::strstr(line, "->") != nullptr)
                continue;
            const char* digits = at;
            while (digits > line && digits[-1] >= '0' && digits[-1] <= '9')
                --digits;
            for (; digits < at; ++digits)
                pid = pid * 10 + static_cast<unsigned>(*digits - '0');
        }
        if (pid != 0)
            break;
        kept = filled - static_cast<std::size_t>(line - text);
        if (kept == sizeof text - 1)
            kept = 0; // a line longer than any the system writes
        std::memmove(text, line, kept);
    }
    close(locks);
    return pid;
#else
    static_cast<void>(fd);
    return 0;
#endif
}

int close_keeping_errno(int fd)
{
    const int error_number = errno;
    close(fd);
    errno = error_number;
    return -1;
}

} // namespace

int platform_lock_directory_of(const char* path, platform_directory_lock& lock,
                               void (*waiting)(unsigned long long pid, void* context), void* context)
{
    lock.fd = -1;
    if (lock_directory_path(path, lock.path) != 0)
        return -1;
    // The lock is the directory's own: taken on a descriptor of it, so that
    // no name is made, opened or removed in it and nothing of the user's
    // there can be touched, and let go by the system whatever ends the run.
    const int fd = open_retrying(lock.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1 && (errno == ENOENT || errno == ENOTDIR))
        return 0; // no such directory: nothing can be written there
    if (fd == -1)
        return -1;
    if (flock_retrying(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return close_keeping_errno(fd);
        if (waiting != nullptr)
            waiting(lock_holder(fd), context);
        if (flock_retrying(fd, LOCK_EX) != 0)
            return close_keeping_errno(fd);
    }
    lock.fd = fd;
    return 0;
}

void platform_unlock_directory(platform_directory_lock& lock)
{
    if (lock.fd == -1)
        return;
    close(lock.fd);
    lock.fd = -1;
}

int platform_link_target(const char* path, char (&target)[platform_path_size])
{
    if (std::strlen(path) >= sizeof target) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(target, path);
    for (int links = 0;; ++links) {
        struct stat status;
        if (lstat(target, &status) != 0)
            return errno == ENOENT ? 0 : -1;
        if (!S_ISLNK(status.st_mode))
            return 0;
        if (links == 40) {
            errno = ELOOP;
            return -1;
        }
        char named[platform_path_size];
        const ssize_t got = readlink(target, named, sizeof named);
        if (got < 0)
            return -1;
        // A relative link is read from the directory that holds it.
        const std::size_t directory_length = got > 0 && named[0] != '/' ? platform_directory_part(target) : 0;
        if (static_cast<std::size_t>(got) >= sizeof named ||
            directory_length + static_cast<std::size_t>(got) >= sizeof target) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(target + directory_length, named, static_cast<std::size_t>(got));
        target[directory_length + static_cast<std::size_t>(got)] = '\0';
    }
}

int platform_file_status_of(int fd, platform_file_status& status)
{
    struct stat found;
    if (fstat(fd, &found) != 0)
        return -1;
    status.links = static_cast<std::uint64_t>(found.st_nlink);
    status.mode = static_cast<unsigned>(found.st_mode & 07777);
    status.owner = static_cast<unsigned long long>(found.st_uid);
    status.group = static_cast<unsigned long long>(found.st_gid);
    return 0;
}

int platform_give_file_status(int fd, const platform_file_status& status)
{
    // The owner first: changing it clears the set-id bits that follow.
    if (fchown(fd, static_cast<uid_t>(status.owner), static_cast<gid_t>(status.group)) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(status.group)) != 0) {
        // Not this user's to give: the file stays theirs.
    }
    return fchmod(fd, static_cast<mode_t>(status.mode));
}
