// Page images, MiniPix files, text art and disk images read back.
#include "inputs/graphic_sources.h"

#include "prodos/image_container.h"
#include "prodos/prodos_volume.h"

#include <cstring>

bool has_minipix_trailer(const unsigned char* bytes, std::size_t size)
{
    if (size != static_cast<std::size_t>(graphic_record_size) + 4)
        return false;
    for (std::size_t i = graphic_record_size; i < size; ++i)
        if (bytes[i] != 0xFF)
            return false;
    return true;
}

namespace {

bool all_of(const graphic_record& record, unsigned char value)
{
    for (unsigned char byte : record)
        if (byte != value)
            return false;
    return true;
}

} // namespace

int read_page(const page_image& page, int places, page_contents& contents)
{
    if (places < 0 || places > grid_positions)
        places = grid_positions;
    contents.places = places;
    page_image redrawn;
    clear_page(redrawn);
    for (int p = 0; p < places; ++p) {
        graphic_record& record = contents.records[p];
        read_graphic(page, p, record);
        plot_graphic(redrawn, p, record);
        contents.kinds[p] = all_of(record, 0x00)   ? place_kind::paper
                            : all_of(record, 0xFF) ? place_kind::undrawn
                                                   : place_kind::graphic;
    }
    return std::memcmp(redrawn.data(), page.data(), page.size()) == 0 ? 0 : -1;
}

namespace {

// One line of the text: [start, end) without its line break (LF or CR LF).
struct text_line {
    const unsigned char* start;
    std::size_t length;
};

// The next line from at, which moves past it; false at the end.
bool next_line(const unsigned char*& at, const unsigned char* end, text_line& line)
{
    if (at >= end)
        return false;
    const unsigned char* newline = static_cast<const unsigned char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const unsigned char* stop = newline != nullptr ? newline : end;
    line.start = at;
    line.length = static_cast<std::size_t>(stop - at);
    if (line.length > 0 && line.start[line.length - 1] == '\r')
        --line.length;
    at = newline != nullptr ? newline + 1 : end;
    return true;
}

bool is_skipped(const text_line& line)
{
    return line.length == 0 || line.start[0] == ';';
}

bool starts_with_name(const text_line& line)
{
    return line.length >= 6 && std::memcmp(line.start, "name \"", 6) == 0;
}

} // namespace

bool looks_like_text_art(const unsigned char* bytes, std::size_t size)
{
    const unsigned char* at = bytes;
    text_line line;
    while (next_line(at, bytes + size, line))
        if (!is_skipped(line))
            return starts_with_name(line);
    return false;
}

int read_text_art(const unsigned char* bytes, std::size_t size, const text_art_sink& sink, text_art_error& error)
{
    const unsigned char* at = bytes;
    const unsigned char* end = bytes + size;
    text_line line;
    int number = 0;
    while (next_line(at, end, line)) {
        ++number;
        if (is_skipped(line))
            continue;
        // The name line: name "TEXT", the last quote closing it.
        const unsigned char* close = line.start + line.length - 1;
        if (!starts_with_name(line) || line.length < 7 || *close != '"') {
            error = {number, "expected a line  name \"TEXT\""};
            return -1;
        }
        std::size_t name_length = static_cast<std::size_t>(close - (line.start + 6));
        if (name_length > name_record_size) {
            error = {number, "a name has at most 16 bytes"};
            return -1;
        }
        name_record name{};
        std::memcpy(name.data(), line.start + 6, name_length);
        const int name_line = number;

        graphic_record record{};
        for (int row = 0; row < graphic_height; ++row) {
            if (!next_line(at, end, line)) {
                error = {0, "the last graphic has fewer than 52 rows"};
                return -1;
            }
            ++number;
            if (line.length != static_cast<std::size_t>(graphic_width)) {
                error = {number, "expected a row of 88 '#' and '.' characters: the line has another length"};
                return -1;
            }
            for (int column = 0; column < graphic_width; ++column) {
                unsigned char c = line.start[column];
                if (c != '#' && c != '.') {
                    error = {number, "expected a row of 88 '#' and '.' characters"};
                    return -1;
                }
                if (c == '#')
                    record[static_cast<std::size_t>(row * graphic_row_bytes + column / 8)] |=
                        static_cast<unsigned char>(0x80 >> (column % 8));
            }
        }
        sink.graphic(sink.context, name, record, name_line);
    }
    return 0;
}

bool looks_like_disk_image(const unsigned char* bytes, std::size_t size)
{
    if (size >= 64 && std::memcmp(bytes, "2IMG", 4) == 0)
        return true;
    if (size % prodos_block_size != 0 || size < 7 * prodos_block_size)
        return false;
    return prodos_shows_volume_directory(bytes + 2 * prodos_block_size);
}
