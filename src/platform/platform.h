// The services Vantrel takes from the operating system. Each platform file
// (platform_posix.cpp, platform_windows.cpp) supplies the one-call
// primitives; file_io.cpp builds the whole-buffer transfers on them once.
//
// Files are reached by descriptor and always in binary mode: no byte is
// translated on reading or writing. Every function that can fail returns -1
// and leaves the system's error number in errno, so that callers can report
// the system's own reason text.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for a path as the user names it: up to 255 bytes and its end.
constexpr std::size_t platform_name_size = 256;

// Room for any path Vantrel makes from one: a directory of up to 255 bytes, a
// separator, a file name and the suffix of a temporary file.
constexpr std::size_t platform_path_size = platform_name_size + 64;

// How the process found its standard streams at start-up.
struct platform_start_state {
    bool output_was_closed; // standard output was closed: it cannot be written
};

// The identity of a file, to tell whether two names reach the same file.
struct platform_file_id {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
};

// Readies the process: any of the descriptors 0, 1 and 2 that is closed is
// opened on the null device, so that no file the program opens takes its
// place; a file-size limit makes a write fail rather than end the process;
// an interrupt, hang-up, termination or broken pipe (Ctrl-C or Ctrl-Break on
// the Windows console) removes the temporary file being written and then
// ends the process as that signal does. On Windows the arguments are taken
// from the system as UTF-16 and handed on as UTF-8.
platform_start_state platform_start(int& argc, char**& argv);

// Writes text (UTF-8, each line ended by '\n') to standard output (fd 1)
// or standard error (fd 2) as the user is to see it. On POSIX the bytes go
// out as they are. On Windows, to a console it goes in UTF-16 through
// WriteConsoleW, so that every name shows as typed whatever the console's
// code page; to a pipe or file in UTF-8, each line ended by CR LF. Gives 0
// when all of it went out, -1 with the system's reason in errno otherwise.
int platform_write_text(int fd, const char* text, std::size_t size);

// The identity of a process, as temporary names carry it: its number and
// its start time in the system's units (0 when the system does not tell),
// which tells a process from a later one given the same number.
struct platform_process_identity {
    unsigned long long pid = 0;
    unsigned long long start = 0;
};

// A file being written beside its final name, to be put under that name
// only once it is whole. On Linux it has no name at all while it is written
// (O_TMPFILE), so that nothing of it is left whatever ends the process;
// elsewhere, and on file systems without unnamed files, it is written under
// a temporary name that carries the identity of the process (see
// temp_path_beside), so that a later run can tell a leftover of a process
// that is gone from a file another run is writing.
struct platform_temp_file {
    int fd = -1;
    unsigned slot = 0;    // the platform's record of it, for the signal handler
    bool unnamed = false; // it has no name until it is committed
    bool synced = false;  // on the disk already: its commit needs no sync of its own
    char path[platform_path_size]; // its temporary name, when it has one
    // The process its temporary name carries: this one's, found when a name
    // is first needed when not given (pid 0), so that a run of many files
    // finds it once and gives it to the next.
    platform_process_identity owner;
};

// Creates a temporary file in the directory of final_path: exclusively, never
// through a link, with no name or under a name that no page image or MiniPix
// file can have (it holds lower-case letters). Until it is committed or
// discarded, an ending signal removes it. Leftovers of other processes never
// stop it: it goes on to the next name for as long as names are taken.
int platform_create_temp(const char* final_path, platform_temp_file& temp);

// Closes the temporary file and puts it under final_path. When nothing
// stands there, it is given the name with no sync of its own. When a file
// or link stands there, the new file is synced to the disk first and then
// renamed over it (a link is replaced, never written through), so that a
// power cut leaves the earlier file or the new one whole, never an empty
// one. On failure the temporary file is removed and final_path left as it
// was. The directory itself is synced by platform_sync_directory.
int platform_commit_temp(platform_temp_file& temp, const char* final_path);

// Closes and removes the temporary file.
void platform_discard_temp(platform_temp_file& temp);

// This process's identity.
platform_process_identity platform_this_process();

// The name of a temporary file in the first directory_length characters of
// final_path (its directory part): ".vantrel-PID-START-NUMBER.tmp", all three
// in decimal, NUMBER telling apart the files the process writes at once (the
// platform's record of the file, then every fourth number on while names
// are taken). -1 with ENAMETOOLONG when it does not fit in
// platform_path_size.
int temp_path_beside(const char* final_path, std::size_t directory_length, const platform_process_identity& owner,
                     unsigned long long number, char (&path)[platform_path_size]);

