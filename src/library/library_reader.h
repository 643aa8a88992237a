// Reading a library's graphic records and name records in file order.
#pragma once

#include "library/graphic_record.h"
#include "library/name_record.h"

#include <cstddef>

// What one read of a record gives.
enum class record_read {
    whole, // the record was read whole
    end,   // the file ended, perhaps after a piece shorter than a record
    error, // the system refused the read; errno holds its reason
};

// Where the records of one library come from. The conversion walk reads
// graphic records and name records through it, each strictly in order.
// Readers over descriptors are in library_files.h; this room reads nothing
// from the system itself.
class library_reader {
public:
    virtual record_read read_graphic(graphic_record& record) = 0;
    virtual record_read read_name(name_record& record) = 0;
    // Whether the library has names at all (a .NAM file is open).
    virtual bool has_names() const = 0;

protected:
    ~library_reader() = default;
};

// A library held in memory: the bytes of its .DAT file and, when names is
// not null, of its .NAM file.
class memory_library_reader final : public library_reader {
public:
    memory_library_reader(const unsigned char* graphics, std::size_t graphics_size, const unsigned char* names,
                          std::size_t names_size)
        : graphics_(graphics), graphics_size_(graphics_size), names_(names), names_size_(names_size)
    {
    }
    record_read read_graphic(graphic_record& record) override;
    record_read read_name(name_record& record) override;
    bool has_names() const override { return names_ != nullptr; }

private:
    const unsigned char* graphics_;
    std::size_t graphics_size_;
    std::size_t graphics_at_ = 0;
    const unsigned char* names_;
    std::size_t names_size_;
    std::size_t names_at_ = 0;
};

// A library's records as what shows them takes them (a contact sheet, a
// booklet, the page's sheet): its first graphic records, the whole records
// and the piece of one past them, and its first name records.
struct library_view {
    const unsigned char* graphics = nullptr; // graphic_count whole records, in file order
    int graphic_count = 0;
    const unsigned char* names = nullptr; // name_count whole name records; null without a .NAM file
    int name_count = 0;
    long long graphics_past_limit = 0; // whole records after the last one taken
    long long trailing_bytes = 0;      // a piece shorter than a record at the end of the file
};

// The view of a library's first bytes: dat_size bytes of a .DAT file of
// dat_file_size bytes in all (or of dat_size, when that is more), of which
// at most record_limit records are taken; names, null without a .NAM file,
// nam_size bytes of it, of which at most name_limit records.
library_view library_view_of(const unsigned char* dat, long long dat_size, long long dat_file_size, int record_limit,
                             const unsigned char* names, long long nam_size, int name_limit);
