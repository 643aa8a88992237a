// The boot code of the DOS 3.3 disks, run on the tests' 6502 as the Disk II
// ROM starts it, and what it prints compared with the lines written out
// here; and the sector gone wrong, to show that the checks catch it.
#include "dos33/dos33_boot.h"
#include "dos33/dos33_disk.h"
#include "mos6502.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

const std::string no_dos = "\rTHERE IS NO DOS ON IT: START FROM A\rDOS 3.3 DISK, THEN CATALOG AND BLOAD";

// Everything that goes wrong when sector is started at $801 with X = x and
// the rest of RAM fill, against the text expected on the screen.
std::vector<std::string> boot_problems(const std::string& sector, const std::string& expected_text, std::uint8_t x,
                                       unsigned char fill)
{
    std::vector<std::string> problems;
    mos6502_machine m = apple_boot_machine(sector, x, fill);
    mos6502_run(m, 10000);
    if (!m.fault.empty())
        return {m.fault};
    char motor_off[16]; // the slot's Disk II motor turned off first: $C0E8 for slot 6
    std::snprintf(motor_off, sizeof motor_off, "READ $%04X", 0xC088u + x);
    std::vector<std::string> expected_calls = {motor_off, "SETNORM", "INIT", "SETVID", "HOME"};
    expected_calls.insert(expected_calls.end(), expected_text.size(), "COUT");
    if (m.calls != expected_calls)
        problems.push_back(std::string("monitor calls: ").append(std::to_string(m.calls.size())));
    if (m.text != expected_text)
        problems.push_back("printed \"" + m.text + "\"");
    for (char c : m.cout_bytes)
        if ((static_cast<unsigned char>(c) & 0x80) == 0) {
            problems.push_back("printed a character without bit 7");
            break;
        }
    const std::uint16_t waiting_at = m.pc;
    for (int i = 0; i < 1000; ++i)
        if (!mos6502_step(m) || m.pc != waiting_at) {
            problems.push_back("left the wait loop");
            break;
        }
    if (waiting_at < 0x801 || waiting_at >= 0x900)
        problems.push_back("waits outside its sector");
    return problems;
}

std::string first_sector(const std::vector<dos33_file>& files)
{
    dos33_disk_description d;
    d.files = files;
    std::vector<unsigned char> disk;
    EXPECT_EQ(dos33_write_disk(d, disk), 0);
    if (disk.empty())
        return "";
    EXPECT_EQ(disk[0], 0x01); // the Disk II ROM reads one sector
    EXPECT_EQ(std::vector<unsigned char>(disk.begin() + 256, disk.begin() + 4096), std::vector<unsigned char>(3840, 0));
    return std::string(disk.begin(), disk.begin() + 256);
}

TEST(Dos33Boot, EveryWrittenDiskSaysWhatItHoldsAndWaits)
{
    const unsigned char b[1] = {0};
    const struct {
        const char* what;
        std::vector<dos33_file> files;
        std::string text;
    } disks[] = {
        {"graphics, a page and another file",
         {{"A", 0x5800, b}, {"B", 0x5800, b}, {"SET.A", 0x2000, b}, {"C", 0x0803, b}},
         "VANTREL DATA DISK OF DOS 3.3 B FILES:\r"
         "  2 CLIP ART GRAPHICS, LOADED AT $5800\r"
         "  1 HI-RES PAGE, LOADED AT $2000\r"
         "  1 OTHER FILE\r"},
        {"one graphic", {{"A", 0x5800, b}},
         "VANTREL DATA DISK OF DOS 3.3 B FILES:\r"
         "  1 CLIP ART GRAPHIC, LOADED AT $5800\r"},
        {"pages only", {{"SET.A", 0x2000, b}, {"SET.B", 0x2000, b}},
         "VANTREL DATA DISK OF DOS 3.3 B FILES:\r"
         "  2 HI-RES PAGES, LOADED AT $2000\r"},
        {"no files", {}, "VANTREL DATA DISK OF DOS 3.3 B FILES:\r  NO FILES\r"},
    };
    for (const auto& d : disks) {
        SCOPED_TRACE(d.what);
        const std::string sector = first_sector(d.files);
        for (std::uint8_t slot : {0x60, 0x50})
            for (unsigned char fill : {0xFF, 0x00}) {
                SCOPED_TRACE(std::to_string(slot).append(" ").append(std::to_string(fill)));
                EXPECT_EQ(boot_problems(sector, d.text + no_dos, slot, fill), std::vector<std::string>{});
            }
    }
}

TEST(Dos33Boot, TheLongestMessageFitsItsSector)
{
    const unsigned char b[1] = {0};
    std::vector<dos33_file> files;
    for (int i = 0; i < 105; ++i)
        files.push_back({std::string(1, static_cast<char>('A' + i % 26)).append(static_cast<std::size_t>(i / 26), 'X'),
                         static_cast<std::uint16_t>(i < 100 ? 0x5800 : i < 104 ? 0x2000 : 0x0800), b});
    EXPECT_EQ(boot_problems(first_sector(files),
                            "VANTREL DATA DISK OF DOS 3.3 B FILES:\r"
                            "  100 CLIP ART GRAPHICS, LOADED AT $5800\r"
                            "  4 HI-RES PAGES, LOADED AT $2000\r"
                            "  1 OTHER FILE\r" + no_dos,
                            0x60, 0xFF),
              std::vector<std::string>{});
    // A message past the sector gives no sector at all.
    EXPECT_EQ(make_dos33_boot_sector(std::string(dos33_boot_max_message + 1, 'A'))[0], 0);
    const dos33_sector_bytes longest = make_dos33_boot_sector(std::string(dos33_boot_max_message, 'A'));
    EXPECT_EQ(longest[254], 0xC1);
    EXPECT_EQ(longest[255], 0);
}

TEST(Dos33Boot, TheChecksCatchASectorGoneWrong)
{
    const std::string text = "VANTREL DATA DISK OF DOS 3.3 B FILES:\r  NO FILES\r" + no_dos;
    const std::size_t message = dos33_boot_message_address - dos33_boot_load_address;
    const struct {
        const char* what;
        std::size_t at;
        unsigned char value;
    } faults[] = {
        {"a character without bit 7", message, 'V'},
        {"the message cut short", message + 5, 0x00},
        {"HOME not called", 0x0E, 0x84},
        {"the wait jumps back to the start", 0x1E, 0x01},
        {"the motor turned on ($C089), not off", 0x02, 0x89},
    };
    const std::string good = first_sector({});
    ASSERT_EQ(boot_problems(good, text, 0x60, 0xFF), std::vector<std::string>{});
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        std::string sector = good;
        sector[f.at] = static_cast<char>(f.value);
        EXPECT_NE(boot_problems(sector, text, 0x60, 0xFF), std::vector<std::string>{});
    }
}

} // namespace
