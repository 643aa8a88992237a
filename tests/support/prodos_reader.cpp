// Reading a ProDOS volume image and checking that its structures agree.
#include "prodos_reader.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr std::uint32_t block_size = 512;
constexpr int dir_entry_length = 0x27;
constexpr int dir_entries_per_block = 13;
constexpr std::uint32_t seedling_limit = 512;
constexpr std::uint32_t sapling_limit = 256 * 512;
constexpr int deepest_directory = 64;

std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t u24(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
}

std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string num(std::uint64_t n)
{
    return std::to_string(n);
}

// "1 block", "2 blocks".
std::string count(std::uint64_t n, const std::string& thing)
{
    return num(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string active_entries(std::uint64_t n)
{
    return num(n) + (n == 1 ? " active entry" : " active entries");
}

std::string hex(unsigned n, std::size_t width = 2)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), digits[n % 16]);
        n /= 16;
    } while (n != 0);
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return "$" + s;
}

std::string quoted(const std::string& s)
{
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            q += static_cast<char>(c);
        } else {
            q += "\\x";
            q += hex(c).substr(1);
        }
    }
    return q + "\"";
}

// 1-15 characters, a capital letter first, then capitals, digits and periods.
bool valid_name(const std::string& name)
{
    if (name.empty() || name.size() > 15)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = c >= 'A' && c <= 'Z';
        const bool digit_or_dot = (c >= '0' && c <= '9') || c == '.';
        if (!letter && (i == 0 || !digit_or_dot))
            return false;
    }
    return true;
}

std::string entry_name(const unsigned char* entry)
{
    return std::string(reinterpret_cast<const char*>(entry + 1), entry[0] & 0x0F);
}

// The state of one walk over an image.
struct walker {
    const unsigned char* blocks;
    std::uint32_t image_blocks;
    std::uint32_t total_blocks;
    std::vector<std::string> owner; // one a block below total_blocks, empty = nobody
    std::vector<std::string>& problems;

    void problem(const std::string& text) { problems.push_back(text); }

    const unsigned char* block(std::uint32_t n) const { return blocks + std::size_t{n} * block_size; }

    // Reports a pointer past the volume or the image; true when the block can be read.
    bool in_volume(std::uint32_t n, const std::string& who)
    {
        if (n >= total_blocks) {
            problem(who + ": points at block " + num(n) + ", past total_blocks " + num(total_blocks));
            return false;
        }
        if (n >= image_blocks) {
            problem(who + ": points at block " + num(n) + ", past the end of the image (" + num(image_blocks) +
                    " blocks)");
            return false;
        }
        return true;
    }

    // Records who owns block n (in the volume); true when nobody owned it yet.
    bool claim(std::uint32_t n, const std::string& who)
    {
        if (!owner[n].empty()) {
            problem("block " + num(n) + " is owned by both " + owner[n] + " and " + who);
            return false;
        }
        owner[n] = who;
        return true;
    }
};

void check_date(walker& w, std::uint16_t date, std::uint16_t time, const std::string& what)
{
    if (date == 0 && time == 0)
        return; // no date recorded
    const prodos_date d = prodos_date_fields(date, time);
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.hour > 23 || d.minute > 59)
        w.problem(what + " " + hex(date, 4) + " " + hex(time, 4) + " is no valid date and time (month " + num(d.month) +
                  ", day " + num(d.day) + ", hour " + num(d.hour) + ", minute " + num(d.minute) + ")");
}

