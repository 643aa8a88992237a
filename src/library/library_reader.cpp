// Reading library records from descriptors and from memory.
#include "library/library_reader.h"

#include "platform/platform.h"

#include <cstring>

static record_read read_record(int fd, unsigned char* bytes, std::size_t size)
{
    long got = platform_read_all(fd, bytes, size);
    if (got < 0)
        return record_read::error;
    return static_cast<std::size_t>(got) == size ? record_read::whole : record_read::end;
}

record_read descriptor_library_reader::read_graphic(graphic_record& record)
{
    return read_record(graphics_fd_, record.data(), record.size());
}

record_read descriptor_library_reader::read_name(name_record& record)
{
    return read_record(names_fd_, record.data(), record.size());
}

// Takes the next size bytes of a buffer, or, when fewer remain, moves to its
// end: every later read then finds the end as well.
static record_read take_record(const unsigned char* bytes, std::size_t total, std::size_t& at, unsigned char* out,
                               std::size_t size)
{
    if (total - at < size) {
        at = total;
        return record_read::end;
    }
    std::memcpy(out, bytes + at, size);
    at += size;
    return record_read::whole;
}

record_read memory_library_reader::read_graphic(graphic_record& record)
{
    return take_record(graphics_, graphics_size_, graphics_at_, record.data(), record.size());
}

record_read memory_library_reader::read_name(name_record& record)
{
    return take_record(names_, names_size_, names_at_, record.data(), record.size());
}
