// The boot block of every volume written here: a few 6502 instructions that
// say, when the disk is started, that it holds data only.
//
// Block 0, loaded at $800 and entered at $801, either way an Apple II starts
// a disk:
//  - the Disk II boot ROM reads physical sector 0 of track 0, the first 256
//    bytes of block 0 in ProDOS order, to $800, reads as many sectors as
//    byte $800 gives (1: no more), and jumps to $801;
//  - the firmware of a block device (ProDOS, SmartPort) reads all of block
//    0 to $800 and jumps to $801.
// X holds slot * 16 either way; the code does not use it. So the code and
// its message lie in the first 256 bytes, and nothing in them depends on
// where the rest of the block went.
//
//   $800  01         sector count for the Disk II ROM; ProDOS's mark of block 0
//   $801  20 84 FE   JSR SETNORM     normal (not inverse) text
//   $804  20 2F FB   JSR INIT        text mode, page 1, the whole screen as window
//   $807  20 93 FE   JSR SETVID      output to the screen again (after PR#6, CSW
//                                    still points at the slot: COUT would boot anew)
//   $80A  20 58 FC   JSR HOME        clear the window, cursor top left
//   $80D  A2 00      LDX #$00
//   $80F  BD 1D 08   LDA $081D,X     next character of the message
//   $812  F0 06      BEQ $081A       0 ends it
//   $814  20 ED FD   JSR COUT        print it (COUT keeps X)
//   $817  E8         INX
//   $818  D0 F5      BNE $080F
//   $81A  4C 1A 08   JMP $081A       wait here until reset or power-off
//   $81D  message    Apple II text, high bit set: "VANTREL DATA DISK", $8D
//                    (return), "START FROM A PRODOS DISK", then 00
//   $848  ...        zero to the end of block 0; block 1 is zero too
//
// The monitor routines are the same on every Apple II from the II Plus on;
// SETNORM, INIT and SETVID are what the monitor's own RESET calls first.
#pragma once

#include "prodos/prodos_volume.h"

#include <array>
#include <cstdint>
#include <string_view>

constexpr std::uint16_t boot_load_address = 0x0800;
constexpr std::uint16_t boot_entry_address = 0x0801;
constexpr std::uint16_t boot_wait_address = 0x081A;    // the JMP to itself
constexpr std::uint16_t boot_message_address = 0x081D;
constexpr std::uint32_t boot_rom_bytes = 256;          // what the Disk II ROM loads

// Apple II monitor entry points the boot code calls.
constexpr std::uint16_t monitor_setnorm = 0xFE84;
constexpr std::uint16_t monitor_init = 0xFB2F;
constexpr std::uint16_t monitor_setvid = 0xFE93;
constexpr std::uint16_t monitor_home = 0xFC58;
constexpr std::uint16_t monitor_cout = 0xFDED;

// The message, '\r' for the return between its lines; stored with the high
// bit of every character set, ended by a zero.
constexpr std::string_view boot_message = "VANTREL DATA DISK\rSTART FROM A PRODOS DISK";

using boot_block_bytes = std::array<unsigned char, prodos_block_size>;

constexpr boot_block_bytes make_boot_block()
{
    constexpr auto lo = [](std::uint16_t address) { return static_cast<unsigned char>(address & 0xFF); };
    constexpr auto hi = [](std::uint16_t address) { return static_cast<unsigned char>(address >> 8); };
    constexpr unsigned char jsr = 0x20, ldx_immediate = 0xA2, lda_absolute_x = 0xBD, beq = 0xF0,
                            inx = 0xE8, bne = 0xD0, jmp_absolute = 0x4C;
    constexpr std::uint16_t loop = 0x080F;      // the LDA
    constexpr std::uint16_t after_beq = 0x0814; // a branch counts from the next instruction
    constexpr std::uint16_t after_bne = boot_wait_address;

    const unsigned char code[] = {
        0x01,
        jsr, lo(monitor_setnorm), hi(monitor_setnorm),
        jsr, lo(monitor_init), hi(monitor_init),
        jsr, lo(monitor_setvid), hi(monitor_setvid),
        jsr, lo(monitor_home), hi(monitor_home),
        ldx_immediate, 0x00,
        lda_absolute_x, lo(boot_message_address), hi(boot_message_address), // $80F
        beq, static_cast<unsigned char>(boot_wait_address - after_beq),        // $812, forward
        jsr, lo(monitor_cout), hi(monitor_cout),                               // $814
        inx,                                                                   // $817
        bne, static_cast<unsigned char>(loop - after_bne + 0x100),             // $818, back
        jmp_absolute, lo(boot_wait_address), hi(boot_wait_address),            // $81A
    };
    static_assert(sizeof code == boot_message_address - boot_load_address);

    boot_block_bytes block{};
    std::size_t at = 0;
    for (unsigned char byte : code)
        block[at++] = byte;
    for (char c : boot_message)
        block[at++] = static_cast<unsigned char>(static_cast<unsigned char>(c) | 0x80);
    block[at] = 0;
    return block;
}

// Block 0 of every volume; block 1 is left zero.
inline constexpr boot_block_bytes prodos_boot_block = make_boot_block();

static_assert(prodos_boot_block[0] == 0x01, "the Disk II ROM must read one sector");
static_assert(boot_message_address - boot_load_address + boot_message.size() < boot_rom_bytes,
              "code, message and its end must lie in the 256 bytes the Disk II ROM loads");

// Writes the boot block over blocks 0 and 1 of image, which must hold them.
void prodos_put_boot_block(unsigned char* image);
