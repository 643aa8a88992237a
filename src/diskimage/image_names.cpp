// Image file names, numbered images and volume names.
#include "diskimage/image_names.h"

#include "prodos/image_container.h"

#include <cstdio>
#include <cstring>

namespace {

// Where the extension of the last path component begins, or its end.
std::size_t extension_at(const char* path)
{
    const char* last = last_path_component(path);
    const char* dot = std::strrchr(last, '.');
    return static_cast<std::size_t>((dot != nullptr ? dot : last + std::strlen(last)) - path);
}

} // namespace

bool same_in_any_case(const char* text, const char* lower)
{
    for (; *text != '\0' && *lower != '\0'; ++text, ++lower) {
        char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *lower)
            return false;
    }
    return *text == *lower;
}

bool image_format_of(const char* path, image_format& format)
{
    prodos_container container;
    if (!prodos_container_of_extension(path + extension_at(path), container))
        return false;
    if (container == prodos_container::blocks)
        format = image_format::blocks;
    else if (container == prodos_container::two_img)
        format = image_format::two_img;
    else
        return false;
    return true;
}

bool is_dos33_image_name(const char* path)
{
    prodos_container container;
    return prodos_container_of_extension(path + extension_at(path), container) &&
           (container == prodos_container::dos_order || container == prodos_container::dos_order_or_blocks);
}

image_path numbered_image_path(const char* path, int number)
{
    image_path numbered;
    std::size_t at = extension_at(path);
    std::snprintf(numbered.text, sizeof numbered.text, "%.*s-%d%s", static_cast<int>(at), path, number, path + at);
    return numbered;
}

void fit_numbered_name(const char* base, int number, char out[prodos_max_name_length + 1])
{
    char fitted[prodos_max_name_length + 1];
    prodos_fit_name(base, fitted);
    char suffix[16];
    int suffix_length = std::snprintf(suffix, sizeof suffix, ".%d", number);
    std::size_t keep = std::strlen(fitted);
    std::size_t room = static_cast<std::size_t>(prodos_max_name_length - suffix_length);
    if (keep > room)
        keep = room;
    std::memcpy(out, fitted, keep);
    std::memcpy(out + keep, suffix, static_cast<std::size_t>(suffix_length) + 1);
}

bool volume_name_of(const char* path, int number, char name[prodos_max_name_length + 1],
                    char given[path_buffer_size])
{
    const char* last = last_path_component(path);
    std::size_t length = extension_at(path) - static_cast<std::size_t>(last - path);
    std::snprintf(given, path_buffer_size, "%.*s", static_cast<int>(length), last);
    if (number == 0) {
        prodos_fit_name(given, name);
    } else {
        fit_numbered_name(given, number, name);
        std::size_t given_length = std::strlen(given);
        std::snprintf(given + given_length, path_buffer_size - given_length, "-%d", number);
    }
    return std::strcmp(name, given) != 0;
}