// Follows a directory's block chain from its key block, claiming each block
// for who. Stops at a block outside the volume, a loop, or a block someone
// else owns.
std::vector<std::uint16_t> walk_chain(walker& w, std::uint16_t key, const std::string& who)
{
    std::vector<std::uint16_t> chain;
    std::uint32_t expected_previous = 0;
    std::uint32_t n = key;
    while (n != 0) {
        if (!w.in_volume(n, who + " block chain"))
            break;
        if (std::find(chain.begin(), chain.end(), n) != chain.end()) {
            w.problem(who + ": block chain comes back to block " + num(n));
            break;
        }
        if (!w.claim(n, who))
            break;
        const unsigned char* b = w.block(n);
        const std::uint16_t previous = u16(b);
        if (previous != expected_previous)
            w.problem(who + ": block " + num(n) + " has previous pointer " + num(previous) + ", expected " +
                      num(expected_previous));
        chain.push_back(static_cast<std::uint16_t>(n));
        expected_previous = n;
        n = u16(b + 2);
    }
    return chain;
}

void check_header_layout(walker& w, const unsigned char* header, const std::string& who)
{
    if (header[0x1F] != dir_entry_length)
        w.problem(who + " header: entry_length is " + hex(header[0x1F]) + ", expected $27");
    if (header[0x20] != dir_entries_per_block)
        w.problem(who + " header: entries_per_block is " + hex(header[0x20]) + ", expected $0D");
}

void read_entries(walker& w, const std::vector<std::uint16_t>& chain, const std::string& path_prefix,
                  std::vector<prodos_image_file>& out, int depth);

// Blocks of a seedling, sapling or tree file: reads its data and checks that
// blocks_used counts its index and data blocks.
void read_index(walker& w, prodos_image_file& f, std::uint16_t index_block, std::uint32_t first, std::uint32_t needed,
                std::uint32_t& used, const std::string& who)
{
    const unsigned char* index = w.block(index_block);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint16_t pointer = static_cast<std::uint16_t>(index[i] | index[256 + i] << 8);
        if (pointer == 0)
            continue;
        ++used;
        const std::uint32_t n = first + i;
        const std::string what = who + " index block " + num(index_block) + " entry " + num(i);
        if (n >= needed)
            w.problem(what + ": block pointer " + num(pointer) + " lies past eof " + num(f.eof));
        if (!w.in_volume(pointer, what))
            continue;
        w.claim(pointer, who);
        if (n < needed) {
            const std::uint32_t count = std::min(block_size, f.eof - n * block_size);
            std::memcpy(f.data.data() + std::size_t{n} * block_size, w.block(pointer), count);
        }
    }
}

void read_file(walker& w, prodos_image_file& f, const std::string& who, const std::string& where)
{
    const std::uint8_t fitting = f.eof <= seedling_limit ? 1 : f.eof <= sapling_limit ? 2 : 3;
    if (f.storage_type != fitting)
        w.problem(where + ": storage type " + num(f.storage_type) + " does not fit eof " + num(f.eof) +
                  " (that takes storage type " + num(fitting) + ")");
    f.data.assign(f.eof, '\0');
    const std::uint32_t needed = (f.eof + block_size - 1) / block_size;
    std::uint32_t used = 0;
    if (f.key_pointer == 0) {
        w.problem(where + ": key_pointer is 0");
    } else {
        ++used;
        if (w.in_volume(f.key_pointer, where + " key_pointer")) {
            w.claim(f.key_pointer, who);
            if (f.storage_type == 1) {
                std::memcpy(f.data.data(), w.block(f.key_pointer), std::min(f.eof, seedling_limit));
            } else if (f.storage_type == 2) {
                read_index(w, f, f.key_pointer, 0, needed, used, who);
            } else {
                const unsigned char* master = w.block(f.key_pointer);
                for (std::uint32_t j = 0; j < 256; ++j) {
                    const std::uint16_t pointer = static_cast<std::uint16_t>(master[j] | master[256 + j] << 8);
                    if (pointer == 0)
                        continue;
                    ++used;
                    const std::string what = who + " master index block " + num(f.key_pointer) + " entry " + num(j);
                    if (j >= 128 || j * 256 >= needed)
                        w.problem(what + ": index pointer " + num(pointer) + " lies past eof " + num(f.eof));
                    if (!w.in_volume(pointer, what))
                        continue;
                    if (w.claim(pointer, who) && j < 128)
                        read_index(w, f, pointer, j * 256, needed, used, who);
                }
            }
        }
    }
    if (used != f.blocks_used)
        w.problem(where + ": blocks_used is " + num(f.blocks_used) + " but the file has " + count(used, "index and data block"));
}

