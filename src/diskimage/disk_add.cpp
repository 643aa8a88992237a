// Adding libraries to a disk image in memory: its file system told, the
// volume checked whole, then changed in place.
#include "diskimage/disk_add.h"

#include "diskimage/disk_images.h"
#include "diskimage/disk_messages.h"
#include "diskimage/dos33_images.h"
#include "diskimage/volume_plan.h"
#include "dos33/dos33_reader.h"
#include "inputs/disk_image_reader.h"
#include "prodos/image_container.h"
#include "prodos/volume_update.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Every part of every library, whole, as one planned volume.
volume_plan whole_parts(const std::vector<disk_library>& libraries, std::uint32_t total_blocks, bool iigs_types)
{
    volume_plan plan;
    plan.total_blocks = total_blocks;
    plan.iigs_types = iigs_types;
    plan.volumes.assign(1, planned_volume{});
    for (std::size_t l = 0; l < libraries.size(); ++l)
        for (std::size_t p = 0; p < libraries[l].parts.size(); ++p)
            plan.volumes[0].pieces.push_back({static_cast<int>(l), static_cast<int>(p), 0,
                                              static_cast<int>(libraries[l].parts[p].files.pages.size())});
    return plan;
}

void say_refused(console& out, const char* disk, const prodos_add_outcome& outcome)
{
    char text[256];
    switch (outcome.status) {
    case prodos_add_status::name_taken:
        std::snprintf(text, sizeof text, "%s is already on the volume (--replace replaces it)",
                      outcome.name.c_str());
        break;
    case prodos_add_status::not_a_directory:
        std::snprintf(text, sizeof text, "%s is a file on the volume, not a subdirectory", outcome.name.c_str());
        break;
    case prodos_add_status::directory_full:
        std::snprintf(text, sizeof text, "the volume directory is full: no entry is left for %s",
                      outcome.name.c_str());
        break;
    case prodos_add_status::no_room:
        std::snprintf(text, sizeof text, "does not fit: the libraries need %lu blocks, and %lu are free",
                      static_cast<unsigned long>(outcome.blocks_needed),
                      static_cast<unsigned long>(outcome.blocks_free));
        break;
    case prodos_add_status::invalid:
    case prodos_add_status::added:
        std::snprintf(text, sizeof text, "the files cannot be laid out on the volume");
        break;
    }
    console_note(out, disk, text);
}

void report(const char* disk, const std::vector<disk_library>& libraries, const prodos_volume_view& volume,
            const prodos_add_outcome& outcome, console& out)
{
    report_disk_libraries(libraries, out);
    console_print(out, "%s: volume %s, %lu of %lu blocks used\n", console_shown(disk).text, volume.name.c_str(),
                  static_cast<unsigned long>(outcome.blocks_used), static_cast<unsigned long>(volume.total_blocks));
    std::size_t d = 0;
    for (const disk_library& library : libraries) {
        for (const disk_part& part : library.parts) {
            const char* first = part.files.pages.front().name;
            const char* last = part.files.pages.back().name;
            const char* done = outcome.replaced[d++] ? "replaced" : "added";
            if (std::strcmp(first, last) == 0)
                console_print(out, "  %s: %s, %s\n", part.subdirectory, first, done);
            else
                console_print(out, "  %s: %s to %s, %s\n", part.subdirectory, first, last, done);
        }
    }
}

// The DOS 3.3 disk in sectors (DOS order), checked whole, then added to.
disk_add_result add_to_dos33(std::span<unsigned char> sectors, const char* disk, bool replace,
                             const disk_file_choices& choices, const std::vector<disk_library>& libraries,
                             console& out)
{
    dos33_volume_view volume;
    std::string reason;
    if (dos33_read_volume(sectors, volume, reason) != 0) {
        console_note(out, disk, reason.c_str());
        return disk_add_result::refused;
    }
    if (choices.iigs_types) {
        console_note(out, disk, "a DOS 3.3 disk: --gs types files on ProDOS disks only");
        return disk_add_result::refused;
    }
    return add_to_dos33_disk(sectors, volume, disk, replace, choices.dos33_pages, libraries, out);
}

