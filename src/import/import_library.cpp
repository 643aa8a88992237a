// vantrel-import's library: the graphics gathered and named, the library
// added to with --append, and the library written.
#include "import/import_messages.h"
#include "import/import_state.h"

#include "library/library_files.h"
#include "minipix/minipix_file.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Whether name is stem, '.' and suffix (written in upper case) in any case
// of the suffix's letters.
bool is_library_file(const char* name, const char* stem, std::size_t stem_length, const char* suffix)
{
    if (std::strncmp(name, stem, stem_length) != 0 || name[stem_length] != '.')
        return false;
    const char* rest = name + stem_length + 1;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = rest[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != suffix[i])
            return false;
    }
    return true;
}

struct existing_search {
    const char* stem;
    std::size_t stem_length;
    char found[path_buffer_size];
};

void look_for_library_file(void* context, const char* name)
{
    auto& search = *static_cast<existing_search*>(context);
    if (search.found[0] == '\0' && (is_library_file(name, search.stem, search.stem_length, "DAT") ||
                                    is_library_file(name, search.stem, search.stem_length, "NAM")))
        std::snprintf(search.found, sizeof search.found, "%s", name);
}

// The library's two files as a set for console_commit_set: the .NAM file,
// then the .DAT file.
struct library_set {
    const import_state& state;
    const library_paths& paths;

    static int write(void* context, int index, int fd)
    {
        const auto& set = *static_cast<const library_set*>(context);
        const std::vector<unsigned char>& bytes = index == 0 ? set.state.nam : set.state.dat;
        return platform_write_all(fd, bytes.empty() ? static_cast<const void*>("") : bytes.data(), bytes.size()) == 0
                   ? 0
                   : -2;
    }

    // Says what the library written holds.
    static void say(void* context)
    {
        const auto& set = *static_cast<const library_set*>(context);
        say_import_written(*set.state.out, set.paths.dat, set.paths.nam, set.state.graphics, set.state.added);
        if (set.state.graphics > graphics_in_sequence)
            say_import_past_sequence(*set.state.out, set.paths.dat, set.state.graphics);
    }
};

// Writes both files of the library as one set (console_commit_set), so
// that whatever ends the run both are new or both as they were.
int write_library_files(const import_state& state, const library_paths& paths)
{
    library_set set{state, paths};
    const char* const names[] = {paths.nam, paths.dat};
    return console_commit_set(*state.out, {names, 2, library_set::write, library_set::say, &set, paths.dat}) == 0 ? 0 : -1;
}

// Says why a file of the existing library at path could not be read: it
// is too large, or the system's reason in errno.
void say_read_failure(import_state& state, bool too_large, const char* path)
{
    if (too_large)
        console_note(*state.out, path, "too large: no input is read past 64 MiB");
    else
        console_report(*state.out, path, errno);
}

} // namespace

void directory_of(const char* path, char (&dir)[path_buffer_size])
{
    const char* last = last_path_component(path);
    std::size_t length = static_cast<std::size_t>(last - path);
    if (length == 0) {
        std::strcpy(dir, ".");
        return;
    }
    std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(length), path);
}

void add_graphic(import_state& state, const char* source, const graphic_record& record, const name_record& name,
                 const char* renamed_from)
{
    state.dat.insert(state.dat.end(), record.begin(), record.end());
    state.nam.insert(state.nam.end(), name.begin(), name.end());
    char place[4];
    graphic_place_of(state.graphics, place);
    minipix_file_name shown = minipix_file_name_of(name);
    // The last earlier graphic of the same MiniPix file name, whose file
    // vantrel replaces with this one's when it converts both.
    long long same_as = 0;
    const bool converted = state.graphics < graphics_in_sequence && shown.text[0] != '\0' &&
                           !is_set_file_name(shown.text) && !platform_is_device_name(shown.text);
    for (long long i = 0; converted && i < state.graphics; ++i) {
        name_record earlier;
        std::memcpy(earlier.data(), state.nam.data() + i * name_record_size, name_record_size);
        if (std::strcmp(minipix_file_name_of(earlier).text, shown.text) == 0)
            same_as = i + 1;
    }
    ++state.graphics;
    ++state.added;
    say_import_graphic(*state.out, source, shown.text, state.graphics, place, renamed_from, same_as);
}

void add_unnamed_graphic(import_state& state, const char* source, const graphic_record& record)
{
    state.dat.insert(state.dat.end(), record.begin(), record.end());
    state.nam.insert(state.nam.end(), name_record_size, 0);
    char place[4];
    graphic_place_of(state.graphics, place);
    ++state.graphics;
    ++state.added;
    say_import_unnamed(*state.out, source, state.graphics, place);
}

