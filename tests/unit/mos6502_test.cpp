// The tests' 6502, instruction by instruction, against the MCS6500 opcode
// table: registers, flags, the stack and where PC goes, all worked out by
// hand; and a monitor routine's return.
#include "mos6502.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

// The program is placed at $0300 and run for steps instructions; then pc, a, x, s and the N and Z
// flags are compared. A poke_address of 0 means no poke, so $0000 cannot be poked this way.
struct step_case {
    const char* what;
    std::vector<int> program; // at $0300
    int poke_address;         // one more byte of RAM, when not 0
    int poke_value;
    long steps;
    int pc, a, x, s;
    bool n, z;
};

TEST(Mos6502, InstructionsDoWhatTheOpcodeTableSays)
{
    // Every row expects S of $FF except after JSR, so a fresh machine starts with S at $FF. LDA
    // $03FF,X with X=2 reads $0401, and $C1 sets N. $FFFF+3 wraps to $0002. BEQ $10 taken from
    // $0304 lands at $0314, and BNE $FC (-4) from $0304 lands at $0300.
    const step_case cases[] = {
        {"LDX #$80 sets N", {0xA2, 0x80}, 0, 0, 1, 0x302, 0, 0x80, 0xFF, true, false},
        {"LDX #$00 sets Z", {0xA2, 0x00}, 0, 0, 1, 0x302, 0, 0x00, 0xFF, false, true},
        {"INX wraps $FF to $00", {0xA2, 0xFF, 0xE8}, 0, 0, 2, 0x303, 0, 0x00, 0xFF, false, true},
        {"INX $7F gives $80", {0xA2, 0x7F, 0xE8}, 0, 0, 2, 0x303, 0, 0x80, 0xFF, true, false},
        {"LDA $03FF,X crosses into page 4", {0xA2, 0x02, 0xBD, 0xFF, 0x03}, 0x401, 0xC1, 2, 0x305, 0xC1, 0x02,
         0xFF, true, false},
        {"LDA $FFFF,X wraps to page 0", {0xA2, 0x03, 0xBD, 0xFF, 0xFF}, 0x002, 0x41, 2, 0x305, 0x41, 0x03, 0xFF,
         false, false},
        {"LDA of 0 sets Z", {0xA2, 0x00, 0xBD, 0x00, 0x05}, 0, 0, 2, 0x305, 0x00, 0x00, 0xFF, false, true},
        {"BEQ with Z clear falls through", {0xA2, 0x01, 0xF0, 0x10}, 0, 0, 2, 0x304, 0, 0x01, 0xFF, false, false},
        {"BEQ with Z set jumps forward", {0xA2, 0x00, 0xF0, 0x10}, 0, 0, 2, 0x314, 0, 0x00, 0xFF, false, true},
        {"BNE with Z clear jumps back", {0xA2, 0x01, 0xD0, 0xFC}, 0, 0, 2, 0x300, 0, 0x01, 0xFF, false, false},
        {"BNE with Z set falls through", {0xA2, 0x00, 0xD0, 0xFC}, 0, 0, 2, 0x304, 0, 0x00, 0xFF, false, true},
        {"JMP $1234", {0x4C, 0x34, 0x12}, 0, 0, 1, 0x1234, 0, 0, 0xFF, false, false},
        {"JSR $1234 pushes two bytes", {0x20, 0x34, 0x12}, 0, 0, 1, 0x1234, 0, 0, 0xFD, false, false},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.what);
        mos6502_machine m;
        for (std::size_t i = 0; i < c.program.size(); ++i)
            m.memory[0x300 + i] = static_cast<unsigned char>(c.program[i]);
        if (c.poke_address != 0)
            m.memory[static_cast<std::size_t>(c.poke_address)] = static_cast<unsigned char>(c.poke_value);
        m.pc = 0x300;
        // The run returns how many steps it made; here all of them, with no fault.
        EXPECT_EQ(mos6502_run(m, c.steps), c.steps);
        EXPECT_EQ(m.fault, "");
        EXPECT_EQ(m.pc, c.pc);
        EXPECT_EQ(m.a, c.a);
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.s, c.s);
        EXPECT_EQ(m.n, c.n);
        EXPECT_EQ(m.z, c.z);
    }
}

