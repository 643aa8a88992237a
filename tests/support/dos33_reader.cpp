// Reading a DOS 3.3 disk image and checking that its structures agree.
#include "dos33_reader.h"

#include <algorithm>

namespace dos33_check {

namespace {

constexpr int sector_size = 256;
constexpr int vtoc_track = 17;
constexpr int entries_per_sector = 7;
constexpr int entry_length = 0x23;
constexpr int first_entry = 0x0B;
constexpr int pairs_per_list = 122;
constexpr int first_pair = 0x0C;
constexpr int name_length = 30;
constexpr int all_sectors = dos33_tracks * dos33_sectors;

std::string num(std::uint64_t n)
{
    return std::to_string(n);
}

std::string hex(unsigned n)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const char text[] = {'$', digits[(n >> 4) & 0xF], digits[n & 0xF]};
    return std::string(text, sizeof text);
}

std::string ts_text(int track, int sector)
{
    std::string text = "T";
    text += num(static_cast<std::uint64_t>(track));
    text += " S";
    text += num(static_cast<std::uint64_t>(sector));
    return text;
}

std::string ts_text(dos33_ts ts)
{
    return ts_text(ts.track, ts.sector);
}

bool on_disk(dos33_ts ts)
{
    return ts.track < dos33_tracks && ts.sector < dos33_sectors;
}

// The characters of a name field without their high bits, trailing spaces
// dropped; bad_byte is set to the first character stored without its high
// bit, or -1.
std::string name_of(const unsigned char* field, int length, int& bad_byte)
{
    std::string name;
    bad_byte = -1;
    for (int i = 0; i < length; ++i) {
        if ((field[i] & 0x80) == 0 && bad_byte < 0)
            bad_byte = i;
        name += static_cast<char>(field[i] & 0x7F);
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string quoted(const std::string& s)
{
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F)
            q += static_cast<char>(c);
        else
            q += "\\x" + hex(c).substr(1);
    }
    return q + "\"";
}

// The state of one walk over an image.
struct walker {
    const unsigned char* image;
    dos33_order order;
    const dos33_vtoc& vtoc;
    std::vector<std::string> user; // one a sector, track by track; empty = nobody
    std::vector<std::string>& problems;

    void problem(const std::string& text) { problems.push_back(text); }

    const unsigned char* sector(dos33_ts ts) const { return image + dos33_sector_offset(order, ts.track, ts.sector); }

