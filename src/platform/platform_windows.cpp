// Windows implementation of the platform services (MinGW-w64).
//
// Paths reach this file as UTF-8 and are handed to the system's wide-character
// calls, so that any name Windows can hold can be read and written; the
// command line is taken from the system as UTF-16 and handed on as UTF-8,
// and text for a console goes back to it as UTF-16.
#include "platform/platform.h"

#include "platform/platform_primitives.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

// MinGW's start-up code reads this variable to decide whether to expand
// wildcards in the arguments; it must be a program-wide variable. Set to 0,
// a library name such as "*" is taken as typed.
extern "C" int _dowildcard;
int _dowildcard = 0;

// The C runtime's own split of the wide command line, as main's arguments.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards, int* startup_info);

namespace {

// The temporary files being written, for the console's Ctrl-C handler to
// remove: a page image and a MiniPix file may be open at once. The handler
// gets no arguments, so this state must be program-wide.
constexpr int temp_slots = 4;
struct temp_slot {
    volatile LONG active;
    int fd;
    wchar_t path[platform_path_size];
};
temp_slot active_temps[temp_slots];

// The temporary directory being filled, for the handler likewise: its
// path, its members so far and the one being written, still open.
struct temp_directory_slot {
    volatile LONG active;
    volatile LONG members;
    volatile LONG open_fd;
    wchar_t path[platform_path_size];
};
temp_directory_slot active_directory;

// Set while the ending must wait: the handler, on a thread of its own,
// waits for it to clear.
volatile LONG ending_held = 0;

// The status the ending gives: Ctrl-C's, or a broken pipe's.
volatile UINT ending_status = STATUS_CONTROL_C_EXIT;

// The path of a member of a temporary directory: the directory, '\\', the
// member's number. It calls nothing, so the handler may use it too.
void member_path(const wchar_t* directory, LONG member, wchar_t (&path)[platform_path_size])
{
    std::size_t length = 0;
    while (directory[length] != L'\0' && length + 12 < platform_path_size) {
        path[length] = directory[length];
        ++length;
    }
    path[length++] = L'\\';
    wchar_t digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + member % 10);
        member /= 10;
    } while (member > 0);
    while (count > 0)
        path[length++] = digits[--count];
    path[length] = L'\0';
}

BOOL WINAPI remove_temps_and_end(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    while (InterlockedCompareExchange(&ending_held, 0, 0) != 0)
        Sleep(10);
    for (auto& slot : active_temps) {
        if (slot.active) {
            _close(slot.fd);
            _wunlink(slot.path);
        }
    }
    if (active_directory.active) {
        if (active_directory.open_fd != -1)
            _close(static_cast<int>(active_directory.open_fd));
        wchar_t path[platform_path_size];
        for (LONG member = active_directory.members; member > 0; --member) {
            member_path(active_directory.path, member, path);
            _wunlink(path);
        }
        _wrmdir(active_directory.path);
    }
    ExitProcess(ending_status);
}

// A UTF-8 path as UTF-16, in a buffer of the platform's path size.
struct wide_path {
    wchar_t text[platform_path_size];
    bool ok;
};

wide_path widen(const char* path)
{
    wide_path wide{};
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.text, platform_path_size);
    wide.ok = length > 0;
    if (!wide.ok)
        errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
    return wide;
}

void fill_closed_descriptor(int fd, bool* was_closed)
{
    *was_closed = _get_osfhandle(fd) == -1;
    if (!*was_closed)
        return;
    int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened != -1 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
    }
}

int file_id_of_handle(HANDLE handle, platform_file_id& id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        errno = EACCES;
        return -1;
    }
    id = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return 0;
}

} // namespace

// The Windows file functions count bytes in an unsigned int; no record
// Vantrel reads or writes is anywhere near that large.
static unsigned chunk_size(std::size_t size)
{
    constexpr std::size_t largest = 1u << 30;
    return static_cast<unsigned>(size < largest ? size : largest);
}

