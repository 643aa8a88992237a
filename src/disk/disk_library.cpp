// Converting a library whole, part by part.
#include "disk/disk_library.h"

#include "disk/image_names.h"

#include <cstdio>
#include <cstring>

bool subdirectory_name(const char* base_last, int part, char out[prodos_max_name_length + 1],
                       char given[path_buffer_size])
{
    if (part == 0) {
        std::snprintf(given, path_buffer_size, "%s", base_last);
        prodos_fit_name(base_last, out);
    } else {
        std::snprintf(given, path_buffer_size, "%s.%d", base_last, part + 1);
        fit_numbered_name(base_last, part + 1, out);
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
