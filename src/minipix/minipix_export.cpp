// Deriving MiniPix file names from name records and writing MiniPix files.
#include "minipix/minipix_export.h"

#include "driver/set_sequence.h"
#include "hires/hires_page.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>

unsigned char name_buffer[name_record_size + 1];

static constexpr unsigned char minipix_trailer[minipix_trailer_size] = {0xFF, 0xFF, 0xFF, 0xFF};

// Bytes 4 to 6 of the PIC form are compared as signed bytes, so 0x80..0xFF
// fail the letter and digit tests and pass the end test.
static signed char signed_byte(unsigned char byte)
{
    return static_cast<signed char>(byte);
}

static bool is_pic_form()
{
    return name_buffer[0] == 'P' && name_buffer[1] == 'I' && name_buffer[2] == 'C' &&
           signed_byte(name_buffer[4]) > 0x40 && signed_byte(name_buffer[4]) < 0x5A &&
           signed_byte(name_buffer[5]) > 0x30 && signed_byte(name_buffer[5]) < 0x3A &&
           signed_byte(name_buffer[6]) < 0x21;
}

static unsigned char ascii_upper(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 0x20) : byte;
}

void minipix_name()
{
    name_buffer[15] = 0;
    if (is_pic_form()) {
        name_buffer[3] = '.';
        name_buffer[6] = 0;
        return;
    }
    for (unsigned char* p = name_buffer; *p != 0; ++p) {
        unsigned char byte = ascii_upper(*p);
        bool kept = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z');
        *p = kept ? byte : '.';
    }
}

// Trailing dots are dropped so that a library gives the same file names on
// every file system, including those that drop them silently.
static void drop_trailing_dots()
{
    std::size_t length = std::strlen(reinterpret_cast<char*>(name_buffer));
    while (length > 0 && name_buffer[length - 1] == '.')
        name_buffer[--length] = 0;
}

// A name that would replace a page image of this run ("SET.A") or that names
// a device rather than a file gets no MiniPix file.
static bool may_create(const char* name)
{
    if (name[0] == '\0')
        return false;
    if (std::strlen(name) == 5 && std::memcmp(name, "SET.", 4) == 0 && is_set_letter(name[4]))
        return false;
    return !platform_is_device_name(name);
}

int export_minipix(int nam_fd, const unsigned char* graphic, int* minipix_count)
{
    if (nam_fd == -1)
        return minipix_done;
    long got = platform_read(nam_fd, name_buffer, name_record_size);
    if (got != name_record_size)
        return got < 0 ? minipix_names_failed : minipix_done;

    minipix_name();
    drop_trailing_dots();
    const char* name = reinterpret_cast<const char*>(name_buffer);
    if (!may_create(name))
        return minipix_done;

    int fd = platform_create_write(name);
    if (fd == -1)
        return minipix_done;

    int failed = platform_write(fd, graphic, graphic_record_size) != 0 ||
                 platform_write(fd, minipix_trailer, minipix_trailer_size) != 0;
    int error_number = errno;
    if (platform_close(fd) != 0 && !failed) {
        failed = 1;
        error_number = errno;
    }
    if (failed) {
        platform_remove_file(name);
        errno = error_number;
        return minipix_write_failed;
    }
    ++*minipix_count;
    return minipix_done;
}
