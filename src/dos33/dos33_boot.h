// The boot code in track 0 sector 0 of every DOS 3.3 disk written here: a
// few 6502 instructions that say, when the disk is started, what it holds,
// and that it has no DOS to start.
//
// The code and its message lie in the one sector, as boot/boot_code.h
// draws it; the message is at most 223 characters.
#pragma once

#include "boot/boot_code.h"
#include "dos33/dos33_disk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::uint16_t dos33_boot_load_address = boot_load_address;
constexpr std::uint16_t dos33_boot_entry_address = boot_entry_address;
constexpr std::uint16_t dos33_boot_wait_address = boot_wait_address;
constexpr std::uint16_t dos33_boot_message_address = boot_message_address;
constexpr std::size_t dos33_boot_max_message = boot_max_message;

// The message says what the disk holds: a line for each kind of file on
// it, none for a kind it lacks ("1 HI-RES PAGE" in the singular), then
// that there is no DOS on it. '\r' for the return between lines; no line
// longer than 40 characters, the width of the screen:
//
//   VANTREL DATA DISK OF DOS 3.3 B FILES:
//     G CLIP ART GRAPHICS, LOADED AT $5800
//     P HI-RES PAGES, LOADED AT $2000
//     O OTHER FILES
//   (or "  NO FILES" for a disk of none)
//
//   THERE IS NO DOS ON IT: START FROM A
//   DOS 3.3 DISK, THEN CATALOG AND BLOAD
std::string dos33_boot_message(int graphics, int pages, int others);

using dos33_sector_bytes = std::array<unsigned char, dos33_sector_size>;
static_assert(dos33_sector_size == boot_rom_bytes);

// The sector of the boot code and that message: empty when the message
// does not fit.
constexpr dos33_sector_bytes make_dos33_boot_sector(std::string_view message)
{
    return make_boot_sector(message);
}