void read_subdirectory(walker& w, prodos_image_file& d, const std::string& path, const std::string& where, int depth)
{
    const std::string who = "directory " + path;
    if (d.file_type != 0x0F)
        w.problem(where + ": file_type is " + hex(d.file_type) + ", expected $0F for a directory");
    if (depth > deepest_directory) {
        w.problem(where + ": directories nest deeper than " + num(deepest_directory) + " levels");
        return;
    }
    if (d.key_pointer == 0) {
        w.problem(where + ": key_pointer is 0");
        return;
    }
    d.directory_blocks = walk_chain(w, d.key_pointer, who);
    if (d.directory_blocks.empty())
        return;
    const std::uint32_t blocks = static_cast<std::uint32_t>(d.directory_blocks.size());
    if (d.blocks_used != blocks)
        w.problem(where + ": blocks_used is " + num(d.blocks_used) + " but the directory has " + count(blocks, "block"));
    if (d.eof != blocks * block_size)
        w.problem(where + ": eof is " + num(d.eof) + " but the directory has " + count(blocks, "block") + " (" +
                  num(blocks * block_size) + " bytes)");

    const unsigned char* header = w.block(d.key_pointer) + 4;
    prodos_subdirectory_header& h = d.header;
    h.storage_type = header[0] >> 4;
    h.name = entry_name(header);
    h.creation_date = u16(header + 0x18);
    h.creation_time = u16(header + 0x1A);
    h.version = header[0x1C];
    h.min_version = header[0x1D];
    h.access = header[0x1E];
    h.entry_length = header[0x1F];
    h.entries_per_block = header[0x20];
    h.file_count = u16(header + 0x21);
    h.parent_pointer = u16(header + 0x23);
    h.parent_entry_number = header[0x25];
    h.parent_entry_length = header[0x26];

    const std::string hwho = who + " (block " + num(d.key_pointer) + ")";
    if (h.storage_type != 0xE)
        w.problem(hwho + " header: storage type is " + hex(h.storage_type) + ", expected $0E");
    if (h.name != d.name)
        w.problem(hwho + " header: name " + quoted(h.name) + " differs from its entry's name " + quoted(d.name));
    check_header_layout(w, header, hwho);
    check_date(w, h.creation_date, h.creation_time, hwho + " header: creation");
    if (h.parent_pointer != d.entry_block)
        w.problem(hwho + " header: parent_pointer is " + num(h.parent_pointer) + " but its entry lies in block " +
                  num(d.entry_block));
    if (h.parent_entry_number != d.entry_number)
        w.problem(hwho + " header: parent_entry_number is " + num(h.parent_entry_number) +
                  " but its entry is number " + num(d.entry_number));
    if (h.parent_entry_length != dir_entry_length)
        w.problem(hwho + " header: parent_entry_length is " + hex(h.parent_entry_length) + ", expected $27");

    read_entries(w, d.directory_blocks, path + "/", d.children, depth + 1);
    if (h.file_count != d.children.size())
        w.problem(hwho + " header: file_count is " + num(h.file_count) + " but the directory holds " +
                  active_entries(d.children.size()));
}