// The volume in blocks, read and checked, then added to; blocks left as
// they were when it is refused.
disk_add_result add_to_prodos(prodos_blocks& blocks, const char* disk, bool replace,
                              const std::vector<disk_library>& libraries, console& out,
                              const disk_file_choices& choices, prodos_volume_view& volume)
{
    const volume_plan plan = whole_parts(libraries, volume.total_blocks, choices.iigs_types);
    disk_image_memory memory = disk_image_memory_of(0);
    const prodos_volume_description description =
        describe_volume(plan, 0, libraries, volume.name.c_str(), *memory.part);
    part_maker maker(plan.volumes[0], libraries, memory.buffers, *memory.part);
    prodos_add_outcome outcome;
    if (prodos_add_directories(blocks, volume, description.entries, replace, outcome, &maker) != 0) {
        say_refused(out, disk, outcome);
        return disk_add_result::refused;
    }
    report(disk, libraries, volume, outcome, out);
    return description.entries.empty() ? disk_add_result::nothing_to_add : disk_add_result::added;
}

// Blocks taken for a file's blocks at a time.
constexpr std::uint32_t chunk_blocks = 128;

// A disk refused as holding no volume: for a name of DOS order (.do,
// .dsk), why it is no DOS 3.3 disk either, as that is what it was given
// as: its VTOC's fault, or, when its VTOC shows in the file as it is, the
// size that keeps it from DOS order.
void say_not_a_volume(console& out, const char* disk, prodos_container container,
                      std::span<const unsigned char> file, std::string reason)
{
    if ((container == prodos_container::dos_order || container == prodos_container::dos_order_or_blocks) &&
        !prodos_is_thirteen_sector(container, file.size())) {
        std::string not_dos33;
        if (dos33_is_volume(file, not_dos33) && file.size() != prodos_140k_bytes)
            not_dos33 = prodos_not_dos_order_size(file.size());
        if (!not_dos33.empty() && not_dos33 != reason)
            reason = "neither a DOS 3.3 disk nor a ProDOS volume: " + not_dos33 + "; " + reason;
    }
    console_note(out, disk, reason.c_str());
}

} // namespace

bool add_to_image_name_is_known(const char* path)
{
    prodos_container container;
    return prodos_container_of(path, container);
}

disk_add_result add_to_disk_image(std::vector<unsigned char>& file, const char* disk, bool replace,
                                  const std::vector<disk_library>& libraries, console& out,
                                  const disk_file_choices& choices)
{
    prodos_container container = prodos_container::blocks;
    prodos_container_of(disk, container);
    if (container == prodos_container::woz || container == prodos_container::nib) {
        console_note(out, disk,
                     container == prodos_container::woz
                         ? "a WOZ image cannot be added to: it holds the disk's tracks as bits, not its sectors; "
                           "convert it to a .dsk or .po first"
                         : "a nibble image cannot be added to: it holds the disk's tracks as nibbles, not its "
                           "sectors; convert it to a .dsk or .po first");
        return disk_add_result::refused;
    }

    // The sectors' order and the file system are told as every reader
    // tells them (inputs/disk_image_reader.h), so that what is added to
    // here is read there. A volume in ProDOS order is changed where it
    // lies in the file; one in DOS order is changed in ProDOS order and
    // put back.
    prodos_image_layout layout;
    std::string reason;
    std::vector<unsigned char> reordered;
    int found = prodos_locate_volume(file, container, layout, reason);
    if (found == 0 && layout.dos_order)
        found = prodos_unpack_image(file, container, layout, reordered, reason);
    std::span<unsigned char> blocks = reordered;
    if (found == 0 && !layout.dos_order)
        blocks = std::span<unsigned char>(file).subspan(layout.offset, layout.length);

    disk_add_result added = disk_add_result::refused;
    if (found == 0 && file_system_of(blocks).system == disk_file_system::dos33) {
        std::vector<unsigned char> sectors;
        dos33_from_prodos_order(blocks, sectors);
        added = add_to_dos33(sectors, disk, replace, choices, libraries, out);
        if (added != disk_add_result::added)
            return added;
        dos33_to_prodos_order(sectors, blocks);
    } else {
        prodos_volume_view volume;
        if (found != 0 || prodos_read_volume(blocks, volume, reason) != 0) {
            say_not_a_volume(out, disk, container, file, reason);
            return disk_add_result::refused;
        }
        prodos_span_blocks in_memory(blocks);
        added = add_to_prodos(in_memory, disk, replace, libraries, out, choices, volume);
        if (added != disk_add_result::added)
            return added;
    }
    if (layout.dos_order)
        prodos_put_back(file, layout, reordered);
    return added;
}

