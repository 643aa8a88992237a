// The graphics of a disk image, for vantrel-import and the page: every
// library vantrel-disk put on a volume, read back from its subdirectories
// of page images, or the clip art of another maker's disk.
#include "inputs/disk_graphics.h"

#include "inputs/disk_image_reader.h"
#include "inputs/graphic_sources.h"
#include "inputs/input_files.h"
#include "inputs/page_graphics.h"
#include "library/set_sequence.h"
#include "minipix/minipix_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A subdirectory of page images on a volume, as vantrel-disk writes a part
// of a library: ART for the first 291 graphics, ART.2 for the next, ...
struct disk_piece {
    std::string path;                    // "/VOLUME/ART", "/VOLUME/LIBS.1/ART"
    const prodos_read_entry* directory;  // its entry in the volume read
    std::string base;                    // the name without ".2", ".3", ...
    int part;                            // 1 for a name without a number
    std::size_t order;                   // its place as the volume lists it
    std::size_t library = 0;             // order of the first part of its library
};

std::string upper_case(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool holds_pages(const prodos_read_entry& directory)
{
    for (const prodos_read_entry& entry : directory.entries)
        if (!entry.is_directory() && is_set_file_name(upper_case(entry.name).c_str()))
            return true;
    return false;
}

// The subdirectories of page images under entries, the others (the groups
// LIBS.1, LIBS.2, ...) looked into, in the order the volume lists them.
void collect_pieces(const std::vector<prodos_read_entry>& entries, const std::string& path,
                    std::vector<disk_piece>& pieces)
{
    for (const prodos_read_entry& entry : entries) {
        if (!entry.is_directory())
            continue;
        std::string here = path + "/" + entry.name;
        if (!holds_pages(entry)) {
            collect_pieces(entry.entries, here, pieces);
            continue;
        }
        disk_piece piece{here, &entry, upper_case(entry.name), 1, pieces.size()};
        std::size_t dot = piece.base.rfind('.');
        if (dot != std::string::npos && dot > 0 && dot + 1 < piece.base.size() && piece.base[dot + 1] != '0' &&
            piece.base.size() - dot <= 6 &&
            piece.base.find_first_not_of("0123456789", dot + 1) == std::string::npos) {
            int number = std::atoi(piece.base.c_str() + dot + 1);
            if (number >= 2) {
                piece.part = number;
                piece.base.resize(dot);
            }
        }
        pieces.push_back(piece);
    }
}

// Puts the parts of each library together in the order of their numbers,
// the libraries in the order their first parts are listed. A part k > 1
// belongs to the first part named as its base, or, when the base was cut
// to leave room for ".k", to the first part whose name begins with it.
void order_pieces(std::vector<disk_piece>& pieces)
{
    for (disk_piece& piece : pieces) {
        piece.library = piece.order;
        if (piece.part == 1)
            continue;
        const std::size_t cut_length = prodos_max_name_length - (piece.directory->name.size() - piece.base.size());
        const disk_piece* exact = nullptr;
        const disk_piece* cut = nullptr;
        for (const disk_piece& first : pieces) {
            if (first.part != 1)
                continue;
            if (exact == nullptr && first.base == piece.base)
                exact = &first;
            if (cut == nullptr && piece.base.size() == cut_length && first.base.size() > cut_length &&
                first.base.compare(0, cut_length, piece.base) == 0)
                cut = &first;
        }
        if (exact != nullptr)
            piece.library = exact->order;
        else if (cut != nullptr)
            piece.library = cut->order;
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const disk_piece& a, const disk_piece& b) {
        return a.library != b.library ? a.library < b.library : a.part < b.part;
    });
}

// What a subdirectory on the volume holds for the import, as a directory's
// reading finds it: its MiniPix files and its page images.
void read_disk_directory(const opened_disk_image& disk, const prodos_read_entry& directory,
                         std::vector<unsigned char>& data, directory_contents& contents)
{
    for (const prodos_read_entry& entry : directory.entries) {
        if (entry.is_directory())
            continue;
        const std::string upper = upper_case(entry.name);
        if (note_page_name(upper.c_str(), contents))
            continue;
        if (entry.eof != minipix_file_size || disk.read_file(entry, data) != 0 ||
            !has_minipix_trailer(data.data(), data.size()))
            continue;
        minipix_entry& found = contents.minipix.emplace_back();
        std::snprintf(found.name, sizeof found.name, "%s", entry.name.c_str());
        std::memcpy(found.record.data(), data.data(), found.record.size());
        found.used = false;
    }
    sort_minipix(contents);
}

