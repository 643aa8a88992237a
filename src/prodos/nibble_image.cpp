// Nibble and WOZ images of 16-sector disks decoded to DOS-order sectors.
#include "prodos/nibble_image.h"

#include <cstring>

namespace {

constexpr std::size_t sector_size = 256;
constexpr std::size_t track_size = nibble_sectors_per_track * sector_size;
constexpr std::size_t header_size = 12;
constexpr std::size_t quarter_tracks = 160;
constexpr std::size_t woz1_bit_bytes = 6646;
constexpr std::size_t woz2_record_size = 8;
constexpr std::size_t woz_block = 512;
constexpr unsigned char no_track = 0xFF;

// The 6-and-2 nibbles: value v is written as disk byte written_62[v].
constexpr std::array<unsigned char, 64> written_62 = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// The value of each disk byte, 0xFF for one that is no 6-and-2 nibble.
constexpr std::array<unsigned char, 256> read_62 = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned char& v : table)
        v = 0xFF;
    for (std::size_t v = 0; v < written_62.size(); ++v)
        table[written_62[v]] = static_cast<unsigned char>(v);
    return table;
}();

// DOS 3.3 sector of each sector as the drive meets it.
constexpr std::array<unsigned char, 16> dos_of_physical = [] {
    constexpr std::array<unsigned char, 16> physical_of_dos = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};
    std::array<unsigned char, 16> table{};
    for (std::size_t s = 0; s < 16; ++s)
        table[physical_of_dos[s]] = static_cast<unsigned char>(s);
    return table;
}();

// The CRC-32 a byte at a time (crc_tables[0]) and, for eight at a time,
// what a byte contributes k bytes before the end (crc_tables[k]).
constexpr std::array<std::array<std::uint32_t, 256>, 8> crc_tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFFu];
    return t;
}();

