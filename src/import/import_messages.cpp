// The messages of vantrel-import.
#include "import/import_messages.h"

#include "library/set_sequence.h"

#include <cstdio>

void say_import_graphic(console& out, const char* source, const char* name, long long number, const char* place,
                        const char* renamed_from, long long same_as)
{
    char line[3 * platform_path_size + 160];
    int length = std::snprintf(line, sizeof line, "%s: %s, graphic %lld (%s)", console_shown(source).text,
                               console_shown(name).text, number, place);
    auto room = [&] { return length > 0 && static_cast<std::size_t>(length) < sizeof line; };
    if (renamed_from != nullptr && room())
        length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                                "; name changed from \"%s\"", console_shown(renamed_from).text);
    if (same_as != 0 && room())
        std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                      "; graphic %lld has this name too: vantrel keeps this one's MiniPix file", same_as);
    console_line(out, line);
}

void say_import_unnamed(console& out, const char* source, long long number, const char* place)
{
    char line[platform_path_size + 128];
    std::snprintf(line, sizeof line, "%s: graphic %lld (%s) left unnamed: no MiniPix file beside its page holds it",
                  console_shown(source).text, number, place);
    console_line(out, line);
}

void say_import_blank_left_out(console& out, const char* source)
{
    char line[platform_path_size + 64];
    std::snprintf(line, sizeof line, "%s: all paper; left out (--keep-blank keeps it)", console_shown(source).text);
    console_line(out, line);
}

void say_import_written(console& out, const char* dat_path, const char* nam_path, long long graphics, long long added)
{
    char line[2 * platform_path_size + 96];
    std::snprintf(line, sizeof line, "%s: %lld graphic%s (%lld imported), %s: %lld name%s",
                  console_shown(dat_path).text, graphics, graphics == 1 ? "" : "s", added,
                  console_shown(nam_path).text, graphics, graphics == 1 ? "" : "s");
    console_line(out, line);
}

void say_import_past_sequence(console& out, const char* dat_path, long long graphics)
{
    char line[platform_path_size + 128];
    std::snprintf(line, sizeof line, "%s: vantrel converts its first %d graphics; vantrel-disk takes all %lld",
                  console_shown(dat_path).text, graphics_in_sequence, graphics);
    console_line(out, line);
}
