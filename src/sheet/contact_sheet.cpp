// Drawing a library's contact sheet: graphics, labels and notes.
#include "sheet/contact_sheet.h"

#include "convert/conversion_walk.h"
#include "sheet/label_font.h"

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

// Notes, for each graphic the walk draws, its place and the MiniPix file it
// gets; a file of a name given before replaces the earlier graphic's.
class sheet_destination final : public conversion_destination {
public:
    explicit sheet_destination(sheet_walk& walk) : walk_(walk) {}

    int begin() override { return 0; }
    int open_page(const char* name) override
    {
        set_letter_ = name[4];
        return 0;
    }
    void graphic_drawn(std::int32_t position) override
    {
        sheet_graphic& graphic = walk_.graphics[walk_.count++];
        graphic = {{set_letter_, static_cast<char>('1' + position), '\0'}, {}, false};
    }
    int finish_page(const char*, const page_image&) override { return 0; }
    minipix_result put_minipix(const char* name, const minipix_bytes&) override
    {
        sheet_graphic& graphic = walk_.graphics[walk_.count - 1];
        for (int earlier = 0; earlier < walk_.count - 1; ++earlier)
            if (std::strcmp(walk_.graphics[earlier].minipix, name) == 0)
                walk_.graphics[earlier].replaced = true;
        std::snprintf(graphic.minipix, sizeof graphic.minipix, "%s", name);
        return minipix_result::made;
    }

private:
    sheet_walk& walk_;
    char set_letter_ = '\0';
};

} // namespace

void walk_sheet(const sheet_library& library, sheet_walk& walk)
{
    walk.count = 0;
    std::size_t graphics = static_cast<std::size_t>(library.graphic_count) * graphic_record_size;
    std::size_t names = static_cast<std::size_t>(library.name_count) * name_record_size;
    memory_library_reader reader(library.graphics, graphics, library.names, names);
    sheet_destination dest(walk);
    console quiet{"vantrel-png"}; // reading memory, the walk has nothing to report
    walk_buffers buffers;
    convert_library(reader, {"", ""}, dest, quiet, buffers);
}

void label_graphic(const sheet_walk& walk, int index, sheet_label& label)
{
    bool placed = index >= 0 && index < walk.count;
    const sheet_graphic* graphic = placed ? &walk.graphics[index] : nullptr;
    std::snprintf(label.first, sizeof label.first, "%d %s%s", index + 1, placed ? graphic->place : "-",
                  placed && graphic->replaced ? " REPLACED" : "");
    std::snprintf(label.second, sizeof label.second, "%s", placed ? graphic->minipix : "");
}

int contact_sheet_height(const sheet_library& library, sheet_shape shape)
{
    const int pitch = layout_of(shape).row_pitch;
    int notes = notes_of(library).count;
    int rows = sheet_rows(library);
    return notes == 0 ? pitch * rows + 6 : pitch * rows + sheet_label_line * notes + 12;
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

void draw_contact_sheet(const sheet_library& library, const sheet_walk& walk, page_image& scratch,
                        grey_picture& picture, sheet_shape shape)
{
    const sheet_layout layout = layout_of(shape);

    fill_rectangle(picture, 0, 0, picture.width, picture.height, grey_white);
    graphic_record record;
    sheet_label label;
    for (int index = 0; index < library.graphic_count; ++index) {
        int x = sheet_margin + layout.column_pitch * (index % sheet_columns);
        int y = sheet_margin + layout.row_pitch * (index / sheet_columns);
        fill_rectangle(picture, x - 1, y - 1, layout.cell_width + 2, layout.cell_height + 2, sheet_frame_grey);
        std::memcpy(record.data(), library.graphics + static_cast<std::size_t>(index) * graphic_record_size,
                    record.size());
        draw_graphic(record, scratch, picture, x, y, shape.across, shape.down);
        label_graphic(walk, index, label);
        draw_label_text(picture, x, y + layout.label_top, label.first, sheet_glyph_scale, grey_black);
        draw_label_text(picture, x, y + layout.label_top + sheet_label_line, label.second, sheet_glyph_scale,
                        grey_black);
    }

    sheet_notes notes = notes_of(library);
    int notes_top = sheet_margin + layout.row_pitch * sheet_rows(library);
    for (int k = 0; k < notes.count; ++k)
        draw_label_text(picture, sheet_margin, notes_top + sheet_label_line * k, notes.lines[k], sheet_glyph_scale,
                        grey_black);
}