platform_start_state platform_start(int& argc, char**& argv)
{
    platform_start_state state{};
    bool closed;
    fill_closed_descriptor(0, &closed);
    fill_closed_descriptor(1, &state.output_was_closed);
    fill_closed_descriptor(2, &closed);
    SetConsoleCtrlHandler(remove_temps_and_end, TRUE);

    int wide_count = 0;
    wchar_t** wide_arguments = nullptr;
    wchar_t** environment = nullptr;
    int startup_info = 0;
    if (__wgetmainargs(&wide_count, &wide_arguments, &environment, 0, &startup_info) != 0 || wide_count < 1)
        return state;
    // Made once at start-up and kept for the whole process, as argv is.
    auto** arguments = static_cast<char**>(std::calloc(static_cast<std::size_t>(wide_count) + 1, sizeof(char*)));
    if (arguments == nullptr)
        return state;
    for (int i = 0; i < wide_count; ++i) {
        int size = WideCharToMultiByte(CP_UTF8, 0, wide_arguments[i], -1, nullptr, 0, nullptr, nullptr);
        arguments[i] = static_cast<char*>(std::malloc(static_cast<std::size_t>(size > 0 ? size : 1)));
        if (arguments[i] == nullptr)
            return state;
        arguments[i][0] = '\0';
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide_arguments[i], -1, arguments[i], size, nullptr, nullptr);
    }
    argc = wide_count;
    argv = arguments;
    return state;
}

long platform_read_once(int fd, void* buffer, std::size_t size)
{
    return _read(fd, buffer, chunk_size(size));
}

// The error number of a failed WriteFile.
static int write_error_number(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: // Wine's, for a pipe closed by its reader
        return EPIPE;
    default:
        return EIO;
    }
}

// Through WriteFile rather than _write, which turns a write that the
// system cut short (a disk filling up) into a failure with no reason: here
// the bytes written count, and the next write gives the full disk's error.
// Every file written here is open in binary mode, so nothing is translated.
long platform_write_once(int fd, const void* buffer, std::size_t size)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    DWORD written = 0;
    if (WriteFile(handle, buffer, chunk_size(size), &written, nullptr))
        return static_cast<long>(written);
    errno = write_error_number(GetLastError());
    return -1;
}

namespace {

// The handle of fd and an OVERLAPPED that reads or writes at offset; false
// (with errno) when fd is no open file.
bool handle_at(int fd, unsigned long long offset, HANDLE& handle, OVERLAPPED& at)
{
    handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    at = OVERLAPPED{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return true;
}

} // namespace

long platform_read_at(int fd, void* buffer, std::size_t size, unsigned long long offset)
{
    HANDLE handle;
    OVERLAPPED at;
    if (!handle_at(fd, offset, handle, at))
        return -1;
    DWORD got = 0;
    if (ReadFile(handle, buffer, chunk_size(size), &got, &at))
        return static_cast<long>(got);
    if (GetLastError() == ERROR_HANDLE_EOF)
        return 0;
    errno = EIO;
    return -1;
}

long platform_write_at(int fd, const void* buffer, std::size_t size, unsigned long long offset)
{
    HANDLE handle;
    OVERLAPPED at;
    if (!handle_at(fd, offset, handle, at))
        return -1;
    DWORD written = 0;
    if (WriteFile(handle, buffer, chunk_size(size), &written, &at))
        return static_cast<long>(written);
    errno = write_error_number(GetLastError());
    return -1;
}

// The file's end moved on: NTFS gives the bytes between what was written
// and the end as zeros without writing them.
int platform_leave_zeros(int fd, unsigned long long size)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    LARGE_INTEGER step;
    step.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handle, step, nullptr, FILE_CURRENT) || !SetEndOfFile(handle)) {
        errno = write_error_number(GetLastError());
        return -1;
    }
    return 0;
}

// Windows has no copy of a file's bytes into another open file: it goes
// through the process, zeros left unwritten.
int platform_copy_file(int from, int to, unsigned long long size)
{
    if (platform_copy_by_reads(from, to, 0, size) != 0)
        return -1;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(to));
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (handle == INVALID_HANDLE_VALUE || !SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(handle)) {
        errno = handle == INVALID_HANDLE_VALUE ? EBADF : write_error_number(GetLastError());
        return -1;
    }
    return 0;
}

// SetEndOfFile has given the whole file its room already.
int platform_give_room(int, unsigned long long)
{
    return 0;
}

// The copy is made here and now: the caller waits for it.
void platform_begin_copy(int from, int to, unsigned long long size, platform_rewrite& rewrite)
{
    rewrite.copied = platform_copy_file(from, to, size) == 0 ? 0 : errno != 0 ? errno : EIO;
}

