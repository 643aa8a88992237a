// The files a ProDOS volume comes in, and the volume's blocks taken out of
// them and put back.
//
// By the extension of the file's name, in any case:
//
//   .po .hdv   the blocks in ProDOS order, block 0 first, nothing else
//   .2mg       a 2IMG header, then the volume; all fields little-endian:
//                +$00  4  "2IMG"
//                +$04  4  creator
//                +$08  2  header size
//                +$0A  2  version
//                +$0C  4  image format: 0 DOS order, 1 ProDOS order, 2 nibbles
//                +$10  4  flags: bit 31 locked
//                +$14  4  blocks (ProDOS order)
//                +$18  4  offset of the data
//                +$1C  4  length of the data
//                +$20 ..  comment and creator data offsets and lengths
//              every byte outside the data (header, comment, creator data)
//              is kept as it was
//   .do .dsk   a 140k 5.25-inch disk in DOS 3.3 sector order: 35 tracks of
//              16 sectors of 256 bytes, track t sector s at 4096 t + 256 s.
//              ProDOS block b is track b / 8, its first half DOS sector
//              {0, 13, 11, 9, 7, 5, 3, 1}[b % 8], its second half
//              {14, 12, 10, 8, 6, 4, 2, 15}[b % 8]. A .dsk image of 140k in
//              which only ProDOS order shows a volume directory at block 2 is
//              taken in ProDOS order; a .dsk of another size is always.
//   .woz .nib  a 5.25-inch disk's tracks, nibbles or bits, which
//              prodos/nibble_image.h decodes to a DOS-order image
//   .d13       a 13-sector disk of DOS 3.2: 35 tracks of 13 sectors of 256
//              bytes (116480 bytes); refused as such, as is a .do or .dsk
//              of that size. Vantrel reads 16-sector disks only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr std::size_t prodos_140k_bytes = 143360;
constexpr std::size_t dos32_13_sector_bytes = 116480; // 35 tracks of 13 sectors of 256 bytes

enum class prodos_container {
    blocks,  // .po .hdv
    two_img, // .2mg
    dos_order_or_blocks, // .dsk
    dos_order, // .do
    // The tracks as the drive sees them (prodos/nibble_image.h), decoded to
    // a DOS-order image by the opener; never written.
    woz, // .woz
    nib, // .nib
    // A 13-sector disk of DOS 3.2, named to be refused as one.
    thirteen_sector, // .d13
};

// The image suffixes, each with its container: the one table every name
// of a disk image is told by, written in lower case and taken in any case.
struct prodos_image_suffix {
    const char* suffix; // ".po"
    prodos_container container;
};
inline constexpr prodos_image_suffix prodos_image_suffixes[] = {
    {".po", prodos_container::blocks},  {".hdv", prodos_container::blocks},
    {".2mg", prodos_container::two_img}, {".do", prodos_container::dos_order},
    {".dsk", prodos_container::dos_order_or_blocks}, {".woz", prodos_container::woz},
    {".nib", prodos_container::nib}, {".d13", prodos_container::thirteen_sector},
};

// The suffixes of the disk images Vantrel reads, as a refusal lists them:
// ".po, .hdv, .2mg, .do, .dsk", from the table (a 13-sector disk, refused
// as such, left out); a string of at most 127 characters.
constexpr std::array<char, 128> prodos_make_suffix_list()
{
    std::array<char, 128> list{};
    std::size_t at = 0;
    for (const prodos_image_suffix& known : prodos_image_suffixes) {
        if (known.container == prodos_container::thirteen_sector)
            continue;
        for (const char* c = at == 0 ? "" : ", "; *c != '\0'; ++c)
            list[at++] = *c;
        for (const char* c = known.suffix; *c != '\0'; ++c)
            list[at++] = *c;
    }
    return list;
}
inline constexpr std::array<char, 128> prodos_image_suffix_list = prodos_make_suffix_list();

// The container of an extension (".PO", ".dsk"), in any case; false when
// the table has none.
bool prodos_container_of_extension(const char* extension, prodos_container& container);

// The container the name's extension gives; false when it gives none (a
// name that is its extension alone, ".po", gives none).
bool prodos_container_of(const char* path, prodos_container& container);

// Whether the 512 bytes at key begin a volume directory: no previous block,
// a volume directory header with a name. Only the first 5 bytes are looked
// at; every reader of an image asks this one question.
bool prodos_shows_volume_directory(const unsigned char* key);

// Whether a file of size bytes in that container holds a 13-sector disk:
// a .d13, or a .do or .dsk of 116480 bytes. Such a file is refused with
// prodos_thirteen_sector_reason.
bool prodos_is_thirteen_sector(prodos_container container, std::size_t size);
inline constexpr const char prodos_thirteen_sector_reason[] =
    "a 13-sector DOS 3.2 disk image: Vantrel reads 16-sector disks only";

// Why a .do of size bytes is refused: "a DOS-order image must be 143360
// bytes (140k), not SIZE".
std::string prodos_not_dos_order_size(std::size_t size);

// Where the blocks lie in a file, and in which order.
struct prodos_image_layout {
    std::size_t offset = 0; // of the volume's bytes in the file
    std::size_t length = 0;
    bool dos_order = false;
};

// Finds the volume in file, a container of that kind: where its blocks lie
// and in which order. Gives -1, with reason a phrase to follow "NAME: ",
// when the file is no such container.
int prodos_locate_volume(std::span<const unsigned char> file, prodos_container container,
                         prodos_image_layout& layout, std::string& reason);

// Finds the volume in file, a container of that kind, and puts its blocks
// in ProDOS order into blocks. Gives -1, with reason a phrase to follow
// "NAME: ", when the file is no such container.
int prodos_unpack_image(std::span<const unsigned char> file, prodos_container container, prodos_image_layout& layout,
                        std::vector<unsigned char>& blocks, std::string& reason);

// Puts blocks (as many as unpacked) back into file, in the place and order
// of layout.
void prodos_put_back(std::span<unsigned char> file, const prodos_image_layout& layout,
                     std::span<const unsigned char> blocks);

// The file again with blocks (as many as unpacked) in the place and order
// of layout, every other byte of file as it was.
void prodos_pack_image(std::span<const unsigned char> file, const prodos_image_layout& layout,
                       std::span<const unsigned char> blocks, std::vector<unsigned char>& packed);