file_blocks::file_blocks(int fd, std::uint32_t count)
    : fd_(fd), count_(count), room_(count, nullptr), changed_(count, false)
{
}

unsigned char* file_blocks::slot(std::uint32_t n)
{
    if (room_[n] == nullptr) {
        if (slots_ % chunk_blocks == 0)
            chunks_.push_back(std::make_unique<unsigned char[]>(std::size_t{chunk_blocks} * prodos_block_size));
        room_[n] = chunks_.back().get() + std::size_t{slots_ % chunk_blocks} * prodos_block_size;
        ++slots_;
    }
    return room_[n];
}

// Called for every bit of the bit map and every pointer of an index block:
// a block read before costs one look.
const unsigned char* file_blocks::block(std::uint32_t n)
{
    if (room_[n] != nullptr)
        return room_[n];
    unsigned char* bytes = slot(n);
    if (platform_read_all_at(fd_, bytes, prodos_block_size, std::uint64_t{n} * prodos_block_size) != 0) {
        if (error_number == 0)
            error_number = errno;
        std::memset(bytes, 0, prodos_block_size);
    }
    return bytes;
}

unsigned char* file_blocks::change(std::uint32_t n)
{
    block(n);
    changed_[n] = true;
    return slot(n);
}

unsigned char* file_blocks::overwrite(std::uint32_t n)
{
    unsigned char* bytes = slot(n);
    changed_[n] = true;
    std::memset(bytes, 0, prodos_block_size);
    return bytes;
}

std::vector<platform_file_piece> file_blocks::changed() const
{
    std::vector<platform_file_piece> pieces;
    for (std::uint32_t n = 0; n < count_; ++n) {
        if (!changed_[n])
            continue;
        const unsigned char* bytes = room_[n];
        const std::uint64_t offset = std::uint64_t{n} * prodos_block_size;
        if (!pieces.empty() && pieces.back().offset + pieces.back().size == offset &&
            pieces.back().data + pieces.back().size == bytes)
            pieces.back().size += prodos_block_size;
        else
            pieces.push_back({offset, bytes, prodos_block_size});
    }
    return pieces;
}

disk_add_result add_to_disk_blocks(file_blocks& blocks, const char* disk, bool replace,
                                   const std::vector<disk_library>& libraries, console& out,
                                   const disk_file_choices& choices)
{
    prodos_volume_view volume;
    std::string reason;
    const int read = prodos_read_volume(blocks, volume, reason);
    if (blocks.error_number != 0) {
        console_report(out, disk, blocks.error_number);
        return disk_add_result::refused;
    }
    if (read != 0) {
        console_note(out, disk, reason.c_str());
        return disk_add_result::refused;
    }
    const disk_add_result added = add_to_prodos(blocks, disk, replace, libraries, out, choices, volume);
    if (blocks.error_number != 0) {
        console_report(out, disk, blocks.error_number);
        return disk_add_result::refused;
    }
    return added;
}
