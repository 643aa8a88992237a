// Reading and checking a DOS 3.3 disk.
#include "dos33/dos33_reader.h"

#include "dos33/dos33_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace dos33_layout;

namespace {

constexpr std::uint32_t max_sectors = max_tracks * dos33_sectors_per_track;

std::string place(std::uint32_t track, std::uint32_t sector)
{
    char text[48];
    std::snprintf(text, sizeof text, "track %u sector %u", static_cast<unsigned>(track), static_cast<unsigned>(sector));
    return text;
}

const unsigned char* vtoc_of(std::span<const unsigned char> sectors)
{
    return sectors.data() + sector_at(dos33_sector_number(dos33_catalog_track, 0));
}

// Who owns each sector while a disk is read: nobody, the VTOC, the catalog
// or file k.
constexpr int owner_none = -3;
constexpr int owner_vtoc = -2;
constexpr int owner_catalog = -1;

struct reading {
    std::span<const unsigned char> sectors;
    std::uint32_t tracks = 0;
    std::array<int, max_sectors> owner{};
    std::string reason;
};

std::string owner_name(const dos33_volume_view& volume, int owner)
{
    if (owner == owner_vtoc)
        return "the VTOC";
    if (owner == owner_catalog)
        return "the catalog";
    return volume.files[static_cast<std::size_t>(owner)].name;
}

// Takes sector (track, sector) for owner; false with the reason set when it
// is off the disk or already taken. what names the sector for the reason.
bool claim(reading& r, const dos33_volume_view& volume, std::uint32_t track, std::uint32_t sector, int owner,
           const std::string& what)
{
    if (track >= r.tracks || sector >= dos33_sectors_per_track) {
        r.reason = what + " at " + place(track, sector) + " is off the disk of " + std::to_string(r.tracks) +
                   " tracks of 16 sectors";
        return false;
    }
    int& o = r.owner[dos33_sector_number(track, sector)];
    if (o != owner_none) {
        r.reason = what + " at " + place(track, sector) +
                   (o == owner ? std::string(" comes back to one already read")
                               : " is a sector of " + owner_name(volume, o) + " too");
        return false;
    }
    o = owner;
    return true;
}

std::string name_of(const unsigned char* entry)
{
    std::string name;
    for (int i = 0; i < dos33_max_name_length; ++i)
        name += static_cast<char>(entry[entry_name + i] & 0x7F);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

bool read_lists(reading& r, dos33_volume_view& volume, dos33_read_entry& file, int owner,
                std::uint32_t track, std::uint32_t sector)
{
    const std::string& name = file.name;
    std::size_t written = 0; // data entries up to the last one written
    while (track != 0) {
        if (!claim(r, volume, track, sector, owner, name + ": T/S list sector"))
            return false;
        const std::uint16_t number = dos33_sector_number(track, sector);
        file.lists.push_back(number);
        const unsigned char* list = r.sectors.data() + sector_at(number);
        for (std::uint32_t k = 0; k < dos33_pairs_per_list; ++k) {
            const std::uint32_t t = list[list_pairs + 2 * k];
            const std::uint32_t s = list[list_pairs + 2 * k + 1];
            if (t == 0) {
                file.data.push_back(0);
                continue;
            }
            if (!claim(r, volume, t, s, owner, name + ": data sector"))
                return false;
            file.data.push_back(dos33_sector_number(t, s));
            written = file.data.size();
        }
        track = list[next_track];
        sector = list[next_sector];
    }
    file.data.resize(written);
    return true;
}

bool check_binary(reading& r, dos33_read_entry& file)
{
    if (file.data.empty()) {
        r.reason = file.name + ": a B file with no data sector";
        return false;
    }
    if (file.data[0] != 0) {
        const unsigned char* first = r.sectors.data() + sector_at(file.data[0]);
        file.load_address = static_cast<std::uint16_t>(get16(first));
        file.length = static_cast<std::uint16_t>(get16(first + 2));
    }
    const std::size_t room = file.data.size() * dos33_sector_size - dos33_binary_header;
    if (file.length > room) {
        r.reason = file.name + ": length " + std::to_string(file.length) + " is past its " +
                   std::to_string(file.data.size()) + " data sector" + (file.data.size() == 1 ? "" : "s");
        return false;
    }
    return true;
}

} // namespace

void dos33_from_prodos_order(std::span<const unsigned char> file, std::vector<unsigned char>& sectors)
{
    const std::size_t tracks = file.size() / dos33_track_size;
    sectors.assign(tracks * dos33_track_size, 0);
    for (std::size_t t = 0; t < tracks; ++t)
        for (std::uint32_t s = 0; s < dos33_sectors_per_track; ++s)
            std::memcpy(sectors.data() + t * dos33_track_size + s * dos33_sector_size,
                        file.data() + t * dos33_track_size + dos33_prodos_position[s] * dos33_sector_size,
                        dos33_sector_size);
}

void dos33_to_prodos_order(std::span<const unsigned char> sectors, std::span<unsigned char> file)
{
    const std::size_t tracks = sectors.size() / dos33_track_size;
    for (std::size_t t = 0; t < tracks; ++t)
        for (std::uint32_t s = 0; s < dos33_sectors_per_track; ++s)
            std::memcpy(file.data() + t * dos33_track_size + dos33_prodos_position[s] * dos33_sector_size,
                        sectors.data() + t * dos33_track_size + s * dos33_sector_size, dos33_sector_size);
}

namespace {

// The first check of a VTOC's shape that fails.
enum class vtoc_fault { none, too_small, geometry, pairs, tracks };

vtoc_fault vtoc_shape(std::span<const unsigned char> sectors)
{
    if (sectors.size() < sector_at(dos33_sector_number(dos33_catalog_track + 1, 0)))
        return vtoc_fault::too_small;
    const unsigned char* vtoc = vtoc_of(sectors);
    const std::uint32_t tracks = vtoc[vtoc_tracks];
    if (vtoc[vtoc_sectors] != dos33_sectors_per_track || get16(vtoc + vtoc_bytes_per_sector) != dos33_sector_size)
        return vtoc_fault::geometry;
    if (vtoc[vtoc_pairs_per_list] != dos33_pairs_per_list)
        return vtoc_fault::pairs;
    if (tracks <= dos33_catalog_track || tracks > max_tracks)
        return vtoc_fault::tracks;
    return vtoc_fault::none;
}

} // namespace

static_assert(dos33_largest_disk == std::size_t{max_tracks} * dos33_track_size);

bool dos33_shows_vtoc(std::span<const unsigned char> sectors)
{
    return vtoc_shape(sectors) == vtoc_fault::none;
}

bool dos33_is_volume(std::span<const unsigned char> sectors, std::string& reason)
{
    const std::string no_vtoc = "track 17 sector 0 holds no DOS 3.3 VTOC: ";
    const vtoc_fault fault = vtoc_shape(sectors);
    if (fault == vtoc_fault::too_small) {
        reason = "too small for a DOS 3.3 disk, which has its VTOC on track 17";
        return false;
    }
    const unsigned char* vtoc = vtoc_of(sectors);
    const std::uint32_t tracks = vtoc[vtoc_tracks];
    const std::uint32_t image_tracks = static_cast<std::uint32_t>(std::min<std::size_t>(sectors.size() / dos33_track_size, max_tracks));
    char text[128];
    switch (fault) {
    case vtoc_fault::geometry:
        std::snprintf(text, sizeof text, "%u sectors a track of %u bytes", static_cast<unsigned>(vtoc[vtoc_sectors]),
                      static_cast<unsigned>(get16(vtoc + vtoc_bytes_per_sector)));
        reason = no_vtoc + text + ", not 16 of 256";
        return false;
    case vtoc_fault::pairs:
        reason = no_vtoc + std::to_string(vtoc[vtoc_pairs_per_list]) + " pairs a T/S list, not 122";
        return false;
    case vtoc_fault::tracks:
        reason = no_vtoc + std::to_string(tracks) + " tracks";
        return false;
    case vtoc_fault::too_small:
    case vtoc_fault::none:
        break;
    }
    if (tracks > image_tracks) {
        reason = "the VTOC gives " + std::to_string(tracks) + " tracks, the image holds " + std::to_string(image_tracks);
        return false;
    }
    const std::uint32_t t = vtoc[vtoc_catalog_track], s = vtoc[vtoc_catalog_sector];
    if (t == 0 || t >= tracks || s >= dos33_sectors_per_track) {
        reason = no_vtoc + "its first catalog sector, " + place(t, s) + ", is off the disk";
        return false;
    }
    return true;
}

char dos33_read_entry::type_letter() const
{
    switch (type) {
    case dos33_type_text: return 'T';
    case dos33_type_integer: return 'I';
    case dos33_type_applesoft: return 'A';
    case dos33_type_binary: return 'B';
    case dos33_type_s: return 'S';
    case dos33_type_relocatable: return 'R';
    case dos33_type_new_a: return 'a';
    case dos33_type_new_b: return 'b';
    default: return '?';
    }
}

int dos33_read_volume(std::span<const unsigned char> sectors, dos33_volume_view& volume, std::string& reason)
{
    volume = dos33_volume_view{};
    if (!dos33_is_volume(sectors, reason))
        return -1;
    reading r;
    r.sectors = sectors;
    const unsigned char* vtoc = vtoc_of(sectors);
    r.tracks = vtoc[vtoc_tracks];
    r.owner.fill(owner_none);
    volume.volume = vtoc[vtoc_volume];
    volume.tracks = r.tracks;
    r.owner[dos33_sector_number(dos33_catalog_track, 0)] = owner_vtoc;

    // The catalog first, up to its end, so that a file's sector may be told
    // from it.
    constexpr int per_sector = dos33_entries_per_catalog_sector;
    const auto entry_of = [&](std::uint16_t number, int k) {
        return sectors.data() + sector_at(number) + catalog_entries + entry_size * k;
    };
    std::uint32_t track = vtoc[vtoc_catalog_track], sector = vtoc[vtoc_catalog_sector];
    while (track != 0 && volume.end_entry < 0) {
        if (!claim(r, volume, track, sector, owner_catalog, "catalog sector")) {
            reason = r.reason;
            volume = dos33_volume_view{};
            return -1;
        }
        const std::uint16_t number = dos33_sector_number(track, sector);
        volume.catalog.push_back(number);
        for (int k = 0; k < per_sector && volume.end_entry < 0; ++k)
            if (entry_of(number, k)[entry_list_track] == 0)
                volume.end_entry = static_cast<int>(volume.catalog.size() - 1) * per_sector + k;
        const unsigned char* catalog = sectors.data() + sector_at(number);
        track = catalog[next_track];
        sector = catalog[next_sector];
    }
    volume.catalog_read = volume.catalog.size();
    const int read_entries =
        volume.end_entry >= 0 ? volume.end_entry : static_cast<int>(volume.catalog.size()) * per_sector;
    for (int i = 0; i < read_entries; ++i) {
        const std::uint16_t number = volume.catalog[static_cast<std::size_t>(i / per_sector)];
        const unsigned char* entry = entry_of(number, i % per_sector);
        if (entry[entry_list_track] == entry_deleted) {
            ++volume.free_entries;
            continue;
        }
        dos33_read_entry file;
        file.name = name_of(entry);
        file.type = entry[entry_type] & 0x7F;
        file.locked = (entry[entry_type] & dos33_locked) != 0;
        file.sector_count = static_cast<std::uint16_t>(get16(entry + entry_length));
        file.entry_sector = number;
        file.entry_index = i % per_sector;
        volume.files.push_back(std::move(file));
        dos33_read_entry& f = volume.files.back();
        if (!read_lists(r, volume, f, static_cast<int>(volume.files.size() - 1), entry[entry_list_track],
                        entry[entry_list_sector]) ||
            (f.is_binary() && !check_binary(r, f))) {
            reason = r.reason;
            volume = dos33_volume_view{};
            return -1;
        }
    }

    // The bit map against what DOS reads.
    for (std::uint32_t t = 0; t < r.tracks; ++t)
        for (std::uint32_t s = 0; s < dos33_sectors_per_track; ++s)
            if (dos33_sector_is_free(sectors, t, s)) {
                ++volume.free_sectors;
                const int o = r.owner[dos33_sector_number(t, s)];
                if (o != owner_none && volume.free_but_used++ == 0)
                    volume.free_but_used_reason = place(t, s) + " of " + owner_name(volume, o);
            }
    if (volume.free_but_used == 1)
        volume.free_but_used_reason += " is marked free in the bit map";
    else if (volume.free_but_used > 1)
        volume.free_but_used_reason += " and " + std::to_string(volume.free_but_used - 1) + " other sector" +
                                       (volume.free_but_used == 2 ? "" : "s") + " in use are marked free in the bit map";

    // The room past the end: the rest of its sector, then the chain as far
    // as it goes on to sectors nothing else has and the bit map keeps.
    if (volume.end_entry >= 0) {
        volume.free_entries += static_cast<int>(volume.catalog.size()) * per_sector - volume.end_entry;
        while (track != 0 && track < r.tracks && sector < dos33_sectors_per_track) {
            const std::uint16_t number = dos33_sector_number(track, sector);
            if (r.owner[number] != owner_none || dos33_sector_is_free(sectors, track, sector))
                break;
            r.owner[number] = owner_catalog;
            volume.catalog.push_back(number);
            volume.free_entries += per_sector;
            const unsigned char* catalog = sectors.data() + sector_at(number);
            track = catalog[next_track];
            sector = catalog[next_sector];
        }
    }
    return 0;
}

void dos33_read_file(std::span<const unsigned char> sectors, const dos33_read_entry& file,
                     std::vector<unsigned char>& data)
{
    data.assign(file.data.size() * dos33_sector_size, 0);
    for (std::size_t i = 0; i < file.data.size(); ++i)
        if (file.data[i] != 0)
            std::memcpy(data.data() + i * dos33_sector_size, sectors.data() + sector_at(file.data[i]),
                        dos33_sector_size);
    if (file.is_binary()) {
        data.erase(data.begin(), data.begin() + dos33_binary_header);
        data.resize(file.length);
    }
}

const dos33_read_entry* dos33_find_file(const dos33_volume_view& volume, std::string_view name)
{
    for (const dos33_read_entry& file : volume.files)
        if (file.name == name)
            return &file;
    return nullptr;
}

bool dos33_sector_is_free(std::span<const unsigned char> sectors, std::uint32_t track, std::uint32_t sector)
{
    const unsigned char* vtoc = vtoc_of(sectors);
    return (vtoc[bit_map_byte(track, sector)] & bit_map_bit(sector)) != 0;
}