    // Records who uses a sector on the disk; false when somebody did already.
    bool claim(dos33_ts ts, const std::string& who)
    {
        std::string& u = user[static_cast<std::size_t>(ts.track * dos33_sectors + ts.sector)];
        if (!u.empty()) {
            problem(ts_text(ts) + " is used by both " + u + " and " + who);
            return false;
        }
        u = who;
        if ((vtoc.free_sectors[ts.track] >> ts.sector & 1) != 0)
            problem(ts_text(ts) + " (" + who + ") is marked free in the VTOC bit map");
        return true;
    }
};

void read_vtoc(const unsigned char* v, dos33_vtoc& out)
{
    out.catalog = {v[0x01], v[0x02]};
    out.dos_release = v[0x03];
    out.volume = v[0x06];
    out.max_pairs = v[0x27];
    out.last_track = v[0x30];
    out.direction = v[0x31];
    out.tracks = v[0x34];
    out.sectors = v[0x35];
    out.bytes_per_sector = static_cast<std::uint16_t>(v[0x36] | v[0x37] << 8);
    for (int t = 0; t < dos33_tracks; ++t) {
        const unsigned char* m = v + 0x38 + 4 * t;
        out.free_sectors[static_cast<std::size_t>(t)] = static_cast<std::uint16_t>(m[0] << 8 | m[1]);
    }
}

void check_vtoc(walker& w, const unsigned char* v)
{
    const dos33_vtoc& t = w.vtoc;
    auto expect = [&w](const char* field, unsigned value, unsigned wanted) {
        if (value != wanted)
            w.problem(std::string("VTOC: ") + field + " is " + num(value) + ", expected " + num(wanted));
    };
    expect("DOS release", t.dos_release, 3);
    expect("most track/sector pairs in a list", t.max_pairs, pairs_per_list);
    expect("tracks per disk", t.tracks, dos33_tracks);
    expect("sectors per track", t.sectors, dos33_sectors);
    expect("bytes per sector", t.bytes_per_sector, sector_size);
    if (t.volume == 0 || t.volume == 255)
        w.problem("VTOC: volume number is " + num(t.volume) + ", not within 1-254");
    if (t.last_track >= dos33_tracks)
        w.problem("VTOC: last track allocated is " + num(t.last_track) + ", off the disk's 35 tracks");
    if (t.direction != 0x01 && t.direction != 0xFF)
        w.problem("VTOC: direction of allocation is " + hex(t.direction) + ", neither +1 ($01) nor -1 ($FF)");
    for (int track = 0; track < dos33_tracks; ++track) {
        const unsigned char* m = v + 0x38 + 4 * track;
        if (m[2] != 0 || m[3] != 0)
            w.problem("VTOC: bit map of track " + num(static_cast<std::uint64_t>(track)) + " has unused bytes " +
                      hex(m[2]) + " " + hex(m[3]) + ", expected zero");
    }
}

// Follows the T/S lists of a file and reads its data.
void read_file(walker& w, dos33_file& f, const std::string& who, const std::string& where)
{
    std::uint32_t written = 0;
    std::vector<dos33_ts> pairs;
    dos33_ts list = f.first_list;
    std::string from = where + ": first T/S list";
    while (list.track != 0) {
        if (!on_disk(list)) {
            w.problem(from + " points to " + ts_text(list) + ", off the disk");
            break;
        }
        if (std::find(f.ts_lists.begin(), f.ts_lists.end(), list) != f.ts_lists.end()) {
            w.problem(from + " comes back to " + ts_text(list) + ", a T/S list of the file already");
            break;
        }
        if (!w.claim(list, who))
            break;
        const std::size_t index = f.ts_lists.size();
        f.ts_lists.push_back(list);
        const unsigned char* s = w.sector(list);
        const unsigned offset = static_cast<unsigned>(s[0x05] | s[0x06] << 8);
        const std::string here = who + " T/S list " + ts_text(list);
        if (offset != index * pairs_per_list)
            w.problem(here + ": sector offset is " + num(offset) + ", expected " + num(index * pairs_per_list));
        for (int i = 0; i < pairs_per_list; ++i) {
            const dos33_ts pair{s[first_pair + 2 * i], s[first_pair + 2 * i + 1]};
            if (pair.track == 0) {
                if (pair.sector != 0)
                    w.problem(here + " pair " + num(static_cast<std::uint64_t>(i)) + ": names " + ts_text(pair) +
                              ", but track 0 holds no file sectors");
                pairs.push_back({});
                continue;
            }
            if (!on_disk(pair)) {
                w.problem(here + " pair " + num(static_cast<std::uint64_t>(i)) + ": points to " + ts_text(pair) +
                          ", off the disk");
                pairs.push_back({});
                continue;
            }
            w.claim(pair, who);
            ++written;
            pairs.push_back(pair);
        }
        list = {s[0x01], s[0x02]};
        from = here + ": next T/S list";
    }

    while (!pairs.empty() && pairs.back().track == 0)
        pairs.pop_back();
    f.data_sectors = pairs;
    f.data.assign(pairs.size() * sector_size, '\0');
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].track != 0) {
            const unsigned char* s = w.sector(pairs[i]);
            std::copy(s, s + sector_size, f.data.begin() + static_cast<std::ptrdiff_t>(i * sector_size));
        }
    }

    const std::uint64_t counted = f.ts_lists.size() + written;
    if (f.sector_count != counted)
        w.problem(where + ": sector count is " + num(f.sector_count) + " but the file has " +
                  num(f.ts_lists.size()) + " T/S list and " + num(written) + " data sectors");

    if (f.type == 0x04) {
        if (f.data.size() < 4) {
            w.problem(where + ": a B file whose sectors hold no address and length");
            return;
        }
        const auto* d = reinterpret_cast<const unsigned char*>(f.data.data());
        f.load_address = static_cast<std::uint16_t>(d[0] | d[1] << 8);
        f.length = static_cast<std::uint16_t>(d[2] | d[3] << 8);
        const std::size_t room = f.data.size() - 4;
        if (f.length > room)
            w.problem(where + ": B length " + num(f.length) + " runs past its " + num(pairs.size()) +
                      " data sectors, which hold " + num(room) + " bytes after the address and length");
        f.contents = f.data.substr(4, std::min<std::size_t>(f.length, room));
    }
}

