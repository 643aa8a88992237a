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

// ---------------------------------------------------------------------------
// The messages of vantrel-png.

#ifndef VANTREL_VERSION
#define VANTREL_VERSION "unknown"
#endif

namespace {

const char png_usage_line[] = "usage: vantrel-png [-o OUT.png] [--scale N] FILE...";

void png_usage_error(console& out, const char* name, const char* reason)
{
    std::fflush(stdout);
    if (name != nullptr)
        std::fprintf(stderr, "%s: %s: %s\n%s\n", out.program, shown(name).text, reason, png_usage_line);
    else
        std::fprintf(stderr, "%s: %s\n%s\n", out.program, reason, png_usage_line);
}

} // namespace

void say_png_help(console& out)
{
    console_line(out, "Usage: vantrel-png [-o OUT.png] [--scale N] FILE...");
    console_line(out, "Draws printshop graphics libraries, Apple II page images and MiniPix files as PNG.");
    console_line(out, "");
    console_line(out, "A FILE is drawn as what it is:");
    console_line(out, "  a page image   (exactly 8192 bytes, such as SET.A): the 280 x 192 screen");
    console_line(out, "  a MiniPix file (576 bytes ending in FF FF FF FF): its 88 x 52 graphic");
    console_line(out, "  a library      (ART or ART.DAT, with ART.NAM when present): a contact sheet");
    console_line(out, "                 of its graphics, each labelled with its number, its set and");
    console_line(out, "                 grid position (A1 is the first of SET.A) and its MiniPix name");
    console_line(out, "Paper is white and ink black, as the Apple II shows a graphic.");
    console_line(out, "");
    console_line(out, "  -o OUT.png   write the picture to OUT.png (one FILE only; the name must end in");
    console_line(out, "               .png); otherwise it goes beside its input as FILE.png, a");
    console_line(out, "               library's as BASE.png");
    console_line(out, "  --scale N    enlarge by N whole pixels, 1 to 8 (default 2 for page images and");
    console_line(out, "               MiniPix files, 1 for a contact sheet, whose graphics are at 2)");
    console_line(out, "  --help       print this help");
    console_line(out, "  --version    print the version");
    console_line(out, "");
    console_line(out, "Exit status: 0 when every picture was made, 1 when any input failed, 2 for a");
    console_line(out, "usage error. An input file is never replaced, nor any file but a PNG file.");
}

void say_png_version(console& out)
{
    console_line(out, "vantrel-png (Vantrel) " VANTREL_VERSION);
}

void say_png_unknown_option(console& out, const char* option)
{
    png_usage_error(out, option, "unknown option");
}

void say_png_missing_argument(console& out, const char* option)
{
    png_usage_error(out, option, "needs an argument");
}

void say_png_bad_scale(console& out, const char* value)
{
    char name[64];
    std::snprintf(name, sizeof name, "--scale %s", value);
    png_usage_error(out, name, "not a whole number from 1 to 8");
}

void say_png_no_file(console& out)
{
    png_usage_error(out, nullptr, "no FILE to draw");
}

void say_png_output_for_several(console& out)
{
    png_usage_error(out, "-o", "names one picture, but several FILEs are given");
}

void say_png_bad_output_name(console& out, const char* png_path)
{
    png_usage_error(out, png_path, "not a picture name: it must end in .png");
}

// Each line is made first and written with console_line (puts): Windows' C
// library then reports a failed write with its reason, where printf leaves
// only the stream's error flag.
void say_png_sheet_made(console& out, const char* png_path, const char* dat_path, long long graphics)
{
    char line[2 * platform_path_size + 64];
    std::snprintf(line, sizeof line, "%s: contact sheet of %s, %lld graphic%s", shown(png_path).text,
                  shown(dat_path).text, graphics, graphics == 1 ? "" : "s");
    console_line(out, line);
}

void say_png_page_made(console& out, const char* png_path, const char* page_path)
{
    char line[2 * platform_path_size + 64];
    std::snprintf(line, sizeof line, "%s: page image %s", shown(png_path).text, shown(page_path).text);
    console_line(out, line);
}

void say_png_minipix_made(console& out, const char* png_path, const char* minipix_path)
{
    char line[2 * platform_path_size + 64];
    std::snprintf(line, sizeof line, "%s: MiniPix file %s", shown(png_path).text, shown(minipix_path).text);
    console_line(out, line);
}

void say_png_not_recognised(console& out, const char* file, const char* dat_path)
{
    char text[platform_path_size + 160];
    std::snprintf(text, sizeof text,
                  "not a page image (8192 bytes), a MiniPix file (576 bytes ending in FF FF FF FF) or a library%s%s%s",
                  dat_path != nullptr ? " (no " : "", dat_path != nullptr ? shown(dat_path).text : "",
                  dat_path != nullptr ? ")" : "");
    console_note(out, file, text);
}

void say_png_not_found(console& out, const char* file, const char* dat_path)
{
    char text[platform_path_size + 64];
    std::snprintf(text, sizeof text, "no such file%s%s", dat_path != nullptr ? ", nor a library " : "",
                  dat_path != nullptr ? shown(dat_path).text : "");
    console_note(out, file, text);
}