std::uint32_t u16(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

std::uint32_t u32(const unsigned char* p)
{
    return u16(p) | u16(p + 2) << 16;
}

// The shift register of a drive reading bits: the bits shifted in since the
// last nibble, 0 until a one comes, a nibble once its top bit is set. Fed
// four bits at a time: reading_step[16 r + v] gives in its low byte the
// nibble the four bits v (the first in bit 3) complete from register r, 0
// for none, and in its high byte the register after them (below 0x80:
// four bits complete at most one nibble).
constexpr std::array<std::uint16_t, 128 * 16> reading_step = [] {
    std::array<std::uint16_t, 128 * 16> table{};
    for (unsigned r = 0; r < 128; ++r)
        for (unsigned v = 0; v < 16; ++v) {
            unsigned reg = r;
            unsigned nibble = 0;
            for (int k = 3; k >= 0; --k) {
                reg = reg << 1 | ((v >> k) & 1u);
                if ((reg & 0x80u) != 0) {
                    nibble = reg;
                    reg = 0;
                }
            }
            table[16 * r + v] = static_cast<std::uint16_t>(reg << 8 | nibble);
        }
    return table;
}();

// The same for eight bits at a time, from two steps of four:
// reading_byte[256 r + b] gives the nibble byte b completes from register
// r (at most one: a nibble takes eight bits from its first one) and the
// register after it.
constexpr std::array<std::uint16_t, 128 * 256> reading_byte = [] {
    std::array<std::uint16_t, 128 * 256> table{};
    for (unsigned i = 0; i < 128 * 256; ++i) {
        const std::uint16_t high = reading_step[16 * (i >> 8) + ((i >> 4) & 0x0Fu)];
        const std::uint16_t low = reading_step[16 * static_cast<unsigned>(high >> 8) + (i & 0x0Fu)];
        table[i] = static_cast<std::uint16_t>((low & 0xFF00u) | ((high | low) & 0xFFu));
    }
    return table;
}();

// Bits read past a track's end, from its start again: enough for a sector
// whose address field lies at the end to be met whole (its fields, the gap
// between them and a full data field are under 450 nibbles of 10 bits).
constexpr std::size_t wrap_bits = 6400;

// Nibbles of a bit stream of bit_count bits (bit 7 of byte 0 first), read
// once round and then wrap_bits more from its start.
void nibbles_of_bits(const unsigned char* bits, std::size_t bit_count, std::vector<unsigned char>& out)
{
    // At most one nibble for each 8 bits after the first, so the nibbles fit.
    out.resize((bit_count + wrap_bits) / 8 + 2);
    unsigned char* put = out.data();
    unsigned reg = 0;
    auto byte = [&](unsigned b) {
        const std::uint16_t e = reading_byte[256 * reg + b];
        *put = static_cast<unsigned char>(e);
        put += (e & 0xFFu) != 0;
        reg = e >> 8u;
    };
    auto one = [&](unsigned bit) {
        reg = reg << 1 | bit;
        if ((reg & 0x80u) != 0) {
            *put++ = static_cast<unsigned char>(reg);
            reg = 0;
        }
    };
    const std::size_t whole = bit_count / 8;
    for (std::size_t i = 0; i < whole; ++i)
        byte(bits[i]);
    for (std::size_t b = whole * 8; b < bit_count; ++b)
        one((bits[b >> 3] >> (7 - (b & 7))) & 1u);
    const std::size_t more = bit_count < wrap_bits ? bit_count : wrap_bits;
    for (std::size_t i = 0; i < more / 8; ++i)
        byte(bits[i]);
    for (std::size_t b = more / 8 * 8; b < more; ++b)
        one((bits[b >> 3] >> (7 - (b & 7))) & 1u);
    out.resize(static_cast<std::size_t>(put - out.data()));
}

unsigned four_and_four(const unsigned char* p)
{
    return static_cast<unsigned>(((p[0] << 1) | 1) & p[1]) & 0xFFu;
}

bool prologue(const std::vector<unsigned char>& n, std::size_t at, unsigned char third)
{
    return at + 3 <= n.size() && n[at] == 0xD5 && n[at + 1] == 0xAA && n[at + 2] == third;
}

// The nibbles a data field may begin within after its address field ends.
constexpr std::size_t data_field_within = 64;
constexpr std::size_t address_field_nibbles = 3 + 8 + 2;
constexpr std::size_t data_field_nibbles = 3 + 343 + 2;

// Decodes a data field's 343 nibbles at p into sector; false when a nibble
// is no 6-and-2 nibble or the checksum is wrong.
bool decode_62(const unsigned char* p, unsigned char* sector)
{
    std::array<unsigned char, 342> values{};
    unsigned last = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const unsigned v = read_62[p[i]];
        if (v == 0xFF)
            return false;
        last ^= v;
        values[i] = static_cast<unsigned char>(last);
    }
    if (read_62[p[342]] != last)
        return false;
    // Bytes 0..85 take bits 1,0 of the 86 values, 86..171 bits 3,2, and
    // 172..255 bits 5,4.
    for (std::size_t third = 0; third < 3; ++third) {
        const std::size_t first = 86 * third;
        const std::size_t end = first + 86 < sector_size ? first + 86 : sector_size;
        const unsigned shift = static_cast<unsigned>(2 * third);
        for (std::size_t i = first; i < end; ++i) {
            const unsigned low = static_cast<unsigned>(values[i - first] >> shift) & 3u;
            sector[i] = static_cast<unsigned char>(values[86 + i] << 2 | (low & 1u) << 1 | low >> 1);
        }
    }
    return true;
}

