// Reading a directory vantrel made.
#include "inputs/vantrel_directory.h"

#include "hires/hires_page.h"
#include "minipix/minipix_file.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Adds one entry holding only the name; read_vantrel_directory fills in its path and the rest
// later.
void list_name(void* context, const char* name)
{
    static_cast<std::vector<directory_file>*>(context)->emplace_back().name = name;
}

// Whether something stands at path.
bool stands(const std::string& path)
{
    bool regular = false;
    const int fd = platform_open_input(path.c_str(), &regular);
    if (fd == -1)
        return false;
    platform_close(fd);
    return true;
}

} // namespace

int read_vantrel_directory(const char* dir, input_identities& inputs, vantrel_directory& read)
{
    // Both are cleared so that read can be used again.
    read.files.clear();
    read.contents = {};
    if (platform_list_directory(dir, list_name, &read.files) != 0)
        return -1;
    // The names are compared byte by byte, so "SET.B" sorts before "set.a".
    std::sort(read.files.begin(), read.files.end(),
              [](const directory_file& a, const directory_file& b) { return a.name < b.name; });
    const std::size_t length = std::strlen(dir);
    // A separator is added only when dir lacks one, so "ART" and "ART/" both give "ART/SET.A".
    const bool separated = length > 0 && platform_is_directory_separator(dir[length - 1]);
    for (directory_file& f : read.files) {
        f.path = std::string(dir) + (separated ? "" : std::string(1, platform_directory_separator())) + f.name;
        // The name is noted before the length check, so a page name is recorded even when its file
        // cannot be opened.
        const bool page_name = note_page_name(f.name.c_str(), read.contents);
        if (f.path.size() >= static_cast<std::size_t>(path_buffer_size)) {
            f.fits = false;
            continue;
        }
        // Only the files it keeps are inputs of the run: another file in
        // the directory may still be replaced by what the run writes.
        input_identities opened;
        int fd = -1;
        long long size = 0;
        // The identities go to opened first and join inputs only once the file turns out to be a
        // page image or a MiniPix file.
        f.opened = open_input_or_keep(f.path.c_str(), page_image_size, opened, f.file, fd, size);
        if (fd != -1)
            platform_close(fd);
        // Only page images and MiniPix files keep their bytes.
        if (f.opened.failure != input_failure::none ||
            (f.file.kind != input_kind::page && f.file.kind != input_kind::minipix)) {
            f.file.bytes.clear();
            continue;
        }
        inputs.ids.insert(inputs.ids.end(), opened.ids.begin(), opened.ids.end());
        if (page_name || f.file.kind != input_kind::minipix)
            continue;
        minipix_entry& entry = read.contents.minipix.emplace_back();
        // A name longer than entry.name is cut short and stays terminated.
        std::snprintf(entry.name, sizeof entry.name, "%s", f.name.c_str());
        std::memcpy(entry.record.data(), f.file.bytes.data(), entry.record.size());
        entry.used = false;
    }
    sort_minipix(read.contents);
    return 0;
}

// This is a linear search that matches the exact name, with case counting.
const directory_file* find_directory_file(const vantrel_directory& read, const char* name)
{
    for (const directory_file& f : read.files)
        if (f.name == name)
            return &f;
    return nullptr;
}

bool directory_names_library(const char* dir)
{
    return stands(std::string(dir) + ".DAT") || stands(std::string(dir) + ".dat");
}
