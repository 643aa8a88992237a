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

// The DOS-order sector number (16 t + s) of each half of ProDOS block b.
std::array<std::uint16_t, 2> sectors_of_block(std::uint32_t b)
{
    const std::uint16_t track = static_cast<std::uint16_t>(b / 8 * dos33_sectors_per_track);
    const std::uint16_t at = static_cast<std::uint16_t>(b % 8 * 2);
    std::array<std::uint16_t, 2> both{};
    for (std::size_t half = 0; half < 2; ++half)
        for (std::uint16_t s = 0; s < dos33_sectors_per_track; ++s)
            if (dos33_prodos_position[s] == at + half)
                both[half] = static_cast<std::uint16_t>(track + s);
    return both;
}

// Names the first of sectors (DOS-order numbers) that did not decode, as
// owned by whose: false when all did.
bool undecoded(const nibble_disk& decoded, std::span<const std::uint16_t> sectors, const std::string& whose,
               std::string& reason)
{
    for (const std::uint16_t n : sectors) {
        // Sector 0 is the boot sector and block 0 the boot block, which no
        // file owns: 0 stands for a hole never written.
        if (n == 0 || n >= decoded.damage.size() || decoded.damage[n] == sector_damage::none)
            continue;
        reason = "track " + std::to_string(n / dos33_sectors_per_track) + " sector " +
                 std::to_string(n % dos33_sectors_per_track) + ": " + sector_damage_phrase(decoded.damage[n]) +
                 ", a sector of " + whose;
        return true;
    }
    return false;
}

bool undecoded_blocks(const nibble_disk& decoded, std::span<const std::uint16_t> blocks, const std::string& whose,
                      std::string& reason)
{
    for (const std::uint16_t b : blocks)
        if (undecoded(decoded, sectors_of_block(b), whose, reason))
            return true;
    return false;
}

bool undecoded_entries(const nibble_disk& decoded, const std::vector<prodos_read_entry>& entries,
                       const std::string& path, std::string& reason)
{
    for (const prodos_read_entry& entry : entries) {
        const std::string whose = path + "/" + entry.name;
        if (undecoded_blocks(decoded, entry.blocks, whose, reason) ||
            undecoded_entries(decoded, entry.entries, whose, reason))
            return true;
    }
    return false;
}

// Whether the volume read from a decoded image needs a sector that did
// not decode: its directories' and files' sectors, each named.
bool needs_undecoded(const nibble_disk& decoded, const opened_disk_image& disk, std::string& reason)
{
    if (disk.file_system->system == disk_file_system::prodos)
        return undecoded_blocks(decoded, disk.volume.directory_blocks, "the volume directory", reason) ||
               undecoded_entries(decoded, disk.volume.entries, "/" + disk.volume.name, reason);
    // DOS 3.3: the VTOC, the catalog, each file's T/S lists and data.
    dos33_volume_view catalog;
    std::string unused;
    if (dos33_read_volume(decoded.sectors, catalog, unused) != 0)
        return false;
    const std::uint16_t vtoc = dos33_catalog_track * dos33_sectors_per_track;
    if (undecoded(decoded, std::span(&vtoc, 1), "the VTOC", reason) ||
        undecoded(decoded, catalog.catalog, "the catalog", reason))
        return true;
    for (const dos33_read_entry& file : catalog.files)
        if (undecoded(decoded, file.lists, file.name + "'s T/S list", reason) ||
            undecoded(decoded, file.data, file.name, reason))
            return true;
    return false;
}

// The first sector that did not decode, for a volume that could not be
// read: "track 17 sector 0 did not decode: no data field".
std::string first_undecoded(const nibble_disk& decoded)
{
    for (std::size_t n = 0; n < decoded.damage.size(); ++n)
        if (decoded.damage[n] != sector_damage::none)
            return "track " + std::to_string(n / dos33_sectors_per_track) + " sector " +
                   std::to_string(n % dos33_sectors_per_track) +
                   " did not decode: " + sector_damage_phrase(decoded.damage[n]);
    return {};
}

// A WOZ or nibble image opened: decoded to a DOS-order image, which is
// opened as a .do is (its blocks copied out of it in ProDOS order), and the
// sectors the volume needs checked.
int open_nibble_image(std::span<const unsigned char> file, prodos_container container, opened_disk_image& disk,
                      std::string& reason)
{
    nibble_disk decoded;
    if (nibble_decode(file, container == prodos_container::woz ? nibble_format::woz : nibble_format::nib, decoded,
                      reason) != 0)
        return -1;
    if (open_disk_image(decoded.sectors, prodos_container::dos_order, disk, reason) != 0) {
        if (decoded.damaged())
            reason += " (" + first_undecoded(decoded) + ")";
        return -1;
    }
    if (decoded.damaged() && needs_undecoded(decoded, disk, reason))
        return -1;
    return 0;
}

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
    if (container == prodos_container::woz || container == prodos_container::nib)
        return open_nibble_image(file, container, disk, reason);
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
