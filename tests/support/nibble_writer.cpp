// Nibble and WOZ images written for the tests.
#include "nibble_writer.h"

#include <array>
#include <cstring>

namespace {

// Bytes per track in the NIB image. A fault-free track encodes to 6272 bytes, and nib_of_dos_order
// pads it up to this size.
constexpr std::size_t track_nibbles = 6656;
// Looked up backwards in encode_track: for each physical position p, it finds the DOS sector s
// with physical_of_dos[s] == p.
constexpr int physical_of_dos[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};

bool is_disk_byte(unsigned b)
{
    // Rejects bytes without the high bit and the two reserved marks. The loop then looks at each
    // pair of adjacent bits, allowing at most one pair of zeros and needing a pair of ones that
    // does not start at bit 7.
    if (b < 0x80 || b == 0xAA || b == 0xD5)
        return false;
    int zero_pairs = 0;
    bool one_pair = false;
    for (int i = 7; i > 0; --i) {
        const unsigned hi = (b >> i) & 1u;
        const unsigned lo = (b >> (i - 1)) & 1u;
        if (hi == 0 && lo == 0)
            ++zero_pairs;
        if (i < 7 && hi == 1 && lo == 1)
            one_pair = true;
    }
    return zero_pairs <= 1 && one_pair;
}

std::array<unsigned char, 64> disk_bytes()
{
    std::array<unsigned char, 64> t{};
    std::size_t n = 0;
    // Accepted bytes are stored in ascending order; 6-bit value i is written as t[i].
    for (unsigned b = 0; b < 256 && n < t.size(); ++b)
        if (is_disk_byte(b))
            t[n++] = static_cast<unsigned char>(b);
    return t;
}

// A track as a list of disk bytes, each with whether it is a 10-bit sync.
struct track_bytes {
    std::vector<unsigned char> bytes;
    std::vector<bool> sync;
    void put(unsigned char b, bool s = false)
    {
        bytes.push_back(b);
        sync.push_back(s);
    }
    void gap(int n)
    {
        for (int i = 0; i < n; ++i)
            put(0xFF, true);
    }
    void four_and_four(unsigned v)
    {
        // Odd bits go in the first byte and even bits in the second, each padded with ones. For
        // example, 254 gives $FF then $FE.
        put(static_cast<unsigned char>((v >> 1) | 0xAA));
        put(static_cast<unsigned char>(v | 0xAA));
    }
};

track_bytes encode_track(std::span<const unsigned char> dos, int t, nibble_fault fault)
{
    static const std::array<unsigned char, 64> table = disk_bytes();
    track_bytes out;
    // Returns an empty track. The NIB writer then fills it with $00, and the WOZ writers give it
    // no TMAP entry and no bits.
    if (fault.kind == nibble_fault::blank_track && fault.track == t)
        return out;
    out.gap(48);
    for (int p = 0; p < 16; ++p) {
        int s = 0;
        while (physical_of_dos[s] != p)
            ++s;
        // fault.sector is compared with the DOS sector s, not with the physical position p written
        // in the address field.
        const bool hit = fault.track == t && fault.sector == s;
        // The image is read in DOS order, at (16 * t + s) * 256.
        const unsigned char* data = dos.data() + (static_cast<std::size_t>(t) * 16 + static_cast<std::size_t>(s)) * 256;
        if (!(hit && fault.kind == nibble_fault::no_address_field)) {
            out.put(0xD5), out.put(0xAA), out.put(0x96);
            out.four_and_four(254), out.four_and_four(static_cast<unsigned>(t)), out.four_and_four(static_cast<unsigned>(p));
            // The address checksum is the XOR of volume, track and physical sector.
            out.four_and_four(254u ^ static_cast<unsigned>(t) ^ static_cast<unsigned>(p));
            out.put(0xDE), out.put(0xAA), out.put(0xEB);
        }
        out.gap(6);
        if (!(hit && fault.kind == nibble_fault::no_data_field)) {
            // 86 values of the low bit pairs (each pair's bits swapped),
            // then 256 of the top six bits.
            std::array<unsigned, 342> v{};
            for (std::size_t i = 0; i < 256; ++i) {
                const unsigned b = data[i];
                const unsigned swapped = ((b & 1u) << 1) | ((b & 2u) >> 1);
                // Byte i puts its swapped low pair into slot i % 86, at bits 0, 2 or 4 for i / 86
                // = 0, 1, 2. Byte 100, for example, goes to slot 14 at bit 2. Bytes 172..255 fill
                // only slots 0..83 at bit 4.
                v[i % 86] |= swapped << (2 * (i / 86));
                v[86 + i] = b >> 2;
            }
            out.put(0xD5), out.put(0xAA), out.put(0xAD);
            unsigned before = 0;
            for (const unsigned x : v) {
                // Each value is written as the XOR with the one before it, so a reader recovers it
                // by running an XOR. Every value is below 64.
                out.put(table[(x ^ before) & 63u]);
                before = x;
            }
            // The checksum byte is the last value itself, which undoes the running XOR to zero.
            unsigned last = before;
            if (hit && fault.kind == nibble_fault::bad_data_checksum)
                last ^= 1u;
            out.put(table[last & 63u]);
            out.put(0xDE), out.put(0xAA), out.put(0xEB);
        }
        out.gap(20);
    }
    return out;
}

void put16(std::vector<unsigned char>& f, std::size_t at, unsigned v)
{
    f[at] = static_cast<unsigned char>(v);
    f[at + 1] = static_cast<unsigned char>(v >> 8);
}

void put32(std::vector<unsigned char>& f, std::size_t at, std::uint32_t v)
{
    put16(f, at, v & 0xFFFFu);
    put16(f, at + 2, v >> 16);
}

// The track's bits, packed from bit 7 of byte 0: the number of bits.
std::size_t track_bits(const track_bytes& t, std::vector<unsigned char>& bits)
{
    bits.clear();
    std::size_t n = 0;
    // Bits are packed from the MSB of each byte; a new zero byte is started every eighth bit.
    auto bit = [&](unsigned b) {
        if (n % 8 == 0)
            bits.push_back(0);
        if (b != 0)
            bits.back() = static_cast<unsigned char>(bits.back() | (0x80u >> (n % 8)));
        ++n;
    };
    for (std::size_t i = 0; i < t.bytes.size(); ++i) {
        for (int k = 7; k >= 0; --k)
            bit((t.bytes[i] >> k) & 1u);
        if (t.sync[i])
            bit(0), bit(0);
    }
    return n;
}

void chunk(std::vector<unsigned char>& f, const char* id, std::size_t size)
{
    const std::size_t at = f.size();
    // Writes the 8-byte chunk header: the four-letter id, then the size as 32-bit little-endian.
    f.resize(at + 8);
    std::memcpy(f.data() + at, id, 4);
    put32(f, at + 4, static_cast<std::uint32_t>(size));
}

void info(std::vector<unsigned char>& f, int version)
{
    chunk(f, "INFO", 60);
    const std::size_t at = f.size();
    f.resize(at + 60, 0);
    f[at] = static_cast<unsigned char>(version);
    f[at + 1] = 1; // 5.25-inch
    f[at + 3] = 1; // synchronised
    const char creator[] = "vantrel tests";
    std::memset(f.data() + at + 5, ' ', 32);
    std::memcpy(f.data() + at + 5, creator, sizeof creator - 1);
    if (version == 2) {
        f[at + 37] = 1;  // sides
        f[at + 39] = 32; // 4 microseconds a bit
    }
}

void tmap(std::vector<unsigned char>& f, const std::vector<int>& record_of_track)
{
    chunk(f, "TMAP", 160);
    const std::size_t at = f.size();
    // All 160 entries start as $FF, meaning no track. Whole track t goes at entry 4 * t, and the
    // quarter-track entries between stay $FF.
    f.resize(at + 160, 0xFF);
    for (std::size_t t = 0; t < record_of_track.size(); ++t)
        if (record_of_track[t] >= 0)
            f[at + 4 * t] = static_cast<unsigned char>(record_of_track[t]);
}

} // namespace

