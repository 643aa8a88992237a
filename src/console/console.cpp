// Printing the programs' messages and diagnostics.
#include "console/console.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

shown_name console_shown(const char* name)
{
    shown_name s;
    std::size_t i = 0;
    for (; name[i] != '\0' && i + 1 < sizeof s.text; ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        s.text[i] = (byte < 0x20 || byte == 0x7F) ? '?' : name[i];
    }
    s.text[i] = '\0';
    return s;
}

static void note_result(console& out, int result)
{
    if (result < 0 && out.output_error == 0)
        out.output_error = errno != 0 ? errno : EIO;
}

void console_line(console& out, const char* text)
{
    note_result(out, std::puts(text));
}

void console_print(console& out, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    note_result(out, std::vprintf(format, arguments));
    va_end(arguments);
}

// Standard output is flushed first so that, when both streams go to one
// place, each report follows the messages printed before it.
void console_note(console& out, const char* name, const char* text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", out.program, console_shown(name).text, text);
}

void console_note_in(console& out, const char* directory, const char* name, const char* text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s%c%s: %s\n", out.program, console_shown(directory).text, platform_directory_separator(),
                 console_shown(name).text, text);
}

void console_report(console& out, const char* name, int error_number)
{
    console_note(out, name, std::strerror(error_number));
}

void console_report_in(console& out, const char* directory, const char* name, int error_number)
{
    console_note_in(out, directory, name, std::strerror(error_number));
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
    if (std::fflush(stdout) != 0)
        note_result(out, -1);
    if (std::ferror(stdout) && out.output_error == 0)
        out.output_error = EIO;
    return out.output_error == 0;
}

