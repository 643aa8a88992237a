// Deriving MiniPix file names from name records, and MiniPix file bytes.
#include "minipix/minipix_file.h"

#include "library/set_sequence.h"
#include "platform/platform.h"

#include <array>
#include <cstdio>
#include <cstring>

// Bytes 4 to 6 of the PIC form are compared as signed bytes, so 0x80..0xFF
// fail the letter and digit tests and pass the end test.
static signed char signed_byte(unsigned char byte)
{
    return static_cast<signed char>(byte);
}

static bool is_pic_form(const name_record& r)
{
    return r[0] == 'P' && r[1] == 'I' && r[2] == 'C' && signed_byte(r[4]) > 0x40 && signed_byte(r[4]) < 0x5A &&
           signed_byte(r[5]) > 0x30 && signed_byte(r[5]) < 0x3A && signed_byte(r[6]) < 0x21;
}

static constexpr unsigned char ascii_upper(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 0x20) : byte;
}

// What each byte becomes in the general form: 0 ends the name, letters are
// upper-cased, letters and digits kept, everything else a dot.
static constexpr std::array<char, 256> make_general_form()
{
    std::array<char, 256> form{};
    for (int value = 1; value < 256; ++value) {
        unsigned char byte = ascii_upper(static_cast<unsigned char>(value));
        bool kept = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z');
        form[static_cast<std::size_t>(value)] = kept ? static_cast<char>(byte) : '.';
    }
    return form;
}

static constexpr std::array<char, 256> general_form = make_general_form();

minipix_file_name minipix_name(const name_record& record)
{
    minipix_file_name name{};
    if (is_pic_form(record)) {
        const char pic[] = {'P', 'I', 'C', '.', static_cast<char>(record[4]), static_cast<char>(record[5])};
        std::memcpy(name.text, pic, sizeof pic);
        return name;
    }
    for (int i = 0; i < name_record_size - 1 && record[i] != 0; ++i)
        name.text[i] = general_form[record[i]];
    return name;
}

minipix_file_name minipix_file_name_of(const name_record& record)
{
    // Measured and moved here rather than by the C library's calls: one is
    // made for every graphic, and a name is a few bytes.
    minipix_file_name name = minipix_name(record);
    std::size_t length = 0;
    while (length < sizeof name.text - 1 && name.text[length] != '\0')
        ++length;
    while (length > 0 && name.text[length - 1] == '.')
        name.text[--length] = '\0';
    std::size_t start = 0;
    while (start < length && name.text[start] == '.')
        ++start;
    if (start > 0) {
        for (std::size_t i = start; i <= length; ++i)
            name.text[i - start] = name.text[i];
    }
    return name;
}

bool names_a_minipix(const char* name)
{
    return name[0] != '\0' && !is_set_file_name(name);
}

void graphic_place_of(long long index, char (&place)[4])
{
    std::strcpy(place, "-");
    long long left = index;
    for (char letter : set_letters) {
        long long size = (letter == 'X' || letter == 'Y') ? 6 : 9;
        if (left < size) {
            place[0] = letter;
            place[1] = static_cast<char>('1' + left);
            place[2] = '\0';
            return;
        }
        left -= size;
    }
}

bool name_record_for_found(const char* found, long long graphics_before, name_record& record,
                           minipix_file_name& kept)
{
    name_record raw{};
    std::size_t length = std::strlen(found);
    std::memcpy(raw.data(), found, length < name_record_size - 1 ? length : name_record_size - 1);
    kept = minipix_file_name_of(raw);
    if (kept.text[0] == '\0' || is_set_file_name(kept.text) || platform_is_device_name(kept.text)) {
        char place[4];
        graphic_place_of(graphics_before % graphics_in_sequence, place);
        char fallback[16];
        std::snprintf(fallback, sizeof fallback, "SET.%c.%c", place[0], place[1]);
        std::memset(raw.data(), 0, raw.size());
        std::memcpy(raw.data(), fallback, std::strlen(fallback));
        kept = minipix_file_name_of(raw);
    }
    record.fill(0);
    std::memcpy(record.data(), kept.text, std::strlen(kept.text));
    // Upper-casing alone is no change worth saying ("heart" gives HEART).
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    std::size_t at = 0;
    while (kept.text[at] != '\0' && kept.text[at] == upper(found[at]))
        ++at;
    return kept.text[at] != '\0' || found[at] != '\0';
}
