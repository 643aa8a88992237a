// The output directory: page images and MiniPix files as files in the
// directory named after the library, reached by a path under it.
#pragma once

#include "console/console.h"
#include "convert/conversion_destination.h"
#include "convert/library_names.h"

class directory_destination final : public conversion_destination {
public:
    // Files go into the directory directory (the base name), which begin()
    // makes, or finds already there, and announces; failures are reported
    // through out.
    directory_destination(console& out, const char* directory) : out_(out), directory_(directory) {}

    int begin() override;
    int open_page(const char* name) override;
    int finish_page(const char* name, const page_image& page) override;
    minipix_result put_minipix(const char* name, const minipix_bytes& file) override;

private:
    // The path of a file in the directory, in path_.
    const char* path_of(const char* name);
    // Writes bytes to fd and closes it; a file that could not be written
    // whole is reported and removed.
    int write_and_close(int fd, const char* name, const void* bytes, std::size_t size);

    console& out_;
    const char* directory_;
    int page_fd_ = -1;
    char path_[path_buffer_size + 64];
};
