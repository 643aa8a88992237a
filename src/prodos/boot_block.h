// The boot block of every volume written here: a few 6502 instructions that
// say, when the disk is started, that it holds data only.
//
// Block 0 holds, in its first 256 bytes, the boot code of boot/boot_code.h
// with the message "VANTREL DATA DISK", $8D (return), "START FROM A
// PRODOS DISK"; the rest of block 0 and all of block 1 are zero.
#pragma once

#include "boot/boot_code.h"
#include "prodos/prodos_volume.h"

#include <array>
#include <cstdint>
#include <string_view>

// The message, '\r' for the return between its lines; stored with the high
// bit of every character set, ended by a zero.
constexpr std::string_view boot_message = "VANTREL DATA DISK\rSTART FROM A PRODOS DISK";

using boot_block_bytes = std::array<unsigned char, prodos_block_size>;

constexpr boot_block_bytes make_boot_block()
{
    static_assert(boot_message.size() <= boot_max_message);
    const boot_sector_bytes sector = make_boot_sector(boot_message);
    boot_block_bytes block{};
    for (std::size_t at = 0; at < sector.size(); ++at)
        block[at] = sector[at];
    return block;
}

// Block 0 of every volume; block 1 is left zero.
inline constexpr boot_block_bytes prodos_boot_block = make_boot_block();

static_assert(prodos_boot_block[0] == 0x01, "the Disk II ROM must read one sector");
static_assert(boot_message_address - boot_load_address + boot_message.size() < boot_rom_bytes,
              "code, message and its end must lie in the 256 bytes the Disk II ROM loads");

// Writes the boot block over blocks 0 and 1 of image, which must hold them.
void prodos_put_boot_block(unsigned char* image);
