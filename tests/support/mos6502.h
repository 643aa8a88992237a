// A 6502 for the tests: 64 KiB of RAM, the few instructions a boot block
// needs, and the Apple II monitor routines it may call, so that boot code
// can be started the way an Apple II starts it and what it prints compared.
//
// Instructions, from the MCS6500 programming manual's opcode table (the
// address of an instruction is PC; operands follow it low byte first):
//
//   $20 JSR abs    push PC+2 high, then PC+2 low (the stack is page 1, S
//                  points at the next free byte and counts down); PC = abs
//   $4C JMP abs    PC = abs
//   $A2 LDX #imm   X = imm; N = bit 7, Z = (X == 0)
//   $BD LDA abs,X  A = memory[abs + X], the sum taken over 16 bits; N, Z of A
//   $E8 INX        X = X + 1, $FF going to $00; N, Z of X
//   $D0 BNE rel    when Z is clear, PC = PC+2 + rel as a signed byte
//   $F0 BEQ rel    when Z is set, likewise
//
// Any other opcode, $00 (BRK) among them, stops the machine with a fault
// that names the opcode and its address; so does reaching any address from
// $C000 up (I/O and ROM) but the monitor routines below.
//
// A load from $C000..$C0FF, the soft switches (a Disk II in slot n has its
// at $C080 + n * 16), is recorded in calls as "READ $C0E8" (the address,
// four hex digits), in its order among the monitor calls; it gives A the
// byte of RAM there, as no switch answers with anything a boot block uses.
//
// Monitor routines: when PC reaches one of these addresses the routine's
// effect is recorded in calls, and it returns as RTS does (pull PC low,
// then high, and go on at that + 1). The registers the ROM routine may
// change are given junk, so that code which counted on them keeping their
// value goes wrong here as it would on the machine; N and Z are left as
// the routine's last load, of Y, sets them.
//
//   $FB2F INIT     text mode, whole-screen window          A changed
//   $FC58 HOME     clear the window                        A, Y changed
//   $FDED COUT     print A: A & $7F is appended to text,   A, X, Y kept
//                  A itself to cout_bytes
//   $FE84 SETNORM  normal text                             Y changed
//   $FE93 SETVID   output hook back to the screen          A, X, Y changed
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct mos6502_machine {
    std::array<unsigned char, 65536> memory{};
    std::uint16_t pc = 0;
    std::uint8_t a = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t s = 0xFF;
    bool n = false; // negative
    bool z = false; // zero

    std::vector<std::string> calls; // monitor routines and soft switches in order: "READ $C0E8", "HOME", ...
    std::string text;               // what reached COUT, high bits cleared
    std::string cout_bytes;         // the same bytes as COUT received them
    std::string fault;              // why the machine stopped; empty while it runs
};

// Runs one instruction or monitor routine. False, with fault set, when the
// machine has stopped (and on every call after).
bool mos6502_step(mos6502_machine& m);

// Steps until steps have run or the machine stops; the steps run.
long mos6502_run(mos6502_machine& m, long steps);

// A machine as an Apple II leaves it when it enters a boot block: every
// byte of RAM fill, then loaded copied to $800 on, X = x (slot * 16), PC =
// $801.
mos6502_machine apple_boot_machine(const std::string& loaded, std::uint8_t x, unsigned char fill);
