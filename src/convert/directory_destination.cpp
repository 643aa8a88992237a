// Writing page images and MiniPix files into the output directory.
#include "convert/directory_destination.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstring>

const char* directory_destination::path_of(const char* name)
{
    std::size_t length = std::strlen(directory_);
    std::memcpy(path_, directory_, length);
    path_[length] = platform_directory_separator();
    std::strcpy(path_ + length + 1, name);
    return path_;
}

int directory_destination::begin()
{
    // An output directory that is already there is used as it is.
    if (platform_make_directory(directory_) != 0) {
        int make_error = errno;
        if (platform_check_directory(directory_) != 0) {
            console_report(out_, directory_, make_error != EEXIST ? make_error : errno);
            return -1;
        }
    }
    say_output_directory(out_, directory_);
    return 0;
}

int directory_destination::write_and_close(int fd, const char* name, const void* bytes, std::size_t size)
{
    int failed = platform_write_all(fd, bytes, size) != 0;
    int error_number = errno;
    if (platform_close(fd) != 0 && !failed) {
        failed = 1;
        error_number = errno;
    }
    if (!failed)
        return 0;
    console_report_in(out_, directory_, name, error_number);
    platform_remove_file(path_of(name));
    return -1;
}

int directory_destination::open_page(const char* name)
{
    page_fd_ = platform_create_write(path_of(name));
    if (page_fd_ != -1)
        return 0;
    console_report_in(out_, directory_, name, errno);
    return -1;
}

int directory_destination::finish_page(const char* name, const page_image& page)
{
    int fd = page_fd_;
    page_fd_ = -1;
    return write_and_close(fd, name, page.data(), page.size());
}

minipix_result directory_destination::put_minipix(const char* name, const minipix_bytes& file)
{
    if (platform_is_device_name(name))
        return minipix_result::skipped;
    int fd = platform_create_write(path_of(name));
    if (fd == -1)
        return minipix_result::skipped;
    return write_and_close(fd, name, file.data(), file.size()) == 0 ? minipix_result::made : minipix_result::failed;
}