// Whether name (a file name, no directory part) is a temporary file's name as
// temp_path_beside makes them; its owner in owner when it is.
bool parse_temp_name(const char* name, platform_process_identity& owner);

// Removes, from directory, the temporary files of processes that are no
// longer running (a number no process has, or a process started at another
// time than the name says); those of running processes stay. Any number of
// them is removed; a name that cannot be removed is left.
void platform_remove_dead_temps(const char* directory);

// Writes what was written to fd to the disk, for a file that is to replace
// the one at final_path.
int platform_sync_file(int fd, const char* final_path);

// Puts every file written in directory on the disk, and its entries, so
// that the files and the names given there survive a power cut: on Linux
// by one sync of the directory's whole file system, whose error is that of
// any file written back on it (a write the device refused, found only now);
// then the directory itself. A run that writes many files calls it once at
// its end, and reports its failure as the run's. A file system that cannot
// sync a directory is no failure.
int platform_sync_directory(const char* directory);

// The same for the directory that holds path ("." when path has no
// directory part).
int platform_sync_directory_of(const char* path);

// Gives 1 when path names a regular file with a single link (no symbolic
// link, no second name) holding exactly the size bytes at data, 0 otherwise
// (nothing there, another kind of file, other bytes, or it cannot be read).
int platform_holds_bytes(const char* path, const void* data, std::size_t size);

// What the writers of a whole file below give, with the reason in errno,
// when the file is under its name but the entries of its directory could
// not be synced after: it is in place, and cannot be told to be on the disk.
constexpr int platform_in_place_unconfirmed = -2;

// Writes a whole file under path through a temporary file: on failure
// nothing is left and whatever stood at path stays as it was (-1). The file
// is synced before it is put under its name, so that an error writing it
// back is found while the earlier file still stands, and its directory
// after (platform_in_place_unconfirmed when that fails); leftovers of
// processes gone are removed from that directory first.
int platform_write_file_whole(const char* path, const void* data, std::size_t size);

// The same for one of a run's many files, whose caller has removed the
// leftovers from its directory and syncs that directory, with the file
// system under it, once the run's files are all written
// (platform_sync_directory), where an error writing any of them back is
// found: the file is synced here only when it replaces one.
int platform_write_run_file(const char* path, const void* data, std::size_t size);

// A directory of files written under temporary names beside their final
// ones, for a run that makes several files and puts them under their names
// only once every one of them is whole. Its members are named 1, 2, ...;
// what stood under a member's final name is kept beside it as N.old.
struct platform_temp_directory {
    int parent = -1;    // the directory it is in, held open
    int directory = -1; // itself, held open: its members are reached through it
    char name[32] = {}; // its name in parent
    char parent_path[platform_path_size] = {}; // parent's path with its separator, or empty
    int members = 0;    // members made so far
    bool made = false;
};

// Makes a temporary directory ".vantrel-PID-N.tmp" in the directory of
// beside (a name no page image, MiniPix file or disk image can have), PID
// this process's. First removes, with what is in them, the directories of
// that name there whose process is no longer running: what a killed run
// left. Each is reached through a descriptor of it opened without following
// a link, and only when it is a directory of this user's; in it only the
// names a run makes (N, N.old, N.name, N.new, set) are removed, never a
// directory, so that no name swapped for a link meanwhile leads anywhere
// else. A set that a killed run had begun to rename
// (platform_commit_temp_set) is finished first, its members renamed onto
// their names and finished called with each, as long as every name it had
// renamed onto still holds what it put there. A kept N.old whose final name
// is missing there (a run killed between moving it aside and renaming its
// member in) is put back under that name instead, and put_back called with
// the name. The temporary files of runs gone are removed there too, as
// platform_remove_dead_temps does. Until it is discarded, an ending signal
// removes it and every member left in it. One at a time.
int platform_create_temp_directory(const char* beside, platform_temp_directory& directory,
                                   void (*put_back)(const char* path, void* context) = nullptr,
                                   void* context = nullptr,
                                   void (*finished)(const char* path, void* context) = nullptr);

// Creates the next member exclusively and opens it for writing; the caller
// writes it and closes it with platform_close_temp_member.
int platform_open_temp_member(platform_temp_directory& directory);
int platform_close_temp_member(platform_temp_directory& directory, int fd);

