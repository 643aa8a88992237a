// POSIX implementation of the platform services (Linux and other Unix systems).
#include "platform/platform.h"

#include "platform/platform_primitives.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

// The temporary directory being filled, for the signal handler likewise.
struct temp_directory_slot {
    volatile std::sig_atomic_t active;
    volatile std::sig_atomic_t members;
    char path[platform_path_size];
};
temp_directory_slot active_directory;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The signal mask platform_hold_ending_signals found, to be given back.
sigset_t mask_before_hold;

// The path of a member of a temporary directory: the directory, '/', the
// member's number. Safe in a signal handler: it calls nothing.
void member_path(const char* directory, int member, char (&path)[platform_path_size])
{
    std::size_t length = 0;
    while (directory[length] != '\0' && length + 12 < sizeof path) {
        path[length] = directory[length];
        ++length;
    }
    path[length++] = '/';
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + member % 10);
        member /= 10;
    } while (member > 0);
    while (count > 0)
        path[length++] = digits[--count];
    path[length] = '\0';
}

void remove_temps_and_end(int signal_number)
{
    for (auto& slot : active_temps)
        if (slot.active)
            unlink(slot.path);
    if (active_directory.active) {
        char path[platform_path_size];
        for (int member = active_directory.members; member > 0; --member) {
            member_path(active_directory.path, member, path);
            unlink(path);
        }
        rmdir(active_directory.path);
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

void platform_end()
{
}

int platform_create_temp(const char* final_path, platform_temp_file& temp)
{
    const char* slash = std::strrchr(final_path, '/');
    std::size_t directory_length = slash ? static_cast<std::size_t>(slash - final_path + 1) : 0;
    unsigned index = 0;
    while (index < temp_slots && active_temps[index].active)
        ++index;
    if (index == temp_slots) {
        errno = EMFILE;
        return -1;
    }
    temp_slot* slot = &active_temps[index];
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        if (temp_path_beside(final_path, directory_length, index, attempt, temp.path) != 0)
            return -1;
        std::memcpy(slot->path, temp.path, std::strlen(temp.path) + 1);
        slot->active = 1;
        temp.fd = open_retrying(temp.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (temp.fd != -1) {
            temp.slot = index;
            return 0;
        }
        slot->active = 0;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

static void forget_temp(const platform_temp_file& temp)
{
    active_temps[temp.slot].active = 0;
}

int platform_commit_temp(platform_temp_file& temp, const char* final_path)
{
    int closed = close(temp.fd);
    temp.fd = -1;
    if (closed == 0 && rename(temp.path, final_path) == 0) {
        forget_temp(temp);
        return 0;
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
    unlink(temp.path);
    forget_temp(temp);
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

int platform_make_private_directory(const char* path)
{
    return mkdir(path, 0700);
}

int platform_remove_directory(const char* path)
{
    return rmdir(path);
}

int platform_create_new_file(const char* path)
{
    return open_retrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int platform_rename_replacing(const char* from, const char* to)
{
    return rename(from, to);
}

bool platform_is_directory(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int platform_each_name(const char* directory, void (*each)(const char* name, void* context), void* context)
{
    DIR* listing = opendir(directory);
    if (listing == nullptr)
        return -1;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            each(entry->d_name, context);
    }
    closedir(listing);
    return 0;
}

int platform_watch_temp_directory(const char* path)
{
    std::size_t length = std::strlen(path);
    if (length >= sizeof active_directory.path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    active_directory.active = 0;
    std::memcpy(active_directory.path, path, length + 1);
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

void platform_hold_ending_signals()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal_number : ending_signals)
        sigaddset(&ending, signal_number);
    sigprocmask(SIG_BLOCK, &ending, &mask_before_hold);
}

void platform_release_ending_signals()
{
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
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
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        int error_number = errno;
        close(fd);
        errno = error_number;
        return -1;
    }
    *regular = S_ISREG(status.st_mode);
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
