// Fuzz target over the decoder of WOZ and nibble images and the opener
// that reads the disk decoded: the first byte chooses the format (bit 0
// clear a .woz, set a .nib) and, by bit 1, whether a WOZ image's CRC is set
// right before it is read, so that mutations reach the chunks and tracks;
// the rest is the file. A decoded disk is always 140k
// of sectors, a sector marked as read only when it decoded; a refused file
// always says why; an opened disk's files are all readable.
#include "inputs/disk_image_reader.h"
#include "prodos/nibble_image.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void read_entries(const opened_disk_image& disk, const std::vector<prodos_read_entry>& entries, int depth)
{
    check(depth < 64);
    std::vector<unsigned char> data;
    for (const prodos_read_entry& e : entries) {
        if (e.is_directory())
            read_entries(disk, e.entries, depth + 1);
        else
            (void)disk.read_file(e, data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool nib = (data[0] & 1) != 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    if (!nib && (data[0] & 2) != 0 && bytes.size() >= 12) {
        const std::uint32_t crc = nibble_crc32(std::span(bytes).subspan(12));
        for (std::size_t i = 0; i < 4; ++i)
            bytes[8 + i] = static_cast<unsigned char>(crc >> (8 * i));
    }
    const std::span<const unsigned char> file(bytes);
    nibble_disk decoded;
    std::string reason;
    if (nibble_decode(file, nib ? nibble_format::nib : nibble_format::woz, decoded, reason) != 0) {
        check(!reason.empty());
        return 0;
    }
    check(decoded.sectors.size() == nibble_image_bytes / nibble_track_bytes * 4096);
    for (std::size_t n = 0; n < decoded.damage.size(); ++n)
        if (decoded.damage[n] != sector_damage::none)
            for (std::size_t i = 0; i < 256; ++i)
                check(decoded.sectors[n * 256 + i] == 0);

    opened_disk_image disk;
    reason.clear();
    if (open_disk_image(file, nib ? prodos_container::nib : prodos_container::woz, disk, reason) != 0) {
        check(!reason.empty());
        return 0;
    }
    read_entries(disk, disk.volume.entries, 0);
    return 0;
}