int platform_end_copy(platform_rewrite& rewrite, bool)
{
    if (rewrite.copied != 0) {
        errno = rewrite.copied;
        return -1;
    }
    return 0;
}

// Text for a console, in pieces that each fit the wide buffer: UTF-8 gives
// at most one UTF-16 unit a byte, and no piece ends inside a character.
static int write_console(HANDLE handle, const char* text, std::size_t size)
{
    constexpr std::size_t piece_size = 512;
    wchar_t wide[piece_size];
    while (size > 0) {
        std::size_t piece = size < piece_size ? size : piece_size;
        if (piece < size) {
            std::size_t cut = piece;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
            if (cut > 0)
                piece = cut;
        }
        int count = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(piece), wide, piece_size);
        if (count <= 0) {
            errno = EILSEQ;
            return -1;
        }
        const wchar_t* next = wide;
        while (count > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(handle, next, static_cast<DWORD>(count), &written, nullptr)) {
                errno = write_error_number(GetLastError());
                return -1;
            }
            if (written == 0) {
                errno = EIO;
                return -1;
            }
            next += written;
            count -= static_cast<int>(written);
        }
        text += piece;
        size -= piece;
    }
    return 0;
}

// A reader of standard output or error that has gone away (a pipe closed
// early) ends the process as the broken-pipe signal ends it on POSIX:
// quietly, the temporary files removed, with the status a POSIX shell
// shows for that signal (128 + 13). While the ending is held the write
// just fails.
static int text_write_failed(int fd)
{
    if ((fd == 1 || fd == 2) && errno == EPIPE && InterlockedCompareExchange(&ending_held, 0, 0) == 0) {
        ending_status = 128 + 13;
        remove_temps_and_end(CTRL_C_EVENT);
    }
    return -1;
}

// A console is told by GetConsoleMode, which fails for a pipe or a file;
// there each '\n' goes out as CR LF, as text files on Windows have it.
int platform_write_text(int fd, const char* text, std::size_t size)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode))
        return write_console(handle, text, size);
    char lines[512];
    std::size_t used = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (used + 2 > sizeof lines) {
            if (platform_write_all(fd, lines, used) != 0)
                return text_write_failed(fd);
            used = 0;
        }
        if (text[i] == '\n')
            lines[used++] = '\r';
        lines[used++] = text[i];
    }
    return used == 0 || platform_write_all(fd, lines, used) == 0 ? 0 : text_write_failed(fd);
}

int platform_close(int fd)
{
    return _close(fd);
}

int platform_remove_file(const char* path)
{
    wide_path wide = widen(path);
    return wide.ok ? _wunlink(wide.text) : -1;
}

int platform_make_directory(const char* path)
{
    wide_path wide = widen(path);
    return wide.ok ? _wmkdir(wide.text) : -1;
}

