// Converting a library whole, part by part.
#include "disk/disk_library.h"

#include <cstdio>
#include <cstring>

bool subdirectory_name(const char* base_last, int part, char out[prodos_max_name_length + 1],
                       char given[path_buffer_size])
{
    char fitted[prodos_max_name_length + 1];
    prodos_fit_name(base_last, fitted);
    if (part == 0) {
        std::snprintf(given, path_buffer_size, "%s", base_last);
        std::strcpy(out, fitted);
    } else {
        char suffix[16];
        int suffix_length = std::snprintf(suffix, sizeof suffix, ".%d", part + 1);
        std::snprintf(given, path_buffer_size, "%s%s", base_last, suffix);
        std::size_t keep = std::strlen(fitted);
        std::size_t room = static_cast<std::size_t>(prodos_max_name_length - suffix_length);
        if (keep > room)
            keep = room;
        std::memcpy(out, fitted, keep);
        std::memcpy(out + keep, suffix, static_cast<std::size_t>(suffix_length) + 1);
    }
    return std::strcmp(out, given) != 0;
}

bool collect_library(library_reader& library, const library_input_names& input, const char* base_last,
                     console& out, walk_buffers& buffers, std::vector<disk_part>& parts)
{
    parts.clear();
    for (;;) {
        disk_part& part = parts.emplace_back();
        collecting_destination dest(part.files);
        walk_totals totals = convert_library(library, input, dest, out, buffers);
        if (!part.files.begun) {
            parts.pop_back();
        } else {
            int number = static_cast<int>(parts.size()) - 1;
            part.renamed = subdirectory_name(base_last, number, part.subdirectory, part.given);
        }
        if (totals.failed)
            return false;
        if (totals.ended)
            return true;
    }
}