// Reads the active entries of a directory's blocks, and whatever they lead to.
void read_entries(walker& w, const std::vector<std::uint16_t>& chain, const std::string& path_prefix,
                  std::vector<prodos_image_file>& out, int depth)
{
    std::map<std::string, std::string> seen; // name -> where
    for (std::size_t bi = 0; bi < chain.size(); ++bi) {
        for (int slot = bi == 0 ? 1 : 0; slot < dir_entries_per_block; ++slot) {
            const unsigned char* e = w.block(chain[bi]) + 4 + slot * dir_entry_length;
            const std::uint8_t storage_type = e[0] >> 4;
            if (storage_type == 0)
                continue;
            prodos_image_file f;
            f.storage_type = storage_type;
            f.name = entry_name(e);
            f.file_type = e[0x10];
            f.key_pointer = u16(e + 0x11);
            f.blocks_used = u16(e + 0x13);
            f.eof = u24(e + 0x15);
            f.creation_date = u16(e + 0x18);
            f.creation_time = u16(e + 0x1A);
            f.lower_case_bits = u16(e + 0x1C);
            f.cased_name = prodos_cased_name(f.name, f.lower_case_bits);
            f.access = e[0x1E];
            f.aux_type = u16(e + 0x1F);
            f.modification_date = u16(e + 0x21);
            f.modification_time = u16(e + 0x23);
            f.header_pointer = u16(e + 0x25);
            f.entry_block = chain[bi];
            f.entry_number = static_cast<std::uint8_t>(slot + 1);

            const std::string path = path_prefix + f.name;
            const std::string kind = storage_type == 0xD ? "directory " : "file ";
            const std::string where =
                kind + quoted(path) + " (block " + num(f.entry_block) + " entry " + num(f.entry_number) + ")";
            if (!valid_name(f.name))
                w.problem(where + ": name " + quoted(f.name) + " is no valid ProDOS name");
            const auto [it, fresh] = seen.emplace(f.name, where);
            if (!fresh)
                w.problem(where + ": same name as " + it->second);
            if (f.header_pointer != chain[0])
                w.problem(where + ": header_pointer is " + num(f.header_pointer) +
                          " but the directory's key block is " + num(chain[0]));
            check_date(w, f.creation_date, f.creation_time, where + ": creation");
            check_date(w, f.modification_date, f.modification_time, where + ": modification");

            if (storage_type >= 1 && storage_type <= 3)
                read_file(w, f, "file " + path, where);
            else if (storage_type == 0xD)
                read_subdirectory(w, f, path, where, depth);
            else
                w.problem(where + ": storage type " + hex(storage_type) + " is no file or directory this volume " +
                          "should hold");
            out.push_back(std::move(f));
        }
    }
}

void check_bit_map(walker& w, const unsigned char* map)
{
    std::uint32_t run_start = 0;
    std::uint32_t run_length = 0;
    auto end_run = [&] {
        if (run_length == 1)
            w.problem("block " + num(run_start) + " is marked used in the volume bit map but nothing owns it");
        else if (run_length > 1)
            w.problem("blocks " + num(run_start) + "-" + num(run_start + run_length - 1) +
                      " are marked used in the volume bit map but nothing owns them");
        run_length = 0;
    };
    for (std::uint32_t n = 0; n < w.total_blocks; ++n) {
        const bool is_free = (map[n / 8] & (0x80 >> (n % 8))) != 0;
        const bool owned = !w.owner[n].empty();
        if (owned && is_free)
            w.problem("block " + num(n) + " (" + w.owner[n] + ") is marked free in the volume bit map");
        if (!owned && !is_free) {
            if (run_length == 0)
                run_start = n;
            ++run_length;
        } else {
            end_run();
        }
    }
    end_run();
}

