// Fuzz target over the ProDOS volume reader and what trusts it: the input is
// taken as a disk image in each container (opened as every program opens
// one, and told as every program tells a FILE: a DOS 3.3 disk so opened
// gives the files the DOS 3.3 reader gives, with a note only when a sector
// a file uses is marked free), and as the blocks of a volume.
// A volume the reader takes must give every file's bytes, be found again
// by every path it lists, and stay a volume the reader takes once a
// subdirectory has been added to it, with that subdirectory in it and
// every old file's bytes as they were. --add-to takes a disk in a container
// exactly when every program opens it, and adding nothing leaves it as it
// was. The pages and clip art of an opened disk are the files the one rule
// of inputs/disk_graphics.h names, each a page image or a MiniPix file
// whole, or passed over with its reason.
#include "diskimage/disk_add.h"
#include "dos33/dos33_reader.h"
#include "hires/hires_page.h"
#include "inputs/disk_graphics.h"
#include "inputs/disk_image_reader.h"
#include "inputs/graphic_sources.h"
#include "inputs/input_files.h"
#include "prodos/image_container.h"
#include "prodos/volume_reader.h"
#include "prodos/volume_update.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

using bytes = std::vector<unsigned char>;

void check_entries(std::span<const unsigned char> blocks, const prodos_volume_view& volume,
                   const std::vector<prodos_read_entry>& entries, const std::string& prefix,
                   std::vector<std::pair<std::string, bytes>>& files)
{
    for (const prodos_read_entry& e : entries) {
        const std::string path = prefix + e.name;
        check(prodos_find_entry(volume, path) == &e);
        check(e.blocks.size() == e.blocks_used);
        for (std::uint16_t b : e.blocks)
            check(b < volume.total_blocks && !prodos_block_is_free(blocks, volume, b));
        if (e.is_directory()) {
            check_entries(blocks, volume, e.entries, path + "/", files);
        } else {
            bytes data;
            check(prodos_read_file(blocks, e, data) == 0);
            check(data.size() == e.eof);
            files.emplace_back(path, std::move(data));
        }
    }
}

void check_volume(std::span<const unsigned char> blocks)
{
    prodos_volume_view volume;
    std::string reason;
    if (prodos_read_volume(blocks, volume, reason) != 0) {
        check(!reason.empty());
        return;
    }
    check(volume.free_blocks < volume.total_blocks);
    std::vector<std::pair<std::string, bytes>> files;
    check_entries(blocks, volume, volume.entries, "", files);

    // A subdirectory of two files, replacing one of its name.
    static const bytes page(8192, 0x2A);
    static const bytes small(576, 0x55);
    std::vector<prodos_entry> add{prodos_directory("FUZZ.ADDED", {0x1234, 0x0506})};
    add[0].entries.push_back(prodos_file("SET.A", 6, 0x2000, {}, page));
    add[0].entries.push_back(prodos_file("SMALL", 6, 0x5800, {}, small));
    bytes changed(blocks.begin(), blocks.end());
    prodos_add_outcome outcome;
    if (prodos_add_directories(changed, volume, add, true, outcome) != 0) {
        check(bytes(blocks.begin(), blocks.end()) == changed);
        return;
    }
    prodos_volume_view after;
    check(prodos_read_volume(changed, after, reason) == 0);
    check(after.total_blocks - after.free_blocks == outcome.blocks_used);
    const prodos_read_entry* added = prodos_find_entry(after, "FUZZ.ADDED/SET.A");
    check(added != nullptr);
    bytes data;
    check(prodos_read_file(changed, *added, data) == 0 && data == page);
    for (const auto& [path, old] : files) {
        if (path.rfind("FUZZ.ADDED/", 0) == 0)
            continue;
        const prodos_read_entry* e = prodos_find_entry(after, path);
        check(e != nullptr);
        check(prodos_read_file(changed, *e, data) == 0 && data == old);
    }
}

// Whatever a console would say, dropped.
int drop(void*, int, const char*, std::size_t)
{
    return 0;
}

const char* name_of(prodos_container container)
{
    switch (container) {
    case prodos_container::blocks:
        return "IMAGE.po";
    case prodos_container::two_img:
        return "IMAGE.2mg";
    case prodos_container::dos_order:
        return "IMAGE.do";
    case prodos_container::dos_order_or_blocks:
        return "IMAGE.dsk";
    case prodos_container::woz:
        return "IMAGE.woz";
    case prodos_container::nib:
        return "IMAGE.nib";
    case prodos_container::thirteen_sector:
        return "IMAGE.d13";
    }
    return "IMAGE.po";
}

// Counts the files of entries, and of every subdirectory under them, that
// the rule of the disk's art takes for a page or clip art.
std::size_t art_files(const std::vector<prodos_read_entry>& entries)
{
    std::size_t count = 0;
    for (const prodos_read_entry& e : entries)
        count += e.is_directory() ? art_files(e.entries)
                                  : disk_art_of(e.file_type, e.aux_type, e.eof) != disk_art_kind::none;
    return count;
}

