// vantrel-import's page images: a page image file, and a directory vantrel
// made, each named from the MiniPix files beside its pages.
#include "import/import_messages.h"
#include "import/import_state.h"

#include "inputs/graphic_sources.h"
#include "inputs/vantrel_directory.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads the directory dir, as every program reads a directory vantrel made.
int read_directory(import_state& state, const char* dir, vantrel_directory& read)
{
    if (read_vantrel_directory(dir, state.inputs, read) != 0) {
        console_report(*state.out, dir, errno);
        return -1;
    }
    return 0;
}

// The page image named name of the directory dir read, whole.
int read_page_file(import_state& state, const char* dir, const vantrel_directory& read, const char* name,
                   page_image& page)
{
    const directory_file* f = find_directory_file(read, name);
    if (f == nullptr || !f->fits) {
        console_report(*state.out, dir, ENAMETOOLONG);
        return -1;
    }
    const char* path = f->path.c_str();
    if (f->opened.failure == input_failure::system) {
        console_report(*state.out, path, f->opened.error_number);
        return -1;
    }
    if (f->file.kind == input_kind::missing) {
        console_report(*state.out, path, ENOENT);
        return -1;
    }
    if (f->file.kind == input_kind::directory || f->file.kind == input_kind::not_regular) {
        console_note(*state.out, path, "not a regular file");
        return -1;
    }
    if (f->file.kind != input_kind::page || f->file.bytes.size() != page.size()) {
        console_note(*state.out, path, "not a page image: a page image has 8192 bytes");
        return -1;
    }
    std::memcpy(page.data(), f->file.bytes.data(), page.size());
    return 0;
}

} // namespace

namespace {

struct page_taking {
    import_state* state;
    const char* file;
};

void take_page_graphic(void* context, int place, const graphic_record& record, const char* name)
{
    auto& taking = *static_cast<page_taking*>(context);
    char source[path_buffer_size + 16];
    std::snprintf(source, sizeof source, "%s place %d", taking.file, place);
    if (name == nullptr)
        add_unnamed_graphic(*taking.state, source, record);
    else
        add_named_graphic(*taking.state, source, record, name);
}

void leave_page_place_out(void* context, int place)
{
    auto& taking = *static_cast<page_taking*>(context);
    char source[path_buffer_size + 16];
    std::snprintf(source, sizeof source, "%s place %d", taking.file, place);
    say_import_blank_left_out(*taking.state->out, source);
}

} // namespace

int import_page(import_state& state, const char* file, const char* page_name, const page_image& page,
                directory_contents& contents, bool last, bool unmatched_unnamed)
{
    page_taking taking{&state, file};
    const page_graphic_sink sink{&taking, take_page_graphic, leave_page_place_out};
    if (take_page_graphics(page, page_name, contents, state.options->keep_blank, last, unmatched_unnamed, sink) != 0) {
        console_note(*state.out, file, not_a_vantrel_page);
        return -1;
    }
    return 0;
}

int import_page_file(import_state& state, const char* file, const std::vector<unsigned char>& bytes)
{
    if (state.options->name != nullptr) {
        console_note(*state.out, file, "a page image holds several graphics; --name is for one graphic");
        return -1;
    }
    page_image page;
    std::memcpy(page.data(), bytes.data(), page.size());
    char dir[path_buffer_size];
    directory_of(file, dir);
    vantrel_directory read;
    if (read_directory(state, dir, read) != 0)
        return -1;
    char page_name[path_buffer_size];
    graphic_name_of(file, page_name);
    return import_page(state, file, page_name, page, read.contents, true, false);
}

int import_directory(import_state& state, const char* dir)
{
    if (state.options->name != nullptr) {
        console_note(*state.out, dir, "a directory holds several graphics; --name is for one graphic");
        return -1;
    }
    vantrel_directory read;
    if (read_directory(state, dir, read) != 0)
        return -1;
    directory_contents& contents = read.contents;
    int last = -1;
    for (int s = 0; s < sets_in_sequence; ++s)
        if (contents.pages[s])
            last = s;
    if (last == -1) {
        console_note(*state.out, dir, "a directory without page images SET.A, SET.B, ...: not one vantrel made");
        return -1;
    }
    for (int s = 0; s <= last; ++s) {
        if (!contents.pages[s])
            continue;
        char name[6] = {'S', 'E', 'T', '.', set_letters[static_cast<std::size_t>(s)], '\0'};
        page_image page;
        if (read_page_file(state, dir, read, name, page) != 0)
            return -1;
        const directory_file* f = find_directory_file(read, name);
        if (import_page(state, f->path.c_str(), name, page, contents, s == last, true) != 0)
            return -1;
    }
    return 0;
}
