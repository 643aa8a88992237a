// The core's functions for the page, over bytes in the module's memory.
#include "web/web_core.h"

#include "library/name_record.h"
#include "library/set_sequence.h"
#include "png/contact_sheet.h"

#include <cstddef>
#include <memory>
#include <new>

struct web_sheet {
    std::unique_ptr<unsigned char[]> pixels;
    grey_picture picture;
    double graphics = 0;
};

namespace {

constexpr int dat_bytes = sheet_record_limit * graphic_record_size;
// vantrel-png reads the names of the graphics that any page holds, no more.
constexpr int nam_bytes = graphics_in_sequence * name_record_size;

} // namespace

int vantrel_web_sheet_dat_bytes()
{
    return dat_bytes;
}

int vantrel_web_sheet_nam_bytes()
{
    return nam_bytes;
}

web_sheet* vantrel_web_sheet(const unsigned char* dat, int dat_size, double dat_file_size, const unsigned char* nam,
                             int nam_size, int has_names)
{
    int given = dat_size < 0 ? 0 : dat_size > dat_bytes ? dat_bytes : dat_size;
    long long total = dat_file_size < given ? given : static_cast<long long>(dat_file_size);
    long long whole = total / graphic_record_size;

    sheet_library library;
    library.graphics = dat;
    library.graphic_count = static_cast<int>(given / graphic_record_size);
    library.graphics_past_limit = whole - library.graphic_count;
    library.trailing_bytes = total % graphic_record_size;
    if (has_names != 0) {
        int names = nam_size < 0 ? 0 : nam_size > nam_bytes ? nam_bytes : nam_size;
        library.names = nam;
        library.name_count = names / name_record_size;
    }

    std::unique_ptr<web_sheet> sheet(new (std::nothrow) web_sheet);
    if (sheet == nullptr)
        return nullptr;
    int height = contact_sheet_height(library);
    sheet->pixels.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(sheet_width) *
                                                         static_cast<std::size_t>(height)]);
    if (sheet->pixels == nullptr)
        return nullptr;
    sheet->picture = {sheet_width, height, sheet->pixels.get()};
    sheet->graphics = static_cast<double>(whole);

    sheet_walk walk;
    walk_sheet(library, walk);
    page_image scratch;
    draw_contact_sheet(library, walk, scratch, sheet->picture);
    return sheet.release();
}

int vantrel_web_sheet_width(const web_sheet* sheet)
{
    return sheet->picture.width;
}

int vantrel_web_sheet_height(const web_sheet* sheet)
{
    return sheet->picture.height;
}

const unsigned char* vantrel_web_sheet_pixels(const web_sheet* sheet)
{
    return sheet->picture.pixels;
}

double vantrel_web_sheet_graphics(const web_sheet* sheet)
{
    return sheet->graphics;
}

void vantrel_web_free_sheet(web_sheet* sheet)
{
    delete sheet;
}

const char* vantrel_web_disk_images()
{
    return "not yet";
}
