// Printing the programs' messages and diagnostics.
#include "console/console.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// A name as it may be shown: control bytes as '?', cut to fit the buffer.
struct shown_name {
    char text[platform_path_size];
};

shown_name shown(const char* name)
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

} // namespace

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
    std::fprintf(stderr, "%s: %s: %s\n", out.program, shown(name).text, text);
}

void console_note_in(console& out, const char* directory, const char* name, const char* text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s%c%s: %s\n", out.program, shown(directory).text, platform_directory_separator(),
                 shown(name).text, text);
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
    if (std::fflush(stdout) != 0)
        note_result(out, -1);
    if (std::ferror(stdout) && out.output_error == 0)
        out.output_error = EIO;
    if (out.output_error == 0)
        return status;
    console_report(out, "standard output", out.output_error);
    return 1;
}

void say_banner(console& out)
{
    console_line(out, "Vantrel - printshop graphics libraries to Apple II hi-res and MiniPix files");
    console_line(out, "Copyright (C) 2026 The Vantrel developers. MIT licence.");
}

void say_usage(console& out)
{
    console_line(out, "Usage is: \"Vantrel [old printshop.DAT]\"");
    console_line(out, "Output1:   Apple II Bsaved Images for use with ProDOS MiniPix.");
    console_line(out, "Output2:   Individual Apple II Minipix Automatically Named.");
}

void say_unable_to_open(console& out, const char* dat_path)
{
    console_print(out, "Unable to open %s.\n", shown(dat_path).text);
}

void say_output_directory(console& out, const char* base_name)
{
    console_print(out, "Images will be created in directory: %s\n", shown(base_name).text);
}

void say_summary(console& out, int images)
{
    console_print(out, "Done! %d images created.\n", images);
}

void say_summary(console& out, int images, int minipix)
{
    console_print(out, "Done! %d images created. %d minipix created.\n", images, minipix);
}

void say_not_converted(console& out, const char* dat_path, long long graphics)
{
    char text[96];
    std::snprintf(text, sizeof text, "%lld graphic%s past the 291st not converted", graphics,
                  graphics == 1 ? "" : "s");
    console_note(out, dat_path, text);
}
