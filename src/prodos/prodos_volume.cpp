// Writing a ProDOS volume whole: directories, index blocks, data and bit map.
#include "prodos/prodos_volume.h"
#include "prodos/prodos_layout.h"

#include "prodos/boot_block.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace prodos_layout;

namespace {

constexpr std::uint32_t bit_map_first = volume_directory_key + prodos_volume_directory_blocks;
constexpr std::size_t max_directory_entries = 65535;

constexpr std::uint8_t storage_seedling = 0x1;
constexpr std::uint8_t storage_sapling = 0x2;
constexpr std::uint8_t storage_tree = 0x3;
constexpr std::uint8_t storage_subdirectory = 0xD;

// Field offsets within an entry (a header or a file entry).
constexpr int at_storage_and_length = 0x00;
constexpr int at_name = 0x01;


constexpr std::uint32_t bit_map_blocks(std::uint32_t total_blocks)
{
    return (total_blocks + bits_per_block - 1) / bits_per_block;
}

constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
constexpr std::int64_t days_from_civil(std::int64_t year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

struct civil_date {
    std::int64_t year;
    int month;
    int day;
};

constexpr civil_date civil_from_days(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153; // March is 0
    const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    return {year_of_era + era * 400 + (month <= 2), month, day};
}

constexpr std::int64_t seconds_per_day = 86400;
constexpr std::int64_t first_storable = days_from_civil(1940, 1, 1) * seconds_per_day;
constexpr std::int64_t last_storable = days_from_civil(2040, 1, 1) * seconds_per_day - 60;

void put16(unsigned char* p, std::uint32_t value)
{
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void put24(unsigned char* p, std::uint32_t value)
{
    put16(p, value);
    p[2] = static_cast<unsigned char>((value >> 16) & 0xFF);
}

void put32(unsigned char* p, std::uint32_t value)
{
    put16(p, value);
    put16(p + 2, value >> 16);
}

void put_timestamp(unsigned char* p, prodos_timestamp when)
{
    put16(p, when.date);
    put16(p + 2, when.time);
}

void put_name(unsigned char* entry, std::uint8_t storage_type, const std::string& name)
{
    entry[at_storage_and_length] = static_cast<unsigned char>(storage_type << 4 | name.size());
    std::memcpy(entry + at_name, name.data(), name.size());
}

// The fields a volume directory header and a subdirectory header share.
void put_header_fields(unsigned char* header, prodos_timestamp creation, std::uint8_t access,
                       std::size_t file_count)
{
    put_timestamp(header + at_creation, creation);
    header[at_version] = 0;
    header[at_min_version] = 0;
    header[at_access] = access;
    header[at_entry_length] = prodos_entry_length;
    header[at_entries_per_block] = prodos_entries_per_block;
    put16(header + at_file_count, static_cast<std::uint32_t>(file_count));
}

// Adds the blocks of entries and of everything under them to blocks; false
// when one of them can never be written.
bool count_blocks(const std::vector<prodos_entry>& entries, std::uint64_t& blocks)
{
    for (const prodos_entry& entry : entries) {
        if (entry.is_directory) {
            if (entry.entries.size() > max_directory_entries)
                return false;
            blocks += prodos_directory_blocks(entry.entries.size());
            if (!count_blocks(entry.entries, blocks))
                return false;
        } else {
            if (entry.data.size() > prodos_max_file_size)
                return false;
            blocks += prodos_file_blocks(entry.data.size());
        }
    }
    return true;
}

// Whether every name in entries and under them is valid and none repeats
// another in its own directory.
bool names_are_valid(const std::vector<prodos_entry>& entries)
{
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const prodos_entry& entry : entries) {
        if (!prodos_name_is_valid(entry.name))
            return false;
        if (entry.is_directory && !names_are_valid(entry.entries))
            return false;
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

struct volume_writer {
    unsigned char* image;
    std::uint32_t next_free; // blocks below it are taken, none above

    unsigned char* block(std::uint32_t number) const
    {
        return image + static_cast<std::size_t>(number) * prodos_block_size;
    }

    std::uint32_t allocate(std::uint32_t count)
    {
        std::uint32_t first = next_free;
        next_free += count;
        return first;
    }
};

// Links blocks first .. first + count - 1 into one directory.
void link_directory(const volume_writer& w, std::uint32_t first, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        unsigned char* b = w.block(first + i);
        put16(b, i == 0 ? 0 : first + i - 1);
        put16(b + 2, i + 1 == count ? 0 : first + i + 1);
    }
}

struct stored_file {
    std::uint8_t storage_type;
    std::uint32_t key_pointer;
    std::uint32_t blocks_used;
};

void copy_data_block(const volume_writer& w, std::uint32_t block, std::span<const unsigned char> data,
                     std::uint32_t index)
{
    std::size_t offset = static_cast<std::size_t>(index) * prodos_block_size;
    if (offset < data.size())
        std::memcpy(w.block(block), data.data() + offset,
                    std::min<std::size_t>(prodos_block_size, data.size() - offset));
}

void put_pointer(unsigned char* index_block, std::uint32_t slot, std::uint32_t block)
{
    index_block[slot] = static_cast<unsigned char>(block & 0xFF);
    index_block[pointers_per_index + slot] = static_cast<unsigned char>(block >> 8);
}

stored_file write_file(volume_writer& w, std::span<const unsigned char> data)
{
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    const std::uint32_t data_blocks = std::max<std::uint32_t>(1, (size + prodos_block_size - 1) / prodos_block_size);
    const std::uint32_t key = w.allocate(1);

    if (size <= seedling_max) {
        copy_data_block(w, key, data, 0);
        return {storage_seedling, key, 1};
    }
    if (size <= sapling_max) {
        for (std::uint32_t n = 0; n < data_blocks; ++n) {
            std::uint32_t b = w.allocate(1);
            put_pointer(w.block(key), n, b);
            copy_data_block(w, b, data, n);
        }
        return {storage_sapling, key, 1 + data_blocks};
    }
    const std::uint32_t index_blocks = (data_blocks + pointers_per_index - 1) / pointers_per_index;
    for (std::uint32_t i = 0; i < index_blocks; ++i) {
        std::uint32_t index = w.allocate(1);
        put_pointer(w.block(key), i, index);
        for (std::uint32_t n = i * pointers_per_index; n < data_blocks && n < (i + 1) * pointers_per_index; ++n) {
            std::uint32_t b = w.allocate(1);
            put_pointer(w.block(index), n % pointers_per_index, b);
            copy_data_block(w, b, data, n);
        }
    }
    return {storage_tree, key, 1 + index_blocks + data_blocks};
}

// Writes entries into the directory whose blocks are first .. (already
// linked, header written), then the files and subdirectories they describe.
void write_entries(volume_writer& w, const std::vector<prodos_entry>& entries, std::uint32_t first)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const prodos_entry& e = entries[i];
        const std::size_t slot = i + 1; // the header is slot 0
        const std::uint32_t block = first + static_cast<std::uint32_t>(slot / prodos_entries_per_block);
        const int position = static_cast<int>(slot % prodos_entries_per_block);
        unsigned char* entry = w.block(block) + entries_start + position * prodos_entry_length;

        stored_file stored;
        std::uint32_t eof;
        if (e.is_directory) {
            const std::uint32_t count = prodos_directory_blocks(e.entries.size());
            const std::uint32_t key = w.allocate(count);
            link_directory(w, key, count);
            unsigned char* header = w.block(key) + entries_start;
            put_name(header, storage_subdirectory_header, e.name);
            header[at_mark] = subdirectory_mark;
            put_header_fields(header, e.timestamp, e.access, e.entries.size());
            put16(header + at_parent_pointer, block);
            header[at_parent_entry_number] = static_cast<unsigned char>(position + 1);
            header[at_parent_entry_length] = prodos_entry_length;

            stored = {storage_subdirectory, key, count};
            eof = count * prodos_block_size;
            entry[at_file_type] = prodos_file_type_directory;
            put16(entry + at_aux_type, 0);
        } else {
            stored = write_file(w, e.data);
            eof = static_cast<std::uint32_t>(e.data.size());
            entry[at_file_type] = e.file_type;
            put16(entry + at_aux_type, e.aux_type);
        }
        put_name(entry, stored.storage_type, e.name);
        put16(entry + at_key_pointer, stored.key_pointer);
        put16(entry + at_blocks_used, stored.blocks_used);
        put24(entry + at_eof, eof);
        put_timestamp(entry + at_creation, e.timestamp);
        entry[at_version] = 0;
        entry[at_min_version] = 0;
        entry[at_access] = e.access;
        put_timestamp(entry + at_last_mod, e.timestamp);
        put16(entry + at_header_pointer, first);

        if (e.is_directory)
            write_entries(w, e.entries, stored.key_pointer);
    }
}

} // namespace

