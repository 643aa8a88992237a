// Disk images opened for reading, by the table of file systems.
#include "inputs/disk_image_reader.h"

#include "dos33/dos33_reader.h"
#include "prodos/prodos_volume.h"

#include <array>

namespace {

// Block 2 begins the volume directory.
bool shows_prodos(std::span<const unsigned char> blocks)
{
    return blocks.size() >= 3 * prodos_block_size && prodos_shows_volume_directory(blocks.data() + 2 * prodos_block_size);
}

// A DOS 3.3 disk in ProDOS block order: DOS sector s of track t is at
// 4096 t + 256 dos33_prodos_position[s].
std::size_t dos33_sector_in_blocks(std::uint16_t number)
{
    return std::size_t{number / dos33_sectors_per_track} * dos33_track_size +
           std::size_t{dos33_prodos_position[number % dos33_sectors_per_track]} * dos33_sector_size;
}

// Track 17 sector 0 begins a VTOC, on a disk no larger than a VTOC can
// describe.
bool shows_dos33(std::span<const unsigned char> blocks)
{
    return blocks.size() <= dos33_largest_disk && dos33_shows_vtoc(blocks);
}

// The ProDOS file type a DOS 3.3 file is given: BIN for B, TXT for T, BAS
// for Applesoft, INT for Integer BASIC, none for the others.
std::uint8_t prodos_type_of(std::uint8_t dos33_type)
{
    switch (dos33_type) {
    case dos33_type_binary:
        return 0x06;
    case dos33_type_text:
        return 0x04;
    case dos33_type_applesoft:
        return 0xFC;
    case dos33_type_integer:
        return 0xFA;
    default:
        return 0x00;
    }
}

// The catalog as the ProDOS reader gives a volume directory: one file an
// entry, named "/254" after its volume number. A B file's aux type is its
// load address and its length is its length; another file's length is its
// data sectors'. Its blocks are its data sectors by number, in file order (0
// for one never written), its key block its first T/S list sector.
int read_dos33_volume(std::span<const unsigned char> blocks, prodos_volume_view& volume, std::string& reason)
{
    std::vector<unsigned char> sectors;
    dos33_from_prodos_order(blocks, sectors);
    dos33_volume_view catalog;
    if (dos33_read_volume(sectors, catalog, reason) != 0)
        return -1;
    volume = prodos_volume_view{};
    volume.name = std::to_string(catalog.volume);
    volume.total_blocks = static_cast<std::uint32_t>(blocks.size() / prodos_block_size);
    volume.free_blocks = catalog.free_sectors / 2;
    volume.free_entries = catalog.free_entries;
    if (catalog.free_but_used != 0)
        volume.note = catalog.free_but_used_reason + "; the files are read as the catalog gives them, though DOS may "
                                                     "save over them";
    volume.entries.reserve(catalog.files.size());
    for (const dos33_read_entry& file : catalog.files) {
        prodos_read_entry& entry = volume.entries.emplace_back();
        entry.name = file.name;
        entry.storage_type = prodos_storage_seedling;
        entry.file_type = prodos_type_of(file.type);
        entry.access = file.locked ? 0x01 : 0xC3;
        if (file.is_binary()) {
            entry.aux_type = file.load_address;
            entry.eof = file.length;
        } else {
            entry.eof = static_cast<std::uint32_t>(file.data.size() * dos33_sector_size);
        }
        entry.key_block = file.lists.empty() ? 0 : file.lists.front();
        entry.blocks_used = file.sector_count;
        entry.entry_block = file.entry_sector;
        entry.entry_number = static_cast<std::uint8_t>(file.entry_index + 1);
        entry.blocks = file.data;
    }
    return 0;
}

// A file of the catalog read as read_dos33_volume gives it: its data
// sectors in order, for a B file without the load address and length.
int read_dos33_file(std::span<const unsigned char> blocks, const prodos_read_entry& entry,
                    std::vector<unsigned char>& data)
{
    const bool binary = entry.file_type == prodos_type_of(dos33_type_binary);
    const std::size_t skip = binary ? dos33_binary_header : 0;
    data.assign(entry.eof, 0);
    for (std::size_t d = 0; d < entry.blocks.size(); ++d) {
        const std::uint16_t n = entry.blocks[d];
        if (n == 0)
            continue;
        const std::size_t at = dos33_sector_in_blocks(n);
        if (at + dos33_sector_size > blocks.size())
            return -1;
        // The part of this sector that lies in the file's bytes.
        const std::size_t from = d * dos33_sector_size;
        for (std::size_t i = 0; i < dos33_sector_size; ++i) {
            const std::size_t byte = from + i;
            if (byte >= skip && byte - skip < data.size())
                data[byte - skip] = blocks[at + i];
        }
    }
    return 0;
}

constexpr std::array<file_system_reader, 2> readers = {{
    {disk_file_system::prodos, "ProDOS", shows_prodos, prodos_read_volume, prodos_read_file},
    {disk_file_system::dos33, "DOS 3.3", shows_dos33, read_dos33_volume, read_dos33_file},
}};

} // namespace

const std::span<const file_system_reader> file_system_readers = readers;

const file_system_reader& file_system_of(std::span<const unsigned char> blocks)
{
    for (const file_system_reader& reader : file_system_readers)
        if (reader.read_volume != nullptr && reader.shows(blocks))
            return reader;
    return file_system_readers.front();
}

int open_disk_image(std::span<const unsigned char> file, prodos_container container, opened_disk_image& disk,
                    std::string& reason)
{
    if (prodos_locate_volume(file, container, disk.layout, reason) != 0)
        return -1;
    // Only a volume in DOS order is copied, to be put in block order.
    disk.reordered.clear();
    if (disk.layout.dos_order) {
        if (prodos_unpack_image(file, container, disk.layout, disk.reordered, reason) != 0)
            return -1;
        disk.blocks = disk.reordered;
    } else {
        disk.blocks = file.subspan(disk.layout.offset, disk.layout.length);
    }
    disk.file_system = &file_system_of(disk.blocks);
    return disk.file_system->read_volume(disk.blocks, disk.volume, reason);
}
