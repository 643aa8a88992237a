#include "dos33_master_disk.h"

#include <cstring>

namespace master_disk {

namespace {

void name(std::vector<unsigned char>& d, std::size_t entry, const char* text)
{
    for (int i = 0; i < 30; ++i)
        d[entry + 3 + i] = static_cast<unsigned char>((i < static_cast<int>(std::strlen(text)) ? text[i] : ' ') | 0x80);
}

void entry(std::vector<unsigned char>& d, std::size_t e, int list_track, int list_sector, unsigned char type,
           const char* file_name, int sectors)
{
    d[e] = static_cast<unsigned char>(list_track);
    d[e + 1] = static_cast<unsigned char>(list_sector);
    d[e + 2] = type;
    name(d, e, file_name);
    d[e + 0x21] = static_cast<unsigned char>(sectors);
    d[e + 0x22] = 0;
}

} // namespace

std::vector<unsigned char> hello_program()
{
    std::vector<unsigned char> s(256, 0);
    const unsigned char program[] = {0x0B, 0x00, 0x09, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00, 0x00, 0x00};
    s[0] = sizeof program;
    std::memcpy(s.data() + 2, program, sizeof program);
    return s;
}

std::vector<unsigned char> boot13_bytes()
{
    std::vector<unsigned char> b(496);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

std::vector<unsigned char> notes_sectors()
{
    std::vector<unsigned char> n(768, 0);
    for (std::size_t i = 0; i < 256; ++i) {
        n[i] = static_cast<unsigned char>(0xC1 + i % 26);
        n[512 + i] = static_cast<unsigned char>(0xB0 + i % 10);
    }
    return n;
}

std::vector<unsigned char> make()
{
    std::vector<unsigned char> d(bytes, 0);
    // DOS itself on tracks 0-2.
    for (std::size_t i = 0; i < at(3, 0); ++i)
        d[i] = static_cast<unsigned char>((i * 31) ^ (i >> 8));

    const std::size_t vtoc = at(17, 0);
    const unsigned char head[] = {0x04, 0x11, 0x0F, 0x03, 0x00, 0x00, 0xFE};
    std::memcpy(&d[vtoc], head, sizeof head);
    d[vtoc + 0x27] = 0x7A;
    d[vtoc + 0x30] = 0x14;
    d[vtoc + 0x31] = 0x01;
    d[vtoc + 0x34] = 0x23;
    d[vtoc + 0x35] = 0x10;
    d[vtoc + 0x36] = 0x00;
    d[vtoc + 0x37] = 0x01;
    for (int t = 0; t < 35; ++t) {
        const bool used = t <= 2 || t == 17;
        d[vtoc + 0x38 + 4 * t] = used ? 0x00 : 0xFF;
        d[vtoc + 0x39 + 4 * t] = used ? 0x00 : 0xFF;
    }
    d[vtoc + 0x38 + 4 * 18] = 0x07; // sectors 15..11 in use
    d[vtoc + 0x38 + 4 * 19] = 0x1F; // 15..13
    d[vtoc + 0x38 + 4 * 20] = 0x3F; // 15..14

    for (int s = 15; s >= 2; --s) {
        d[at(17, s) + 1] = 0x11;
        d[at(17, s) + 2] = static_cast<unsigned char>(s - 1);
    }
    const std::size_t c15 = at(17, 15) + 0x0B;
    entry(d, c15 + 0 * 35, 18, 15, 0x82, "HELLO", 2);
    entry(d, c15 + 1 * 35, 0xFF, 7, 0x04, "OLD PICTURE", 4);
    d[c15 + 1 * 35 + 0x20] = 21; // the deleted file's track, where DOS keeps it
    entry(d, c15 + 2 * 35, 18, 13, 0x84, "BOOT13", 3);
    entry(d, c15 + 3 * 35, 19, 15, 0x00, "NOTES", 3);
    // Entries 4-6 of files deleted since, so that DOS reads on to MUFFIN:
    // it stops at the first entry never used.
    for (int k = 4; k <= 6; ++k) {
        const char* names[] = {"SCRATCH A", "SCRATCH B", "SCRATCH C"};
        entry(d, c15 + k * 35, 0xFF, 10 - k, 0x04, names[k - 4], 2);
        d[c15 + k * 35 + 0x20] = static_cast<unsigned char>(21 + k);
    }
    entry(d, at(17, 14) + 0x0B, 20, 15, 0x04, "MUFFIN", 2);

    // HELLO
    d[at(18, 15) + 0x0C] = 18;
    d[at(18, 15) + 0x0D] = 14;
    const std::vector<unsigned char> hello = hello_program();
    std::memcpy(&d[at(18, 14)], hello.data(), 256);
    // BOOT13: $1000, 496 bytes over two sectors
    d[at(18, 13) + 0x0C] = 18;
    d[at(18, 13) + 0x0D] = 12;
    d[at(18, 13) + 0x0E] = 18;
    d[at(18, 13) + 0x0F] = 11;
    const unsigned char boot_head[] = {0x00, 0x10, 0xF0, 0x01};
    std::memcpy(&d[at(18, 12)], boot_head, 4);
    const std::vector<unsigned char> boot = boot13_bytes();
    std::memcpy(&d[at(18, 12) + 4], boot.data(), 252);
    std::memcpy(&d[at(18, 11)], boot.data() + 252, 496 - 252);
    // NOTES: a sector never written between two
    d[at(19, 15) + 0x0C] = 19;
    d[at(19, 15) + 0x0D] = 14;
    d[at(19, 15) + 0x10] = 19;
    d[at(19, 15) + 0x11] = 13;
    const std::vector<unsigned char> notes = notes_sectors();
    std::memcpy(&d[at(19, 14)], notes.data(), 256);
    std::memcpy(&d[at(19, 13)], notes.data() + 512, 256);
    // MUFFIN: $0803, "HELLO"
    d[at(20, 15) + 0x0C] = 20;
    d[at(20, 15) + 0x0D] = 14;
    const unsigned char muffin[] = {0x03, 0x08, 0x05, 0x00, 'H', 'E', 'L', 'L', 'O'};
    std::memcpy(&d[at(20, 14)], muffin, sizeof muffin);
    return d;
}

} // namespace master_disk
