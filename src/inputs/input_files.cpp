// Opening a FILE, reading it whole and telling its kind.
#include "inputs/input_files.h"

#include "inputs/graphic_sources.h"
#include "hires/hires_page.h"
#include "library/graphic_record.h"
#include "library/library_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void input_identities::remember(int fd)
{
    platform_file_id id;
    if (platform_file_id_of(fd, id) == 0)
        ids.push_back(id);
}

bool input_identities::holds(const char* path) const
{
    platform_file_id there;
    return platform_path_file_id(path, there) == 0 && holds(there);
}

bool input_identities::holds(const platform_file_id& there) const
{
    for (const platform_file_id& id : ids)
        if (id.device == there.device && id.file == there.file)
            return true;
    return false;
}

input_status read_input_whole(int fd, std::vector<unsigned char>& bytes)
{
    // Read at the size the file tells, with a byte more to see that it ends
    // there, in one call and one buffer of that size; a file that tells no
    // size, or grows while it is read, is read on in steps.
    constexpr std::size_t step = 65536;
    bytes.clear();
    const long long size = platform_file_size(fd);
    if (size > input_size_limit)
        return {input_failure::too_large, 0};
    std::size_t want = size > 0 ? static_cast<std::size_t>(size) + 1 : step;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + want);
        const long got = platform_read_all(fd, bytes.data() + had, want);
        if (got < 0) {
            const int error_number = errno;
            bytes.clear();
            return {input_failure::system, error_number};
        }
        bytes.resize(had + static_cast<std::size_t>(got));
        if (static_cast<long long>(bytes.size()) > input_size_limit) {
            bytes.clear();
            return {input_failure::too_large, 0};
        }
        if (static_cast<std::size_t>(got) < want)
            return {};
        want = step;
    }
}

input_status open_input_or_keep(const char* name, long long read_whole_limit, input_identities& inputs,
                                input_file& file, int& kept, long long& size)
{
    kept = -1;
    size = 0;
    file.bytes.clear();
    if (platform_check_directory(name) == 0) {
        file.kind = input_kind::directory;
        return {};
    }
    bool regular = false;
    const int fd = platform_open_input(name, &regular);
    if (fd == -1) {
        file.kind = input_kind::missing;
        return errno == ENOENT ? input_status{} : input_status{input_failure::system, errno};
    }
    if (!regular) {
        platform_close(fd);
        file.kind = input_kind::not_regular;
        return {};
    }
    inputs.remember(fd);
    const auto kind_by_name = [&] {
        return prodos_container_of(name, file.container) ? input_kind::disk_image : input_kind::other;
    };
    if (platform_file_status_of(fd, file.status) != 0 || (size = platform_file_size(fd)) < 0) {
        const input_status failed{input_failure::system, errno};
        platform_close(fd);
        file.kind = kind_by_name();
        return failed;
    }
    if (size > read_whole_limit && size <= input_size_limit) {
        kept = fd;
        file.kind = kind_by_name();
        return {};
    }
    const input_status read = read_input_whole(fd, file.bytes);
    platform_close(fd);
    if (read.failure != input_failure::none) {
        file.kind = kind_by_name();
        return read;
    }
    size = static_cast<long long>(file.bytes.size());
    file.kind = recognise_input(name, file.bytes, file.container);
    return {};
}

input_status open_input(const char* name, input_identities& inputs, input_file& file)
{
    int fd;
    long long size;
    return open_input_or_keep(name, input_size_limit, inputs, file, fd, size);
}

input_status open_input_path(const char* name, input_identities& inputs, input_file& file, std::size_t& image_length,
                             std::string& within)
{
    image_length = 0;
    within.clear();
    const input_status status = open_input(name, inputs, file);
    if (status.failure != input_failure::none || file.kind != input_kind::missing)
        return status;
    const std::string whole = name;
    for (std::size_t at = whole.find(":/"); at != std::string::npos && at > 0; at = whole.find(":/", at + 1)) {
        input_file image;
        const std::string prefix = whole.substr(0, at);
        const input_status opened = open_input(prefix.c_str(), inputs, image);
        if (image.kind != input_kind::disk_image)
            continue;
        image_length = at;
        within = whole.substr(at + 1);
        file = std::move(image);
        return opened;
    }
    return status;
}
