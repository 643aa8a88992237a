// What kind of input a file's name and bytes tell, and the names its
// graphics are given: the part of input_files.h that opens nothing, which
// the page shares with the programs.
#include "inputs/input_files.h"

#include "hires/hires_page.h"
#include "inputs/graphic_sources.h"
#include "library/graphic_record.h"
#include "library/library_names.h"

#include <cstdio>
#include <cstring>

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr std::uint8_t binary_type = 0x06;

} // namespace

bool file_type_in_name(const char* name, typed_name& typed)
{
    const std::size_t length = std::strlen(name);
    if (length < 8 || name[length - 7] != '#')
        return false;
    unsigned value = 0;
    for (std::size_t i = length - 6; i < length; ++i) {
        const int digit = hex_digit(name[i]);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    typed.name_length = length - 7;
    typed.file_type = static_cast<std::uint8_t>(value >> 16);
    typed.aux_type = static_cast<std::uint16_t>(value & 0xFFFF);
    return true;
}

void graphic_name_of(const char* path, char (&name)[path_buffer_size])
{
    const char* last = last_path_component(path);
    typed_name typed;
    const int keep = file_type_in_name(last, typed) ? static_cast<int>(typed.name_length) : -1;
    if (keep < 0)
        std::snprintf(name, sizeof name, "%s", last);
    else
        std::snprintf(name, sizeof name, "%.*s", keep, last);
}

void picture_name_of(const char* path, char (&name)[path_buffer_size])
{
    std::snprintf(name, sizeof name, "%s", last_path_component(path));
    char* dot = std::strrchr(name, '.');
    if (dot != nullptr && dot != name)
        *dot = '\0';
}

bool is_clip_art_type(std::uint8_t file_type, std::uint16_t aux_type)
{
    if (file_type == 0xF8)
        return aux_type == 0xC313;
    return file_type == binary_type &&
           (aux_type == 0x4800 || aux_type == 0x5800 || aux_type == 0x6800 || aux_type == 0x7800);
}

bool is_page_type(std::uint8_t file_type, std::uint16_t aux_type, std::size_t length)
{
    return file_type == binary_type && (aux_type == 0x2000 || aux_type == 0x4000) && length >= 8184 &&
           length <= static_cast<std::size_t>(page_image_size);
}

input_kind recognise_input(const char* name, std::vector<unsigned char>& bytes, prodos_container& container)
{
    if (has_minipix_trailer(bytes.data(), bytes.size()))
        return input_kind::minipix;
    if (bytes.size() == static_cast<std::size_t>(page_image_size))
        return input_kind::page;
    if (bytes.size() == static_cast<std::size_t>(graphic_record_size))
        return input_kind::graphic;
    typed_name typed;
    if (file_type_in_name(last_path_component(name), typed) &&
        is_page_type(typed.file_type, typed.aux_type, bytes.size())) {
        bytes.resize(page_image_size, 0);
        return input_kind::page;
    }
    if (prodos_container_of(name, container))
        return input_kind::disk_image;
    if (looks_like_disk_image(bytes.data(), bytes.size())) {
        const bool two_img = bytes.size() >= 4 && bytes[0] == '2' && bytes[1] == 'I' && bytes[2] == 'M' && bytes[3] == 'G';
        container = two_img ? prodos_container::two_img : prodos_container::blocks;
        return input_kind::disk_image;
    }
    if (looks_like_text_art(bytes.data(), bytes.size()))
        return input_kind::text_art;
    return input_kind::other;
}
