// The messages of vantrel-png.
#include "png/png_messages.h"

#include <cstdio>
#include <cstring>

namespace {

const char png_usage_line[] = "usage: vantrel-png [-o OUT.png] [--scale N] FILE...";

void png_usage_error(console& out, const char* name, const char* reason)
{
    console_usage_error(out, name, reason, png_usage_line);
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

// Each line is made first and written with console_line.
void say_png_sheet_made(console& out, const char* png_path, const char* dat_path, long long graphics)
{
    char line[2 * platform_path_size + 64];
    std::snprintf(line, sizeof line, "%s: contact sheet of %s, %lld graphic%s", console_shown(png_path).text,
                  console_shown(dat_path).text, graphics, graphics == 1 ? "" : "s");
    console_line(out, line);
}

void say_png_disk_sheet_made(console& out, const char* png_path, const char* disk_path, const char* volume,
                             long long pages, long long minipix)
{
    char line[2 * platform_path_size + 96];
    std::snprintf(line, sizeof line, "%s: contact sheet of %s, volume %s, %lld page%s, %lld MiniPix file%s",
                  console_shown(png_path).text, console_shown(disk_path).text, volume, pages, pages == 1 ? "" : "s",
                  minipix, minipix == 1 ? "" : "s");
    console_line(out, line);
}

void say_png_page_made(console& out, const char* png_path, const char* page_path)
{
    char line[2 * platform_path_size + 64];
    std::snprintf(line, sizeof line, "%s: page image %s", console_shown(png_path).text, console_shown(page_path).text);
    console_line(out, line);
}

void say_png_minipix_made(console& out, const char* png_path, const char* minipix_path)
{
    char line[2 * platform_path_size + 64];
    std::snprintf(line, sizeof line, "%s: MiniPix file %s", console_shown(png_path).text, console_shown(minipix_path).text);
    console_line(out, line);
}

void say_png_not_recognised(console& out, const char* file, const char* dat_path)
{
    char text[platform_path_size + 160];
    std::snprintf(text, sizeof text,
                  "not a page image (8192 bytes), a MiniPix file (576 bytes ending in FF FF FF FF) or a library%s%s%s",
                  dat_path != nullptr ? " (no " : "", dat_path != nullptr ? console_shown(dat_path).text : "",
                  dat_path != nullptr ? ")" : "");
    console_note(out, file, text);
}

void say_png_not_found(console& out, const char* file, const char* dat_path)
{
    char text[platform_path_size + 64];
    std::snprintf(text, sizeof text, "no such file%s%s", dat_path != nullptr ? ", nor a library " : "",
                  dat_path != nullptr ? console_shown(dat_path).text : "");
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
