// The messages of vantrel-png.
#include "png/png_messages.h"

#include "prodos/image_container.h"

#include <cstdio>
#include <cstring>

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
    char text[platform_path_size + 320];
    std::snprintf(text, sizeof text,
                  "not a page image (8192 bytes), a MiniPix file (576 bytes ending in FF FF FF FF), a disk image (%s) "
                  "or a library%s%s%s",
                  prodos_image_suffix_list.data(), dat_path != nullptr ? " (no " : "", dat_path != nullptr ? console_shown(dat_path).text : "",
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

void say_png_not_a_pdf(console& out, const char* pdf_path)
{
    console_note(out, pdf_path, "is not a PDF file; not replaced");
}

void say_png_no_haru(console& out, const char* pdf_path, const char* reason)
{
    char text[512];
    std::snprintf(text, sizeof text, "no booklet: libharu, which draws booklets, cannot be loaded: %s", reason);
    console_note(out, pdf_path, text);
}

void say_png_booklet_made(console& out, const char* pdf_path, int files, long long graphics, int pages,
                          bool letter)
{
    char line[platform_path_size + 128];
    std::snprintf(line, sizeof line, "%s: booklet of %d file%s, %lld graphic%s on %d %s page%s",
                  console_shown(pdf_path).text, files, files == 1 ? "" : "s", graphics, graphics == 1 ? "" : "s",
                  pages, letter ? "Letter" : "A4", pages == 1 ? "" : "s");
    console_line(out, line);
}

void say_png_too_large(console& out, const char* png_path, long long width, long long height, long long limit)
{
    char text[128];
    std::snprintf(text, sizeof text, "a picture of %lld x %lld pixels is too large (at most %lld pixels)", width,
                  height, limit);
    console_note(out, png_path, text);
}