// JSR at $0305 pushes $0307, the address of its own last byte: $03 at $01FF, then $07 at $01FE.
// The step at $FDED, COUT, pulls that address back and resumes one past it at $0308, leaving S at
// $FF again.
TEST(Mos6502, JsrPushesTheAddressOfItsLastByteAndCoutReturnsPastIt)
{
    // $300 LDX #0; $302 LDA $0310,X; $305 JSR COUT; $308 (unknown: stops)
    mos6502_machine m;
    const unsigned char program[] = {0xA2, 0x00, 0xBD, 0x10, 0x03, 0x20, 0xED, 0xFD, 0xEA};
    for (std::size_t i = 0; i < sizeof program; ++i)
        m.memory[0x300 + i] = program[i];
    // 'A' with its high bit set: text gets "A", while cout_bytes keeps the raw $C1.
    m.memory[0x310] = 0xC1; // 'A' as the Apple II stores it
    m.pc = 0x300;

    ASSERT_EQ(mos6502_run(m, 3), 3);
    EXPECT_EQ(m.pc, 0xFDED);
    EXPECT_EQ(m.s, 0xFD);
    EXPECT_EQ(m.memory[0x1FF], 0x03); // $0307, high byte first
    EXPECT_EQ(m.memory[0x1FE], 0x07);

    ASSERT_EQ(mos6502_run(m, 1), 1);
    EXPECT_EQ(m.pc, 0x308);
    EXPECT_EQ(m.s, 0xFF);
    EXPECT_EQ(m.a, 0xC1);
    EXPECT_EQ(m.x, 0x00);
    EXPECT_EQ(m.text, "A");
    EXPECT_EQ(m.cout_bytes, "\xC1");
    EXPECT_EQ(m.calls, std::vector<std::string>{"COUT"});

    // $EA is not known to this machine, so no step completes and the fault names the opcode and
    // address. Once a fault is set, mos6502_step keeps returning false.
    EXPECT_EQ(mos6502_run(m, 10), 0);
    EXPECT_EQ(m.fault, "unknown opcode $EA at $0308");
    EXPECT_FALSE(mos6502_step(m)); // stopped for good
}

TEST(Mos6502, LoadsFromSoftSwitchesAreRecordedInOrder)
{
    // At $300, then an unknown opcode that stops it. $C000..$C0FF are the
    // soft switches; $BFFF is RAM and $C100 a card's ROM.
    const struct {
        const char* what;
        std::vector<int> program;
        std::uint8_t x;
        std::vector<std::string> calls;
    } cases[] = {
        {"LDA $C088,X for slot 6", {0xBD, 0x88, 0xC0}, 0x60, {"READ $C0E8"}},
        {"LDA $C088,X for slot 5", {0xBD, 0x88, 0xC0}, 0x50, {"READ $C0D8"}},
        {"before and after COUT", {0xBD, 0x00, 0xC0, 0x20, 0xED, 0xFD, 0xBD, 0xFF, 0xC0}, 0x00,
         {"READ $C000", "COUT", "READ $C0FF"}},
        {"the ends of the page", {0xBD, 0xFF, 0xBF, 0xBD, 0x00, 0xC1}, 0x00, {}},
        {"the sum crossing into the page", {0xBD, 0xFF, 0xBF, 0xBD, 0xF0, 0xC0}, 0x01, {"READ $C000", "READ $C0F1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mos6502_machine m;
        for (std::size_t i = 0; i < c.program.size(); ++i)
            m.memory[0x300 + i] = static_cast<unsigned char>(c.program[i]);
        // Each program ends in $EA, so every case stops with the same fault, which can only happen
        // if all earlier instructions ran.
        m.memory[0x300 + c.program.size()] = 0xEA;
        m.x = c.x;
        m.pc = 0x300;
        mos6502_run(m, 20);
        char stop[32];
        // For example, a three-byte program expects "unknown opcode $EA at $0303".
        std::snprintf(stop, sizeof stop, "unknown opcode $EA at $%04zX", 0x300 + c.program.size());
        EXPECT_EQ(m.fault, stop);
        EXPECT_EQ(m.calls, c.calls);
    }
}

} // namespace