// The page images of one subdirectory in set order, named from the MiniPix
// files beside them.
int take_disk_piece(const disk_graphics_sink& sink, const char* file, const opened_disk_image& disk,
                    const disk_piece& piece, std::vector<unsigned char>& data)
{
    directory_contents contents;
    read_disk_directory(disk, *piece.directory, data, contents);
    int last = -1;
    for (int s = 0; s < sets_in_sequence; ++s)
        if (contents.pages[s])
            last = s;
    for (int s = 0; s <= last; ++s) {
        if (!contents.pages[s])
            continue;
        const char name[6] = {'S', 'E', 'T', '.', set_letters[static_cast<std::size_t>(s)], '\0'};
        const std::string source = std::string(file) + ":" + piece.path + "/" + name;
        const prodos_read_entry* entry = prodos_find_in(piece.directory->entries, name);
        if (entry == nullptr || disk.read_file(*entry, data) != 0 || data.size() != page_image_size) {
            sink.refused(sink.context, source.c_str(), "not a page image: a page image has 8192 bytes");
            return -1;
        }
        page_image page;
        std::memcpy(page.data(), data.data(), page.size());
        if (sink.page(sink.context, source.c_str(), name, page, contents, s == last) != 0)
            return -1;
    }
    return 0;
}

// The graphics of the directories of a volume kept by another maker, each
// directory after the one it is in: its files passed over, each said with
// its reason; its pages (named from the clip art beside them, as a
// directory's pages are); then each clip art file no page gave, in the
// order the directory lists them, named from its file name. Gives -1 when a
// file was passed over or a page refused (the others are taken), and counts
// the files taken in found.
int take_loose_directories(const disk_graphics_sink& sink, const char* file,
                           const std::vector<disk_art_directory>& directories, int& found)
{
    int failed = 0;
    for (const disk_art_directory& directory : directories) {
        for (const disk_art_passed& passed : directory.passed) {
            const std::string source = std::string(file) + ":" + directory.path + "/" + passed.name;
            sink.refused(sink.context, source.c_str(), passed.reason);
            failed = -1;
        }
        directory_contents contents;
        for (const disk_art_file& art : directory.minipix) {
            minipix_entry& graphic = contents.minipix.emplace_back();
            std::snprintf(graphic.name, sizeof graphic.name, "%s", art.name.c_str());
            std::memcpy(graphic.record.data(), art.bytes.data(), graphic.record.size());
            graphic.used = false;
        }
        for (const disk_art_file& art : directory.pages) {
            const std::string source = std::string(file) + ":" + directory.path + "/" + art.name;
            ++found;
            page_image page;
            std::memcpy(page.data(), art.bytes.data(), page.size());
            if (sink.page(sink.context, source.c_str(), upper_case(art.name).c_str(), page, contents, true) != 0)
                failed = -1;
        }
        for (const minipix_entry& graphic : contents.minipix) {
            if (graphic.used)
                continue;
            const std::string source = std::string(file) + ":" + directory.path + "/" + graphic.name;
            sink.graphic(sink.context, source.c_str(), graphic.record, graphic.name);
            ++found;
        }
    }
    return failed;
}

} // namespace

disk_art_kind disk_art_of(std::uint8_t file_type, std::uint16_t aux_type, long long length)
{
    if (length >= 0 && is_page_type(file_type, aux_type, static_cast<std::size_t>(length)))
        return disk_art_kind::page;
    if (is_clip_art_type(file_type, aux_type) && (length == graphic_record_size || length == minipix_file_size))
        return disk_art_kind::graphic;
    return disk_art_kind::none;
}

void collect_disk_art(const opened_disk_image& disk, const std::vector<prodos_read_entry>& entries,
                      const std::string& path, std::vector<disk_art_directory>& directories)
{
    disk_art_directory directory;
    directory.path = path;
    for (const prodos_read_entry& entry : entries) {
        if (entry.is_directory())
            continue;
        const disk_art_kind kind = disk_art_of(entry.file_type, entry.aux_type, entry.eof);
        if (kind == disk_art_kind::none)
            continue;
        const bool page = kind == disk_art_kind::page;
        disk_art_file art;
        if (disk.read_file(entry, art.bytes) != 0) {
            directory.passed.push_back(
                {entry.name, page ? "not a page image: its sectors cannot be read"
                                  : "not a graphic: its sectors cannot be read"});
            continue;
        }
        if (!page && art.bytes.size() == minipix_file_size &&
            !has_minipix_trailer(art.bytes.data(), art.bytes.size())) {
            directory.passed.push_back({entry.name, "not a graphic: its last 4 bytes are not FF FF FF FF"});
            continue;
        }
        if (page)
            art.bytes.resize(page_image_size, 0);
        else
            art.bytes.resize(minipix_file_size, 0xFF);
        art.name = entry.name;
        art.page = page;
        (page ? directory.pages : directory.minipix).push_back(std::move(art));
    }
    if (!directory.pages.empty() || !directory.minipix.empty() || !directory.passed.empty())
        directories.push_back(std::move(directory));
    for (const prodos_read_entry& entry : entries)
        if (entry.is_directory())
            collect_disk_art(disk, entry.entries, path + "/" + entry.name, directories);
}