prodos_timestamp prodos_time_of(std::int64_t unix_seconds)
{
    const std::int64_t t = std::clamp(unix_seconds, first_storable, last_storable);
    std::int64_t days = t / seconds_per_day;
    std::int64_t second_of_day = t % seconds_per_day;
    if (second_of_day < 0) {
        second_of_day += seconds_per_day;
        --days;
    }
    const civil_date d = civil_from_days(days);
    const auto year = static_cast<std::uint32_t>(d.year >= 2000 ? d.year - 2000 : d.year - 1900);
    const auto hour = static_cast<std::uint32_t>(second_of_day / 3600);
    const auto minute = static_cast<std::uint32_t>(second_of_day / 60 % 60);
    return {static_cast<std::uint16_t>(year << 9 | static_cast<std::uint32_t>(d.month) << 5 |
                                       static_cast<std::uint32_t>(d.day)),
            static_cast<std::uint16_t>(hour << 8 | minute)};
}

prodos_entry prodos_file(std::string name, std::uint8_t file_type, std::uint16_t aux_type,
                         prodos_timestamp timestamp, std::span<const unsigned char> data)
{
    prodos_entry entry;
    entry.name = std::move(name);
    entry.timestamp = timestamp;
    entry.file_type = file_type;
    entry.aux_type = aux_type;
    entry.data = data;
    return entry;
}