std::uint32_t test_crc32(std::span<const unsigned char> bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ ((c & 1u) != 0 ? 0xEDB88320u : 0u);
    }
    return ~c;
}

std::vector<unsigned char> nib_of_dos_order(std::span<const unsigned char> dos, nibble_fault fault)
{
    std::vector<unsigned char> out;
    for (int t = 0; t < 35; ++t) {
        track_bytes track = encode_track(dos, t, fault);
        track.bytes.resize(track_nibbles, fault.kind == nibble_fault::blank_track && fault.track == t ? 0x00 : 0xFF);
        out.insert(out.end(), track.bytes.begin(), track.bytes.end());
    }
    return out;
}

std::vector<unsigned char> woz_of_dos_order(std::span<const unsigned char> dos, int version, nibble_fault fault)
{
    // Bytes 8..11 hold the CRC. It is written last, over everything from byte 12 on.
    std::vector<unsigned char> f = {'W', 'O', 'Z', static_cast<unsigned char>('0' + version), 0xFF, 0x0A, 0x0D, 0x0A,
                                    0, 0, 0, 0};
    info(f, version);
    std::vector<int> records(35);
    for (int t = 0; t < 35; ++t)
        records[static_cast<std::size_t>(t)] = fault.kind == nibble_fault::blank_track && fault.track == t ? -1 : t;
    tmap(f, records);
    std::vector<unsigned char> bits;
    if (version == 2) {
        chunk(f, "TRKS", 0); // its size set below
        const std::size_t trks = f.size();
        f.resize(trks + 160 * 8, 0);
        // Track data starts at block 3 because 12 header bytes, 68 of INFO, 168 of TMAP, the
        // 8-byte TRKS header and 160 eight-byte entries come to 1536 = 3 * 512 bytes.
        std::size_t block = 3;
        for (int t = 0; t < 35; ++t) {
            const std::size_t n = track_bits(encode_track(dos, t, fault), bits);
            // A fault-free track's 51104 bits take 6388 bytes, and (6388 + 511) / 512 = 13 blocks.
            // A blank track gets zero blocks.
            const std::size_t blocks = (bits.size() + 511) / 512;
            const std::size_t r = trks + static_cast<std::size_t>(t) * 8;
            put16(f, r, static_cast<unsigned>(block));
            put16(f, r + 2, static_cast<unsigned>(blocks));
            put32(f, r + 4, static_cast<std::uint32_t>(n));
            // Grows the file to the end of this track's blocks, padding the last one with zeros.
            // Entries past track 34 stay zero.
            f.resize(block * 512 + blocks * 512, 0);
            std::memcpy(f.data() + block * 512, bits.data(), bits.size());
            block += blocks;
        }
        // trks - 4 is the size field of the TRKS header, so the size counts the entry table and
        // all the blocks.
        put32(f, trks - 4, static_cast<std::uint32_t>(f.size() - trks));
    } else {
        // The fixed size holds because every record is track_nibbles bytes.
        chunk(f, "TRKS", 35 * track_nibbles);
        for (int t = 0; t < 35; ++t) {
            const std::size_t n = track_bits(encode_track(dos, t, fault), bits);
            const std::size_t at = f.size();
            f.resize(at + track_nibbles, 0);
            std::memcpy(f.data() + at, bits.data(), bits.size());
            // The bit bytes must stay below offset 6646, where the record's byte count and bit
            // count follow. A fault-free track's 6388 bytes fit.
            put16(f, at + 6646, static_cast<unsigned>(bits.size()));
            put16(f, at + 6648, static_cast<unsigned>(n));
            put16(f, at + 6650, 0xFFFF);
            f[at + 6652] = 0xFF;
        }
    }
    put32(f, 8, test_crc32(std::span(f).subspan(12)));
    return f;
}