int read_disk_art(std::span<const unsigned char> bytes, prodos_container container,
                  std::vector<disk_art_directory>& directories, std::string& volume_name, std::string& note,
                  std::string& reason)
{
    opened_disk_image disk;
    if (open_disk_image(bytes, container, disk, reason) != 0)
        return -1;
    collect_disk_art(disk, disk.volume.entries, "/" + disk.volume.name, directories);
    volume_name = disk.volume.name;
    note = disk.volume.note;
    return 0;
}

int take_disk_graphics(std::span<const unsigned char> bytes, prodos_container container, const char* file,
                       std::size_t image_length, const std::string& within, const disk_graphics_sink& sink)
{
    // The image's own name, which the graphics' sources begin with.
    const std::string image_name = image_length > 0 ? std::string(file, image_length) : std::string(file);
    opened_disk_image disk;
    std::string reason;
    if (open_disk_image(bytes, container, disk, reason) != 0) {
        sink.refused(sink.context, image_name.c_str(), reason.c_str());
        return -1;
    }
    if (!disk.volume.note.empty())
        sink.refused(sink.context, image_name.c_str(), disk.volume.note.c_str());
    const std::string root = "/" + disk.volume.name;
    std::string wanted = upper_case(within);
    while (wanted.size() > 1 && wanted.back() == '/')
        wanted.pop_back();
    std::vector<disk_piece> pieces;
    if (disk.file_system->system == disk_file_system::prodos)
        collect_pieces(disk.volume.entries, root, pieces);
    if (pieces.empty()) {
        // The directory asked for, from the volume down.
        const std::vector<prodos_read_entry>* entries = &disk.volume.entries;
        std::string path = root;
        if (!wanted.empty()) {
            std::size_t at = wanted.find('/', 1);
            bool there = wanted.compare(0, at, upper_case(root)) == 0;
            while (there && at != std::string::npos) {
                const std::size_t next = wanted.find('/', at + 1);
                const std::string part = wanted.substr(at + 1, next == std::string::npos ? next : next - at - 1);
                const prodos_read_entry* found = nullptr;
                for (const prodos_read_entry& entry : *entries)
                    if (entry.is_directory() && upper_case(entry.name) == part)
                        found = &entry;
                there = found != nullptr;
                if (there) {
                    entries = &found->entries;
                    path += "/" + found->name;
                }
                at = next;
            }
            if (!there) {
                sink.refused(sink.context, file, "no directory of that path on the disk");
                return -1;
            }
        }
        std::vector<disk_art_directory> directories;
        collect_disk_art(disk, *entries, path, directories);
        int found = 0;
        const int taken = take_loose_directories(sink, image_name.c_str(), directories, found);
        if (found == 0 && taken == 0) {
            if (disk.file_system->system == disk_file_system::dos33)
                sink.refused(sink.context, file,
                             "a DOS 3.3 disk without clip art: no B files of 572 or 576 bytes at $4800, $5800, $6800 "
                             "or $7800, nor pages of 8184 to 8192 bytes at $2000 or $4000");
            else
                sink.refused(sink.context, file,
                             "a ProDOS volume without subdirectories of page images SET.A, SET.B, ..., nor clip art "
                             "or pages of another maker (BIN files at $4800-$7800 or $2000, $4000, $F8/$C313)");
            return -1;
        }
        return taken;
    }
    order_pieces(pieces);
    // The libraries asked for: the one whose first part is at that path, or
    // those under it (a group LIBS.1, the volume).
    std::vector<const disk_piece*> taken;
    for (const disk_piece& piece : pieces) {
        std::string first;
        for (const disk_piece& part : pieces)
            if (part.order == piece.library)
                first = upper_case(part.path);
        if (wanted.empty() || first == wanted || first.compare(0, wanted.size() + 1, wanted + "/") == 0)
            taken.push_back(&piece);
    }
    if (taken.empty()) {
        sink.refused(sink.context, file, "no library of that path on the disk");
        return -1;
    }
    std::vector<unsigned char> data;
    for (const disk_piece* piece : taken)
        if (take_disk_piece(sink, image_name.c_str(), disk, *piece, data) != 0)
            return -1;
    return 0;
}
