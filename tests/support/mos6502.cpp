// The tests' 6502 and its Apple II monitor routines.
#include "mos6502.h"

#include <cstdio>

namespace {

constexpr std::uint8_t junk = 0xA5;

// Formats value as "$" and upper-case hex digits zero-padded to digits; eight chars hold "$FFFF"
// and its terminator.
std::string hex(unsigned value, int digits)
{
    char text[8];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

std::uint16_t word_at(const mos6502_machine& m, std::uint16_t address)
{
    // Little-endian. The cast makes the high byte of a word at $FFFF come from $0000.
    return static_cast<std::uint16_t>(m.memory[address] | m.memory[static_cast<std::uint16_t>(address + 1)] << 8);
}

void set_nz(mos6502_machine& m, std::uint8_t value)
{
    m.n = (value & 0x80) != 0;
    m.z = value == 0;
}

void push(mos6502_machine& m, std::uint8_t value)
{
    // Stores before decrementing, so S names the next free byte; the 8-bit wrap keeps S in page 1.
    m.memory[0x100 + m.s] = value;
    m.s = static_cast<std::uint8_t>(m.s - 1);
}

std::uint8_t pull(mos6502_machine& m)
{
    // Mirrors push: increments first, then reads the byte last pushed.
    m.s = static_cast<std::uint8_t>(m.s + 1);
    return m.memory[0x100 + m.s];
}

void branch(mos6502_machine& m, bool taken)
{
    // The offset is a signed byte counted from the end of the two-byte instruction. At $0810, $FE
    // gives $0812 - 2 = $0810, a branch to itself.
    const auto offset = static_cast<std::int8_t>(m.memory[static_cast<std::uint16_t>(m.pc + 1)]);
    m.pc = static_cast<std::uint16_t>(m.pc + 2 + (taken ? offset : 0));
}

// Runs the monitor routine at PC, if there is one there; false otherwise.
bool monitor_routine(mos6502_machine& m)
{
    // mos6502_step checks this before fetching, so these addresses never run the RAM bytes there.
    switch (m.pc) {
    case 0xFB2F:
        m.calls.push_back("INIT");
        m.a = junk;
        break;
    case 0xFC58:
        m.calls.push_back("HOME");
        m.a = junk;
        m.y = junk;
        break;
    case 0xFDED:
        m.calls.push_back("COUT");
        m.text += static_cast<char>(m.a & 0x7F);
        m.cout_bytes += static_cast<char>(m.a);
        break;
    case 0xFE84:
        m.calls.push_back("SETNORM");
        m.y = junk;
        break;
    case 0xFE93:
        m.calls.push_back("SETVID");
        m.a = junk;
        m.x = junk;
        m.y = junk;
        break;
    default:
        return false;
    }
    // Y is loaded last for every routine, COUT included, where Y stays as it was.
    set_nz(m, m.y);
    // JSR pushed high then low, so low comes off first. The +1 is needed because JSR pushed PC+2,
    // its own last byte: JSR at $0801 pushes $0803 and execution resumes at $0804.
    const std::uint8_t low = pull(m);
    const std::uint8_t high = pull(m);
    m.pc = static_cast<std::uint16_t>((high << 8 | low) + 1);
    return true;
}

} // namespace

bool mos6502_step(mos6502_machine& m)
{
    // A fault sticks; once it is set, every later call returns false without running anything.
    if (!m.fault.empty())
        return false;
    if (monitor_routine(m))
        return true;
    // Comes after the monitor routines so that those above $C000 still run.
    if (m.pc >= 0xC000) {
        m.fault = "ran into I/O or ROM at " + hex(m.pc, 4) + ", where no routine is known";
        return false;
    }
    const std::uint8_t opcode = m.memory[m.pc];
    // Read for every opcode, even those without an operand.
    const std::uint16_t operand = word_at(m, static_cast<std::uint16_t>(m.pc + 1));
    switch (opcode) {
    case 0x20: { // JSR abs
        const std::uint16_t back = static_cast<std::uint16_t>(m.pc + 2);
        push(m, static_cast<std::uint8_t>(back >> 8));
        push(m, static_cast<std::uint8_t>(back & 0xFF));
        m.pc = operand;
        break;
    }
    case 0x4C: // JMP abs
        m.pc = operand;
        break;
    case 0xA2: // LDX #imm
        m.x = m.memory[static_cast<std::uint16_t>(m.pc + 1)];
        set_nz(m, m.x);
        m.pc = static_cast<std::uint16_t>(m.pc + 2);
        break;
    case 0xBD: { // LDA abs,X
        const auto address = static_cast<std::uint16_t>(operand + m.x);
        // The test applies to the indexed address. For example, $C08C with X = $60 gives $C0EC,
        // which is recorded as "READ $C0EC".
        if (address >= 0xC000 && address <= 0xC0FF)
            m.calls.push_back("READ " + hex(address, 4));
        m.a = m.memory[address];
        set_nz(m, m.a);
        m.pc = static_cast<std::uint16_t>(m.pc + 3);
        break;
    }
    case 0xE8: // INX
        m.x = static_cast<std::uint8_t>(m.x + 1);
        set_nz(m, m.x);
        m.pc = static_cast<std::uint16_t>(m.pc + 1);
        break;
    case 0xD0: // BNE rel
        branch(m, !m.z);
        break;
    case 0xF0: // BEQ rel
        branch(m, m.z);
        break;
    default:
        m.fault = "unknown opcode " + hex(opcode, 2) + " at " + hex(m.pc, 4);
        return false;
    }
    return true;
}

long mos6502_run(mos6502_machine& m, long steps)
{
    long run = 0;
    // The limit is tested before stepping. A step that faults is not counted, so the result is
    // below steps only when the machine stopped.
    while (run < steps && mos6502_step(m))
        ++run;
    return run;
}

mos6502_machine apple_boot_machine(const std::string& loaded, std::uint8_t x, unsigned char fill)
{
    mos6502_machine m;
    m.memory.fill(fill);
    // Copying stops at the end of memory, at most 65536 - $800 = 63488 bytes.
    for (std::size_t i = 0; i < loaded.size() && 0x800 + i < m.memory.size(); ++i)
        m.memory[0x800 + i] = static_cast<unsigned char>(loaded[i]);
    m.x = x;
    // loaded[0] lands at $800, but execution begins at its second byte.
    m.pc = 0x801;
    return m;
}
