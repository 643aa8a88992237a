// What every Vantrel program writes to its console: lines on standard
// output, and diagnostics on standard error.
//
// Standard output carries the program's own messages and nothing else;
// failures are reported on standard error as "PROGRAM: NAME: reason" with
// the system's reason text. A name is shown whole, with each control byte
// (0x00 to 0x1F, 0x7F) and each byte of what is not UTF-8 as '?', so that no
// name can move the cursor or forge a line, and every message is UTF-8. A console remembers the first failure to write standard output,
// which console_finish turns into exit status 1.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <string>

// Where a console's messages go instead of the platform's standard output
// (stream 1) and standard error (stream 2), when it has one: each message
// whole, as it would be written. Gives 0, or -1 when the text was not taken.
using console_sink = int (*)(void* context, int stream, const char* text, std::size_t size);

struct console {
    const char* program;  // the name diagnostics begin with
    int output_error = 0; // errno of the first failed write to standard output
    console_sink sink = nullptr;
    void* sink_context = nullptr;
};

// A line of text and a newline on standard output.
void console_line(console& out, const char* text);

// What a program's command line asks for before any work.
enum class console_command { run, help, version, usage_error };

// The version line on standard output: "PROGRAM (Vantrel) VERSION".
void console_version(console& out);

// Formatted text on standard output.
[[gnu::format(printf, 2, 3)]] void console_print(console& out, const char* format, ...);

// A line of text and a newline on standard error, as it is.
void console_error_line(console& out, const char* text);

// "PROGRAM: NAME: reason" on standard error.
void console_report(console& out, const char* name, int error_number);

// The same for a file inside a directory: "PROGRAM: DIR/NAME: reason".
void console_report_in(console& out, const char* directory, const char* name, int error_number);

// "PROGRAM: NAME: in place, but its write-back could not be confirmed:
// reason": for a file put under its name whose directory (or file system)
// then failed to sync, so that the run cannot tell it is on the disk.
void console_report_unconfirmed(console& out, const char* name, int error_number);

// The same for the files a run put in directory: "PROGRAM: DIR: the files
// are in place, but their write-back could not be confirmed: reason".
void console_report_unconfirmed_files(console& out, const char* directory, int error_number);

// "PROGRAM: NAME: text" with NAME whole, for a failure or a note the system has no reason for.
void console_note(console& out, const char* name, const char* text);
void console_note_in(console& out, const char* directory, const char* name, const char* text);

// The files an earlier run left past those this run made, which stay, in one
// note on standard error: places are the places (ascending) in the run's
// sequence of files of those that stand, name_of gives the name of the file
// at a place. Each run of three or more at places one after another is said
// as a range, a run of two as two:
//   "PROGRAM: NAME: SET.C to SET.E, SET.K and SET.9 are from an earlier run and stay"
//   "PROGRAM: SPLIT-3.po and SPLIT-4.po are from an earlier run and stay" (name null)
//   "PROGRAM: NAME: SET.K is from an earlier run and stays"
void console_note_earlier_files(console& out, const char* name, const int* places, int count,
                                std::string (*name_of)(int place, const void* context), const void* context);

// Turns a failure to write standard output into status 1, with a report
// naming standard output.
int console_finish(console& out, int status);

// Gives whether everything written to standard output so far went out
// (console_finish reports it when not). Nothing is held back: each message
// goes out as it is made, through the platform's text writing.
bool console_flush(console& out);

// A name as it may be shown within a message: each control byte, and each
// byte that is not part of a well-formed UTF-8 character, as '?', so that
// every message is UTF-8 and no name moves the cursor; cut to fit before the
// first character that does not.
struct shown_name {
    char text[platform_path_size];
};
shown_name console_shown(const char* name);

// A word of a command line to be typed again at shell's prompt, shown as
// console_shown shows it, and quoted when the shell would otherwise not read
// it as one word as it is: in single quotes for a POSIX shell (a quote
// within as '\''), in double quotes for cmd.exe.
std::string console_shell_word(const char* word, platform_shell shell);

// ---- One writer at a time ----

// Takes the hold on the directory that holds target (see
// platform_lock_directory_of), for a run that reads what is there and writes
// it back or replaces its files. While another run has it, this one waits,
// having said "PROGRAM: NAME: waiting while process PID writes in its
// directory" once. Then finishes or removes what runs killed there left
// (see platform_tidy_temp_directories), saying so. -1 after reporting why
// the hold cannot be taken.
int console_hold_directory(console& out, const char* target, const char* name, platform_directory_lock& lock);

// The notes of a run that finds what a run killed while renaming its files
// left: an earlier file put back under its name, or a new one put in place
// to finish the killed run's set. For platform_create_temp_directory, with
// the console as context.
void console_note_put_back(const char* path, void* context);
void console_note_finished(const char* path, void* context);

// ---- Files that go under their names together ----

// A set of files of a run (vantrel-disk's images, vantrel-import's .NAM and
// .DAT files), to go under their names together or not at all: paths[0 ..
// count-1], each in the one directory; write(context, index, fd) writes
// file index into the open descriptor fd, giving 0, -1 after saying why it
// cannot be made, or -2 when fd refused the bytes (errno saying why);
// report(context) says what the run made, once every file is written;
// named is the file a failure to make the temporary directory is said of.
struct console_set {
    const char* const* paths = nullptr;
    int count = 0;
    int (*write)(void* context, int index, int fd) = nullptr;
    void (*report)(void* context) = nullptr;
    void* context = nullptr;
    const char* named = nullptr;
};

// Puts the set under its names: each name checked replaceable first, a
// temporary directory made beside the first (what runs killed there left
// finished or put back, and said), each file written and synced into it,
// the report said, and then, with the ending signals held off and once
// standard output has taken the report, all renamed onto their names as one
// set (platform_commit_temp_set) and the entries of their directory synced.
// Gives 0; -1 after saying what failed, every name holding what it held
// and nothing left; -2 after saying that the files are in place but their
// write-back could not be confirmed. The caller holds the directory.
int console_commit_set(console& out, const console_set& set);
