// A volume added to through the blocks of its file, read one at a time:
// the same bytes as the volume changed in memory, from the blocks that
// change alone, on a volume whose bit map takes two blocks.
#include "diskimage/disk_add.h"
#include "prodos/prodos_volume.h"
#include "prodos/volume_reader.h"
#include "prodos/volume_update.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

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

} // namespace
