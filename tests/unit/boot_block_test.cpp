// The boot block, run on the tests' 6502 the two ways an Apple II starts a
// disk, and what it prints compared with the line written out here; and
// boot code gone wrong, to show that those checks catch it.
#include "mos6502.h"
#include "prodos/boot_block.h"
#include "prodos/prodos_volume.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// What the screen should show, as COUT receives it with bit 7 cleared: two
// lines, a return between them.
const std::string expected_text = "VANTREL DATA DISK\rSTART FROM A PRODOS DISK";

constexpr long boot_steps = 5000; // the message takes some 300
constexpr long wait_steps = 1000;

constexpr std::size_t message_offset = boot_message_address - boot_load_address;

constexpr std::uint8_t disk_ii_slot_6 = 0x60;
constexpr std::uint8_t block_device_slot_7 = 0x70;

std::string block_zero()
{
    return std::string(prodos_boot_block.begin(), prodos_boot_block.end());
}

std::string visible(const std::string& text)
{
    std::string shown;
    for (char c : text)
        shown += c == '\r' ? std::string("\\r") : std::string(1, c);
    return shown;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string all;
    for (const std::string& word : words)
        all += (all.empty() ? "" : " ") + word;
    return all;
}

// "READ $C0E8" for slot 6: the read of the slot's Disk II motor-off switch,
// $C088 + slot * 16, as the tests' 6502 records it.
std::string motor_off_read(std::uint8_t x)
{
    char text[16];
    std::snprintf(text, sizeof text, "READ $%04X", 0xC088u + x);
    return text;
}

// Everything that goes wrong when loaded is started at $801 with X = x and
// the rest of RAM fill: a fault, soft switches and monitor calls other than
// the motor turned off first, then the three that set the screen up, HOME
// and one COUT a character, other text, characters
// without bit 7 (which the screen shows flashing), and anything but
// standing still at one address of the first 256 bytes afterwards.
std::vector<std::string> boot_problems(const std::string& loaded, std::uint8_t x, unsigned char fill)
{
    std::vector<std::string> problems;
    mos6502_machine m = apple_boot_machine(loaded, x, fill);
    mos6502_run(m, boot_steps);
    if (!m.fault.empty())
        problems.push_back(m.fault);

    std::vector<std::string> expected_calls = {motor_off_read(x), "SETNORM", "INIT", "SETVID", "HOME"};
    expected_calls.insert(expected_calls.end(), expected_text.size(), "COUT");
    const std::size_t calls_before_waiting = m.calls.size();
    if (m.calls != expected_calls)
        problems.push_back("monitor calls: " + joined(m.calls).substr(0, 200));
    if (m.text != expected_text)
        problems.push_back("printed \"" + visible(m.text).substr(0, 200) + "\"");
    for (char c : m.cout_bytes)
        if ((static_cast<unsigned char>(c) & 0x80) == 0) {
            problems.push_back("printed a character without bit 7");
            break;
        }

    if (!m.fault.empty())
        return problems;

    const std::uint16_t waiting_at = m.pc;
    if (waiting_at != boot_wait_address)
        problems.push_back("PC after the message is not the wait loop");
    if (waiting_at < 0x801 || waiting_at >= 0x800 + boot_rom_bytes)
        problems.push_back("waits outside the first 256 bytes");
    for (long i = 0; i < wait_steps; ++i)
        if (!mos6502_step(m) || m.pc != waiting_at) {
            problems.push_back(m.fault.empty() ? "left the wait loop" : "left the wait loop: " + m.fault);
            break;
        }
    if (m.calls.size() != calls_before_waiting)
        problems.push_back("called the monitor while waiting");
    return problems;
}

// Writes to over the one occurrence of from in block (over its first bytes
// when to is shorter).
void patch(std::string& block, std::initializer_list<int> from, std::initializer_list<int> to)
{
    const std::string old_bytes(from.begin(), from.end());
    const std::string new_bytes(to.begin(), to.end());
    const std::size_t at = block.find(old_bytes);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(block.find(old_bytes, at + 1), std::string::npos);
    block.replace(at, new_bytes.size(), new_bytes);
}

TEST(BootBlock, ByteZeroTellsTheDiskIIRomToReadOneSector)
{
    EXPECT_EQ(prodos_boot_block[0], 0x01);
}

TEST(BootBlock, PrintsItsLineAndWaitsWhicheverWayItIsStarted)
{
    struct start {
        const char* what;
        std::size_t loaded; // bytes of block 0 at $800
        std::uint8_t x;
        unsigned char fill;
    };
    const start starts[] = {
        {"Disk II ROM, slot 6, RAM $FF", 256, disk_ii_slot_6, 0xFF},
        {"Disk II ROM, slot 5, RAM 0", 256, 0x50, 0x00},
        {"block device, slot 7, RAM $FF", 512, block_device_slot_7, 0xFF},
        {"block device, slot 5, RAM 0", 512, 0x50, 0x00},
    };
    for (const start& s : starts) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(boot_problems(block_zero().substr(0, s.loaded), s.x, s.fill), std::vector<std::string>{});
    }
}

