// The booklet part of a library, from its sheet's labels.
#include "sheet/sheet_booklet.h"

#include "library/graphic_record.h"
#include "library/name_record.h"

#include <cstdio>
#include <cstring>

namespace {

// The second line of graphic index's label: the library's own name of it,
// then the MiniPix file's name in brackets where that differs; the MiniPix
// name alone where the .NAM file names it not.
void label_with_name(const sheet_library& library, int index, const char* minipix, char (&line)[booklet_line_size])
{
    // Zero-filled, so a name always ends in a NUL: the copy below stops at the first zero byte or
    // after name_record_size - 1 bytes. A graphic at or past name_count keeps the empty name and
    // is labelled by its MiniPix name alone.
    char name[name_record_size] = {};
    if (index < library.name_count) {
        // The name records lie end to end from library.names, name_record_size bytes each, with
        // graphic index counted from 0.
        const unsigned char* record = library.names + static_cast<std::size_t>(index) * name_record_size;
        for (int k = 0; k < name_record_size - 1 && record[k] != 0; ++k)
            name[k] = static_cast<char>(record[k]);
    }
    // Name "CAT" with MiniPix "CAT" gives "CAT". With MiniPix "CAT2" it gives "CAT (CAT2)". An
    // empty name gives the MiniPix name, which may itself be empty. Any line longer than
    // booklet_line_size is cut short by snprintf.
    if (name[0] == '\0')
        std::snprintf(line, sizeof line, "%s", minipix);
    else if (minipix[0] == '\0' || std::strcmp(name, minipix) == 0)
        std::snprintf(line, sizeof line, "%s", name);
    else
        std::snprintf(line, sizeof line, "%s (%s)", name, minipix);
}

} // namespace

void label_sheet_booklet(const sheet_library& library, const sheet_walk& walk, const char* title,
                         sheet_booklet_part& part, booklet_library& book)
{
    // This replaces whatever part held before with one value-initialised entry per graphic, so a
    // booklet_library filled from part earlier no longer points at valid entries.
    part.graphics.assign(static_cast<std::size_t>(library.graphic_count), booklet_graphic{});
    for (int i = 0; i < library.graphic_count; ++i) {
        booklet_graphic& graphic = part.graphics[static_cast<std::size_t>(i)];
        graphic.record = library.graphics + static_cast<std::size_t>(i) * graphic_record_size;
        sheet_label label;
        label_graphic(walk, i, label);
        // The first line of the walk's label is copied, cut to the field's size.
        std::snprintf(graphic.first, sizeof graphic.first, "%s", label.first);
        label_with_name(library, i, label.second, graphic.second);
    }
    part.notes.clear();
    // "No graphics." is added only when the library has none at all; when every graphic is past
    // the limit, the note below speaks for them instead.
    if (library.graphic_count == 0 && library.graphics_past_limit == 0)
        part.notes.emplace_back("No graphics.");
    if (library.graphics_past_limit > 0)
        part.notes.push_back(std::to_string(library.graphics_past_limit) + " graphic" +
                             (library.graphics_past_limit == 1 ? "" : "s") + " past the " +
                             std::to_string(sheet_record_limit) + "th not shown.");
    if (library.trailing_bytes > 0)
        part.notes.push_back("A trailing piece of " + std::to_string(library.trailing_bytes) + " byte" +
                             (library.trailing_bytes == 1 ? "" : "s") + " is no graphic.");
    // The pointers are taken only after notes is complete, since adding to notes can move its
    // strings and leave earlier c_str pointers dangling. Changing part.notes later breaks
    // book.notes the same way.
    part.note_lines.clear();
    for (const std::string& note : part.notes)
        part.note_lines.push_back(note.c_str());
    book.title = title;
    book.graphics = part.graphics.data();
    book.count = library.graphic_count;
    book.notes = part.note_lines.data();
    book.note_count = static_cast<int>(part.note_lines.size());
    book.alone = false;
}
