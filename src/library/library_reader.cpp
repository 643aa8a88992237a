// Reading library records from descriptors and from memory.
#include "library/library_reader.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstring>

// Takes the next record from the buffer, reading when it holds less than
// one. A read gives what the file has at the moment, so a pipe or FIFO is
// never waited on for more than the record being taken.
static record_read take_buffered(record_buffer& buffer, unsigned char* out, std::size_t size)
{
    while (buffer.end - buffer.start < size) {
        if (buffer.ended)
            return record_read::end;
        std::memmove(buffer.bytes, buffer.bytes + buffer.start, buffer.end - buffer.start);
        buffer.end -= buffer.start;
        buffer.start = 0;
        std::size_t room = sizeof buffer.bytes - buffer.end;
        if (buffer.left >= 0 && static_cast<unsigned long long>(buffer.left) < room)
            room = static_cast<std::size_t>(buffer.left);
        if (room == 0) {
            buffer.ended = true;
            continue;
        }
        long got = platform_read_once(buffer.fd, buffer.bytes + buffer.end, room);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return record_read::error;
        }
        if (got == 0) {
            buffer.ended = true;
            continue;
        }
        buffer.end += static_cast<std::size_t>(got);
        if (buffer.left >= 0)
            buffer.left -= got;
    }
    std::memcpy(out, buffer.bytes + buffer.start, size);
    buffer.start += size;
    return record_read::whole;
}

record_read descriptor_library_reader::read_graphic(graphic_record& record)
{
    return take_buffered(graphics_, record.data(), record.size());
}

record_read descriptor_library_reader::read_name(name_record& record)
{
    return take_buffered(names_, record.data(), record.size());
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
