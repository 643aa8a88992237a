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

// Room for any path Vantrel makes: a directory of up to 255 characters, a
// separator, a file name and the suffix of a temporary file.
constexpr std::size_t platform_path_size = 320;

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

// Gives back what platform_start changed outside the process (the Windows
// console's code page), just before the process ends.
void platform_end();

// A file being written under a temporary name beside its final one.
struct platform_temp_file {
    int fd = -1;
    unsigned slot = 0; // the platform's record of it, for the signal handler
    char path[platform_path_size];
};

// Creates a temporary file in the directory of final_path: exclusively, never
// through a link, under a name that no page image or MiniPix file can have
// (it holds lower-case letters). Until it is committed or discarded, an
// ending signal removes it.
int platform_create_temp(const char* final_path, platform_temp_file& temp);

// Closes the temporary file and renames it onto final_path, replacing what
// stands there (a link or other file is replaced, never written through).
// On failure the temporary file is removed and final_path left as it was.
int platform_commit_temp(platform_temp_file& temp, const char* final_path);

// Closes and removes the temporary file.
void platform_discard_temp(platform_temp_file& temp);

// The name of a temporary file in the first directory_length characters of
// final_path (its directory part): ".vantrel-SLOT-ATTEMPT.tmp", the slot
// 0 to 9 and the attempt 0 to 99. Another process writing in the same
// directory finds the name taken and goes on to the next attempt. -1 with
// ENAMETOOLONG when it does not fit in platform_path_size.
int temp_path_beside(const char* final_path, std::size_t directory_length, unsigned slot, unsigned attempt,
                     char (&path)[platform_path_size]);

// Writes a whole file under path through a temporary file: on failure
// nothing is left and whatever stood at path stays as it was.
int platform_write_file_whole(const char* path, const void* data, std::size_t size);

// A directory of files written under temporary names beside their final
// ones, for a run that makes several files and puts them under their names
// only once every one of them is whole. Its members are named 1, 2, ...;
// what a commit moves aside is kept beside its member as N.old.
struct platform_temp_directory {
    char path[platform_path_size];
    int members = 0; // members made so far
    bool made = false;
};

// Makes a temporary directory ".vantrel-PID-N.tmp" in the directory of
// beside (a name no page image, MiniPix file or disk image can have), PID
// this process's. First removes, with what is in them, the directories of
// that name there whose process is no longer running: what a killed run
// left. Until it is discarded, an ending signal removes it and every member
// left in it. One at a time.
int platform_create_temp_directory(const char* beside, platform_temp_directory& directory);

// Creates the next member exclusively and opens it for writing; the caller
// writes it and closes it with platform_close_temp_member.
int platform_open_temp_member(platform_temp_directory& directory);
int platform_close_temp_member(platform_temp_directory& directory, int fd);

// Renames member (1 .. members) onto final_path. What stood there is first
// moved into the directory and kept, so that platform_restore_temp_member
// can put it back; kept says whether anything stood there. On failure
// final_path is as it was.
int platform_commit_temp_member(const platform_temp_directory& directory, int member, const char* final_path,
                                bool& kept);

// Takes back the commit of member: what was kept goes back onto final_path,
// or final_path is removed when nothing was kept.
int platform_restore_temp_member(const platform_temp_directory& directory, int member, const char* final_path,
                                 bool kept);

// Removes every member still in the directory, what was kept, and the
// directory.
void platform_discard_temp_directory(platform_temp_directory& directory);

// Holds off the ending signals (interrupt, termination, hang-up, broken
// pipe; Ctrl-C, Ctrl-Break and closing the Windows console) until
// released: one that comes meanwhile acts then. For the renames that put a
// run's files under their names, which go through together or not at all.
void platform_hold_ending_signals();
void platform_release_ending_signals();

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

// Whether c ends a directory part of a path on this platform.
bool platform_is_directory_separator(char c);

// The separator Vantrel puts between a directory and a file name.
char platform_directory_separator();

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