// Reads the sectors of track t out of its nibbles, each into its place
// in disk, marking those not found.
void decode_track(const std::vector<unsigned char>& n, std::size_t t, nibble_disk& disk)
{
    std::array<sector_damage, 16> found;
    found.fill(sector_damage::no_address_field);
    for (std::size_t at = 0; at + address_field_nibbles <= n.size(); ++at) {
        const void* d5 = std::memchr(n.data() + at, 0xD5, n.size() - at);
        if (d5 == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(d5) - n.data());
        if (at + address_field_nibbles > n.size())
            break;
        if (!prologue(n, at, 0x96))
            continue;
        const unsigned char* a = n.data() + at + 3;
        const unsigned volume = four_and_four(a);
        const unsigned track = four_and_four(a + 2);
        const unsigned sector = four_and_four(a + 4);
        const unsigned check = four_and_four(a + 6);
        if ((volume ^ track ^ sector) != check || track != t || sector >= 16 || a[8] != 0xDE || a[9] != 0xAA)
            continue;
        const std::size_t s = dos_of_physical[sector];
        if (found[s] == sector_damage::none)
            continue;
        // The data field follows within a gap, before any other field.
        std::size_t d = at + address_field_nibbles;
        const std::size_t end = d + data_field_within;
        while (d < end && d + 3 <= n.size() && !prologue(n, d, 0xAD) && !prologue(n, d, 0x96))
            ++d;
        if (!prologue(n, d, 0xAD) || d >= end) {
            if (found[s] == sector_damage::no_address_field)
                found[s] = sector_damage::no_data_field;
            continue;
        }
        unsigned char* sector_bytes = disk.sectors.data() + t * track_size + s * sector_size;
        if (d + data_field_nibbles > n.size() || !decode_62(n.data() + d + 3, sector_bytes) ||
            n[d + 346] != 0xDE || n[d + 347] != 0xAA) {
            std::memset(sector_bytes, 0, sector_size);
            found[s] = sector_damage::bad_data;
            continue;
        }
        found[s] = sector_damage::none;
        at = d + data_field_nibbles - 1;
    }
    for (std::size_t s = 0; s < 16; ++s)
        disk.damage[t * 16 + s] = found[s];
}

void mark_track(nibble_disk& disk, std::size_t t, sector_damage damage)
{
    for (std::size_t s = 0; s < 16; ++s)
        disk.damage[t * 16 + s] = damage;
}

int decode_nib(std::span<const unsigned char> file, nibble_disk& disk, std::string& reason)
{
    if (file.size() != nibble_image_bytes)
        return reason = "a nibble image must be " + std::to_string(nibble_image_bytes) + " bytes (35 tracks of " +
                        std::to_string(nibble_track_bytes) + " nibbles), not " + std::to_string(file.size()),
               -1;
    std::vector<unsigned char> n;
    for (std::size_t t = 0; t < nibble_tracks; ++t) {
        const unsigned char* track = file.data() + t * nibble_track_bytes;
        n.assign(track, track + nibble_track_bytes);
        n.insert(n.end(), track, track + wrap_bits / 8);
        decode_track(n, t, disk);
    }
    return 0;
}

struct woz_chunks {
    const unsigned char* info = nullptr;
    std::size_t info_size = 0;
    const unsigned char* tmap = nullptr;
    std::size_t tmap_size = 0;
    const unsigned char* trks = nullptr;
    std::size_t trks_size = 0;
};