TEST(BootBlock, TheChecksCatchBootCodeThatGoesWrong)
{
    struct broken {
        const char* what;
        void (*spoil)(std::string& block);
        std::size_t loaded;
        const char* problem; // the start of the first problem reported
    };
    const broken programs[] = {
        {"an opcode the 6502 here lacks (NOP)", [](std::string& b) { patch(b, {0x20, 0x84, 0xFE}, {0xEA}); },
         256, "unknown opcode $EA at $0804"},
        {"COUT1 called instead of COUT", [](std::string& b) { patch(b, {0x20, 0xED, 0xFD}, {0x20, 0xF0, 0xFD}); },
         256, "ran into I/O or ROM at $FDF0"},
        {"no HOME", [](std::string& b) { patch(b, {0x20, 0x58, 0xFC}, {0x20, 0x84, 0xFE}); }, 512,
         "monitor calls: READ $C0E8 SETNORM INIT SETVID SETNORM COUT"},
        {"X set before SETVID, which changes it",
         [](std::string& b) {
             patch(b, {0x20, 0x84, 0xFE, 0x20, 0x2F, 0xFB, 0x20, 0x93, 0xFE, 0x20, 0x58, 0xFC, 0xA2, 0x00},
                   {0xA2, 0x00, 0x20, 0x84, 0xFE, 0x20, 0x2F, 0xFB, 0x20, 0x93, 0xFE, 0x20, 0x58, 0xFC});
         },
         512, "monitor calls: READ $C0E8 SETNORM INIT SETVID HOME"},
        {"a character without bit 7", [](std::string& b) { b[message_offset] = 'V'; }, 256,
         "printed a character without bit 7"},
        {"starts over instead of waiting", [](std::string& b) { patch(b, {0x4C, 0x1D, 0x08}, {0x4C, 0x01, 0x08}); },
         512, "monitor calls: READ $C0E8 SETNORM INIT SETVID HOME COUT"},
        {"the motor left running", [](std::string& b) { patch(b, {0xBD, 0x88, 0xC0}, {0xBD, 0x00, 0x08}); }, 256,
         "monitor calls: SETNORM INIT"},
        {"the motor turned on ($C089) instead", [](std::string& b) { patch(b, {0xBD, 0x88, 0xC0}, {0xBD, 0x89, 0xC0}); },
         512, "monitor calls: READ $C0E9 SETNORM"},
        {"slot 6's switch read whatever the slot",
         [](std::string& b) { patch(b, {0xBD, 0x88, 0xC0}, {0xBD, 0xE8, 0xC0}); }, 256, "monitor calls: SETNORM"},
        {"the motor turned off after the screen is set up",
         [](std::string& b) {
             patch(b, {0xBD, 0x88, 0xC0, 0x20, 0x84, 0xFE}, {0x20, 0x84, 0xFE, 0xBD, 0x88, 0xC0});
         },
         512, "monitor calls: SETNORM READ $C0E8 INIT"},
    };
    for (const broken& p : programs) {
        SCOPED_TRACE(p.what);
        std::string block = block_zero();
        p.spoil(block);
        const std::vector<std::string> problems = boot_problems(block.substr(0, p.loaded), disk_ii_slot_6, 0xFF);
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems[0].substr(0, std::string(p.problem).size()), p.problem) << joined(problems);
    }
}

TEST(BootBlock, MessageInTheSecondHalfIsCaughtOnlyByTheDiskIIStart)
{
    // The message moved to $900, and LDA $0820,X made LDA $0900,X.
    std::string block = block_zero();
    const std::string message = block.substr(message_offset, 0x100 - message_offset);
    block.replace(0x100, 0x100, message + std::string(message_offset, '\0'));
    patch(block, {0xBD, 0x20, 0x08}, {0xBD, 0x00, 0x09});
    EXPECT_EQ(boot_problems(block, block_device_slot_7, 0xFF), std::vector<std::string>{});
    EXPECT_NE(boot_problems(block.substr(0, 256), disk_ii_slot_6, 0xFF), std::vector<std::string>{});
}

TEST(BootBlock, EveryWrittenVolumeStartsWithIt)
{
    const unsigned char text[] = {'H', 'I'};
    for (std::uint32_t total_blocks : {280u, 1600u, 65535u}) {
        SCOPED_TRACE(total_blocks);
        prodos_volume_description v;
        v.name = "DATA";
        v.entries.push_back(prodos_file("HELLO", 0x04, 0, {}, text));
        std::vector<unsigned char> image;
        ASSERT_EQ(prodos_write_volume(v, total_blocks, image), 0);

        const std::string blocks(image.begin(), image.begin() + 1024);
        EXPECT_EQ(blocks.substr(0, 512), block_zero());
        EXPECT_EQ(blocks.substr(512), std::string(512, '\0'));
        EXPECT_EQ(boot_problems(blocks.substr(0, 256), disk_ii_slot_6, 0xFF), std::vector<std::string>{});
        EXPECT_EQ(boot_problems(blocks.substr(0, 512), block_device_slot_7, 0x00), std::vector<std::string>{});
    }
}

} // namespace
