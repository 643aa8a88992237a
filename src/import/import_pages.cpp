// vantrel-import's page images: a page image file, and a directory vantrel
// made, each named from the MiniPix files beside its pages.
#include "import/import_messages.h"
#include "import/import_state.h"

#include "inputs/graphic_sources.h"
#include "minipix/minipix_file.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void list_entry(void* context, const char* name)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(name);
}

// dir joined with name, or -1 when it does not fit.
int join_path(const char* dir, const char* name, char (&path)[path_buffer_size])
{
    std::size_t length = std::strlen(dir);
    bool separated = length > 0 && platform_is_directory_separator(dir[length - 1]);
    const char separator[2] = {separated ? '\0' : platform_directory_separator(), '\0'};
    int made = std::snprintf(path, sizeof path, "%s%s%s", dir, separator, name);
    return made < 0 || made >= static_cast<int>(sizeof path) ? -1 : 0;
}

// Reads the directory dir.
int read_directory(import_state& state, const char* dir, directory_contents& contents)
{
    std::vector<std::string> names;
    if (platform_list_directory(dir, list_entry, &names) != 0) {
        console_report(*state.out, dir, errno);
        return -1;
    }
    for (const std::string& name : names) {
        if (note_page_name(name.c_str(), contents))
            continue;
        char path[path_buffer_size];
        if (join_path(dir, name.c_str(), path) != 0)
            continue;
        bool regular = false;
        int fd = platform_open_input(path, &regular);
        if (fd == -1)
            continue;
        minipix_bytes bytes;
        unsigned char beyond[4];
        if (regular && platform_file_size(fd) == minipix_file_size &&
            platform_read_all(fd, bytes.data(), bytes.size()) == static_cast<long>(bytes.size()) &&
            platform_read_all(fd, beyond, 1) == 0 && has_minipix_trailer(bytes.data(), bytes.size())) {
            minipix_entry& entry = contents.minipix.emplace_back();
            std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
            entry.record = bytes.record;
            entry.used = false;
            state.inputs.remember(fd);
        }
        platform_close(fd);
    }
    sort_minipix(contents);
    return 0;
}

// Reads the page image of a directory at path whole.
int read_page_file(import_state& state, const char* path, page_image& page)
{
    bool regular = false;
    int fd = platform_open_input(path, &regular);
    if (fd == -1) {
        console_report(*state.out, path, errno);
        return -1;
    }
    state.inputs.remember(fd);
    unsigned char beyond;
    long got = regular ? platform_read_all(fd, page.data(), page.size()) : -2;
    long more = got == page_image_size ? platform_read_all(fd, &beyond, 1) : 0;
    int read_error = errno;
    platform_close(fd);
    if (got == -2) {
        console_note(*state.out, path, "not a regular file");
        return -1;
    }
    if (got < 0 || more < 0) {
        console_report(*state.out, path, read_error);
        return -1;
    }
    if (got != page_image_size || more != 0) {
        console_note(*state.out, path, "not a page image: a page image has 8192 bytes");
        return -1;
    }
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
    directory_contents contents;
    if (read_directory(state, dir, contents) != 0)
        return -1;
    char page_name[path_buffer_size];
    graphic_name_of(file, page_name);
    return import_page(state, file, page_name, page, contents, true, false);
}

int import_directory(import_state& state, const char* dir)
{
    if (state.options->name != nullptr) {
        console_note(*state.out, dir, "a directory holds several graphics; --name is for one graphic");
        return -1;
    }
    directory_contents contents;
    if (read_directory(state, dir, contents) != 0)
        return -1;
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
        char path[path_buffer_size];
        if (join_path(dir, name, path) != 0) {
            console_report(*state.out, dir, ENAMETOOLONG);
            return -1;
        }
        page_image page;
        if (read_page_file(state, path, page) != 0 || import_page(state, path, name, page, contents, s == last, true) != 0)
            return -1;
    }
    return 0;
}
