// Reading library records from memory.
#include "library/library_reader.h"

#include <cstring>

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