void add_named_graphic(import_state& state, const char* source, const graphic_record& record, const char* found)
{
    name_record name;
    minipix_file_name kept;
    bool changed = name_record_for_found(found, state.graphics, name, kept);
    add_graphic(state, source, record, name, changed ? found : nullptr);
}

int output_paths(const import_options& options, console& out, library_paths& paths)
{
    char name[path_buffer_size];
    const char* given = options.output != nullptr ? options.output : options.files[0];
    std::snprintf(name, sizeof name, "%s", given);
    std::size_t length = std::strlen(name);
    if (options.output == nullptr)
        while (length > 1 && platform_is_directory_separator(name[length - 1]))
            name[--length] = '\0';
    if (std::strlen(given) >= sizeof name || derive_library_names(name, paths) != 0) {
        say_import_usage_error(out, given, "the library name is too long");
        return -1;
    }
    if (!names_a_library(paths)) {
        say_import_usage_error(out, given, options.output != nullptr ? "names no library: its base name is empty or a directory"
                                                                     : "gives no library name: name one with -o LIBRARY");
        return -1;
    }
    return 0;
}

bool library_already_there(const library_paths& paths, char (&found)[path_buffer_size])
{
    for (const char* path : {paths.dat, paths.nam}) {
        platform_file_id there;
        if (platform_path_file_id(path, there) == 0) {
            std::snprintf(found, sizeof found, "%s", path);
            return true;
        }
    }
    const char* last = last_path_component(paths.dat);
    char dir[path_buffer_size];
    directory_of(paths.dat, dir);
    existing_search search{last, std::strlen(last) - 4, {}};
    if (platform_list_directory(dir, look_for_library_file, &search) != 0 || search.found[0] == '\0')
        return false;
    const int made = std::snprintf(found, sizeof found, "%.*s%s", static_cast<int>(last - paths.dat), paths.dat,
                                   search.found);
    return made > 0; // a name longer than the buffer is still there, only cut
}

int read_existing(import_state& state, library_paths& paths)
{
    library_files files;
    files.paths = paths;
    const library_opened opened = open_library_at(files);
    if (opened == library_opened::missing)
        return 0;
    if (opened != library_opened::opened) {
        console_report(*state.out, files.paths.dat, files.dat_error);
        return -1;
    }
    // The library is written back where it was read; a .NAM file that is
    // not there is made beside the .DAT file with its suffix in the same case.
    paths = files.paths;
    const std::size_t dat_length = std::strlen(paths.dat);
    if (files.nam_fd == -1 && !files.names_failed && std::strcmp(paths.dat + dat_length - 3, "dat") == 0)
        std::memcpy(paths.nam + std::strlen(paths.nam) - 3, "nam", 3);

    int failed = 0;
    library_records read;
    records_failure why = records_failure::none;
    const int got = files.dat_regular ? read_library_records(files, -1, -1, input_size_limit, read, why) : 0;
    if (!files.dat_regular) {
        console_note(*state.out, paths.dat, "not a regular file");
        failed = -1;
    } else if (why == records_failure::dat_too_large || why == records_failure::dat_error) {
        say_read_failure(state, why == records_failure::dat_too_large, paths.dat);
        failed = -1;
    } else if (read.view.trailing_bytes != 0) {
        console_note(*state.out, paths.dat, "ends in a piece shorter than a graphic; not appended to");
        failed = -1;
    } else if (files.names_failed) {
        say_names_not_opened(*state.out, files);
        failed = -1;
    } else if (got != 0) {
        say_read_failure(state, why == records_failure::nam_too_large, paths.nam);
        failed = -1;
    }
    close_library(files);
    if (failed != 0)
        return failed;
    state.dat = std::move(read.graphics);
    const std::vector<unsigned char>& names = read.names;

    // The names padded with empty records (or cut) to as many as the graphics.
    state.graphics = static_cast<long long>(state.dat.size() / graphic_record_size);
    const std::size_t wanted = static_cast<std::size_t>(state.graphics) * name_record_size;
    const std::size_t kept = names.size() < wanted ? names.size() / name_record_size * name_record_size : wanted;
    state.nam.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(kept));
    state.nam.resize(wanted, 0);
    return 0;
}

int write_library(import_state& state, const library_paths& paths)
{
    console& out = *state.out;
    if (state.inputs.holds(paths.nam) || state.inputs.holds(paths.dat)) {
        // Neither file is written when either would replace an input.
        console_note(out, state.inputs.holds(paths.nam) ? paths.nam : paths.dat, "is one of the input files; not replaced");
        return -1;
    }
    return write_library_files(state, paths);
}
