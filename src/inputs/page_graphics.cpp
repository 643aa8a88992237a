// The graphics of a page image, named from the MiniPix files beside it.
#include "inputs/page_graphics.h"

#include "inputs/graphic_sources.h"
#include "minipix/minipix_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The MiniPix file beside that holds record: the first one not yet named,
// else the first one; null when none does.
const minipix_entry* matching_minipix(directory_contents& contents, const graphic_record& record)
{
    minipix_entry* first = nullptr;
    for (minipix_entry& entry : contents.minipix) {
        if (entry.record != record)
            continue;
        if (!entry.used) {
            entry.used = true;
            return &entry;
        }
        if (first == nullptr)
            first = &entry;
    }
    return first;
}

} // namespace

bool note_page_name(const char* name, directory_contents& contents)
{
    if (!is_set_file_name(name))
        return false;
    for (int s = 0; s < sets_in_sequence; ++s)
        if (set_letters[static_cast<std::size_t>(s)] == name[4])
            contents.pages[s] = true;
    return true;
}

void sort_minipix(directory_contents& contents)
{
    std::sort(contents.minipix.begin(), contents.minipix.end(),
              [](const minipix_entry& a, const minipix_entry& b) { return std::strcmp(a.name, b.name) < 0; });
}

int take_page_graphics(const page_image& page, const char* page_name, directory_contents& contents, bool keep_blank,
                       bool last, bool unmatched_unnamed, const page_graphic_sink& sink)
{
    const bool six = std::strcmp(page_name, "SET.X") == 0 || std::strcmp(page_name, "SET.Y") == 0;
    page_contents found;
    if (read_page(page, six ? 6 : grid_positions, found) != 0)
        return -1;
    int end = found.places;
    if (last)
        while (end > 0 && found.kinds[end - 1] == place_kind::undrawn)
            --end;
    for (int p = 0; p < end; ++p) {
        if (found.kinds[p] == place_kind::paper && !keep_blank) {
            sink.left_out(sink.context, p + 1);
            continue;
        }
        const minipix_entry* named = matching_minipix(contents, found.records[p]);
        if (named != nullptr) {
            sink.graphic(sink.context, p + 1, found.records[p], named->name);
        } else if (unmatched_unnamed) {
            sink.graphic(sink.context, p + 1, found.records[p], nullptr);
        } else {
            char place_name[path_buffer_size + 8];
            std::snprintf(place_name, sizeof place_name, "%s.%d", page_name, p + 1);
            sink.graphic(sink.context, p + 1, found.records[p], place_name);
        }
    }
    return 0;
}
