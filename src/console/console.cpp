// Printing the programs' messages and diagnostics.
#include "console/console.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef VANTREL_VERSION
#define VANTREL_VERSION "unknown"
#endif

namespace {

// The length of the well-formed UTF-8 character at text (1 to 4 bytes), or 0
// when the bytes there are none: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point past U+10FFFF.
std::size_t utf8_length(const unsigned char* text)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text[1] < low || text[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (text[i] < 0x80 || text[i] > 0xBF)
            return 0;
    return length;
}

// Calls put(piece, length) for each piece of name as it is shown: each
// character of well-formed UTF-8 as it is, each control byte and each byte
// of anything else as '?'. Stops when put gives false.
template <class Put>
void each_shown(const char* name, Put put)
{
    const auto* at = reinterpret_cast<const unsigned char*>(name);
    while (*at != '\0') {
        std::size_t length = utf8_length(at);
        bool kept = length > 0 && !(length == 1 && (*at < 0x20 || *at == 0x7F));
        if (!(kept ? put(reinterpret_cast<const char*>(at), length) : put("?", 1)))
            return;
        at += kept ? length : 1;
    }
}

} // namespace

shown_name console_shown(const char* name)
{
    shown_name s;
    std::size_t used = 0;
    // Cut short, it ends before a character the room left no space for.
    each_shown(name, [&](const char* piece, std::size_t length) {
        if (used + length + 1 > sizeof s.text)
            return false;
        std::memcpy(s.text + used, piece, length);
        used += length;
        return true;
    });
    s.text[used] = '\0';
    return s;
}

