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