// Renames member (1 .. members) onto final_path (a name in the directory it
// was made beside), in one step that
// replaces what stood there. That is first kept in the directory, so that
// platform_restore_temp_member can put it back: given a second name there,
// so that final_path holds the earlier file or the new one at every moment.
// Where the file system has no second names it is moved there instead, its
// final name written beside it as N.name for a later run to put it back by.
// kept says whether anything stood there. On failure final_path is as it
// was.
int platform_commit_temp_member(const platform_temp_directory& directory, int member, const char* final_path,
                                bool& kept);

// Takes back the commit of member: what was kept goes back onto final_path,
// or final_path is removed when nothing was kept.
int platform_restore_temp_member(const platform_temp_directory& directory, int member, const char* final_path,
                                 bool kept);

// Removes every member still in the directory, what was kept, the names
// written, and the directory.
void platform_discard_temp_directory(platform_temp_directory& directory);

// Holds off the ending signals (interrupt, termination, hang-up, broken
// pipe; Ctrl-C, Ctrl-Break and closing the Windows console) until
// released: one that comes meanwhile acts then. For the renames that put a
// run's files under their names, which go through together or not at all.
// The hold gives what release needs to put the signals back as they were.
struct platform_signal_hold {
    alignas(8) unsigned char saved[128] = {}; // POSIX: the signal mask before
};
platform_signal_hold platform_hold_ending_signals();
void platform_release_ending_signals(const platform_signal_hold& hold);

// The identity of an open file, or of the file a path names (a link itself,
// not what it points to). -1 when there is none.
int platform_file_id_of(int fd, platform_file_id& id);
int platform_path_file_id(const char* path, platform_file_id& id);

// Opens an existing file for reading without ever waiting (a FIFO with no
// writer opens at once); the descriptor then reads as usual. Sets
// *regular to whether it is a regular file.
int platform_open_input(const char* path, bool* regular);

// The size of an open regular file, -1 when it has none.
long long platform_file_size(int fd);

// The bytes waiting to be read in an open pipe or FIFO, found without
// reading them; -1 when the system cannot tell (or fd is no pipe).
long long platform_pending_bytes(int fd);

// The modification time of an open file, in seconds since 1970-01-01
// 00:00 UTC.
int platform_file_mtime(int fd, std::int64_t& unix_seconds);

// How far local time (the system's time zone, or TZ when set) is ahead of
// UTC at unix_seconds, in seconds; 0 when the system cannot tell.
std::int64_t platform_local_offset(std::int64_t unix_seconds);

// Gives 0 when a file may be put at path (nothing stands there, or a file
// or link that a new file replaces); -1 when a directory stands there, with
// the reason the system gives for writing to one. When standing is not null
// it receives the identity of what stands at path, all zero for nothing.
int platform_check_replaceable(const char* path, platform_file_id* standing = nullptr);

// Two environment variables, set only by the tests, show what the atomic
// path does: VANTREL_TEST_NAMED_TEMPORARY_FILES, when not empty, makes
// platform_create_temp use temporary names where unnamed files would do, so
// that the named path is tested on every file system; and
// VANTREL_TEST_FILE_CALL_LOG names a file to which each sync, link and
// rename of the atomic path adds a line ("sync PATH", "sync-directory DIR",
// "link PATH" for a file given a free name, "rename PATH" for one renamed
// over an earlier file), in the order they are made.

// One read or write call: the bytes moved, 0 at the end of a file (or a
// write that moved nothing), -1 on an error. An interrupted call gives -1
// with errno EINTR.
long platform_read_once(int fd, void* buffer, std::size_t size);
long platform_write_once(int fd, const void* buffer, std::size_t size);

int platform_close(int fd);
int platform_remove_file(const char* path);
int platform_make_directory(const char* path);

// Gives 0 when path is a directory that files can be made in, -1 with the
// system's reason otherwise.
int platform_check_directory(const char* path);

// Calls each(context, name) for every entry of the directory at path (a
// link to one followed) but "." and "..", in the order the system gives
// them, names in UTF-8. Gives 0, or -1 with errno when the directory cannot
// be opened or read to its end.
int platform_list_directory(const char* path, void (*each)(void* context, const char* name), void* context);

// Whether c ends a directory part of a path on this platform.
bool platform_is_directory_separator(char c);

// The separator Vantrel puts between a directory and a file name.
char platform_directory_separator();

