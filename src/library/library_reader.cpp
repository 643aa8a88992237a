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

library_view library_view_of(const unsigned char* dat, long long dat_size, long long dat_file_size, int record_limit,
                             const unsigned char* names, long long nam_size, int name_limit)
{
    const long long given = dat_size < 0 ? 0 : dat_size;
    const long long total = dat_file_size < given ? given : dat_file_size;
    const long long records = given / graphic_record_size;
    library_view view;
    view.graphics = dat;
    view.graphic_count = static_cast<int>(record_limit >= 0 && records > record_limit ? record_limit : records);
    view.graphics_past_limit = total / graphic_record_size - view.graphic_count;
    view.trailing_bytes = total % graphic_record_size;
    if (names != nullptr) {
        const long long name_records = (nam_size < 0 ? 0 : nam_size) / name_record_size;
        view.names = names;
        view.name_count = static_cast<int>(name_limit >= 0 && name_records > name_limit ? name_limit : name_records);
    }
    return view;
}
