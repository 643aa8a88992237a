// vantrel-import's disk images, read by the walk it shares with the page
// (inputs/disk_graphics.h), each graphic reported as it is added.
#include "import/import_state.h"

#include "inputs/disk_graphics.h"

namespace {

void take_disk_graphic(void* context, const char* source, const graphic_record& record, const char* found)
{
    add_named_graphic(*static_cast<import_state*>(context), source, record, found);
}

int take_disk_page(void* context, const char* source, const char* page_name, const page_image& page,
                   directory_contents& contents, bool last)
{
    return import_page(*static_cast<import_state*>(context), source, page_name, page, contents, last, false);
}

void refuse_disk_part(void* context, const char* where, const char* reason)
{
    console_note(*static_cast<import_state*>(context)->out, where, reason);
}

} // namespace

int import_disk_image(import_state& state, const char* file, std::size_t image_length, const std::string& within,
                      const input_file& image)
{
    if (state.options->name != nullptr) {
        console_note(*state.out, file, "a disk image holds several graphics; --name is for one graphic");
        return -1;
    }
    const disk_graphics_sink sink{&state, take_disk_graphic, take_disk_page, refuse_disk_part};
    return take_disk_graphics(image.bytes, image.container, file, image_length, within, sink);
}