// The length of the directory part of path, its last separator included; 0
// when it has none. Inline, so that every build of the core has it, the
// page's too.
inline std::size_t platform_directory_part(const char* path)
{
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i)
        if (platform_is_directory_separator(path[i]))
            length = i + 1;
    return length;
}

// Whether a file name on this platform may hold the byte c (on Windows
// none of < > : " / \ | ? * nor a control byte; on POSIX anything but '/').
bool platform_allows_in_name(char c);

// The shell a command line is typed at on this platform, for a command
// shown to be typed again: a POSIX shell, whose single quotes keep every byte
// as it is, or cmd.exe, whose double quotes keep spaces and the characters it
// reads between words.
enum class platform_shell { posix, cmd };
platform_shell platform_command_shell();

// Whether a plain file name (letters, digits and dots) names a device rather
// than a file on this platform, so that creating it would not make a file.
bool platform_is_device_name(const char* name);

// Reads up to size bytes, going on after partial reads. Gives size while
// that many remain, fewer at the file's tail, 0 at its end and -1 on an
// error; a read is only ever short because the file ends.
long platform_read_all(int fd, void* buffer, std::size_t size);

// Writes all size bytes. Gives 0 when every byte was written, -1 otherwise
// (a write that makes no progress is reported as a full device).
int platform_write_all(int fd, const void* buffer, std::size_t size);

// ---- One writer at a time, and a file kept as its owner set it ----

// A run's hold on the directory it writes into, so that two runs never both
// read a target there and write it back, one of them lost. The lock is the
// directory's own, so that no name is made in it and nothing there is
// touched, whatever stands under any name: on POSIX the advisory lock
// (flock) on a descriptor of the directory; on Windows a mutex named by the
// directory's volume and file number. The system lets go of either when
// the process ends, however it ends.
struct platform_directory_lock {
    int fd = -1;             // POSIX: the directory, held open and locked
    void* handle = nullptr;  // Windows: the mutex held
    char path[platform_path_size]; // the directory, as a message names it
};

// Takes the hold on the directory of path. When another process has it,
// waiting(pid, context) is called once with that process's number (0 when
// it cannot be told) and the call waits until it is free. A directory that
// is not there is no failure: nothing can be written in it. -1 with errno
// when the directory cannot be opened or locked, lock.path naming it.
int platform_lock_directory_of(const char* path, platform_directory_lock& lock,
                               void (*waiting)(unsigned long long pid, void* context), void* context);

// Ends the hold.
void platform_unlock_directory(platform_directory_lock& lock);

// The file path names once symbolic links at its last component are
// followed, as a path that reaches it (relative when the links are):
// path itself when it is no link. -1 with ELOOP after 40 links, or with the
// system's reason when a link cannot be read.
int platform_link_target(const char* path, char (&target)[platform_path_size]);

// What a file's owner may set about it and how many names it has.
struct platform_file_status {
    std::uint64_t links = 1;   // its names (hard links)
    unsigned mode = 0;         // its permission bits (POSIX; 0 on Windows)
    unsigned long long owner = 0;
    unsigned long long group = 0;
};

int platform_file_status_of(int fd, platform_file_status& status);

// Gives the open file at fd the permission bits of status, and its owner
// and group as far as this process may set them (a group it is in; the
// owner only with the right to). -1 with errno when the bits cannot be set.
// Does nothing on Windows, where a file takes its permissions from its
// directory.
int platform_give_file_status(int fd, const platform_file_status& status);

// platform_write_file_whole for a file that takes the place of one whose
// status is kept: the new file is given it before it is put under path.
int platform_write_file_keeping(const char* path, const void* data, std::size_t size,
                                const platform_file_status& kept);

