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
class library_reader {
public:
    virtual record_read read_graphic(graphic_record& record) = 0;
    virtual record_read read_name(name_record& record) = 0;
    // Whether the library has names at all (a .NAM file is open).
    virtual bool has_names() const = 0;

protected:
    ~library_reader() = default;
};

// Records read ahead from a descriptor: each read takes what the file has,
// up to the buffer's size, and never more than a limit in all.
struct record_buffer {
    record_buffer(int descriptor, long long limit) : fd(descriptor), left(limit) {}

    int fd;
    long long left;        // bytes that may still be read; -1 for no limit
    std::size_t start = 0; // bytes[start, end) are read and not yet taken
    std::size_t end = 0;
    bool ended = false;
    unsigned char bytes[32 * graphic_record_size];
};

// A library read from open descriptors; names_fd is -1 when there is no
// .NAM file. At most record_limit graphic records and as many name records
// are read (all of them when it is -1): nothing past them is ever read.
class descriptor_library_reader final : public library_reader {
public:
    descriptor_library_reader(int graphics_fd, int names_fd, long long record_limit = -1)
        : graphics_(graphics_fd, record_limit < 0 ? -1 : record_limit * graphic_record_size),
          names_(names_fd, record_limit < 0 ? -1 : record_limit * name_record_size)
    {
    }
    record_read read_graphic(graphic_record& record) override;
    record_read read_name(name_record& record) override;
    bool has_names() const override { return names_.fd != -1; }

private:
    record_buffer graphics_;
    record_buffer names_;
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
