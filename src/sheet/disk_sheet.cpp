// Drawing a disk's contact sheet.
#include "sheet/disk_sheet.h"

#include "sheet/contact_sheet.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int heading_height = 24;
constexpr int pages_per_row = 6;
constexpr int page_pitch_x = 286;
constexpr int page_pitch_y = 226;
constexpr int page_label_top = 198;
constexpr int group_gap = 8;
constexpr const char* nothing_note = "NO PAGE IMAGES OR MINIPIX FILES";

int rows(std::size_t count, int per_row)
{
    return static_cast<int>((count + static_cast<std::size_t>(per_row) - 1) / static_cast<std::size_t>(per_row));
}

bool drawn(const disk_sheet_group& g)
{
    return !g.pages.empty() || !g.minipix.empty();
}

long long group_height(const disk_sheet_group& g)
{
    if (!drawn(g))
        return 0;
    return heading_height + static_cast<long long>(rows(g.pages.size(), pages_per_row)) * page_pitch_y +
           static_cast<long long>(rows(g.minipix.size(), sheet_columns)) * sheet_row_pitch + group_gap;
}

} // namespace

long long disk_sheet_height(const std::vector<disk_sheet_group>& groups)
{
    if (std::none_of(groups.begin(), groups.end(), drawn))
        return sheet_margin + sheet_label_line + sheet_margin;
    long long height = sheet_margin;
    for (const disk_sheet_group& g : groups)
        height += group_height(g);
    return height;
}

void draw_disk_sheet(const std::vector<disk_sheet_group>& groups, page_image& scratch, grey_picture& picture)
{
    fill_rectangle(picture, 0, 0, picture.width, picture.height, grey_white);
    if (std::none_of(groups.begin(), groups.end(), drawn)) {
        draw_label_text(picture, sheet_margin, sheet_margin, nothing_note, sheet_glyph_scale, grey_black);
        return;
    }
    int top = sheet_margin;
    for (const disk_sheet_group& g : groups) {
        if (!drawn(g))
            continue;
        draw_label_text(picture, sheet_margin, top, g.path.c_str(), sheet_glyph_scale, grey_black);
        top += heading_height;
        for (std::size_t k = 0; k < g.pages.size(); ++k) {
            const int x = sheet_margin + page_pitch_x * static_cast<int>(k % pages_per_row);
            const int y = top + page_pitch_y * static_cast<int>(k / pages_per_row);
            fill_rectangle(picture, x - 1, y - 1, page_columns + 2, page_lines + 2, sheet_frame_grey);
            page_image page;
            std::memcpy(page.data(), g.pages[k].bytes.data(), page.size());
            draw_page(page, picture, x, y, 1);
            draw_label_text(picture, x, y + page_label_top, g.pages[k].name.c_str(), sheet_glyph_scale, grey_black);
        }
        top += page_pitch_y * rows(g.pages.size(), pages_per_row);
        for (std::size_t k = 0; k < g.minipix.size(); ++k) {
            const int x = sheet_margin + sheet_column_pitch * static_cast<int>(k % sheet_columns);
            const int y = top + sheet_row_pitch * static_cast<int>(k / sheet_columns);
            fill_rectangle(picture, x - 1, y - 1, graphic_width * sheet_graphic_scale + 2,
                           graphic_height * sheet_graphic_scale + 2, sheet_frame_grey);
            graphic_record record;
            std::memcpy(record.data(), g.minipix[k].bytes.data(), record.size());
            draw_graphic(record, scratch, picture, x, y, sheet_graphic_scale);
            draw_label_text(picture, x, y + sheet_label_top, g.minipix[k].name.c_str(), sheet_glyph_scale,
                            grey_black);
        }
        top += sheet_row_pitch * rows(g.minipix.size(), sheet_columns) + group_gap;
    }
}