// A stretch of a file's bytes: size bytes at data, to go at offset.
struct platform_file_piece {
    unsigned long long offset = 0;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// platform_write_file_keeping for a file that differs from the one open at
// from (of size bytes) only in pieces, in two steps so that the copy is made
// while the caller works out the pieces: platform_begin_rewrite makes the
// new file beside path, given kept's status, and starts copying from into
// it (platform_copy_file) alongside the caller; platform_finish_rewrite
// waits for the copy, writes the pieces over it where they go, gives its
// zeros their room (platform_give_room), closes from and puts the file
// under path, synced before and the entries of its
// directory after, so that only what changes passes through the process. A
// failure of either step is given by platform_finish_rewrite, with nothing
// left and path as it was (-1; platform_in_place_unconfirmed when only the
// sync of the entries after failed, as platform_write_file_whole gives); platform_abandon_rewrite instead stops the copy
// and removes the new file, from left open. from is read by the copy until
// one of the two.
struct platform_rewrite {
    platform_temp_file temp;
    void* copy = nullptr;  // the platform's, while the copy runs
    int copied = 0;        // once the copy has ended: 0, or its errno
    int error_number = 0;  // of the first failure
    bool started = false;  // temp is made
    int from = -1;
    unsigned long long size = 0;
};
void platform_begin_rewrite(const char* path, int from, unsigned long long size, const platform_file_status& kept,
                            platform_rewrite& rewrite);
int platform_finish_rewrite(platform_rewrite& rewrite, const char* path, const platform_file_piece* pieces,
                            std::size_t count);
void platform_abandon_rewrite(platform_rewrite& rewrite);

// The copy of platform_copy_file made alongside the caller where the
// platform can (else made here, before this returns): platform_begin_copy
// records it in rewrite.copy; platform_end_copy finishes it, the caller
// copying what is left, or with stop has it stop at its next mebibyte, and
// gives its result, 0 or -1 with errno (ECANCELED when it stopped).
// Signals reach the caller's thread, never the copy's.
void platform_begin_copy(int from, int to, unsigned long long size, platform_rewrite& rewrite);
int platform_end_copy(platform_rewrite& rewrite, bool stop);

// Makes the empty file to a copy of the first size bytes of from (a
// regular file): where the file system can, as a clone that shares from's
// blocks, else through the process; the stretches that hold no data (holes)
// and zeros read are left unwritten, to be given their room by
// platform_give_room once everything else is written. Neither file's
// position is used.
int platform_copy_file(int from, int to, unsigned long long size);

// Gives the stretches of the first size bytes of the file that hold no data
// their space on the disk, as platform_leave_zeros does: done after the
// file's last write, so that what is written goes where nothing was
// reserved, as in a new image.
int platform_give_room(int fd, unsigned long long size);

// The same by reads and writes through the process, a stretch of from at a
// time: what platform_copy_file falls back on.
int platform_copy_by_reads(int from, int to, unsigned long long offset, unsigned long long size);

// One read or write at offset in the file, as platform_read_once and
// platform_write_once; the file's position is not relied on after it.
long platform_read_at(int fd, void* buffer, std::size_t size, unsigned long long offset);
long platform_write_at(int fd, const void* buffer, std::size_t size, unsigned long long offset);

// Reads exactly size bytes at offset: -1 on an error, and with EIO when
// the file ends before them. Writes all size bytes at offset.
int platform_read_all_at(int fd, void* buffer, std::size_t size, unsigned long long offset);
int platform_write_all_at(int fd, const void* buffer, std::size_t size, unsigned long long offset);

// Goes size bytes on from the position of fd, which is being written, and
// makes the file end there: the bytes passed over read as zeros and are
// not written, yet their space is taken on the disk (allocated, where the
// file system can, without a write), so that the file never meets a full
// disk when it is written into later.
int platform_leave_zeros(int fd, unsigned long long size);

// Puts the entries of the directory that holds path on the disk, and only
// them (no sync of the file system): for a run whose every file was synced
// before it was put under its name.
int platform_sync_entries_of(const char* path);

// ---- Files that go under their names together ----

// Renames members 1 .. count of directory onto final_paths[0 .. count-1]
// (each beside the directory) as one set: every name holds its earlier file
// until the renames begin, and every name the new one once they are over.
// Before the first rename the set is written down in the directory (each
// member's identity and final name, synced), so that should the process be
// killed between two renames, the next run to make a temporary directory
// beside them finishes the set (see platform_create_temp_directory). When a
// rename fails, what stood under the names renamed onto before it is put
// back; failed(path, errno, context) is told of that rename and of each name
// that could not be put back, and -1 given. The caller holds off the ending
// signals around it.
int platform_commit_temp_set(const platform_temp_directory& directory, const char* const* final_paths, int count,
                             void (*failed)(const char* path, int error_number, void* context), void* context);

// What platform_create_temp_directory does first, by itself: in the
// directory of beside, the sets of killed runs finished, their earlier files
// put back and their temporary directories removed. For a run that is to
// read a file there before it writes anything, so that it reads what a
// killed run's set left whole.
void platform_tidy_temp_directories(const char* beside, void (*put_back)(const char* path, void* context),
                                    void* context, void (*finished)(const char* path, void* context));