int decode_woz(std::span<const unsigned char> file, nibble_disk& disk, std::string& reason)
{
    static constexpr unsigned char tail[4] = {0xFF, 0x0A, 0x0D, 0x0A};
    if (file.size() < header_size || (std::memcmp(file.data(), "WOZ1", 4) != 0 &&
                                      std::memcmp(file.data(), "WOZ2", 4) != 0) ||
        std::memcmp(file.data() + 4, tail, 4) != 0)
        return reason = "not a WOZ image: no WOZ1 or WOZ2 header", -1;
    const bool woz2 = file[3] == '2';
    const std::uint32_t crc = u32(file.data() + 8);
    if (crc != 0 && crc != nibble_crc32(file.subspan(header_size)))
        return reason = "the WOZ image's CRC is wrong: the file is damaged", -1;

    woz_chunks c;
    for (std::size_t at = header_size; at < file.size();) {
        if (file.size() - at < 8)
            return reason = "the WOZ image ends inside a chunk's header", -1;
        const unsigned char* id = file.data() + at;
        const std::size_t size = u32(id + 4);
        if (size > file.size() - at - 8)
            return reason = "the WOZ image's " + std::string(reinterpret_cast<const char*>(id), 4) +
                            " chunk runs past the end of the file",
                   -1;
        const unsigned char* data = id + 8;
        if (std::memcmp(id, "INFO", 4) == 0)
            c.info = data, c.info_size = size;
        else if (std::memcmp(id, "TMAP", 4) == 0)
            c.tmap = data, c.tmap_size = size;
        else if (std::memcmp(id, "TRKS", 4) == 0)
            c.trks = data, c.trks_size = size;
        at += 8 + size;
    }
    if (c.info == nullptr || c.info_size < 2 || c.tmap == nullptr || c.tmap_size < quarter_tracks ||
        c.trks == nullptr)
        return reason = "the WOZ image lacks its INFO, TMAP or TRKS chunk", -1;
    if (c.info[1] != 1)
        return reason = "the WOZ image is of a 3.5-inch disk, not a 5.25-inch one", -1;
    if (woz2 && c.trks_size < quarter_tracks * woz2_record_size)
        return reason = "the WOZ image's TRKS chunk is too short for its 160 track records", -1;

    std::vector<unsigned char> n;
    for (std::size_t t = 0; t < nibble_tracks; ++t) {
        const unsigned record = c.tmap[4 * t];
        if (record == no_track) {
            mark_track(disk, t, sector_damage::no_bits);
            continue;
        }
        const unsigned char* bits = nullptr;
        std::size_t bit_count = 0;
        if (woz2) {
            if (record >= quarter_tracks)
                return reason = "the WOZ image's TMAP names track record " + std::to_string(record) + " of 160", -1;
            const unsigned char* r = c.trks + record * woz2_record_size;
            const std::size_t first = u16(r) * woz_block;
            const std::size_t bytes = u16(r + 2) * woz_block;
            bit_count = u32(r + 4);
            if (first > file.size() || bytes > file.size() - first || bit_count > bytes * 8)
                return reason = "track " + std::to_string(t) + "'s bits lie outside the WOZ image", -1;
            bits = file.data() + first;
        } else {
            if ((std::size_t{record} + 1) * nibble_track_bytes > c.trks_size)
                return reason = "the WOZ image's TMAP names track record " + std::to_string(record) +
                                ", past its TRKS chunk",
                       -1;
            const unsigned char* r = c.trks + std::size_t{record} * nibble_track_bytes;
            bit_count = u16(r + woz1_bit_bytes + 2);
            if (bit_count > woz1_bit_bytes * 8)
                return reason = "track " + std::to_string(t) + "'s bits run past its WOZ1 track record", -1;
            bits = r;
        }
        if (bit_count == 0) {
            mark_track(disk, t, sector_damage::no_bits);
            continue;
        }
        nibbles_of_bits(bits, bit_count, n);
        decode_track(n, t, disk);
    }
    return 0;
}

} // namespace

const char* sector_damage_phrase(sector_damage damage)
{
    switch (damage) {
    case sector_damage::none:
        return "read";
    case sector_damage::no_bits:
        return "its track has no bits";
    case sector_damage::no_address_field:
        return "no address field";
    case sector_damage::no_data_field:
        return "no data field";
    case sector_damage::bad_data:
        return "its data field's checksum is wrong";
    }
    return "";
}

bool nibble_disk::damaged() const
{
    for (const sector_damage d : damage)
        if (d != sector_damage::none)
            return true;
    return false;
}

std::uint32_t nibble_crc32(std::span<const unsigned char> bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    const unsigned char* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t low = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                       std::uint32_t{p[3]} << 24);
        c = crc_tables[7][low & 0xFFu] ^ crc_tables[6][(low >> 8) & 0xFFu] ^ crc_tables[5][(low >> 16) & 0xFFu] ^
            crc_tables[4][low >> 24] ^ crc_tables[3][p[4]] ^ crc_tables[2][p[5]] ^ crc_tables[1][p[6]] ^
            crc_tables[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        c = crc_tables[0][(c ^ *p) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

int nibble_decode(std::span<const unsigned char> file, nibble_format format, nibble_disk& disk,
                  std::string& reason)
{
    disk.sectors.assign(nibble_tracks * track_size, 0);
    disk.damage.fill(sector_damage::none);
    return format == nibble_format::nib ? decode_nib(file, disk, reason) : decode_woz(file, disk, reason);
}
