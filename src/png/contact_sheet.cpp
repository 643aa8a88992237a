// Drawing a library's contact sheet: graphics, labels and notes.
#include "png/contact_sheet.h"

#include "convert/conversion_walk.h"
#include "convert/set_sequence.h"
#include "minipix/minipix_file.h"
#include "png/label_font.h"

#include <cstdio>
#include <cstring>

namespace {

// The notes under the last row.
struct sheet_notes {
    char lines[3][64];
    int count = 0;
};

sheet_notes notes_of(const sheet_library& library)
{
    sheet_notes notes;
    if (library.graphic_count == 0 && library.graphics_past_limit == 0)
        std::snprintf(notes.lines[notes.count++], sizeof notes.lines[0], "NO GRAPHICS");
    if (library.graphics_past_limit > 0)
        std::snprintf(notes.lines[notes.count++], sizeof notes.lines[0], "%lld GRAPHIC%s PAST THE %dTH NOT SHOWN",
                      library.graphics_past_limit, library.graphics_past_limit == 1 ? "" : "S",
                      sheet_record_limit);
    if (library.trailing_bytes > 0)
        std::snprintf(notes.lines[notes.count++], sizeof notes.lines[0], "A TRAILING PIECE OF %lld BYTE%s IS NO GRAPHIC",
                      library.trailing_bytes, library.trailing_bytes == 1 ? "" : "S");
    return notes;
}

int sheet_rows(const sheet_library& library)
{
    return (library.graphic_count + sheet_columns - 1) / sheet_columns;
}

// The MiniPix file graphic index gets in the conversion, "" for none.
minipix_file_name minipix_of_graphic(const sheet_library& library, int index)
{
    minipix_file_name name{};
    if (library.names == nullptr || index >= library.name_count || index >= graphics_in_sequence ||
        index >= library.graphic_count)
        return name;
    name_record record;
    std::memcpy(record.data(), library.names + static_cast<std::size_t>(index) * name_record_size, record.size());
    name = minipix_file_name_of(record);
    if (!names_a_minipix(name.text))
        name.text[0] = '\0';
    return name;
}

} // namespace

graphic_place place_of_graphic(std::int32_t index)
{
    graphic_place place{{'-', '\0', '\0'}};
    set_sequence sequence;
    std::int32_t first = 0;
    while (index >= 0 && next_set(sequence) != -1) {
        if (index < first + sequence.images_per_set) {
            place.text[0] = static_cast<char>(sequence.set_letter);
            place.text[1] = static_cast<char>('1' + (index - first));
            return place;
        }
        first += sequence.images_per_set;
    }
    return place;
}

void label_graphic(const sheet_library& library, int index, sheet_label& label)
{
    minipix_file_name name = minipix_of_graphic(library, index);
    bool replaced = false;
    if (name.text[0] != '\0') {
        for (int later = index + 1; later < library.graphic_count && !replaced; ++later)
            replaced = std::strcmp(minipix_of_graphic(library, later).text, name.text) == 0;
    }
    std::snprintf(label.first, sizeof label.first, "%d %s%s", index + 1, place_of_graphic(index).text,
                  replaced ? " REPLACED" : "");
    std::memcpy(label.second, name.text, sizeof label.second);
}

int contact_sheet_height(const sheet_library& library)
{
    int notes = notes_of(library).count;
    int rows = sheet_rows(library);
    return notes == 0 ? sheet_row_pitch * rows + 6 : sheet_row_pitch * rows + sheet_label_line * notes + 12;
}

void draw_label_text(grey_picture& picture, int x, int y, const char* text, int scale, unsigned char grey)
{
    for (int k = 0; text[k] != '\0'; ++k) {
        const label_glyph* glyph = find_label_glyph(text[k]);
        if (glyph == nullptr)
            continue;
        int left = x + k * (label_glyph_width + 1) * scale;
        for (int row = 0; row < label_glyph_height; ++row)
            for (int column = 0; column < label_glyph_width; ++column)
                if (glyph->rows[row][column] == '#')
                    fill_rectangle(picture, left + column * scale, y + row * scale, scale, scale, grey);
    }
}

void draw_contact_sheet(const sheet_library& library, page_image& scratch, grey_picture& picture)
{
    constexpr int cell_width = graphic_width * sheet_graphic_scale;
    constexpr int cell_height = graphic_height * sheet_graphic_scale;

    fill_rectangle(picture, 0, 0, picture.width, picture.height, grey_white);
    graphic_record record;
    sheet_label label;
    for (int index = 0; index < library.graphic_count; ++index) {
        int x = sheet_margin + sheet_column_pitch * (index % sheet_columns);
        int y = sheet_margin + sheet_row_pitch * (index / sheet_columns);
        fill_rectangle(picture, x - 1, y - 1, cell_width + 2, cell_height + 2, sheet_frame_grey);
        std::memcpy(record.data(), library.graphics + static_cast<std::size_t>(index) * graphic_record_size,
                    record.size());
        draw_graphic(record, scratch, picture, x, y, sheet_graphic_scale);
        label_graphic(library, index, label);
        draw_label_text(picture, x, y + sheet_label_top, label.first, sheet_glyph_scale, grey_black);
        draw_label_text(picture, x, y + sheet_label_top + sheet_label_line, label.second, sheet_glyph_scale,
                        grey_black);
    }

    sheet_notes notes = notes_of(library);
    int notes_top = sheet_margin + sheet_row_pitch * sheet_rows(library);
    for (int k = 0; k < notes.count; ++k)
        draw_label_text(picture, sheet_margin, notes_top + sheet_label_line * k, notes.lines[k], sheet_glyph_scale,
                        grey_black);
}
