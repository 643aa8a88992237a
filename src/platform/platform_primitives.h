// What each platform file supplies to the code the platforms share
// (file_io.cpp) for temporary directories: the system calls behind them and
// the record the ending-signal handler works from. Paths are UTF-8; every
// function that can fail returns -1 with errno set.
#pragma once

#include "platform/platform.h"

// Appends the line "what path" to the tests' log of file calls at fd; does
// nothing when fd is -1 (no log asked for).
void platform_log_file_call(int fd, const char* what, const char* path);

// The running process's id, and whether a process of that id is running.
long platform_process_id();
bool platform_process_alive(long pid);

// Directories held open, for the calls below that reach a name inside one
// relative to it rather than by a path through it, so that nothing swapped
// in under a name on the way (a link to another directory) is ever
// followed. On POSIX a descriptor; on Windows an entry in a small table of
// handles opened without following reparse points and without leave to
// delete, so that nobody can rename or replace the directory while it is
// held. platform_here stands for the current directory, its name then a
// path.
constexpr int platform_here = -1;

// Opens the directory name in at; through a link only when follow is set,
// -1 with ELOOP or ENOTDIR otherwise.
int platform_open_directory_at(int at, const char* name, bool follow);
void platform_close_directory(int directory);

// What stands under name in directory, not following a link (name null: the
// directory itself): none (errno says why), a regular file, a directory or
// anything else. id receives its identity, ours whether it belongs to this
// user (always so on Windows, where the test would need the security API);
// either may be null.
enum class platform_entry { none, regular, directory, other };
platform_entry platform_entry_at(int directory, const char* name, platform_file_id* id, bool* ours);

// Calls each(context, name) for every entry of directory but "." and "..";
// -1 with errno when the listing fails part-way.
int platform_each_name_at(int directory, void (*each)(void* context, const char* name), void* context);

// The calls of one name in a held directory. remove_at removes a file or a
// link itself, never a directory; create_new_file_at opens a file that is
// not there yet for writing, never through a link; open_file_at opens a
// regular file for reading, never through a link (-1 with EINVAL for
// anything else); make_private_directory_at makes a directory only this
// user may enter (EEXIST when the name is taken).
int platform_remove_at(int directory, const char* name);
int platform_remove_directory_at(int directory, const char* name);
int platform_make_private_directory_at(int directory, const char* name);
int platform_create_new_file_at(int directory, const char* name);
int platform_open_file_at(int directory, const char* name);

// Puts the entries of directory on the disk (its own sync only, not the
// file system's), the line "sync-directory shown" added to the tests' log;
// a file system that cannot sync a directory is no failure. Does nothing
// on Windows, which has no sync of a directory.
int platform_sync_held_directory(int directory, const char* shown);

// Renames from onto to, replacing a file or link that stands there.
int platform_rename_at(int from_directory, const char* from, int to_directory, const char* to);

// Gives the file (or link) existing a second name, which must be free. Where
// the file system has no such names: -1 with EPERM, EXDEV, ENOTSUP or
// EMLINK, which platform_links_unavailable tells.
int platform_link_at(int from_directory, const char* existing, int to_directory, const char* new_name);
bool platform_links_unavailable(int error_number);

// The temporary directory for the ending-signal handler to remove: name in
// parent, held open as directory, with members 1 .. members in it and
// open_fd (-1 for none) open on the last.
int platform_watch_temp_directory(int parent, const char* name, int directory);
void platform_watch_members(int members, int open_fd);
void platform_unwatch_temp_directory();

// The directory that holds path, as the lock of platform_lock_directory_of
// is taken on it and a message names it: its directory part without the
// separator that ends it ("/" for the root), "." when path has none. -1
// with ENAMETOOLONG when it does not fit.
int lock_directory_path(const char* path, char (&directory)[platform_path_size]);
