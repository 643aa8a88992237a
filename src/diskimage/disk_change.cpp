// A disk image opened for change: read whole or block by block, added to,
// and written back.
#include "diskimage/disk_change.h"

#include "dos33/dos33_reader.h"
#include "inputs/input_files.h"
#include "prodos/image_container.h"

#include <cerrno>
#include <cstdio>

namespace {

// The exit status of a disk written back, given what its writing gave
// (errno saying why it failed), the failure said.
int put_disk_back(int written, const char* disk, console& out)
{
    if (written == platform_in_place_unconfirmed)
        console_report_unconfirmed(out, disk, errno);
    else if (written != 0)
        console_report(out, disk, errno);
    return written == 0 ? 0 : 1;
}

// Replacing one name of a disk that has several would leave the others
// with the disk as it was: such a disk is refused, and said so.
bool has_several_names(const platform_file_status& status, const char* disk, console& out)
{
    if (status.links <= 1)
        return false;
    char text[160];
    std::snprintf(text, sizeof text,
                  "has %llu names (hard links); not changed, as the others would keep the disk as it was",
                  static_cast<unsigned long long>(status.links));
    console_note(out, disk, text);
    return true;
}

// The largest .po or .hdv file read whole to be added to: one that may hold
// a DOS 3.3 disk in ProDOS order. A larger one holds a ProDOS volume or
// nothing, and only its blocks that are read or changed pass through
// memory.
constexpr long long largest_read_whole = static_cast<long long>(dos33_largest_disk);

// --add-to on a ProDOS-order file at target larger than that, open at fd
// (closed here) with status and size as it was opened: its volume read a
// block at a time as it is walked, the blocks that change kept, the report
// out, and the disk written as a copy of itself (made as the volume is read)
// with those blocks written over it, keeping the permission bits and owner
// it had. Gives the exit status.
int add_to_block_file(const char* disk, const char* target, int fd, const platform_file_status& status,
                      long long size, bool replace, const disk_file_choices& choices,
                      const std::vector<disk_library>& libraries, console& out)
{
    auto done = [fd](int result) {
        platform_close(fd);
        return result;
    };
    if (size % prodos_block_size != 0) {
        console_note(out, disk, "not a whole number of 512-byte blocks");
        return done(1);
    }
    // The copy of the disk is made while its volume is read and the
    // libraries are added; a failure to make it is told once they are.
    platform_rewrite rewrite;
    platform_begin_rewrite(target, fd, static_cast<unsigned long long>(size), status, rewrite);
    auto abandon = [&](int result) {
        platform_abandon_rewrite(rewrite);
        return done(result);
    };
    file_blocks blocks(fd, static_cast<std::uint32_t>(size / prodos_block_size));
    const disk_add_result added = add_to_disk_blocks(blocks, disk, replace, libraries, out, choices);
    if (added == disk_add_result::refused)
        return abandon(1);
    // The report goes out before the image is replaced, so that standard
    // output failing leaves the image as it was.
    if (!console_flush(out))
        return abandon(1);
    if (added == disk_add_result::nothing_to_add)
        return abandon(0);
    const std::vector<platform_file_piece> pieces = blocks.changed();
    // fd is closed by the rewrite.
    return put_disk_back(platform_finish_rewrite(rewrite, target, pieces.data(), pieces.size()), disk, out);
}

} // namespace

int add_to_disk_file(const char* disk, const char* target, bool replace, const disk_file_choices& choices,
                     const std::vector<disk_library>& libraries, console& out)
{
    prodos_container container = prodos_container::blocks;
    prodos_container_of(disk, container);
    input_identities read;
    input_file image;
    int fd = -1;
    long long size = 0;
    const input_status status =
        open_input_or_keep(target, container == prodos_container::blocks ? largest_read_whole : input_size_limit,
                           read, image, fd, size);
    auto done = [fd](int result) {
        if (fd != -1)
            platform_close(fd);
        return result;
    };
    if (status.failure == input_failure::too_large) {
        console_note(out, disk, "larger than any ProDOS disk image");
        return 1;
    }
    if (status.failure == input_failure::system || image.kind == input_kind::missing) {
        console_report(out, disk, status.failure == input_failure::system ? status.error_number : ENOENT);
        return 1;
    }
    if (image.kind == input_kind::directory || image.kind == input_kind::not_regular) {
        console_note(out, disk, "not a regular file");
        return 1;
    }
    if (has_several_names(image.status, disk, out))
        return done(1);
    if (fd != -1)
        return add_to_block_file(disk, target, fd, image.status, size, replace, choices, libraries, out);
    std::vector<unsigned char>& file = image.bytes;
    const disk_add_result added = add_to_disk_image(file, disk, replace, libraries, out, choices);
    if (added == disk_add_result::refused)
        return 1;
    // The report goes out before the image is replaced, so that standard
    // output failing leaves the image as it was.
    if (!console_flush(out))
        return 1;
    if (added == disk_add_result::nothing_to_add)
        return 0;
    return put_disk_back(platform_write_file_keeping(target, file.data(), file.size(), image.status), disk, out);
}

