// The messages of vantrel-disk.
#include "diskimage/disk_messages.h"

#include "diskimage/image_names.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* plural(int count)
{
    return count == 1 ? "" : "s";
}

} // namespace

void say_disk_bad_epoch(console& out, const char* value)
{
    char text[platform_path_size + 64];
    std::snprintf(text, sizeof text, "not a number of seconds since 1970 up to 253402300799: \"%s\"",
                  console_shown(value).text);
    console_note(out, "SOURCE_DATE_EPOCH", text);
}

void say_disk_shared_subdirectory(console& out, const char* subdirectory, const char* first_dat,
                                  const char* second_dat)
{
    char text[2 * platform_path_size + 32];
    std::snprintf(text, sizeof text, "subdirectory of both %s and %s", console_shown(first_dat).text,
                  console_shown(second_dat).text);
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
    console_print(out, "%s: %d page%s, %d MiniPix file%s in %s", console_shown(dat_path).text, pages, plural(pages),
                  minipix, plural(minipix), subdirectory);
    if (renamed_from != nullptr)
        console_print(out, " (renamed from %s)", console_shown(renamed_from).text);
    console_line(out, "");
}

void say_disk_no_graphics(console& out, const char* dat_path)
{
    console_print(out, "%s: no graphics\n", console_shown(dat_path).text);
}

void say_disk_renamed(console& out, const char* given, const char* name)
{
    console_print(out, "  %s renamed %s\n", given, name);
}

void say_disk_replaced(console& out, const char* name, int graphic, int replaced)
{
    console_print(out, "  %s: graphic %d, replacing graphic %d\n", name, graphic, replaced);
}

void say_disk_image(console& out, const char* path, unsigned long long bytes, const char* volume,
                    const char* renamed_from, unsigned long used, unsigned long total)
{
    console_print(out, "%s: %llu bytes, volume %s", console_shown(path).text, bytes, volume);
    if (renamed_from != nullptr)
        console_print(out, " (renamed from %s)", console_shown(renamed_from).text);
    console_print(out, ", %lu of %lu blocks used\n", used, total);
}

void say_disk_image_sets(console& out, const char* subdirectory, const char* first_set, const char* last_set)
{
    if (std::strcmp(first_set, last_set) == 0)
        console_print(out, "  %s: %s\n", subdirectory, first_set);
    else
        console_print(out, "  %s: %s to %s\n", subdirectory, first_set, last_set);
}

void say_disk_stale_images(console& out, const char* run_image, int first, int last)
{
    std::vector<int> places;
    for (int number = first; number <= last; ++number)
        places.push_back(number);
    auto image_name = [](int number, const void* image) {
        return std::string(numbered_image_path(static_cast<const char*>(image), number).text);
    };
    console_note_earlier_files(out, nullptr, places.data(), static_cast<int>(places.size()), image_name, run_image);
}