// A file where a directory must be is refused with EINVAL, as the system
// refuses to enter one.
int platform_check_directory(const char* path)
{
    wide_path wide = widen(path);
    if (!wide.ok)
        return -1;
    // The C library's stat takes no separator at the end of a name ("ART\"),
    // other than the one of a root ("C:\", "\").
    std::size_t length = std::wcslen(wide.text);
    while (length > 1 && (wide.text[length - 1] == L'\\' || wide.text[length - 1] == L'/') &&
           !(length == 3 && wide.text[1] == L':'))
        wide.text[--length] = L'\0';
    struct _stat64 status;
    if (_wstat64(wide.text, &status) != 0)
        return -1;
    if ((status.st_mode & _S_IFDIR) == 0) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

bool platform_is_directory_separator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

char platform_directory_separator()
{
    return '\\';
}

bool platform_allows_in_name(char c)
{
    return static_cast<unsigned char>(c) >= 0x20 && std::strchr("<>:\"/\\|?*", c) == nullptr;
}

platform_shell platform_command_shell()
{
    return platform_shell::cmd;
}

// CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 name devices in every
// directory, alone or followed by a '.' and anything.
bool platform_is_device_name(const char* name)
{
    char stem[5] = {0, 0, 0, 0, 0};
    std::size_t length = 0;
    for (; name[length] != '\0' && name[length] != '.'; ++length) {
        if (length == 4)
            return false;
        char c = name[length];
        stem[length] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (length == 3)
        return std::strcmp(stem, "CON") == 0 || std::strcmp(stem, "PRN") == 0 || std::strcmp(stem, "AUX") == 0 ||
               std::strcmp(stem, "NUL") == 0;
    if (length == 4)
        return (std::memcmp(stem, "COM", 3) == 0 || std::memcmp(stem, "LPT", 3) == 0) && stem[3] >= '0' &&
               stem[3] <= '9';
    return false;
}

namespace {

// The environment variables of the tests (see platform.h), read once.
// One line "what path" in the tests' log of file calls, when there is one:
// the variable looked at, and the log opened, for the line alone, so that
// nothing of it is kept.
void log_call(const char* what, const char* path)
{
    wchar_t log[platform_path_size];
    DWORD length = GetEnvironmentVariableW(L"VANTREL_TEST_FILE_CALL_LOG", log, platform_path_size);
    if (length == 0 || length >= platform_path_size)
        return;
    const int fd = _wopen(log, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    // The line is written by WriteFile, which the C library's append mode
    // does not move to the end: the log is gone to the end of first.
    if (fd != -1 && _lseeki64(fd, 0, SEEK_END) == -1) {
        _close(fd);
        return;
    }
    platform_log_file_call(fd, what, path);
    if (fd != -1)
        _close(fd);
}

unsigned long long filetime_value(const FILETIME& time)
{
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Whether the process that owner names is gone: no process has its number,
// it has ended, or the one that has it started at another time.
bool process_gone(const platform_process_identity& owner)
{
    if (owner.pid == 0 || owner.pid > 0xffffffffull)
        return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(owner.pid));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process; denied is one that runs
    bool gone = false;
    DWORD code = 0;
    FILETIME created, ended, kernel, user;
    if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE)
        gone = true;
    else if (owner.start != 0 && GetProcessTimes(process, &created, &ended, &kernel, &user) &&
             filetime_value(created) != owner.start)
        gone = true;
    CloseHandle(process);
    return gone;
}

} // namespace

platform_process_identity platform_this_process()
{
    platform_process_identity self;
    self.pid = GetCurrentProcessId();
    FILETIME created, ended, kernel, user;
    if (GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        self.start = filetime_value(created);
    return self;
}

int platform_create_temp(const char* final_path, platform_temp_file& temp)
{
    const std::size_t directory_length = platform_directory_part(final_path);
    unsigned index = 0;
    while (index < temp_slots && active_temps[index].active)
        ++index;
    if (index == temp_slots) {
        errno = EMFILE;
        return -1;
    }
    temp_slot* slot = &active_temps[index];
    temp.unnamed = false;
    temp.synced = false;
    // Every name taken, by a leftover or by another run, is passed over.
    // Numbered by the slot, so that no two of this process's files being
    // written at once meet, with no count kept: a name is free again once
    // its file is committed or discarded.
    if (temp.owner.pid == 0)
        temp.owner = platform_this_process();
    for (unsigned long long number = index;; number += temp_slots) {
        if (temp_path_beside(final_path, directory_length, temp.owner, number, temp.path) != 0)
            return -1;
        wide_path wide = widen(temp.path);
        if (!wide.ok)
            return -1;
        std::memcpy(slot->path, wide.text, sizeof wide.text);
        temp.fd = _wopen(wide.text, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (temp.fd != -1) {
            temp.slot = index;
            slot->fd = temp.fd;
            InterlockedExchange(&slot->active, 1);
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
}

static void forget_temp(const platform_temp_file& temp)
{
    InterlockedExchange(&active_temps[temp.slot].active, 0);
}

int platform_sync_file(int fd, const char* final_path)
{
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd)))) {
        errno = EIO;
        return -1;
    }
    log_call("sync", final_path);
    return 0;
}

int platform_commit_temp(platform_temp_file& temp, const char* final_path)
{
    int fd = temp.fd;
    wide_path from = widen(temp.path);
    wide_path to = widen(final_path);
    // A file or link standing at final_path is replaced: the new file is
    // synced first, and the move is written through. A free name costs no sync.
    bool replacing = to.ok && GetFileAttributesW(to.text) != INVALID_FILE_ATTRIBUTES;
    int synced = replacing && !temp.synced ? platform_sync_file(fd, final_path) : 0;
    forget_temp(temp);
    temp.fd = -1;
    int closed = _close(fd);
    int error_number = closed != 0 ? errno : synced != 0 ? EIO : !to.ok ? errno : EACCES;
    if (closed == 0 && synced == 0 && from.ok && to.ok) {
        if (!replacing) {
            if (MoveFileExW(from.text, to.text, 0)) {
                log_call("link", final_path);
                return 0;
            }
            // A file came there in the meantime: the new one is synced then.
            DWORD error = GetLastError();
            replacing = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
            if (replacing && !temp.synced) {
                int again = _wopen(from.text, _O_RDWR | _O_BINARY | _O_NOINHERIT);
                replacing = again != -1 && platform_sync_file(again, final_path) == 0;
                if (again != -1)
                    _close(again);
            }
        }
        if (replacing && MoveFileExW(from.text, to.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            log_call("rename", final_path);
            return 0;
        }
    }
    if (from.ok)
        _wunlink(from.text);
    errno = error_number;
    return -1;
}

void platform_discard_temp(platform_temp_file& temp)
{
    if (temp.fd != -1) {
        forget_temp(temp);
        _close(temp.fd);
    }
    temp.fd = -1;
    wide_path wide = widen(temp.path);
    if (wide.ok)
        _wunlink(wide.text);
}

void platform_remove_dead_temps(const char* directory)
{
    wide_path wide = widen(directory);
    if (!wide.ok)
        return;
    std::size_t length = std::wcslen(wide.text);
    const wchar_t pattern[] = L"\\.vantrel-*.tmp";
    if (length + sizeof pattern / sizeof pattern[0] + 70 > platform_path_size)
        return;
    std::memcpy(wide.text + length, pattern, sizeof pattern);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide.text, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // Temporary names are ASCII; any other name is none of them.
        char name[MAX_PATH];
        std::size_t i = 0;
        for (; found.cFileName[i] != L'\0' && found.cFileName[i] < 0x80 && i + 1 < sizeof name; ++i)
            name[i] = static_cast<char>(found.cFileName[i]);
        name[i] = '\0';
        platform_process_identity owner;
        if (found.cFileName[i] != L'\0' ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !parse_temp_name(name, owner) || !process_gone(owner))
            continue;
        std::memcpy(wide.text + length + 1, found.cFileName, (i + 1) * sizeof(wchar_t));
        _wunlink(wide.text);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// NTFS keeps its directories in its journal, and the moves that replace a
// file are written through: there is nothing more to sync.
int platform_sync_directory(const char*)
{
    return 0;
}

int platform_holds_bytes(const char* path, const void* data, std::size_t size)
{
    wide_path wide = widen(path);
    if (!wide.ok)
        return 0;
    // The name itself, not what a link at it points to.
    HANDLE handle = CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    bool same = GetFileInformationByHandle(handle, &info) &&
                (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                info.nNumberOfLinks == 1 && info.nFileSizeHigh == 0 && info.nFileSizeLow == size &&
                GetFileType(handle) == FILE_TYPE_DISK;
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char buffer[8192];
    for (std::size_t done = 0; same && done < size;) {
        DWORD part = static_cast<DWORD>(size - done < sizeof buffer ? size - done : sizeof buffer);
        DWORD got = 0;
        same = ReadFile(handle, buffer, part, &got, nullptr) && got == part &&
               std::memcmp(buffer, bytes + done, part) == 0;
        done += part;
    }
    CloseHandle(handle);
    return same ? 1 : 0;
}

long platform_process_id()
{
    return static_cast<long>(_getpid());
}

bool platform_process_alive(long pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER; // there, but not ours to open
    const DWORD waited = WaitForSingleObject(process, 0);
    CloseHandle(process);
    return waited == WAIT_TIMEOUT;
}

namespace {

// The directories held open, by the number the calls below know them by:
// each handle taken without leave to delete, so that while it is held
// nobody can rename the directory or put anything else under its name, and
// a name reached through its path is one inside it. The system keeps no
// such table of its own for handles, as it does for descriptors, so this
// one is program-wide.
constexpr int held_slots = 8;
struct held_directory {
    HANDLE handle;
    wchar_t path[platform_path_size];
};
held_directory held[held_slots];

// The error number of a failed file call.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_TOO_MANY_LINKS:
        return EMLINK;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EACCES;
    }
}

bool held_here(int directory)
{
    return directory >= 0 && directory < held_slots && held[directory].handle != nullptr;
}

// The wide path of name in directory (name itself for platform_here).
int path_at(int directory, const char* name, wchar_t (&path)[platform_path_size])
{
    wide_path wide = widen(name);
    if (!wide.ok)
        return -1;
    std::size_t length = 0;
    if (directory != platform_here) {
        if (!held_here(directory)) {
            errno = EBADF;
            return -1;
        }
        length = std::wcslen(held[directory].path);
        std::memcpy(path, held[directory].path, length * sizeof(wchar_t));
        if (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/')
            path[length++] = L'\\';
    }
    const std::size_t name_length = std::wcslen(wide.text);
    if (length + name_length + 1 > platform_path_size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(path + length, wide.text, (name_length + 1) * sizeof(wchar_t));
    return 0;
}

int failed_with_last_error()
{
    errno = errno_of(GetLastError());
    return -1;
}

} // namespace

int platform_open_directory_at(int at, const char* name, bool follow)
{
    int slot = 0;
    while (slot < held_slots && held[slot].handle != nullptr)
        ++slot;
    if (slot == held_slots) {
        errno = EMFILE;
        return -1;
    }
    wchar_t path[platform_path_size];
    if (path_at(at, name, path) != 0)
        return -1;
    HANDLE handle = CreateFileW(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed_with_last_error();
    BY_HANDLE_FILE_INFORMATION info;
    int error_number = 0;
    if (!GetFileInformationByHandle(handle, &info))
        error_number = EACCES;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        error_number = ENOTDIR;
    else if (!follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        error_number = ELOOP;
    if (error_number != 0) {
        CloseHandle(handle);
        errno = error_number;
        return -1;
    }
    held[slot].handle = handle;
    std::memcpy(held[slot].path, path, sizeof path);
    return slot;
}

void platform_close_directory(int directory)
{
    if (!held_here(directory))
        return;
    CloseHandle(held[directory].handle);
    held[directory].handle = nullptr;
}

platform_entry platform_entry_at(int directory, const char* name, platform_file_id* id, bool* ours)
{
    HANDLE handle = nullptr;
    if (name == nullptr) {
        if (!held_here(directory)) {
            errno = EBADF;
            return platform_entry::none;
        }
        handle = held[directory].handle;
    } else {
        wchar_t path[platform_path_size];
        if (path_at(directory, name, path) != 0)
            return platform_entry::none;
        handle = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            failed_with_last_error();
            return platform_entry::none;
        }
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    if (name != nullptr)
        CloseHandle(handle);
    if (!known) {
        errno = EACCES;
        return platform_entry::none;
    }
    if (id != nullptr)
        *id = {info.dwVolumeSerialNumber,
               (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (ours != nullptr)
        *ours = true;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !disk)
        return platform_entry::other;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? platform_entry::directory
                                                                   : platform_entry::regular;
}

int platform_each_name_at(int directory, void (*each)(void* context, const char* name), void* context)
{
    wchar_t pattern[platform_path_size];
    if (path_at(directory, "*", pattern) != 0)
        return -1;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return failed_with_last_error();
    do {
        char name[4 * MAX_PATH];
        if (WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr) > 0 &&
            std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            each(context, name);
    } while (FindNextFileW(search, &found));
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int platform_remove_at(int directory, const char* name)
{
    wchar_t path[platform_path_size];
    if (path_at(directory, name, path) != 0)
        return -1;
    return DeleteFileW(path) ? 0 : failed_with_last_error();
}

int platform_remove_directory_at(int directory, const char* name)
{
    wchar_t path[platform_path_size];
    if (path_at(directory, name, path) != 0)
        return -1;
    return RemoveDirectoryW(path) ? 0 : failed_with_last_error();
}

int platform_make_private_directory_at(int directory, const char* name)
{
    wchar_t path[platform_path_size];
    if (path_at(directory, name, path) != 0)
        return -1;
    return CreateDirectoryW(path, nullptr) ? 0 : failed_with_last_error();
}

int platform_create_new_file_at(int directory, const char* name)
{
    wchar_t path[platform_path_size];
    if (path_at(directory, name, path) != 0)
        return -1;
    return _wopen(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int platform_open_file_at(int directory, const char* name)
{
    wchar_t path[platform_path_size];
    if (path_at(directory, name, path) != 0)
        return -1;
    HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed_with_last_error();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || GetFileType(handle) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(handle);
        errno = EINVAL;
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1)
        CloseHandle(handle);
    return fd;
}

int platform_sync_held_directory(int, const char*)
{
    return 0;
}

int platform_rename_at(int from_directory, const char* from, int to_directory, const char* to)
{
    wchar_t from_path[platform_path_size];
    wchar_t to_path[platform_path_size];
    if (path_at(from_directory, from, from_path) != 0 || path_at(to_directory, to, to_path) != 0)
        return -1;
    return MoveFileExW(from_path, to_path, MOVEFILE_REPLACE_EXISTING) ? 0 : failed_with_last_error();
}

int platform_link_at(int from_directory, const char* existing, int to_directory, const char* new_name)
{
    wchar_t existing_path[platform_path_size];
    wchar_t new_path[platform_path_size];
    if (path_at(from_directory, existing, existing_path) != 0 || path_at(to_directory, new_name, new_path) != 0)
        return -1;
    return CreateHardLinkW(new_path, existing_path, nullptr) ? 0 : failed_with_last_error();
}

bool platform_links_unavailable(int error_number)
{
    return error_number == EXDEV || error_number == ENOTSUP || error_number == EMLINK;
}

int platform_watch_temp_directory(int, const char*, int directory)
{
    if (!held_here(directory)) {
        errno = EBADF;
        return -1;
    }
    if (std::wcslen(held[directory].path) + 16 >= platform_path_size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    InterlockedExchange(&active_directory.active, 0);
    std::memcpy(active_directory.path, held[directory].path, sizeof held[directory].path);
    InterlockedExchange(&active_directory.members, 0);
    InterlockedExchange(&active_directory.open_fd, -1);
    InterlockedExchange(&active_directory.active, 1);
    return 0;
}

void platform_watch_members(int members, int open_fd)
{
    InterlockedExchange(&active_directory.members, members);
    InterlockedExchange(&active_directory.open_fd, open_fd);
}

void platform_unwatch_temp_directory()
{
    InterlockedExchange(&active_directory.active, 0);
}

platform_signal_hold platform_hold_ending_signals()
{
    InterlockedExchange(&ending_held, 1);
    return {};
}

void platform_release_ending_signals(const platform_signal_hold&)
{
    InterlockedExchange(&ending_held, 0);
}

int platform_file_mtime(int fd, std::int64_t& unix_seconds)
{
    struct _stat64 status;
    if (_fstat64(fd, &status) != 0)
        return -1;
    unix_seconds = static_cast<std::int64_t>(status.st_mtime);
    return 0;
}

// The local time read back as if it were UTC, less the time itself.
std::int64_t platform_local_offset(std::int64_t unix_seconds)
{
    const __time64_t when = static_cast<__time64_t>(unix_seconds);
    struct tm* local = _localtime64(&when);
    if (local == nullptr)
        return 0;
    const __time64_t as_utc = _mkgmtime64(local);
    return as_utc == -1 ? 0 : static_cast<std::int64_t>(as_utc - when);
}

int platform_file_id_of(int fd, platform_file_id& id)
{
    return file_id_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), id);
}

int platform_path_file_id(const char* path, platform_file_id& id)
{
    wide_path wide = widen(path);
    if (!wide.ok)
        return -1;
    HANDLE handle = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ENOENT;
        return -1;
    }
    int result = file_id_of_handle(handle, id);
    CloseHandle(handle);
    return result;
}

int platform_open_input(const char* path, bool* regular)
{
    wide_path wide = widen(path);
    if (!wide.ok)
        return -1;
    int fd = _wopen(wide.text, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd == -1)
        return -1;
    struct _stat64 status;
    *regular = _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFREG) != 0;
    return fd;
}

long long platform_file_size(int fd)
{
    struct _stat64 status;
    if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFREG) == 0)
        return -1;
    return static_cast<long long>(status.st_size);
}

long long platform_pending_bytes(int fd)
{
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD waiting = 0;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE ||
        !PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr))
        return -1;
    return static_cast<long long>(waiting);
}

int platform_check_replaceable(const char* path, platform_file_id* standing)
{
    if (standing != nullptr && platform_path_file_id(path, *standing) != 0)
        *standing = {};
    wide_path wide = widen(path);
    if (!wide.ok)
        return -1;
    DWORD attributes = GetFileAttributesW(wide.text);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

// ---- One writer at a time, and a file kept as its owner set it ----

namespace {

// The name of the mutex that is the lock of the directory whose handle is
// directory: its volume's serial number and its file number, so that every
// path that reaches the directory names the one mutex. In the global
// namespace, so that runs of every session meet.
bool lock_name_of(HANDLE directory, wchar_t (&name)[80])
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(directory, &information))
        return false;
    std::swprintf(name, sizeof name / sizeof name[0], L"Global\\vantrel-directory-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(information.dwVolumeSerialNumber),
                  static_cast<unsigned long>(information.nFileIndexHigh),
                  static_cast<unsigned long>(information.nFileIndexLow));
    return true;
}

} // namespace

int platform_lock_directory_of(const char* path, platform_directory_lock& lock,
                               void (*waiting)(unsigned long long pid, void* context), void* context)
{
    lock.handle = nullptr;
    if (lock_directory_path(path, lock.path) != 0)
        return -1;
    wide_path wide = widen(lock.path);
    if (!wide.ok)
        return -1;
    HANDLE directory = CreateFileW(wide.text, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY)
            return 0; // no such directory: nothing can be written there
        errno = EACCES;
        return -1;
    }
    wchar_t name[80];
    const bool named = lock_name_of(directory, name);
    CloseHandle(directory);
    if (!named) {
        errno = ENOLCK;
        return -1;
    }
    // Another user's mutex of that name is opened, where it may be, to wait
    // on and let go of only.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED)
        mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name);
    if (mutex == nullptr) {
        errno = ENOLCK;
        return -1;
    }
    // A mutex whose holder ended without letting go (killed) is taken all
    // the same: WAIT_ABANDONED.
    DWORD taken = WaitForSingleObject(mutex, 0);
    if (taken == WAIT_TIMEOUT) {
        if (waiting != nullptr)
            waiting(0, context);
        taken = WaitForSingleObject(mutex, INFINITE);
    }
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
        CloseHandle(mutex);
        errno = ENOLCK;
        return -1;
    }
    lock.handle = mutex;
    return 0;
}

