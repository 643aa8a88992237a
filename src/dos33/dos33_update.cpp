// Adding B files to a DOS 3.3 disk in place.
#include "dos33/dos33_update.h"

#include "dos33/dos33_layout.h"

#include <cstring>

using namespace dos33_layout;

namespace {

// Sized so that any sector number, track times 16 plus sector, on up to max_tracks tracks indexes
// the owned and released tables.
constexpr std::uint32_t max_sectors = max_tracks * dos33_sectors_per_track;

// A set bit in the VTOC's bit map means free, so freeing sets the sector's bit and taking it
// clears the bit; number 290, for instance, is track 18 sector 2.
void set_free(std::span<unsigned char> sectors, std::uint16_t number, bool free)
{
    unsigned char* vtoc = sectors.data() + sector_at(dos33_sector_number(dos33_catalog_track, 0));
    const std::uint32_t t = number / dos33_sectors_per_track, s = number % dos33_sectors_per_track;
    if (free)
        vtoc[bit_map_byte(t, s)] |= bit_map_bit(s);
    else
        vtoc[bit_map_byte(t, s)] &= static_cast<unsigned char>(~bit_map_bit(s));
}

// Records which check failed and for which file, with an empty name for checks about the whole
// disk; callers still return -1 themselves.
bool fail(dos33_add_outcome& outcome, dos33_add_status status, const std::string& name)
{
    outcome.status = status;
    outcome.name = name;
    return false;
}

} // namespace

