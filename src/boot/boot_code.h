// The boot code of every disk written here, ProDOS or DOS 3.3: a few 6502
// instructions that clear the screen, print a message and wait, so that a
// disk started says what it is.
//
// Loaded at $800 and entered at $801, either way an Apple II starts a disk:
//  - the Disk II boot ROM reads physical sector 0 of track 0 (a DOS 3.3
//    disk's track 0 sector 0, the first 256 bytes of a ProDOS volume's block
//    0) to $800, reads as many more sectors as byte $800 gives (1: no
//    more), and jumps to $801;
//  - the firmware of a block device (ProDOS, SmartPort) reads all of block
//    0 to $800 and jumps to $801.
// X holds slot * 16 either way. The Disk II ROM leaves the drive's motor
// running when it jumps, so the code turns it off first, reading the
// slot's $C088 (motor off) through X, before anything changes X; then it
// no longer uses X's value. The code and its message lie in the first 256
// bytes, and nothing in them depends on where the rest went.
//
//   $800  01         sector count for the Disk II ROM; ProDOS's mark of block 0
//   $801  BD 88 C0   LDA $C088,X     drive motor off ($C0E8 for slot 6)
//   $804  20 84 FE   JSR SETNORM     normal (not inverse) text
//   $807  20 2F FB   JSR INIT        text mode, page 1, the whole screen as window
//   $80A  20 93 FE   JSR SETVID      output to the screen again (after PR#6, CSW
//                                    still points at the slot: COUT would boot anew)
//   $80D  20 58 FC   JSR HOME        clear the window, cursor top left
//   $810  A2 00      LDX #$00
//   $812  BD 20 08   LDA $0820,X     next character of the message
//   $815  F0 06      BEQ $081D       0 ends it
//   $817  20 ED FD   JSR COUT        print it (COUT keeps X)
//   $81A  E8         INX
//   $81B  D0 F5      BNE $0812
//   $81D  4C 1D 08   JMP $081D       wait here until reset or power-off
//   $820  message    Apple II text, high bit set, returns ($8D) between its
//                    lines, then 00
//   ...              zero to the end of the sector
//
// The message is at most 223 characters, so that X, counting from 0, never
// wraps before the 0 that ends it and it all lies in the sector. The
// monitor routines are the same on every Apple II from the II Plus on;
// SETNORM, INIT and SETVID are what the monitor's own RESET calls first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::uint16_t boot_load_address = 0x0800;
constexpr std::uint16_t boot_entry_address = 0x0801;
constexpr std::uint16_t boot_wait_address = 0x081D; // the JMP to itself
constexpr std::uint16_t boot_message_address = 0x0820;
constexpr std::uint32_t boot_rom_bytes = 256; // what the Disk II ROM loads
constexpr std::size_t boot_max_message = 223; // and its 0 end the sector

// The Disk II's soft switch the code reads, at $C080 + slot * 16 + 8: the
// drive's motor off.
constexpr std::uint16_t disk_ii_motor_off = 0xC088;

// Apple II monitor entry points the boot code calls.
constexpr std::uint16_t monitor_setnorm = 0xFE84;
constexpr std::uint16_t monitor_init = 0xFB2F;
constexpr std::uint16_t monitor_setvid = 0xFE93;
constexpr std::uint16_t monitor_home = 0xFC58;
constexpr std::uint16_t monitor_cout = 0xFDED;

using boot_sector_bytes = std::array<unsigned char, boot_rom_bytes>;

// The sector of that code and message ('\r' for the return between its
// lines): all zeros when the message does not fit.
constexpr boot_sector_bytes make_boot_sector(std::string_view message)
{
    constexpr auto lo = [](std::uint16_t address) { return static_cast<unsigned char>(address & 0xFF); };
    constexpr auto hi = [](std::uint16_t address) { return static_cast<unsigned char>(address >> 8); };
    constexpr unsigned char jsr = 0x20, ldx_immediate = 0xA2, lda_absolute_x = 0xBD, beq = 0xF0,
                            inx = 0xE8, bne = 0xD0, jmp_absolute = 0x4C;
    constexpr std::uint16_t loop = 0x0812;      // the LDA of the message
    constexpr std::uint16_t after_beq = 0x0817; // a branch counts from the next instruction
    constexpr std::uint16_t after_bne = boot_wait_address;

    const unsigned char code[] = {
        0x01,
        lda_absolute_x, lo(disk_ii_motor_off), hi(disk_ii_motor_off),
        jsr, lo(monitor_setnorm), hi(monitor_setnorm),
        jsr, lo(monitor_init), hi(monitor_init),
        jsr, lo(monitor_setvid), hi(monitor_setvid),
        jsr, lo(monitor_home), hi(monitor_home),
        ldx_immediate, 0x00,
        lda_absolute_x, lo(boot_message_address), hi(boot_message_address), // $812
        beq, static_cast<unsigned char>(boot_wait_address - after_beq),        // $815, forward
        jsr, lo(monitor_cout), hi(monitor_cout),                               // $817
        inx,                                                                   // $81A
        bne, static_cast<unsigned char>(loop - after_bne + 0x100),             // $81B, back
        jmp_absolute, lo(boot_wait_address), hi(boot_wait_address),            // $81D
    };
    static_assert(sizeof code == boot_message_address - boot_load_address);

    if (message.size() > boot_max_message)
        return boot_sector_bytes{};
    boot_sector_bytes sector{};
    std::size_t at = 0;
    for (unsigned char byte : code)
        sector[at++] = byte;
    for (char c : message)
        sector[at++] = static_cast<unsigned char>(static_cast<unsigned char>(c) | 0x80);
    sector[at] = 0;
    return sector;
}

static_assert(make_boot_sector("")[0] == 0x01, "the Disk II ROM must read one sector");
static_assert(boot_message_address - boot_load_address + boot_max_message < boot_rom_bytes,
              "code, message and its end must lie in the sector the Disk II ROM loads");