void check_art(const opened_disk_image& disk)
{
    std::vector<disk_art_directory> directories;
    collect_disk_art(disk, disk.volume.entries, "/" + disk.volume.name, directories);
    std::size_t seen = 0;
    for (const disk_art_directory& d : directories) {
        check(!d.pages.empty() || !d.minipix.empty() || !d.passed.empty());
        for (const disk_art_file& f : d.pages)
            check(f.page && f.bytes.size() == page_image_size);
        for (const disk_art_file& f : d.minipix)
            check(!f.page && has_minipix_trailer(f.bytes.data(), f.bytes.size()));
        for (const disk_art_passed& p : d.passed)
            check(p.reason != nullptr && *p.reason != '\0');
        seen += d.pages.size() + d.minipix.size() + d.passed.size();
    }
    check(seen == art_files(disk.volume.entries));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> input(data, size);
    for (prodos_container container : {prodos_container::blocks, prodos_container::two_img,
                                       prodos_container::dos_order, prodos_container::dos_order_or_blocks,
                                       prodos_container::thirteen_sector}) {
        // --add-to, adding nothing: it refuses the disk just when the
        // opener does, and changes nothing.
        {
            opened_disk_image disk;
            std::string why;
            const int opened = open_disk_image(input, container, disk, why);
            bytes file(input.begin(), input.end());
            console out{"fuzz", 0, drop, nullptr};
            const disk_add_result added = add_to_disk_image(file, name_of(container), false, {}, out);
            check((added == disk_add_result::refused) == (opened != 0));
            check(file == bytes(input.begin(), input.end()));
        }
        prodos_image_layout layout;
        bytes blocks;
        std::string reason;
        if (prodos_unpack_image(input, container, layout, blocks, reason) != 0) {
            check(!reason.empty());
            continue;
        }
        check(layout.offset + layout.length <= size && blocks.size() == layout.length);
        bytes packed;
        prodos_pack_image(input, layout, blocks, packed);
        check(packed == bytes(input.begin(), input.end()));
        if (container == prodos_container::blocks)
            check_volume(blocks);
        // Opened as every program opens a disk image: the same blocks, and
        // a volume only when its blocks hold one.
        opened_disk_image disk;
        std::string why;
        const int opened = open_disk_image(input, container, disk, why);
        check(std::equal(disk.blocks.begin(), disk.blocks.end(), blocks.begin(), blocks.end()) &&
              disk.file_system != nullptr);
        if (opened == 0)
            check_art(disk);
        prodos_volume_view volume;
        if (disk.file_system->system == disk_file_system::prodos) {
            check((opened == 0) == (prodos_read_volume(blocks, volume, why) == 0));
            continue;
        }
        // A DOS 3.3 disk: opened when the DOS 3.3 reader takes its sectors,
        // every file giving the bytes that reader gives.
        bytes sectors;
        dos33_from_prodos_order(blocks, sectors);
        dos33_volume_view catalog;
        check((opened == 0) == (dos33_read_volume(sectors, catalog, why) == 0));
        if (opened != 0)
            continue;
        check(disk.volume.entries.size() == catalog.files.size());
        // Read without a note only when every sector a file uses is marked
        // in use.
        check(disk.volume.note.empty() == (catalog.free_but_used == 0));
        if (disk.volume.note.empty())
            for (const dos33_read_entry& f : catalog.files) {
                for (std::uint16_t n : f.lists)
                    check(!dos33_sector_is_free(sectors, n / dos33_sectors_per_track, n % dos33_sectors_per_track));
                for (std::uint16_t n : f.data)
                    check(n == 0 ||
                          !dos33_sector_is_free(sectors, n / dos33_sectors_per_track, n % dos33_sectors_per_track));
            }
        bytes got, expected;
        for (std::size_t i = 0; i < catalog.files.size(); ++i) {
            const prodos_read_entry& e = disk.volume.entries[i];
            check(e.name == catalog.files[i].name);
            check(disk.read_file(e, got) == 0 && got.size() == e.eof);
            dos33_read_file(sectors, catalog.files[i], expected);
            check(got == expected);
        }
    }
    // What every program tells the input to be, under each name: a page
    // told from a name's type is made whole.
    for (const char* name : {"IMAGE", "IMAGE.po", "IMAGE.do", "IMAGE.dsk", "IMAGE.2mg", "IMAGE#062000", "A#F8C313"}) {
        prodos_container container = prodos_container::blocks;
        bytes told(input.begin(), input.end());
        const input_kind kind = recognise_input(name, told, container);
        check(kind != input_kind::missing && kind != input_kind::directory && kind != input_kind::not_regular);
        check(kind == input_kind::page ? told.size() == page_image_size
                                       : told.size() == size && std::equal(told.begin(), told.end(), data));
    }
    // The input's first bytes as a file name: a type found in it is its
    // last seven characters, and the graphic's name what stands before.
    {
        const std::string name(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
        const std::string path = "DIR/" + name.substr(0, name.find_first_of(std::string("/\\\0", 3)));
        const std::string last = path.substr(4);
        typed_name typed;
        char graphic[path_buffer_size];
        graphic_name_of(path.c_str(), graphic);
        if (file_type_in_name(last.c_str(), typed)) {
            check(typed.name_length > 0 && typed.name_length + 7 == last.size() && last[typed.name_length] == '#');
            check(last.compare(0, typed.name_length, graphic) == 0 && std::strlen(graphic) == typed.name_length);
        } else {
            check(last == graphic);
        }
    }
    // Any input as whole blocks, cut to them.
    check_volume(input.first(size / prodos_block_size * prodos_block_size));
    return 0;
}