// Finds the blocks in a 2IMG file; false when they cannot be found.
bool unwrap_2img(const std::string& bytes, std::size_t& offset, std::size_t& length,
                 std::vector<std::string>& problems)
{
    if (bytes.size() < 64) {
        problems.push_back("2IMG header is cut short: the file has " + num(bytes.size()) + " bytes");
        return false;
    }
    const unsigned char* h = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint16_t header_size = u16(h + 0x08);
    const std::uint16_t version = u16(h + 0x0A);
    const std::uint32_t format = u32(h + 0x0C);
    const std::uint32_t block_count = u32(h + 0x14);
    const std::uint32_t data_offset = u32(h + 0x18);
    const std::uint32_t data_length = u32(h + 0x1C);
    if (header_size != 64)
        problems.push_back("2IMG header size is " + num(header_size) + ", expected 64");
    if (version != 1)
        problems.push_back("2IMG version is " + num(version) + ", expected 1");
    if (format != 1) {
        problems.push_back("2IMG image format is " + num(format) + ", not 1 (ProDOS order)");
        return false;
    }
    if (data_offset < 64 || data_offset > bytes.size() || data_length > bytes.size() - data_offset) {
        problems.push_back("2IMG data of " + num(data_length) + " bytes at offset " + num(data_offset) +
                           " does not lie within the " + num(bytes.size()) + "-byte file after its header");
        return false;
    }
    if (data_length % block_size != 0) {
        problems.push_back("2IMG data length " + num(data_length) + " is no whole number of blocks");
        return false;
    }
    if (block_count != data_length / block_size)
        problems.push_back("2IMG block count is " + num(block_count) + " but its data holds " +
                           num(data_length / block_size) + " blocks");
    for (int chunk = 0; chunk < 2; ++chunk) {
        const std::uint32_t at = u32(h + 0x20 + 8 * chunk);
        const std::uint32_t size = u32(h + 0x24 + 8 * chunk);
        const char* what = chunk == 0 ? "comment" : "creator data";
        if (size != 0 && (at > bytes.size() || size > bytes.size() - at))
            problems.push_back(std::string("2IMG ") + what + " of " + num(size) + " bytes at offset " + num(at) +
                               " runs past the end of the " + num(bytes.size()) + "-byte file");
    }
    offset = data_offset;
    length = data_length;
    return true;
}

} // namespace

bool read_prodos_image(const std::string& bytes, prodos_volume_tree& out, std::vector<std::string>& problems)
{
    out = prodos_volume_tree{};
    std::size_t offset = 0;
    std::size_t length = bytes.size();
    if (bytes.size() >= 4 && bytes.compare(0, 4, "2IMG") == 0) {
        out.two_img = true;
        if (!unwrap_2img(bytes, offset, length, problems))
            return false;
    } else if (bytes.size() % block_size != 0) {
        problems.push_back("image size " + num(bytes.size()) + " is no whole number of 512-byte blocks");
        return false;
    }
    out.image_blocks = static_cast<std::uint32_t>(std::min<std::size_t>(length / block_size, 65535));
    if (out.image_blocks < 3) {
        problems.push_back("image of " + num(out.image_blocks) + " blocks has no block 2 for a volume directory");
        return false;
    }

    const unsigned char* blocks = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    const unsigned char* header = blocks + 2 * block_size + 4;
    if (header[0] >> 4 != 0xF) {
        problems.push_back("block 2 holds no volume directory header: storage type " + hex(header[0] >> 4) +
                           ", expected $0F");
        return false;
    }
    out.name = entry_name(header);
    out.lower_case_bits = u16(header + 0x16);
    out.cased_name = prodos_cased_name(out.name, out.lower_case_bits);
    out.creation_date = u16(header + 0x18);
    out.creation_time = u16(header + 0x1A);
    out.version = header[0x1C];
    out.min_version = header[0x1D];
    out.access = header[0x1E];
    out.entry_length = header[0x1F];
    out.entries_per_block = header[0x20];
    out.file_count = u16(header + 0x21);
    out.bit_map_pointer = u16(header + 0x23);
    out.total_blocks = u16(header + 0x25);
    if (out.total_blocks == 0) {
        problems.push_back("volume directory header: total_blocks is 0");
        return false;
    }

    walker w{blocks, out.image_blocks, out.total_blocks, std::vector<std::string>(out.total_blocks), problems};
    if (out.total_blocks != out.image_blocks)
        w.problem("volume header: total_blocks is " + num(out.total_blocks) + " but the image holds " +
                  num(out.image_blocks) + " blocks");
    if (!valid_name(out.name))
        w.problem("volume header: name " + quoted(out.name) + " is no valid ProDOS name");
    check_header_layout(w, header, "volume directory");
    check_date(w, out.creation_date, out.creation_time, "volume header: creation");

    for (std::uint32_t n = 0; n < 2 && n < out.total_blocks; ++n)
        w.claim(n, "boot blocks");
    out.directory_blocks = walk_chain(w, 2, "volume directory");
    if (out.directory_blocks != std::vector<std::uint16_t>{2, 3, 4, 5}) {
        std::string chain;
        for (std::uint16_t n : out.directory_blocks)
            chain += (chain.empty() ? "" : ",") + num(n);
        w.problem("volume directory: block chain is " + chain + " rather than blocks 2,3,4,5");
    }

    const std::uint32_t map_blocks = (std::uint32_t{out.total_blocks} + 4095) / 4096;
    const std::uint32_t map_end = std::uint32_t{out.bit_map_pointer} + map_blocks;
    const bool map_readable = out.bit_map_pointer != 0 && map_end <= out.total_blocks && map_end <= out.image_blocks;
    if (map_readable) {
        for (std::uint32_t n = out.bit_map_pointer; n < map_end; ++n)
            w.claim(n, "volume bit map");
    } else {
        w.problem("volume header: bit_map_pointer " + num(out.bit_map_pointer) + " leaves no room for the " +
                  num(map_blocks) + "-block bit map within the volume and image");
    }

    read_entries(w, out.directory_blocks, "", out.files, 1);
    if (out.file_count != out.files.size())
        w.problem("volume header: file_count is " + num(out.file_count) + " but the volume directory holds " +
                  active_entries(out.files.size()));

    if (map_readable)
        check_bit_map(w, w.block(out.bit_map_pointer));
    return true;
}