int dos33_add_files(std::span<unsigned char> sectors, const dos33_volume_view& volume,
                    const std::vector<dos33_file>& files, bool replace, dos33_add_outcome& outcome)
{
    // Cleared first so nothing from an earlier call stays, with one false in replaced for each
    // file.
    outcome = dos33_add_outcome{};
    outcome.replaced.assign(files.size(), false);
    outcome.entries_free = volume.free_entries;
    // Refused before anything else: a sector in use but marked free could be handed to a new file
    // and overwrite data.
    if (volume.free_but_used != 0) {
        fail(outcome, dos33_add_status::marked_free, "");
        return -1;
    }

    // For each file, the catalog entry it will replace, or null when it needs a new entry.
    std::vector<const dos33_read_entry*> old(files.size(), nullptr);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const dos33_file& file = files[i];
        if (!dos33_name_is_valid(file.name) || file.data.size() > dos33_max_binary_size) {
            fail(outcome, dos33_add_status::invalid, file.name);
            return -1;
        }
        for (std::size_t j = 0; j < i; ++j)
            if (files[j].name == file.name) {
                fail(outcome, dos33_add_status::invalid, file.name);
                return -1;
            }
        old[i] = dos33_find_file(volume, file.name);
        if (old[i] == nullptr) {
            ++outcome.entries_needed;
            continue;
        }
        // The checks run in a fixed order: name_taken when replacing was not asked, then
        // not_binary, then locked. Each failure falls to the return below; only an unlocked B file
        // under replace goes on.
        if (!replace)
            fail(outcome, dos33_add_status::name_taken, file.name);
        else if (!old[i]->is_binary())
            fail(outcome, dos33_add_status::not_binary, file.name);
        else if (old[i]->locked)
            fail(outcome, dos33_add_status::locked, file.name);
        else {
            outcome.replaced[i] = true;
            continue;
        }
        return -1;
    }

    // Who owns what: what stays, and what the replaced files give up.
    std::vector<char> owned(max_sectors, 0), released(max_sectors, 0);
    // The VTOC and every catalog sector, including the room past the catalog's end, are owned, so
    // no file is ever put there.
    owned[dos33_sector_number(dos33_catalog_track, 0)] = 1;
    for (std::uint16_t n : volume.catalog)
        owned[n] = 1;
    for (std::size_t f = 0; f < volume.files.size(); ++f) {
        const dos33_read_entry& file = volume.files[f];
        bool going = false;
        for (std::size_t i = 0; i < files.size(); ++i)
            going = going || old[i] == &file;
        // A file being replaced gives its T/S lists and written data sectors to released rather
        // than owned; 0 in its data means never written and names no sector.
        std::vector<char>& mark = going ? released : owned;
        for (std::uint16_t n : file.lists)
            mark[n] = 1;
        for (std::uint16_t n : file.data)
            if (n != 0)
                mark[n] = 1;
    }
    std::vector<std::uint16_t> free_order;
    // Candidates come in allocation order: a released sector, or one that nothing owns and the bit
    // map marks free, on the volume's own tracks.
    for (std::uint16_t n : dos33_allocation_order)
        if (n / dos33_sectors_per_track < volume.tracks &&
            (released[n] || (!owned[n] && dos33_sector_is_free(sectors, n / dos33_sectors_per_track,
                                                                n % dos33_sectors_per_track))))
            free_order.push_back(n);
    outcome.sectors_free = static_cast<std::uint32_t>(free_order.size());
    for (const dos33_file& file : files)
        outcome.sectors_needed += dos33_binary_sectors(file.data.size());

    // Both counts are checked before any write, so a refusal leaves the sectors untouched.
    if (outcome.entries_needed > outcome.entries_free) {
        fail(outcome, dos33_add_status::catalog_full, "");
        return -1;
    }
    if (outcome.sectors_needed > outcome.sectors_free) {
        fail(outcome, dos33_add_status::no_room, "");
        return -1;
    }

    // From here nothing fails.
    for (std::uint32_t n = 0; n < max_sectors; ++n)
        if (released[n]) {
            // A released sector is zeroed and marked free before the new files are written, so the
            // new files may reuse it.
            std::memset(sectors.data() + sector_at(n), 0, dos33_sector_size);
            set_free(sectors, static_cast<std::uint16_t>(n), true);
        }
    // The entries free, by their place in the catalog's entries.
    constexpr int per_sector = dos33_entries_per_catalog_sector;
    // Entry i lies in catalog sector i / 7 at its index i % 7; with i = 9, that is index 2 of the
    // second sector.
    const auto entry_at = [&](int i) {
        return sectors.data() + sector_at(volume.catalog[static_cast<std::size_t>(i / per_sector)]) +
               catalog_entries + entry_size * (i % per_sector);
    };
    const int entries = static_cast<int>(volume.catalog.size()) * per_sector;
    // Deleted entries anywhere, and every entry from the old end on, are usable, in catalog order.
    std::vector<int> unused_entries;
    for (int i = 0; i < entries; ++i)
        if ((volume.end_entry >= 0 && i >= volume.end_entry) || entry_at(i)[entry_list_track] == entry_deleted)
            unused_entries.push_back(i);
    // taken counts the sectors handed out so far; each file takes the next count sectors of
    // free_order.
    std::size_t taken = 0, next_entry = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const dos33_file& file = files[i];
        const std::uint32_t count = dos33_binary_sectors(file.data.size());
        put_binary_file(sectors.data(), file, &free_order[taken]);
        for (std::uint32_t k = 0; k < count; ++k)
            set_free(sectors, free_order[taken + k], false);
        // A replacing file writes over the old entry; a new file takes the next unused one.
        unsigned char* entry = old[i] != nullptr ? sectors.data() + sector_at(old[i]->entry_sector) + catalog_entries +
                                                       entry_size * old[i]->entry_index
                                                 : entry_at(unused_entries[next_entry++]);
        put_entry(entry, file, free_order[taken], count);
        taken += count;
    }
    // The end again after the last entry taken past it, where DOS stops.
    const int last = next_entry == 0 ? -1 : unused_entries[next_entry - 1];
    // When an entry at or past the old end was taken, DOS must stop after it: with end_entry 10
    // and entries 10 and 11 taken, entry 12 gets track 0. If that entry was the room's last, the
    // last sector's chain is cut instead.
    if (volume.end_entry >= 0 && last >= volume.end_entry) {
        if (last + 1 < entries)
            entry_at(last + 1)[entry_list_track] = 0;
        else {
            unsigned char* catalog = sectors.data() + sector_at(volume.catalog.back());
            catalog[next_track] = 0;
            catalog[next_sector] = 0;
        }
    }
    std::uint32_t free_after = 0;
    for (std::uint32_t t = 0; t < volume.tracks; ++t)
        for (std::uint32_t s = 0; s < dos33_sectors_per_track; ++s)
            free_after += dos33_sector_is_free(sectors, t, s) ? 1 : 0;
    // Counted from the bit map after writing: 35 tracks with 400 free give 560 - 400 = 160.
    outcome.sectors_used = volume.tracks * dos33_sectors_per_track - free_after;
    return 0;
}
