// What each platform file supplies to the code the platforms share
// (file_io.cpp) for temporary directories: the system calls behind them and
// the record the ending-signal handler works from. Paths are UTF-8; every
// function that can fail returns -1 with errno set.
#pragma once

// Appends the line "what path" to the tests' log of file calls at fd; does
// nothing when fd is -1 (no log asked for).
void platform_log_file_call(int fd, const char* what, const char* path);

// The running process's id, and whether a process of that id is running.
long platform_process_id();
bool platform_process_alive(long pid);

// Makes a directory that only this user may enter; fails when the name is
// taken (EEXIST).
int platform_make_private_directory(const char* path);
int platform_remove_directory(const char* path);

// Creates a file that is not there yet and opens it for writing, never
// through a link.
int platform_create_new_file(const char* path);

// Renames from onto to, replacing a file or link that stands there.
int platform_rename_replacing(const char* from, const char* to);

// Gives the file (or link) at existing a second name, new_path, which must
// be free. Where the file system has no such names: -1 with EPERM, EXDEV,
// ENOTSUP or EMLINK, which platform_links_unavailable tells.
int platform_link_file(const char* existing, const char* new_path);
bool platform_links_unavailable(int error_number);

// Whether path names a directory itself (a link to one is not followed).
bool platform_is_directory(const char* path);

// Calls each with every name in directory, "." and ".." left out.
int platform_each_name(const char* directory, void (*each)(const char* name, void* context), void* context);

// The temporary directory for the ending-signal handler to remove, with
// members 1 .. members in it and open_fd (-1 for none) open on the last.
int platform_watch_temp_directory(const char* path);
void platform_watch_members(int members, int open_fd);
void platform_unwatch_temp_directory();