void platform_unlock_directory(platform_directory_lock& lock)
{
    if (lock.handle == nullptr)
        return;
    ReleaseMutex(static_cast<HANDLE>(lock.handle));
    CloseHandle(static_cast<HANDLE>(lock.handle));
    lock.handle = nullptr;
}

int platform_link_target(const char* path, char (&target)[platform_path_size])
{
    if (std::strlen(path) >= sizeof target) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(target, path);
    wide_path wide = widen(path);
    if (!wide.ok)
        return -1;
    const DWORD attributes = GetFileAttributesW(wide.text);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return 0;
    HANDLE file = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0; // a link to nothing: reading it says so
    wchar_t final_path[platform_path_size];
    const DWORD length = GetFinalPathNameByHandleW(file, final_path, platform_path_size, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (length == 0 || length >= platform_path_size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // "\\?\C:\..." as "C:\..."; "\\?\UNC\server\..." as "\\server\...".
    const wchar_t* shown = final_path;
    wchar_t unc[platform_path_size];
    if (std::wcsncmp(final_path, L"\\\\?\\UNC\\", 8) == 0) {
        std::swprintf(unc, platform_path_size, L"\\\\%ls", final_path + 8);
        shown = unc;
    } else if (std::wcsncmp(final_path, L"\\\\?\\", 4) == 0) {
        shown = final_path + 4;
    }
    if (WideCharToMultiByte(CP_UTF8, 0, shown, -1, target, sizeof target, nullptr, nullptr) <= 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

int platform_file_status_of(int fd, platform_file_status& status)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &info)) {
        errno = EACCES;
        return -1;
    }
    status.links = info.nNumberOfLinks;
    status.mode = 0;
    status.owner = 0;
    status.group = 0;
    return 0;
}

int platform_give_file_status(int, const platform_file_status&)
{
    return 0;
}