prodos_entry prodos_directory(std::string name, prodos_timestamp timestamp)
{
    prodos_entry entry;
    entry.name = std::move(name);
    entry.timestamp = timestamp;
    entry.is_directory = true;
    return entry;
}

std::uint32_t prodos_file_blocks(std::uint64_t size)
{
    const std::uint64_t data_blocks = std::max<std::uint64_t>(1, (size + prodos_block_size - 1) / prodos_block_size);
    if (size <= seedling_max)
        return 1;
    if (size <= sapling_max)
        return static_cast<std::uint32_t>(1 + data_blocks);
    const std::uint64_t index_blocks = (data_blocks + pointers_per_index - 1) / pointers_per_index;
    const std::uint64_t total = 1 + index_blocks + data_blocks;
    return total >= prodos_never_fits ? prodos_never_fits : static_cast<std::uint32_t>(total);
}

std::uint32_t prodos_directory_blocks(std::size_t entry_count)
{
    const std::uint64_t slots = static_cast<std::uint64_t>(entry_count) + 1;
    return static_cast<std::uint32_t>((slots + prodos_entries_per_block - 1) / prodos_entries_per_block);
}

std::uint32_t prodos_blocks_needed(const prodos_volume_description& volume, std::uint32_t total_blocks)
{
    if (volume.entries.size() > static_cast<std::size_t>(prodos_volume_directory_capacity))
        return prodos_never_fits;
    std::uint64_t blocks = bit_map_first + bit_map_blocks(total_blocks);
    if (!count_blocks(volume.entries, blocks) || blocks >= prodos_never_fits)
        return prodos_never_fits;
    return static_cast<std::uint32_t>(blocks);
}

int prodos_write_volume(const prodos_volume_description& volume, std::uint32_t total_blocks,
                        std::vector<unsigned char>& image)
{
    image.clear();
    if (total_blocks < prodos_min_total_blocks || total_blocks > prodos_max_total_blocks)
        return -1;
    if (!prodos_name_is_valid(volume.name) || !names_are_valid(volume.entries))
        return -1;
    if (prodos_blocks_needed(volume, total_blocks) > total_blocks)
        return -1;

    image.assign(static_cast<std::size_t>(total_blocks) * prodos_block_size, 0);
    const std::uint32_t map_blocks = bit_map_blocks(total_blocks);
    volume_writer w{image.data(), bit_map_first + map_blocks};

    prodos_put_boot_block(w.block(0));

    link_directory(w, volume_directory_key, prodos_volume_directory_blocks);
    unsigned char* header = w.block(volume_directory_key) + entries_start;
    put_name(header, storage_volume_header, volume.name);
    put_header_fields(header, volume.timestamp, prodos_access_default, volume.entries.size());
    put16(header + at_bit_map_pointer, bit_map_first);
    put16(header + at_total_blocks, total_blocks);

    write_entries(w, volume.entries, volume_directory_key);

    unsigned char* map = w.block(bit_map_first);
    for (std::uint32_t b = w.next_free; b < total_blocks; ++b)
        map[b / 8] |= static_cast<unsigned char>(0x80u >> (b % 8));
    return 0;
}

bool prodos_name_is_valid(std::string_view name)
{
    if (name.empty() || name.size() > static_cast<std::size_t>(prodos_max_name_length) || !is_upper(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return is_upper(c) || is_digit(c) || c == '.'; });
}

bool prodos_fit_name(std::string_view in, char out[prodos_max_name_length + 1])
{
    std::size_t length = 0;
    if (in.empty() || !(is_upper(in[0]) || is_lower(in[0])))
        out[length++] = 'X';
    for (char c : in) {
        if (length == static_cast<std::size_t>(prodos_max_name_length))
            break;
        if (is_lower(c))
            c = static_cast<char>(c - 'a' + 'A');
        else if (!is_upper(c) && !is_digit(c) && c != '.')
            c = '.';
        out[length++] = c;
    }
    out[length] = 0;
    return in != std::string_view(out, length);
}

std::array<unsigned char, prodos_2mg_header_size> prodos_2mg_header(std::uint32_t blocks)
{
    std::array<unsigned char, prodos_2mg_header_size> header{};
    std::memcpy(header.data(), "2IMG", 4);
    std::memcpy(header.data() + 0x04, "VNTR", 4);
    put16(header.data() + 0x08, prodos_2mg_header_size);
    put16(header.data() + 0x0A, 1);
    put32(header.data() + 0x0C, 1);
    put32(header.data() + 0x10, 0);
    put32(header.data() + 0x14, blocks);
    put32(header.data() + 0x18, prodos_2mg_header_size);
    put32(header.data() + 0x1C, blocks * prodos_block_size);
    return header;
}