void say_png_names_not_regular(console& out, const char* nam_path)
{
    console_note(out, nam_path, "not a regular file; the graphics are drawn without names");
}

void say_png_output_is_input(console& out, const char* png_path)
{
    console_note(out, png_path, "is one of the input files; not replaced");
}

void say_png_not_a_png(console& out, const char* png_path)
{
    console_note(out, png_path, "is not a PNG file; not replaced");
}

void say_png_too_large(console& out, const char* png_path, long long width, long long height, long long limit)
{
    char text[128];
    std::snprintf(text, sizeof text, "a picture of %lld x %lld pixels is too large (at most %lld pixels)", width,
                  height, limit);
    console_note(out, png_path, text);
}

// The messages of vantrel-disk.

namespace {

constexpr const char* disk_usage_lines[] = {
    "usage: vantrel-disk [-o IMAGE] [-s SIZE] LIBRARY...",
    "       vantrel-disk --help | --version",
};

const char* plural(int count)
{
    return count == 1 ? "" : "s";
}

} // namespace

void say_disk_usage_error(console&)
{
    std::fflush(stdout);
    for (const char* line : disk_usage_lines)
        std::fprintf(stderr, "%s\n", line);
}

void say_disk_help(console& out)
{
    for (const char* line : disk_usage_lines)
        console_line(out, line);
    console_line(out, "Puts printshop graphics libraries on ProDOS disk images: each library's page");
    console_line(out, "images and MiniPix files in a subdirectory of its own, typed BIN.");
    console_line(out, "  -o IMAGE   the image to write: .po or .hdv (ProDOS order) or .2mg (2IMG);");
    console_line(out, "             the first library's name and .po when not given");
    console_line(out, "  -s SIZE    140k, 800k, 32m or a number of blocks from 7 to 65535; when not");
    console_line(out, "             given, the smallest of 140k, 800k and 32m that holds everything");
    console_line(out, "  --help     this text");
    console_line(out, "  --version  the program's version");
    console_line(out, "What does not fit one image is spread over IMAGE-1, IMAGE-2, ...");
}

void say_disk_version(console& out)
{
    console_line(out, "vantrel-disk (Vantrel) " VANTREL_VERSION);
}

void say_disk_unknown_option(console& out, const char* option)
{
    console_note(out, option, "unknown option");
}

void say_disk_missing_argument(console& out, const char* option)
{
    console_note(out, option, "needs an argument");
}

void say_disk_bad_size(console& out, const char* size)
{
    console_note(out, size, "not a disk size: 140k, 800k, 32m or 7 to 65535 blocks");
}

void say_disk_bad_image_name(console& out, const char* path)
{
    console_note(out, path, "not a disk image name: it must end in .po, .hdv or .2mg");
}

void say_disk_bad_epoch(console& out, const char* value)
{
    char text[platform_path_size + 64];
    std::snprintf(text, sizeof text, "not a number of seconds since 1970 up to 253402300799: \"%s\"",
                  shown(value).text);
    console_note(out, "SOURCE_DATE_EPOCH", text);
}

void say_disk_shared_subdirectory(console& out, const char* subdirectory, const char* first_dat,
                                  const char* second_dat)
{
    char text[2 * platform_path_size + 32];
    std::snprintf(text, sizeof text, "subdirectory of both %s and %s", shown(first_dat).text,
                  shown(second_dat).text);
    console_note(out, subdirectory, text);
}

void say_disk_set_too_large(console& out, const char* subdirectory, const char* set, unsigned long blocks,
                            unsigned long total_blocks)
{
    char text[96];
    std::snprintf(text, sizeof text, "needs %lu blocks, more than a volume of %lu blocks holds", blocks,
                  total_blocks);
    console_note_in(out, subdirectory, set, text);
}

void say_disk_library(console& out, const char* dat_path, int pages, int minipix, const char* subdirectory,
                      const char* renamed_from)
{
    console_print(out, "%s: %d page%s, %d MiniPix file%s in %s", shown(dat_path).text, pages, plural(pages),
                  minipix, plural(minipix), subdirectory);
    if (renamed_from != nullptr)
        console_print(out, " (renamed from %s)", shown(renamed_from).text);
    console_line(out, "");
}

void say_disk_no_graphics(console& out, const char* dat_path)
{
    console_print(out, "%s: no graphics\n", shown(dat_path).text);
}

void say_disk_renamed(console& out, const char* given, const char* name)
{
    console_print(out, "  %s renamed %s\n", given, name);
}

void say_disk_image(console& out, const char* path, unsigned long long bytes, const char* volume,
                    const char* renamed_from, unsigned long used, unsigned long total)
{
    console_print(out, "%s: %llu bytes, volume %s", shown(path).text, bytes, volume);
    if (renamed_from != nullptr)
        console_print(out, " (renamed from %s)", shown(renamed_from).text);
    console_print(out, ", %lu of %lu blocks used\n", used, total);
}

void say_disk_image_sets(console& out, const char* subdirectory, const char* first_set, const char* last_set)
{
    if (std::strcmp(first_set, last_set) == 0)
        console_print(out, "  %s: %s\n", subdirectory, first_set);
    else
        console_print(out, "  %s: %s to %s\n", subdirectory, first_set, last_set);
}