std::string console_shell_word(const char* word, platform_shell shell)
{
    std::string shown;
    each_shown(word, [&](const char* piece, std::size_t length) {
        shown.append(piece, length);
        return true;
    });
    // What each shell reads as part of a plain word wherever it stands:
    // letters and digits, bytes of UTF-8 characters past ASCII, and a few
    // marks; cmd.exe splits words at commas, semicolons and equals signs too.
    const char* plain = shell == platform_shell::posix ? "_-./+,:@%=" : "_-.\\/:+@~";
    bool needs_quotes = shown.empty();
    for (char c : shown) {
        auto byte = static_cast<unsigned char>(c);
        if (!((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
              byte >= 0x80 || std::strchr(plain, c) != nullptr))
            needs_quotes = true;
    }
    if (!needs_quotes)
        return shown;
    if (shell == platform_shell::cmd)
        return '"' + shown + '"'; // no Windows name holds a double quote
    // Within single quotes every byte is itself; a single quote ends them,
    // is given escaped, and they begin again.
    std::string quoted = "'";
    for (char c : shown)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Every message is made whole first and goes out in one write, unbuffered,
// so that when both streams go to one place each report follows the
// messages printed before it. Room for two shown paths and their text.
constexpr std::size_t message_size = 3 * platform_path_size;

static void put_output(console& out, const char* text, std::size_t size)
{
    const int result = out.sink != nullptr ? out.sink(out.sink_context, 1, text, size)
                                           : platform_write_text(1, text, size);
    if (result != 0 && out.output_error == 0)
        out.output_error = errno != 0 ? errno : EIO;
}

// A failure to write standard error has nowhere to be reported.
static void put_error(console& out, const char* text, std::size_t size)
{
    if (out.sink != nullptr)
        out.sink(out.sink_context, 2, text, size);
    else
        platform_write_text(2, text, size);
}

// The length of what snprintf made in a buffer of size bytes: what fitted.
static std::size_t made_length(int result, std::size_t size)
{
    if (result < 0)
        return 0;
    return static_cast<std::size_t>(result) < size ? static_cast<std::size_t>(result) : size - 1;
}

void console_line(console& out, const char* text)
{
    char line[message_size];
    put_output(out, line, made_length(std::snprintf(line, sizeof line, "%s\n", text), sizeof line));
}

void console_version(console& out)
{
    console_print(out, "%s (Vantrel) %s\n", out.program, VANTREL_VERSION);
}

void console_print(console& out, const char* format, ...)
{
    char text[message_size];
    std::va_list arguments;
    va_start(arguments, format);
    int result = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    put_output(out, text, made_length(result, sizeof text));
}

void console_error_line(console& out, const char* text)
{
    char line[message_size];
    put_error(out, line, made_length(std::snprintf(line, sizeof line, "%s\n", text), sizeof line));
}

// A name shown whole, as console_shown shows it.
static void append_shown(std::string& line, const char* name)
{
    each_shown(name, [&](const char* piece, std::size_t length) {
        line.append(piece, length);
        return true;
    });
}

void console_note(console& out, const char* name, const char* text)
{
    std::string line = out.program;
    line += ": ";
    append_shown(line, name);
    line = line + ": " + text + "\n";
    put_error(out, line.data(), line.size());
}

void console_note_in(console& out, const char* directory, const char* name, const char* text)
{
    std::string line = out.program;
    line += ": ";
    append_shown(line, directory);
    line += platform_directory_separator();
    append_shown(line, name);
    line = line + ": " + text + "\n";
    put_error(out, line.data(), line.size());
}

void console_report(console& out, const char* name, int error_number)
{
    console_note(out, name, std::strerror(error_number));
}

void console_report_unconfirmed(console& out, const char* name, int error_number)
{
    char text[160];
    std::snprintf(text, sizeof text, "in place, but its write-back could not be confirmed: %s",
                  std::strerror(error_number));
    console_note(out, name, text);
}

void console_report_unconfirmed_files(console& out, const char* directory, int error_number)
{
    char text[160];
    std::snprintf(text, sizeof text, "the files are in place, but their write-back could not be confirmed: %s",
                  std::strerror(error_number));
    console_note(out, directory, text);
}

void console_report_in(console& out, const char* directory, const char* name, int error_number)
{
    console_note_in(out, directory, name, std::strerror(error_number));
}

void console_note_earlier_files(console& out, const char* name, const int* places, int count,
                                std::string (*name_of)(int place, const void* context), const void* context)
{
    // Each item: a file alone, or "FIRST to LAST" for a run of three or more.
    std::string text;
    int items = 0;
    for (int i = 0; i < count; ++i) {
        int end = i;
        while (end + 1 < count && places[end + 1] == places[end] + 1)
            ++end;
        items += end - i >= 2 ? 1 : end - i + 1;
        i = end;
    }
    int said = 0;
    auto add_item = [&](const std::string& item) {
        if (said > 0)
            text += said == items - 1 ? " and " : ", ";
        text += console_shown(item.c_str()).text;
        ++said;
    };
    for (int i = 0; i < count; ++i) {
        int end = i;
        while (end + 1 < count && places[end + 1] == places[end] + 1)
            ++end;
        if (end - i >= 2) {
            add_item(name_of(places[i], context) + " to " + name_of(places[end], context));
            i = end;
        } else {
            add_item(name_of(places[i], context));
        }
    }
    text += count == 1 ? " is from an earlier run and stays" : " are from an earlier run and stay";
    if (name != nullptr)
        console_note(out, name, text.c_str());
    else
        console_error_line(out, (std::string(out.program) + ": " + text).c_str());
}

int console_finish(console& out, int status)
{
    if (console_flush(out))
        return status;
    console_report(out, "standard output", out.output_error);
    return 1;
}

bool console_flush(console& out)
{
    return out.output_error == 0;
}

// ---- One writer at a time ----

namespace {

struct waiting_for {
    console* out;
    const char* name;
};

void say_waiting(unsigned long long pid, void* context)
{
    const auto& waiting = *static_cast<waiting_for*>(context);
    char text[96];
    if (pid == 0)
        std::snprintf(text, sizeof text, "waiting while another run writes in its directory");
    else
        std::snprintf(text, sizeof text, "waiting while process %llu writes in its directory", pid);
    console_note(*waiting.out, waiting.name, text);
}

} // namespace

int console_hold_directory(console& out, const char* target, const char* name, platform_directory_lock& lock)
{
    waiting_for waiting{&out, name};
    if (platform_lock_directory_of(target, lock, say_waiting, &waiting) != 0) {
        console_report(out, lock.path, errno);
        return -1;
    }
    // What a killed run left is put right before anything is read.
    platform_tidy_temp_directories(target, console_note_put_back, &out, console_note_finished);
    return 0;
}

void console_note_put_back(const char* path, void* context)
{
    console_note(*static_cast<console*>(context), path, "put back, as a run that was stopped left it");
}

void console_note_finished(const char* path, void* context)
{
    console_note(*static_cast<console*>(context), path, "put in place, finishing a run that was stopped");
}

// ---- Files that go under their names together ----

namespace {

void report_commit_failure(const char* path, int error_number, void* context)
{
    console_report(*static_cast<console*>(context), path, error_number);
}

// Writes each file of the set as the next member of temp, each on the disk
// before any rename, so that a write the device refuses is found while
// every name holds what it held, and a power cut leaves the earlier files
// or these. Gives -1 after saying what failed.
int write_members(console& out, const console_set& set, platform_temp_directory& temp)
{
    for (int i = 0; i < set.count; ++i) {
        const char* path = set.paths[i];
        const int fd = platform_open_temp_member(temp);
        if (fd == -1) {
            console_report(out, path, errno);
            return -1;
        }
        const int made = set.write(set.context, i, fd);
        int error_number = made == -2 ? (errno != 0 ? errno : EIO) : 0;
        if (made == 0 && platform_sync_file(fd, path) != 0)
            error_number = errno;
        if (platform_close_temp_member(temp, fd) != 0 && made == 0 && error_number == 0)
            error_number = errno;
        if (made == -1)
            return -1;
        if (error_number != 0) {
            console_report(out, path, error_number);
            return -1;
        }
    }
    return 0;
}

} // namespace

int console_commit_set(console& out, const console_set& set)
{
    for (int i = 0; i < set.count; ++i)
        if (platform_check_replaceable(set.paths[i]) != 0) {
            console_report(out, set.paths[i], errno);
            return -1;
        }
    platform_temp_directory temp;
    if (platform_create_temp_directory(set.named, temp, console_note_put_back, &out, console_note_finished) != 0) {
        console_report(out, set.named, errno);
        return -1;
    }
    int result = -1;
    if (write_members(out, set, temp) == 0) {
        // The report goes out before the files are put under their names,
        // so that standard output failing (a full disk, a closed pipe)
        // leaves every name as it was.
        set.report(set.context);
        // An ending signal waits until every file is under its name, or
        // every name is as it was.
        const platform_signal_hold hold = platform_hold_ending_signals();
        if (console_flush(out) &&
            platform_commit_temp_set(temp, set.paths, set.count, report_commit_failure, &out) == 0) {
            result = 0;
            // Every file was synced before its rename: only the entries
            // are left to put on the disk.
            if (platform_sync_entries_of(set.paths[0]) != 0) {
                const int error_number = errno;
                for (int i = 0; i < set.count; ++i)
                    console_report_unconfirmed(out, set.paths[i], error_number);
                result = -2;
            }
        }
        platform_discard_temp_directory(temp);
        platform_release_ending_signals(hold);
    }
    platform_discard_temp_directory(temp);
    return result;
}
