// Fuzz target over the DOS 3.3 reader and what trusts it: the input is
// taken as a disk's sectors in DOS order and, put in DOS order, in ProDOS
// order. A disk the reader takes must give every file's bytes from its own
// sectors; without a reason of sectors in use marked free, have every
// sector it reads (the VTOC, the catalog up to its end, every file's) marked
// in use in the bit map, and with one, be refused by the adder unchanged;
// and stay a disk the reader takes once files have been added to it
// (replacing one of their names), with those files in it, every other
// file's bytes as they were and no sector in use marked free.
#include "dos33/dos33_reader.h"
#include "dos33/dos33_update.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

using bytes = std::vector<unsigned char>;

void check_disk(std::span<const unsigned char> sectors)
{
    dos33_volume_view volume;
    std::string reason;
    if (dos33_read_volume(sectors, volume, reason) != 0) {
        check(!reason.empty() && volume.files.empty());
        return;
    }
    check(volume.tracks * dos33_track_size <= sectors.size());
    check(volume.free_but_used <= volume.free_sectors);
    check((volume.free_but_used == 0) == volume.free_but_used_reason.empty());
    check(volume.catalog_read >= 1 && volume.catalog_read <= volume.catalog.size());
    if (volume.free_but_used_reason.empty()) {
        const auto in_use = [&](std::uint16_t n) {
            return !dos33_sector_is_free(sectors, n / dos33_sectors_per_track, n % dos33_sectors_per_track);
        };
        check(in_use(dos33_sector_number(dos33_catalog_track, 0)));
        for (std::size_t i = 0; i < volume.catalog_read; ++i)
            check(in_use(volume.catalog[i]));
        for (const dos33_read_entry& f : volume.files) {
            for (std::uint16_t n : f.lists)
                check(in_use(n));
            for (std::uint16_t n : f.data)
                check(n == 0 || in_use(n));
        }
    }
    // The room past the catalog's end is marked in use too.
    for (std::size_t i = volume.catalog_read; i < volume.catalog.size(); ++i)
        check(!dos33_sector_is_free(sectors, volume.catalog[i] / dos33_sectors_per_track,
                                    volume.catalog[i] % dos33_sectors_per_track));
    std::vector<std::pair<std::string, bytes>> files;
    for (const dos33_read_entry& f : volume.files) {
        for (std::uint16_t n : f.lists)
            check(n < volume.tracks * dos33_sectors_per_track);
        for (std::uint16_t n : f.data)
            check(n < volume.tracks * dos33_sectors_per_track);
        bytes data;
        dos33_read_file(sectors, f, data);
        check(f.is_binary() ? data.size() == f.length : data.size() == f.data.size() * dos33_sector_size);
        files.emplace_back(f.name, std::move(data));
    }

    static const bytes graphic(576, 0x55);
    static const bytes page(dos33_page_bytes, 0x2A);
    const std::vector<dos33_file> add = {{"FUZZ.HEART", dos33_minipix_address, graphic},
                                         {"FUZZ.SET.A", dos33_page_address, page}};
    bytes changed(sectors.begin(), sectors.end());
    dos33_add_outcome outcome;
    if (dos33_add_files(changed, volume, add, true, outcome) != 0) {
        check(bytes(sectors.begin(), sectors.end()) == changed);
        check((outcome.status == dos33_add_status::marked_free) == (volume.free_but_used != 0));
        return;
    }
    check(volume.free_but_used == 0);
    dos33_volume_view after;
    check(dos33_read_volume(changed, after, reason) == 0);
    check(after.free_but_used == 0);
    for (const dos33_file& f : add) {
        const dos33_read_entry* e = dos33_find_file(after, f.name);
        check(e != nullptr && e->load_address == f.load_address);
        bytes data;
        dos33_read_file(changed, *e, data);
        check(data == bytes(f.data.begin(), f.data.end()));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i].first;
        if (name == "FUZZ.HEART" || name == "FUZZ.SET.A")
            continue;
        // Names may repeat on a disk of another maker: the file is found by
        // its catalog entry.
        const dos33_read_entry& old = volume.files[i];
        const dos33_read_entry* e = nullptr;
        for (const dos33_read_entry& f : after.files)
            if (f.entry_sector == old.entry_sector && f.entry_index == old.entry_index)
                e = &f;
        check(e != nullptr);
        bytes data;
        dos33_read_file(changed, *e, data);
        check(data == files[i].second);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> input(data, size);
    check_disk(input);
    bytes dos_order;
    dos33_from_prodos_order(input, dos_order);
    check_disk(dos_order);
    return 0;
}
