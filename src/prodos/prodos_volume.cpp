// Writing a ProDOS volume whole: directories, index blocks, data and bit map.
#include "prodos/prodos_volume.h"
#include "prodos/prodos_layout.h"

#include "prodos/boot_block.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace prodos_layout;

namespace {

// The two boot blocks come first, then the volume directory from block 2, so the bit map begins at
// the first block after the directory's fixed run.
constexpr std::uint32_t bit_map_first = volume_directory_key + prodos_volume_directory_blocks;
// The file count field of a directory header is 16 bits wide, so a subdirectory with more entries
// than this could not record its own count.
constexpr std::size_t max_directory_entries = 65535;

// Storage types go in the high four bits of entry byte 0, under the name length.
constexpr std::uint8_t storage_seedling = 0x1;
constexpr std::uint8_t storage_sapling = 0x2;
constexpr std::uint8_t storage_tree = 0x3;
constexpr std::uint8_t storage_subdirectory = 0xD;

// Field offsets within an entry (a header or a file entry).
constexpr int at_storage_and_length = 0x00;
constexpr int at_name = 0x01;


// One bit per block, rounded up to whole blocks: a volume of bits_per_block + 1 blocks needs two
// bit map blocks.
constexpr std::uint32_t bit_map_blocks(std::uint32_t total_blocks)
{
    return (total_blocks + bits_per_block - 1) / bits_per_block;
}

// Plain ASCII range tests, so the result does not depend on the C locale.
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
constexpr std::int64_t days_from_civil(std::int64_t year, int month, int day)
{
    // Counting years from March puts any leap day at the end of a year. Worked for 1970-01-01:
    // year 1969, era 4, year_of_era 369, day_of_year 306, day_of_era 135080; 4 × 146097 + 135080 =
    // 719468, less 719468 gives 0.
    year -= month <= 2;
    // Rounds toward minus infinity, so a year before 0 falls in the era below, not era 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    // Months are counted from March as 0, so January is 10: (153 × 10 + 2) / 5 = 306 days after
    // March 1.
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

struct civil_date {
    std::int64_t year;
    int month;
    int day;
};

// The inverse of days_from_civil. It moves the epoch back to 0000-03-01, splits off 400-year eras
// of 146097 days, then finds the year, day and month within the era.
constexpr civil_date civil_from_days(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    // The three divisions take out the leap days, so a 366-day year still gives a year_of_era from
    // 0 to 399.
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153; // March is 0
    const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // January and February of the March-based year belong to the next civil year.
    return {year_of_era + era * 400 + (month <= 2), month, day};
}

constexpr std::int64_t seconds_per_day = 86400;
// Times are clamped to this range because prodos_time_of stores only two year digits, read as 1940
// to 2039. Subtracting 60 seconds makes the last value the start of the last whole minute,
// 2039-12-31 23:59.
constexpr std::int64_t first_storable = days_from_civil(1940, 1, 1) * seconds_per_day;
constexpr std::int64_t last_storable = days_from_civil(2040, 1, 1) * seconds_per_day - 60;

// Little-endian; any bits above the low 16 are dropped.
void put16(unsigned char* p, std::uint32_t value)
{
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// A three-byte field, as the EOF of an entry.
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

// The date word, then the time word, each little-endian.
void put_timestamp(unsigned char* p, prodos_timestamp when)
{
    put16(p, when.date);
    put16(p + 2, when.time);
}

// The length is ORed in unmasked, so the name must already have passed prodos_name_is_valid. The
// name is not terminated; the rest of the field stays zero because every block is zeroed when it
// is taken.
void put_name(unsigned char* entry, std::uint8_t storage_type, const std::string& name)
{
    entry[at_storage_and_length] = static_cast<unsigned char>(storage_type << 4 | name.size());
    std::memcpy(entry + at_name, name.data(), name.size());
}

// The fields a volume directory header and a subdirectory header share.
void put_header_fields(unsigned char* header, prodos_timestamp creation, std::uint8_t access,
                       std::size_t file_count)
{
    // The count is cut to 16 bits. count_blocks and prodos_blocks_needed refuse any directory
    // holding more entries than that field or the volume directory can take.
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
    // The running total is 64-bit, so even refused oversized trees cannot overflow it before the
    // caller compares it with prodos_never_fits.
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
    // Views into the entries' own names; duplicates are found by sorting and looking for equal
    // neighbours. The same name in two different directories is allowed, and an empty directory is
    // valid.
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

// The volume's blocks handed to the sink in order, through a window of
// whole blocks the caller owns: each block is zeroed when it is taken, and
// the window goes to the sink whenever it is full.
class block_stream {
public:
    // Any bytes past the last whole block of the window are never used. The caller must give at
    // least one block; prodos_stream_volume checks this.
    block_stream(std::span<unsigned char> window, prodos_byte_sink& sink)
        : window_(window.data()), window_blocks_(window.size() / prodos_block_size), sink_(sink)
    {
    }

    // The next block, zeroed; its number is taken(). nullptr once the sink
    // has failed, after which nothing more is handed to it.
    unsigned char* next()
    {
        // A block pointer stays good only until the window fills and is flushed again. For this
        // reason every caller writes all of a block's contents, such as pointers and entries,
        // before it takes further blocks.
        if (filled_ == window_blocks_ && flush() != 0)
            return nullptr;
        unsigned char* block = window_ + filled_ * prodos_block_size;
        std::memset(block, 0, prodos_block_size);
        ++filled_;
        ++taken_;
        return block;
    }

    // Read before next(), this is the number of the block that next() hands out.
    std::uint32_t taken() const { return taken_; }

    // The blocks up to total, all zero (the free ones at the volume's end),
    // handed to the sink as zeros after the window.
    int zeros_to(std::uint32_t total)
    {
        // Nothing is put when taken_ is already at total or past it. taken_ is set to total even
        // if the sink fails.
        if (flush() != 0)
            return -1;
        if (taken_ < total && sink_.put_zeros(static_cast<std::size_t>(total - taken_) * prodos_block_size) != 0)
            failed_ = true;
        taken_ = total;
        return failed_ ? -1 : 0;
    }

    int flush()
    {
        // Failure is sticky: once the sink has failed, nothing more is sent. filled_ is cleared
        // even on failure, so the window's blocks are dropped.
        if (failed_)
            return -1;
        if (filled_ != 0 && sink_.put(window_, filled_ * prodos_block_size) != 0)
            failed_ = true;
        filled_ = 0;
        return failed_ ? -1 : 0;
    }

private:
    unsigned char* window_;
    std::size_t window_blocks_;
    prodos_byte_sink& sink_;
    // Blocks in the window that are not yet sent to the sink.
    std::size_t filled_ = 0;
    // Blocks taken since the start of the volume, which is also the number of the next block.
    std::uint32_t taken_ = 0;
    bool failed_ = false;
};

struct stored_file {
    std::uint8_t storage_type;
    std::uint32_t blocks_used;
};

// How a file of size bytes is stored, and the blocks it takes.
stored_file storage_of(std::uint32_t size)
{
    // Up to one block is a seedling; a sapling uses one index block for up to 256 data blocks;
    // anything larger is a tree. A 0-byte file is a seedling of one block. seedling_max + 1 bytes
    // make a sapling of 3 blocks.
    const std::uint8_t type = size <= seedling_max ? storage_seedling
                              : size <= sapling_max ? storage_sapling
                                                    : storage_tree;
    return {type, prodos_file_blocks(size)};
}

// An index block keeps each pointer's low byte in its first half and its high byte 256 bytes
// further on.
void put_pointer(unsigned char* index_block, std::uint32_t slot, std::uint32_t block)
{
    index_block[slot] = static_cast<unsigned char>(block & 0xFF);
    index_block[pointers_per_index + slot] = static_cast<unsigned char>(block >> 8);
}

// Data block n of data into the stream.
bool put_data_block(block_stream& s, std::span<const unsigned char> data, std::uint32_t n)
{
    unsigned char* block = s.next();
    if (block == nullptr)
        return false;
    // Bytes past the end of data stay zero. A block wholly past the end, such as the one block of
    // an empty file, is all zeros.
    const std::size_t offset = static_cast<std::size_t>(n) * prodos_block_size;
    if (offset < data.size())
        std::memcpy(block, data.data() + offset, std::min<std::size_t>(prodos_block_size, data.size() - offset));
    return true;
}

// A file whose key block is the next block of the stream: the key block,
// then its data blocks; in a tree each index block followed by its data
// blocks.
bool put_file(block_stream& s, std::span<const unsigned char> data)
{
    // count_blocks has already limited the size to prodos_max_file_size. At least one data block
    // is counted, so the loops below always write something.
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    const std::uint32_t data_blocks = std::max<std::uint32_t>(1, (size + prodos_block_size - 1) / prodos_block_size);
    const std::uint32_t key = s.taken();
    if (size <= seedling_max)
        return put_data_block(s, data, 0);
    unsigned char* index = s.next();
    if (index == nullptr)
        return false;
    // In a sapling the data blocks follow the index block directly, so data block n is key + 1 +
    // n. All pointers are written before any data block is taken.
    if (size <= sapling_max) {
        for (std::uint32_t n = 0; n < data_blocks; ++n)
            put_pointer(index, n, key + 1 + n);
        for (std::uint32_t n = 0; n < data_blocks; ++n)
            if (!put_data_block(s, data, n))
                return false;
        return true;
    }
    // The master index points at each index block, which the data blocks
    // it points at follow.
    const std::uint32_t index_blocks = (data_blocks + pointers_per_index - 1) / pointers_per_index;
    for (std::uint32_t i = 0; i < index_blocks; ++i)
        put_pointer(index, i, key + 1 + i * (1 + pointers_per_index));
    for (std::uint32_t i = 0; i < index_blocks; ++i) {
        const std::uint32_t first = i * pointers_per_index;
        const std::uint32_t count = std::min<std::uint32_t>(pointers_per_index, data_blocks - first);
        const std::uint32_t at = s.taken();
        unsigned char* sub = s.next();
        if (sub == nullptr)
            return false;
        for (std::uint32_t n = 0; n < count; ++n)
            put_pointer(sub, n, at + 1 + n);
        for (std::uint32_t n = 0; n < count; ++n)
            if (!put_data_block(s, data, first + n))
                return false;
    }
    return true;
}

// The header of a subdirectory, at entry 1 of its key block.
struct subdirectory_header {
    const prodos_entry* entry;
    std::uint32_t parent_block;   // the block of its entry in the parent
    std::uint8_t parent_position; // that entry's number in its block, 1 on
};

// The blocks of a directory, count of them, from the next block of the
// stream: linked, the header written by put_header into entry 1 of the key
// block and one entry a slot after it, the first entry's blocks starting at
// next_key and each of the others' after the one before.
template <class header_writer>
bool put_directory_blocks(block_stream& s, const std::vector<prodos_entry>& entries, std::uint32_t count,
                          std::uint32_t next_key, header_writer put_header)
{
    // The directory's blocks are contiguous from first, linked back and forth, with 0 as the
    // previous link of the first block and the next link of the last. Slots left after the last
    // entry, and any blocks after it, stay zero.
    const std::uint32_t first = s.taken();
    std::size_t i = 0; // the next entry to write
    for (std::uint32_t b = 0; b < count; ++b) {
        unsigned char* block = s.next();
        if (block == nullptr)
            return false;
        put16(block, b == 0 ? 0 : first + b - 1);
        put16(block + 2, b + 1 == count ? 0 : first + b + 1);
        for (int position = 0; position < prodos_entries_per_block; ++position) {
            unsigned char* entry = block + entries_start + position * prodos_entry_length;
            if (b == 0 && position == 0) {
                put_header(entry);
                continue;
            }
            if (i == entries.size())
                break;
            const prodos_entry& e = entries[i++];
            std::uint8_t storage_type;
            std::uint32_t blocks_used;
            std::uint32_t eof;
            if (e.is_directory) {
                storage_type = storage_subdirectory;
                blocks_used = prodos_directory_blocks(e.entries.size());
                // A subdirectory's EOF is its whole run of directory blocks.
                eof = blocks_used * prodos_block_size;
                entry[at_file_type] = prodos_file_type_directory;
                put16(entry + at_aux_type, 0);
            } else {
                const stored_file stored = storage_of(static_cast<std::uint32_t>(e.data.size()));
                storage_type = stored.storage_type;
                blocks_used = stored.blocks_used;
                eof = static_cast<std::uint32_t>(e.data.size());
                entry[at_file_type] = e.file_type;
                put16(entry + at_aux_type, e.aux_type);
            }
            put_name(entry, storage_type, e.name);
            // Key pointers are handed out in entry order, each after the whole tree of the entry
            // before it. This holds only because put_directory_contents writes each tree's blocks
            // in that same order and number.
            put16(entry + at_key_pointer, next_key);
            put16(entry + at_blocks_used, blocks_used);
            put24(entry + at_eof, eof);
            put_timestamp(entry + at_creation, e.timestamp);
            entry[at_version] = 0;
            entry[at_min_version] = 0;
            entry[at_access] = e.access;
            put_timestamp(entry + at_last_mod, e.timestamp);
            // Every entry points at the directory's key block, whichever block of the directory
            // holds the entry.
            put16(entry + at_header_pointer, first);
            next_key += prodos_tree_blocks(e);
        }
    }
    return true;
}

// The blocks of each entry of the directory whose key block is first, in
// order, from the next block of the stream; a subdirectory's own blocks
// first, then its entries' the same way.
bool put_directory_contents(block_stream& s, const std::vector<prodos_entry>& entries, std::uint32_t first,
                            prodos_contents_hook* hook)
{
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const prodos_entry& e = entries[n];
        if (!e.is_directory) {
            if (!put_file(s, e.data))
                return false;
            continue;
        }
        // parent_block and parent_position rely on the parent's blocks being contiguous from
        // first. With prodos_entries_per_block slots a block, entry n = prodos_entries_per_block −
        // 1 is slot prodos_entries_per_block, which is position 1 of the second block.
        const std::size_t slot = n + 1; // the header is slot 0
        const std::uint32_t parent_block = first + static_cast<std::uint32_t>(slot / prodos_entries_per_block);
        const auto parent_position = static_cast<unsigned char>(slot % prodos_entries_per_block + 1);
        const std::uint32_t count = prodos_directory_blocks(e.entries.size());
        // The subdirectory's entries start right after its own count blocks, which is where
        // put_directory_contents will write them.
        const std::uint32_t key = s.taken();
        const bool written = put_directory_blocks(s, e.entries, count, key + count, [&](unsigned char* header) {
            put_name(header, storage_subdirectory_header, e.name);
            header[at_mark] = subdirectory_mark;
            put_header_fields(header, e.timestamp, e.access, e.entries.size());
            put16(header + at_parent_pointer, parent_block);
            header[at_parent_entry_number] = parent_position;
            header[at_parent_entry_length] = prodos_entry_length;
        });
        if (!written)
            return false;
        // The hook is told after the subdirectory's own blocks are written and before any of its
        // contents are written.
        if (hook != nullptr)
            hook->entering(e);
        if (!put_directory_contents(s, e.entries, key, hook))
            return false;
    }
    return true;
}

} // namespace

int prodos_byte_sink::put_zeros(std::size_t size)
{
    // Sends zeros one block's worth at a time and stops at the first put that fails. A size of 0
    // puts nothing.
    static constexpr unsigned char zeros[prodos_block_size] = {};
    for (std::size_t done = 0; done < size;) {
        const std::size_t part = std::min<std::size_t>(size - done, sizeof zeros);
        if (put(zeros, part) != 0)
            return -1;
        done += part;
    }
    return 0;
}

// Appending to the vector cannot fail here, so both overrides always give 0.
int prodos_vector_sink::put_zeros(std::size_t size)
{
    bytes_.resize(bytes_.size() + size, 0);
    return 0;
}

int prodos_vector_sink::put(const unsigned char* bytes, std::size_t size)
{
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    return 0;
}

prodos_timestamp prodos_time_of(std::int64_t unix_seconds)
{
    // Times before 1970 down to 1940 are negative, and / and % truncate toward zero. The fix below
    // turns t = -1 into day -1, second 86399: 1969-12-31 23:59.
    const std::int64_t t = std::clamp(unix_seconds, first_storable, last_storable);
    std::int64_t days = t / seconds_per_day;
    std::int64_t second_of_day = t % seconds_per_day;
    if (second_of_day < 0) {
        second_of_day += seconds_per_day;
        --days;
    }
    const civil_date d = civil_from_days(days);
    // Years 2000 to 2039 are stored as 0 to 39, and 1940 to 1999 as 40 to 99.
    const auto year = static_cast<std::uint32_t>(d.year >= 2000 ? d.year - 2000 : d.year - 1900);
    const auto hour = static_cast<std::uint32_t>(second_of_day / 3600);
    const auto minute = static_cast<std::uint32_t>(second_of_day / 60 % 60);
    // Date word: year << 9 | month << 5 | day; time word: hour << 8 | minute, with seconds
    // dropped. For the last storable minute: 39 << 9 | 12 << 5 | 31 = 20383, and 23 << 8 | 59 =
    // 5947.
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

// This must give the same count that put_file writes. It is 1 up to one block, 1 + data blocks for
// a sapling, and 1 + index blocks + data blocks for a tree, saturating at prodos_never_fits.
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

// A directory's blocks plus all its descendants' blocks, summed in 64 bits, then saturated at
// prodos_never_fits.
std::uint32_t prodos_tree_blocks(const prodos_entry& entry)
{
    if (!entry.is_directory)
        return prodos_file_blocks(entry.data.size());
    std::uint64_t blocks = prodos_directory_blocks(entry.entries.size());
    for (const prodos_entry& e : entry.entries)
        blocks += prodos_tree_blocks(e);
    return blocks >= prodos_never_fits ? prodos_never_fits : static_cast<std::uint32_t>(blocks);
}

std::uint32_t prodos_directory_blocks(std::size_t entry_count)
{
    // The header takes a slot, so an empty directory still needs one block.
    const std::uint64_t slots = static_cast<std::uint64_t>(entry_count) + 1;
    return static_cast<std::uint32_t>((slots + prodos_entries_per_block - 1) / prodos_entries_per_block);
}

std::uint32_t prodos_blocks_needed(const prodos_volume_description& volume, std::uint32_t total_blocks)
{
    // The volume directory has a fixed number of blocks, so its entries are capped by its capacity
    // and not by the 16-bit count.
    if (volume.entries.size() > static_cast<std::size_t>(prodos_volume_directory_capacity))
        return prodos_never_fits;
    // The boot blocks and the volume directory, then the bit map, then every tree. Because these
    // are laid out contiguously, every block from the result on is free.
    std::uint64_t blocks = bit_map_first + bit_map_blocks(total_blocks);
    if (!count_blocks(volume.entries, blocks) || blocks >= prodos_never_fits)
        return prodos_never_fits;
    return static_cast<std::uint32_t>(blocks);
}

prodos_stream_result prodos_stream_volume(const prodos_volume_description& volume, std::uint32_t total_blocks,
                                          std::span<unsigned char> window, prodos_byte_sink& sink,
                                          prodos_contents_hook* hook)
{
    // All checks are made before anything reaches the sink, so an invalid volume writes nothing.
    if (window.size() < prodos_block_size)
        return prodos_stream_result::invalid;
    if (total_blocks < prodos_min_total_blocks || total_blocks > prodos_max_total_blocks)
        return prodos_stream_result::invalid;
    if (!prodos_name_is_valid(volume.name) || !names_are_valid(volume.entries))
        return prodos_stream_result::invalid;
    const std::uint32_t used = prodos_blocks_needed(volume, total_blocks);
    if (used > total_blocks)
        return prodos_stream_result::invalid;

    block_stream s(window, sink);
    unsigned char boot[2 * prodos_block_size];
    prodos_put_boot_block(boot);
    for (int b = 0; b < 2; ++b) {
        unsigned char* block = s.next();
        if (block == nullptr)
            return prodos_stream_result::sink_failed;
        std::memcpy(block, boot + b * prodos_block_size, prodos_block_size);
    }

    // The volume directory, then the bit map (every block from used on is
    // free), then the entries' blocks.
    const std::uint32_t map_blocks = bit_map_blocks(total_blocks);
    const bool directory_written = put_directory_blocks(
        s, volume.entries, prodos_volume_directory_blocks, bit_map_first + map_blocks, [&](unsigned char* header) {
            put_name(header, storage_volume_header, volume.name);
            put_header_fields(header, volume.timestamp, prodos_access_default, volume.entries.size());
            put16(header + at_bit_map_pointer, bit_map_first);
            put16(header + at_total_blocks, total_blocks);
        });
    if (!directory_written)
        return prodos_stream_result::sink_failed;
    for (std::uint32_t m = 0; m < map_blocks; ++m) {
        unsigned char* map = s.next();
        if (map == nullptr)
            return prodos_stream_result::sink_failed;
        // A set bit marks a free block, highest bit first. Blocks below used and bits past
        // total_blocks stay 0. With used = 30, byte 3 gets 0x02 | 0x01 and every later byte within
        // total is 0xFF.
        const std::uint32_t first = m * bits_per_block;
        const std::uint32_t end = std::min(first + bits_per_block, total_blocks);
        for (std::uint32_t b = std::max(first, used); b < end; ++b)
            map[(b - first) / 8] |= static_cast<unsigned char>(0x80u >> (b % 8));
    }
    if (!put_directory_contents(s, volume.entries, volume_directory_key, hook))
        return prodos_stream_result::sink_failed;
    // Any free blocks after the last tree go out as zeros, so the sink receives exactly
    // total_blocks blocks.
    return s.zeros_to(total_blocks) == 0 ? prodos_stream_result::written : prodos_stream_result::sink_failed;
}

int prodos_write_volume(const prodos_volume_description& volume, std::uint32_t total_blocks,
                        std::vector<unsigned char>& image)
{
    image.clear();
    // Reserves only for a size the stream could accept, so an out-of-range total does not reserve
    // a huge buffer.
    if (total_blocks <= prodos_max_total_blocks)
        image.reserve(static_cast<std::size_t>(total_blocks) * prodos_block_size);
    unsigned char window[64 * prodos_block_size];
    prodos_vector_sink sink(image);
    if (prodos_stream_volume(volume, total_blocks, window, sink) != prodos_stream_result::written) {
        // On any failure the image is left empty, never partly written.
        image.clear();
        return -1;
    }
    return 0;
}

bool prodos_name_is_valid(std::string_view name)
{
    // Names are 1 to prodos_max_name_length characters long, begin with an upper-case letter, and
    // go on with upper-case letters, digits or '.'; lower case is refused.
    if (name.empty() || name.size() > static_cast<std::size_t>(prodos_max_name_length) || !is_upper(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return is_upper(c) || is_digit(c) || c == '.'; });
}

bool prodos_fit_name(std::string_view in, char out[prodos_max_name_length + 1])
{
    std::size_t length = 0;
    // An 'X' is put in front when the name is empty or does not begin with a letter. It counts
    // toward the length limit, so "1st file" becomes "X1ST.FILE".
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
    // True when the name had to change, including an empty name, which becomes "X".
    return in != std::string_view(out, length);
}

std::array<unsigned char, prodos_2mg_header_size> prodos_2mg_header(std::uint32_t blocks)
{
    std::array<unsigned char, prodos_2mg_header_size> header{};
    // Fixed fields: a header size of prodos_2mg_header_size, version 1, format 1, flags 0 and the
    // block count. The data offset equals the header size, so the blocks follow the header
    // directly, for blocks × prodos_block_size bytes.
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
