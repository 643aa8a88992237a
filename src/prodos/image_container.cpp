// Volumes taken out of their image files and put back.
#include "prodos/image_container.h"

#include "prodos/prodos_volume.h"

#include <array>
#include <cstring>

namespace {

constexpr std::size_t sector_size = 256;
// A track is 16 sectors of 256 bytes, 4096 bytes, so it holds exactly eight 512-byte blocks; block
// b lies on track b / 8.
constexpr std::size_t track_size = 16 * sector_size;
// The header must reach at least this far, so that every field read below, up to the length at
// $1C, lies inside the file.
constexpr std::size_t two_img_least_header = 64;
constexpr std::uint32_t two_img_dos_order = 0;
constexpr std::uint32_t two_img_prodos_order = 1;
constexpr std::uint32_t two_img_locked = 0x80000000u;

// The DOS 3.3 sector holding each 256-byte half of a block, by b % 8.
constexpr std::array<std::array<int, 2>, 8> dos_sectors = {{
    {0, 14}, {13, 12}, {11, 10}, {9, 8}, {7, 6}, {5, 4}, {3, 2}, {1, 15},
}};

std::uint32_t u16(const unsigned char* p)
{
    // Little-endian: the first byte is the low one. The bytes 40 00 give 64.
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

std::uint32_t u32(const unsigned char* p)
{
    // Two 16-bit halves joined, low half first: the bytes 00 02 00 00 give 512.
    return u16(p) | u16(p + 2) << 16;
}

char lower(char c)
{
    // Only the ASCII capitals are lowered, so the table's suffixes must be ASCII and written in
    // lower case.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_in_any_case(const char* text, const char* lower_case)
{
    for (; *text != '\0' && *lower_case != '\0'; ++text, ++lower_case)
        if (lower(*text) != *lower_case)
            return false;
    // True only when both strings end together: ".PO" matches ".po", but ".POX" and ".P" do not.
    return *text == *lower_case;
}

bool ends_with(const char* path, const char* suffix)
{
    const std::size_t n = std::strlen(path);
    const std::size_t m = std::strlen(suffix);
    // At least one character must come before the suffix, so a name that is its extension alone,
    // ".po", gives no container.
    if (n <= m)
        return false;
    const char before = path[n - m - 1];
    // A suffix right after a separator is a hidden name such as "dir/.po", not an extension, so it
    // is refused.
    return same_in_any_case(path + n - m, suffix) && before != '/' && before != '\\' && before != ':';
}

// Offset in a DOS-order image of byte 0 of the half'th half of block b.
std::size_t dos_offset(std::size_t b, int half)
{
    // Block 9, half 1: track 9 / 8 = 1 gives 4096; 9 % 8 = 1 gives DOS sector 12, 3072 bytes more;
    // so the half starts at 7168.
    return b / 8 * track_size + static_cast<std::size_t>(dos_sectors[b % 8][static_cast<std::size_t>(half)]) * sector_size;
}

void from_dos_order(std::span<const unsigned char> dos, std::vector<unsigned char>& blocks)
{
    // The caller has checked that dos is a whole number of blocks, so the loop below writes every
    // byte of blocks.
    blocks.assign(dos.size(), 0);
    for (std::size_t b = 0; b < dos.size() / prodos_block_size; ++b)
        for (int half = 0; half < 2; ++half)
            std::memcpy(blocks.data() + b * prodos_block_size + static_cast<std::size_t>(half) * sector_size,
                        dos.data() + dos_offset(b, half), sector_size);
}

} // namespace

bool prodos_container_of_extension(const char* extension, prodos_container& container)
{
    // The table's suffixes carry their dot, so only an extension given with its dot, ".PO", can
    // match.
    for (const prodos_image_suffix& known : prodos_image_suffixes)
        if (same_in_any_case(extension, known.suffix)) {
            container = known.container;
            return true;
        }
    return false;
}

bool prodos_container_of(const char* path, prodos_container& container)
{
    for (const prodos_image_suffix& known : prodos_image_suffixes)
        if (ends_with(path, known.suffix)) {
            container = known.container;
            return true;
        }
    return false;
}

bool prodos_shows_volume_directory(const unsigned char* key)
{
    // Bytes 0 and 1 are the previous-block pointer, which must be 0. In byte 4, storage type $F
    // marks a volume directory header, and the low four bits, the name's length, must not be 0.
    return u16(key) == 0 && (key[4] >> 4) == 0xF && (key[4] & 0x0F) != 0;
}

bool prodos_is_thirteen_sector(prodos_container container, std::size_t size)
{
    // Only a .do or .dsk of 116480 bytes counts as a 13-sector disk; a .po or .2mg of that size
    // goes on to the other checks.
    return container == prodos_container::thirteen_sector ||
           ((container == prodos_container::dos_order || container == prodos_container::dos_order_or_blocks) &&
            size == dos32_13_sector_bytes);
}

std::string prodos_not_dos_order_size(std::size_t size)
{
    return "a DOS-order image must be 143360 bytes (140k), not " + std::to_string(size);
}

int prodos_locate_volume(std::span<const unsigned char> file, prodos_container container,
                         prodos_image_layout& layout, std::string& reason)
{
    // Until a check changes it, the layout is the whole file in ProDOS order. A failure returns
    // whatever layout had been set so far.
    layout = prodos_image_layout{0, file.size(), false};
    if (container == prodos_container::woz || container == prodos_container::nib)
        return reason = "a WOZ or nibble image holds tracks, not blocks", -1;
    if (prodos_is_thirteen_sector(container, file.size()))
        return reason = prodos_thirteen_sector_reason, -1;
    if (container == prodos_container::two_img) {
        if (file.size() < two_img_least_header || std::memcmp(file.data(), "2IMG", 4) != 0)
            return reason = "not a 2IMG image: no 2IMG header", -1;
        const std::uint32_t header_size = u16(file.data() + 0x08);
        const std::uint32_t format = u32(file.data() + 0x0C);
        const std::uint32_t flags = u32(file.data() + 0x10);
        const std::uint32_t offset = u32(file.data() + 0x18);
        std::uint32_t length = u32(file.data() + 0x1C);
        // When the length is 0 in a ProDOS-order image, the block count at $14 gives it instead:
        // 280 blocks give 143360 bytes.
        if (format == two_img_prodos_order && length == 0) // some leave it to the block count
            length = u32(file.data() + 0x14) * prodos_block_size;
        // The offset is checked against the file's size before file.size() - offset is formed, so
        // that subtraction cannot wrap round.
        if (header_size < two_img_least_header || offset < header_size || offset > file.size() ||
            length > file.size() - offset)
            return reason = "the 2IMG header's data lies outside the file", -1;
        if (format != two_img_dos_order && format != two_img_prodos_order)
            return reason = "the 2IMG image holds nibbles, not blocks", -1;
        if ((flags & two_img_locked) != 0)
            return reason = "the 2IMG header marks the image locked", -1;
        if (format == two_img_dos_order && length != prodos_140k_bytes)
            return reason = "a DOS-order 2IMG image must hold 143360 bytes", -1;
        layout = {offset, length, format == two_img_dos_order};
    } else if (container == prodos_container::dos_order && file.size() != prodos_140k_bytes) {
        return reason = prodos_not_dos_order_size(file.size()), -1;
    } else if (container == prodos_container::dos_order ||
               (container == prodos_container::dos_order_or_blocks && file.size() == prodos_140k_bytes)) {
        layout.dos_order = true;
    }

    // The checks above keep offset + length within the file. Without a header, the volume is the
    // whole file.
    const std::span<const unsigned char> volume = file.subspan(layout.offset, layout.length);
    if (volume.size() % prodos_block_size != 0)
        return reason = "not a whole number of 512-byte blocks", -1;
    // A .dsk of 140k is taken in ProDOS order when only that order shows a
    // volume directory at block 2; the start of the block is in the first
    // half's sector.
    if (container == prodos_container::dos_order_or_blocks && layout.dos_order &&
        !prodos_shows_volume_directory(volume.data() + dos_offset(2, 0)) &&
        prodos_shows_volume_directory(volume.data() + 2 * prodos_block_size))
        layout.dos_order = false;
    return 0;
}

int prodos_unpack_image(std::span<const unsigned char> file, prodos_container container, prodos_image_layout& layout,
                        std::vector<unsigned char>& blocks, std::string& reason)
{
    // blocks is cleared first, so that after a failure it holds nothing.
    blocks.clear();
    if (prodos_locate_volume(file, container, layout, reason) != 0)
        return -1;
    const std::span<const unsigned char> volume = file.subspan(layout.offset, layout.length);
    if (layout.dos_order)
        from_dos_order(volume, blocks);
    else
        blocks.assign(volume.begin(), volume.end());
    return 0;
}

void prodos_put_back(std::span<unsigned char> file, const prodos_image_layout& layout,
                     std::span<const unsigned char> blocks)
{
    // With no blocks, for instance when nothing was unpacked, the file is left untouched.
    if (blocks.empty())
        return;
    // file must hold layout.offset plus the blocks' length. The layout comes from locating the
    // volume in this same file.
    unsigned char* volume = file.data() + layout.offset;
    if (!layout.dos_order) {
        std::memcpy(volume, blocks.data(), blocks.size());
        return;
    }
    // The inverse of from_dos_order: each block's halves go back to their two DOS sectors.
    for (std::size_t b = 0; b < blocks.size() / prodos_block_size; ++b)
        for (int half = 0; half < 2; ++half)
            std::memcpy(volume + dos_offset(b, half),
                        blocks.data() + b * prodos_block_size + static_cast<std::size_t>(half) * sector_size,
                        sector_size);
}

void prodos_pack_image(std::span<const unsigned char> file, const prodos_image_layout& layout,
                       std::span<const unsigned char> blocks, std::vector<unsigned char>& packed)
{
    // The whole file is copied first, so the 2IMG header, comment and creator data come out byte
    // for byte.
    packed.assign(file.begin(), file.end());
    prodos_put_back(packed, layout, blocks);
}
