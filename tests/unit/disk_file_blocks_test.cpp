// A volume added to through the blocks of its file, read one at a time:
// the same bytes as the volume changed in memory, from the blocks that
// change alone, on a volume whose bit map takes two blocks, and for a file
// of more blocks than are taken at a time; a file whose reads fail refused
// with the system's reason.
#include "diskimage/disk_add.h"
#include "prodos/prodos_volume.h"
#include "prodos/volume_reader.h"
#include "prodos/volume_update.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::vector<unsigned char> counting(std::size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 7 + seed) % 251 + 1);
    return bytes;
}

TEST(DiskFileBlocks, AddingThroughTheFileGivesTheBytesOfAddingInMemory)
{
    // 6000 blocks, two of bit map; a file of 4300 blocks first, so that the
    // blocks the new subdirectory takes are past the first bit map block's.
    constexpr std::uint32_t total = 6000;
    const std::vector<unsigned char> big = counting(4300 * 512, 1);
    prodos_volume_description description;
    description.name = "BIG";
    description.entries.push_back(prodos_file("FILL", 0x06, 0x2000, {}, big));
    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(description, total, image), 0);

    const std::vector<unsigned char> sapling = counting(8192, 2);
    const std::vector<unsigned char> seedling = counting(300, 3);
    std::vector<prodos_entry> directories{prodos_directory("ART", {})};
    directories[0].entries.push_back(prodos_file("SET.A", 0x06, 0x2000, {}, sapling));
    directories[0].entries.push_back(prodos_file("SMALL", 0x06, 0x5800, {}, seedling));

    prodos_volume_view volume;
    std::string reason;
    ASSERT_EQ(prodos_read_volume(image, volume, reason), 0) << reason;
    std::vector<unsigned char> in_memory = image;
    prodos_add_outcome outcome;
    ASSERT_EQ(prodos_add_directories(in_memory, volume, directories, false, outcome), 0);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), file), image.size());
    ASSERT_EQ(std::fflush(file), 0);
    file_blocks blocks(fileno(file), total);
    prodos_volume_view through_file;
    ASSERT_EQ(prodos_read_volume(blocks, through_file, reason), 0) << reason;
    ASSERT_EQ(prodos_add_directories(blocks, through_file, directories, false, outcome), 0);
    EXPECT_EQ(blocks.error_number, 0);

    // The pieces written over the file as it was: the same bytes, from the
    // bit map's second block, the volume directory's key block and the 19
    // blocks taken (1 directory, 17 sapling, 1 seedling), no others.
    std::vector<unsigned char> rewritten = image;
    std::size_t written = 0;
    bool second_map_block = false;
    for (const platform_file_piece& piece : blocks.changed()) {
        ASSERT_LE(piece.offset + piece.size, rewritten.size());
        std::memcpy(rewritten.data() + piece.offset, piece.data, piece.size);
        written += piece.size;
        second_map_block = second_map_block || (piece.offset <= 7 * 512 && piece.offset + piece.size > 7 * 512);
    }
    std::fclose(file);
    EXPECT_TRUE(rewritten == in_memory);
    EXPECT_TRUE(second_map_block);
    EXPECT_EQ(written, std::size_t{2 + 19} * 512);
}

#ifndef _WIN32
// What a console says on standard error.
int keep_errors(void* context, int stream, const char* text, std::size_t size)
{
    if (stream == 2)
        static_cast<std::string*>(context)->append(text, size);
    return 0;
}
#endif

// The blocks written over the file as it was: image with every piece put in.
std::vector<unsigned char> rewritten(std::vector<unsigned char> image, const file_blocks& blocks)
{
    for (const platform_file_piece& piece : blocks.changed()) {
        EXPECT_LE(piece.offset + piece.size, image.size());
        if (piece.offset + piece.size <= image.size())
            std::memcpy(image.data() + piece.offset, piece.data, piece.size);
    }
    return image;
}

// A subdirectory holding a file of 300 blocks: 303 blocks taken in a row
// (the directory, the file's index block and its data), more than the
// blocks room is taken for at a time, so that the pieces handed over
// cross from one room to the next.
TEST(DiskFileBlocks, ARunOfBlocksLongerThanARoomIsHandedOverWhole)
{
    constexpr std::uint32_t total = 1600;
    prodos_volume_description description;
    description.name = "LONG";
    const std::vector<unsigned char> first = counting(5000, 4);
    description.entries.push_back(prodos_file("FIRST", 0x06, 0x2000, {}, first));
    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(description, total, image), 0);
    std::vector<prodos_entry> directories{prodos_directory("ART", {})};
    const std::vector<unsigned char> long_data = counting(300 * 512, 5);
    directories[0].entries.push_back(prodos_file("LONG", 0x06, 0x2000, {}, long_data));

    prodos_volume_view volume;
    std::string reason;
    ASSERT_EQ(prodos_read_volume(image, volume, reason), 0) << reason;
    std::vector<unsigned char> in_memory = image;
    prodos_add_outcome outcome;
    ASSERT_EQ(prodos_add_directories(in_memory, volume, directories, false, outcome), 0);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), file), image.size());
    ASSERT_EQ(std::fflush(file), 0);
    file_blocks blocks(fileno(file), total);
    prodos_volume_view through_file;
    ASSERT_EQ(prodos_read_volume(blocks, through_file, reason), 0) << reason;
    ASSERT_EQ(prodos_add_directories(blocks, through_file, directories, false, outcome), 0);
    EXPECT_EQ(blocks.error_number, 0);
    EXPECT_TRUE(rewritten(image, blocks) == in_memory);
    std::fclose(file);
}

#ifndef _WIN32
// A disk whose reads fail is refused with the reason of the failed read,
// not as the volume the zeros read in its place would make it: every read
// failing (a descriptor open for writing only), and reads past the end of a
// file cut short after the bit map, where FILL's index block lies.
TEST(DiskFileBlocks, ADiskWhoseReadsFailIsRefusedWithTheSystemsReason)
{
    constexpr std::uint32_t total = 280;
    prodos_volume_description description;
    description.name = "CUT";
    const std::vector<unsigned char> fill = counting(40 * 512, 6);
    description.entries.push_back(prodos_file("FILL", 0x06, 0x2000, {}, fill));
    std::vector<unsigned char> image;
    ASSERT_EQ(prodos_write_volume(description, total, image), 0);
    struct failing {
        const char* what;
        int flags;
        std::size_t kept; // bytes of the image in the file
        int error_number;
    };
    const failing cases[] = {
        {"open for writing only", O_WRONLY, image.size(), EBADF},
        {"cut after the bit map", O_RDONLY, 7 * 512, EIO},
    };
    for (const failing& c : cases) {
        SCOPED_TRACE(c.what);
        char path[] = "/tmp/vantrel-blocks-XXXXXX";
        const int made = mkstemp(path);
        ASSERT_NE(made, -1);
        ASSERT_EQ(write(made, image.data(), c.kept), static_cast<ssize_t>(c.kept));
        close(made);
        const int fd = open(path, c.flags);
        ASSERT_NE(fd, -1);
        std::string errors;
        console out{"test", 0, keep_errors, &errors};
        file_blocks blocks(fd, total);
        const disk_add_result added = add_to_disk_blocks(blocks, "DISK.po", false, {}, out);
        close(fd);
        unlink(path);
        EXPECT_EQ(added, disk_add_result::refused);
        EXPECT_EQ(errors, std::string("test: DISK.po: ") + std::strerror(c.error_number) + "\n");
    }
}
#endif

} // namespace