void read_catalog(walker& w, dos33_disk& out)
{
    dos33_ts at = out.vtoc.catalog;
    std::string from = "VTOC: catalog pointer";
    if (at.track == 0)
        w.problem("VTOC: catalog pointer " + ts_text(at) + " is on track 0");
    bool ended = false;
    while (at.track != 0) {
        if (!on_disk(at)) {
            w.problem(from + " points to " + ts_text(at) + ", off the disk");
            break;
        }
        if (std::find(out.catalog.begin(), out.catalog.end(), at) != out.catalog.end()) {
            w.problem(from + " comes back to " + ts_text(at) + ", a catalog sector already");
            break;
        }
        if (!w.claim(at, "the catalog"))
            break;
        out.catalog.push_back(at);
        const unsigned char* s = w.sector(at);
        for (int n = 1; n <= entries_per_sector; ++n) {
            const unsigned char* e = s + first_entry + (n - 1) * entry_length;
            const std::string where = "catalog " + ts_text(at) + " entry " + num(static_cast<std::uint64_t>(n));
            if (ended) {
                if (e[0] != 0)
                    out.behind_end.push_back({at, n});
                continue;
            }
            if (e[0] == 0) {
                ended = true;
                continue;
            }
            int bad = -1;
            if (e[0] == 0xFF) {
                dos33_deleted_entry d;
                d.name = name_of(e + 3, name_length - 1, bad);
                d.original_track = e[0x20];
                d.list_sector = e[0x01];
                d.type = e[0x02] & 0x7F;
                d.entry_sector = at;
                d.entry_number = n;
                out.deleted.push_back(d);
                continue;
            }
            dos33_file f;
            f.name = name_of(e + 3, name_length, bad);
            f.first_list = {e[0x00], e[0x01]};
            f.type = e[0x02] & 0x7F;
            f.locked = (e[0x02] & 0x80) != 0;
            f.sector_count = static_cast<std::uint16_t>(e[0x21] | e[0x22] << 8);
            f.entry_sector = at;
            f.entry_number = n;
            const std::string fwhere = "file " + quoted(f.name) + " (" + where + ")";
            if (dos33_type_name(f.type).empty())
                w.problem(fwhere + ": file type " + hex(e[0x02]) + " is none of T I A B S R A' B'");
            if (bad >= 0)
                w.problem(fwhere + ": name character " + num(static_cast<std::uint64_t>(bad + 1)) + " is " +
                          hex(e[3 + bad]) + ", without its high bit");
            if (f.name.empty())
                w.problem(fwhere + ": name is blank");
            for (const dos33_file& g : out.files) {
                if (g.name == f.name)
                    w.problem(fwhere + ": same name as the file in catalog " + ts_text(g.entry_sector) + " entry " +
                              num(static_cast<std::uint64_t>(g.entry_number)));
            }
            read_file(w, f, "file " + quoted(f.name), fwhere);
            out.files.push_back(std::move(f));
        }
        from = "catalog " + ts_text(at) + ": next catalog sector";
        at = {s[0x01], s[0x02]};
    }
}

} // namespace

std::size_t dos33_sector_offset(dos33_order order, int track, int sector)
{
    int position = sector;
    if (order == dos33_order::prodos && sector != 0 && sector != 15)
        position = 15 - sector;
    return (static_cast<std::size_t>(track) * dos33_sectors + static_cast<std::size_t>(position)) * sector_size;
}

bool read_dos33_image(const std::string& bytes, dos33_order order, dos33_disk& out, std::vector<std::string>& problems)
{
    out = dos33_disk{};
    if (bytes.size() != dos33_image_size) {
        problems.push_back("image size " + num(bytes.size()) + " is not the 143360 bytes of 35 tracks of 16 sectors");
        return false;
    }
    const auto* image = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* v = image + dos33_sector_offset(order, vtoc_track, 0);
    read_vtoc(v, out.vtoc);
    walker w{image, order, out.vtoc, std::vector<std::string>(all_sectors), problems};
    check_vtoc(w, v);
    w.claim({vtoc_track, 0}, "the VTOC");
    read_catalog(w, out);
    return true;
}

std::array<std::uint16_t, dos33_tracks> dos33_sectors_in_use(const dos33_disk& disk, bool dos_image)
{
    std::array<std::uint16_t, dos33_tracks> used{};
    auto mark = [&used](dos33_ts ts) {
        if (ts.track != 0 && on_disk(ts))
            used[ts.track] = static_cast<std::uint16_t>(used[ts.track] | 1u << ts.sector);
    };
    if (dos_image) {
        for (int t = 0; t < 3; ++t)
            used[static_cast<std::size_t>(t)] = 0xFFFF;
    }
    mark({vtoc_track, 0});
    for (dos33_ts ts : disk.catalog)
        mark(ts);
    for (const dos33_file& f : disk.files) {
        for (dos33_ts ts : f.ts_lists)
            mark(ts);
        for (dos33_ts ts : f.data_sectors)
            mark(ts);
    }
    return used;
}

void check_dos33_bit_map(const dos33_disk& disk, bool dos_image, std::vector<std::string>& problems)
{
    const std::array<std::uint16_t, dos33_tracks> used = dos33_sectors_in_use(disk, dos_image);
    for (int t = 0; t < dos33_tracks; ++t) {
        for (int s = 0; s < dos33_sectors; ++s) {
            const bool in_use = (used[static_cast<std::size_t>(t)] >> s & 1) != 0;
            const bool is_free = (disk.vtoc.free_sectors[static_cast<std::size_t>(t)] >> s & 1) != 0;
            if (in_use && is_free)
                problems.push_back(ts_text(t, s) + " is in use but marked free in the VTOC bit map");
            else if (!in_use && !is_free)
                problems.push_back(ts_text(t, s) + " is marked in use in the VTOC bit map but nothing uses it");
        }
    }
}

const dos33_file* find_dos33_file(const dos33_disk& disk, const std::string& name)
{
    for (const dos33_file& f : disk.files) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

std::string dos33_type_name(std::uint8_t type)
{
    switch (type) {
    case 0x00: return "T";
    case 0x01: return "I";
    case 0x02: return "A";
    case 0x04: return "B";
    case 0x08: return "S";
    case 0x10: return "R";
    case 0x20: return "A'";
    case 0x40: return "B'";
    default: return "";
    }
}

} // namespace dos33_check