const prodos_image_file* find_prodos_file(const prodos_volume_tree& volume, const std::string& path)
{
    const std::vector<prodos_image_file>* level = &volume.files;
    const prodos_image_file* found = nullptr;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        found = nullptr;
        for (const prodos_image_file& f : *level) {
            if (f.name == part) {
                found = &f;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        level = &found->children;
        start = end + 1;
    }
    return found;
}

prodos_date prodos_date_fields(std::uint16_t date, std::uint16_t time)
{
    const int year = date >> 9;
    return prodos_date{year < 40 ? 2000 + year : 1900 + year, (date >> 5) & 0x0F, date & 0x1F, time >> 8,
                       time & 0xFF};
}

std::string prodos_cased_name(const std::string& name, std::uint16_t bits)
{
    std::string cased = name;
    if ((bits & 0x8000) == 0)
        return cased;
    for (std::size_t i = 0; i < cased.size() && i < 15; ++i) {
        if ((bits & (0x4000 >> i)) != 0 && cased[i] >= 'A' && cased[i] <= 'Z')
            cased[i] = static_cast<char>(cased[i] - 'A' + 'a');
    }
    return cased;
}

namespace {

// ProDOS order and DOS 3.3 order, one into the other, track by track.
std::string reorder(const std::string& in, bool to_dos)
{
    std::string out(in.size(), '\0');
    for (std::size_t track = 0; track < in.size() / 4096; ++track) {
        for (std::size_t p = 0; p < 16; ++p) {
            const std::size_t d = p == 0 || p == 15 ? p : 15 - p;
            const std::size_t from = track * 4096 + (to_dos ? p : d) * 256;
            const std::size_t to = track * 4096 + (to_dos ? d : p) * 256;
            out.replace(to, 256, in, from, 256);
        }
    }
    return out;
}

} // namespace

std::string dos_order_of(const std::string& prodos_order)
{
    return reorder(prodos_order, true);
}

std::string prodos_order_of(const std::string& dos_order)
{
    return reorder(dos_order, false);
}
