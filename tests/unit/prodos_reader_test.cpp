// The ProDOS image reader the volume tests rely on, tried on volumes put
// together byte by byte here, then spoilt one field at a time.
#include "prodos_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- Writing a volume by hand ---------------------------------------------

using image = std::string;

void put8(image& img, int block, int offset, unsigned value)
{
    img.at(static_cast<std::size_t>(block) * 512 + static_cast<std::size_t>(offset)) = static_cast<char>(value & 0xFF);
}

void put16(image& img, int block, int offset, unsigned value)
{
    put8(img, block, offset, value);
    put8(img, block, offset + 1, value >> 8);
}

void put24(image& img, int block, int offset, unsigned value)
{
    put16(img, block, offset, value);
    put8(img, block, offset + 2, value >> 16);
}

void put_text(image& img, int block, int offset, const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        put8(img, block, offset + static_cast<int>(i), static_cast<unsigned char>(text[i]));
}

// Offset of entry 1..13 in a directory block.
int entry_at(int number)
{
    return 4 + (number - 1) * 0x27;
}

void put_name(image& img, int block, int offset, unsigned storage_type, const std::string& name)
{
    put8(img, block, offset, storage_type << 4 | static_cast<unsigned>(name.size()));
    put_text(img, block, offset + 1, name);
}

void link_block(image& img, int block, unsigned previous, unsigned next)
{
    put16(img, block, 0, previous);
    put16(img, block, 2, next);
}

// Index block pointer i.
void put_pointer(image& img, int index_block, int i, unsigned block)
{
    put8(img, index_block, i, block);
    put8(img, index_block, 256 + i, block >> 8);
}

// Bit map at block 6: a 1 bit is a free block.
void set_free(image& img, int block, bool free)
{
    const std::size_t at = 6 * 512 + static_cast<std::size_t>(block / 8);
    const unsigned bit = 0x80u >> (block % 8);
    unsigned byte = static_cast<unsigned char>(img.at(at));
    byte = free ? (byte | bit) : (byte & ~bit);
    img.at(at) = static_cast<char>(byte);
}

constexpr unsigned date_2024_03_15 = 0x306F; // 24 << 9 | 3 << 5 | 15
constexpr unsigned time_13_45 = 0x0D2D;
constexpr unsigned date_1985_12_31 = 0xAB9F; // 85 << 9 | 12 << 5 | 31
constexpr unsigned time_23_59 = 0x173B;

struct entry_fields {
    unsigned storage_type;
    std::string name;
    unsigned file_type;
    unsigned key_pointer;
    unsigned blocks_used;
    unsigned eof;
    unsigned aux_type;
    unsigned header_pointer;
};

void put_entry(image& img, int block, int number, const entry_fields& e)
{
    const int at = entry_at(number);
    put_name(img, block, at, e.storage_type, e.name);
    put8(img, block, at + 0x10, e.file_type);
    put16(img, block, at + 0x11, e.key_pointer);
    put16(img, block, at + 0x13, e.blocks_used);
    put24(img, block, at + 0x15, e.eof);
    put16(img, block, at + 0x18, date_2024_03_15);
    put16(img, block, at + 0x1A, time_13_45);
    put8(img, block, at + 0x1C, 0x00); // version
    put8(img, block, at + 0x1D, 0x00); // min_version
    put8(img, block, at + 0x1E, 0xE3); // access: destroy, rename, write, read
    put16(img, block, at + 0x1F, e.aux_type);
    put16(img, block, at + 0x21, date_1985_12_31);
    put16(img, block, at + 0x23, time_23_59);
    put16(img, block, at + 0x25, e.header_pointer);
}

// A 16-block volume TESTVOL: loader 0-1, volume directory 2-5, bit map 6,
// no files, blocks 7-15 free.
image empty_volume()
{
    image img(16 * 512, '\0');
    link_block(img, 2, 0, 3);
    link_block(img, 3, 2, 4);
    link_block(img, 4, 3, 5);
    link_block(img, 5, 4, 0);
    const int h = entry_at(1);
    put_name(img, 2, h, 0xF, "TESTVOL");
    put16(img, 2, h + 0x18, date_2024_03_15);
    put16(img, 2, h + 0x1A, time_13_45);
    put8(img, 2, h + 0x1E, 0xC3);
    put8(img, 2, h + 0x1F, 0x27);
    put8(img, 2, h + 0x20, 0x0D);
    put16(img, 2, h + 0x21, 0); // file_count
    put16(img, 2, h + 0x23, 6); // bit_map_pointer
    put16(img, 2, h + 0x25, 16); // total_blocks
    put8(img, 6, 0, 0x01); // blocks 0-6 used, 7 free
    put8(img, 6, 1, 0xFF); // blocks 8-15 free
    return img;
}

void set_volume_file_count(image& img, unsigned count)
{
    put16(img, 2, entry_at(1) + 0x21, count);
}

// HELLO: a seedling text file of 5 bytes in block 7, volume entry 2. The
// rest of block 7 is filler that lies past eof.
void add_hello(image& img)
{
    put_entry(img, 2, 2, {1, "HELLO", 0x04, 7, 1, 5, 0x0000, 2});
    for (int i = 0; i < 512; ++i)
        put8(img, 7, i, 0xAA);
    put_text(img, 7, 0, std::string("Hi\0\xFF!", 5));
    set_free(img, 7, false);
}

// Byte i of the SAPLING file.
char sapling_byte(int i)
{
    return static_cast<char>((i * 7 + i / 256) & 0xFF);
}

// SAPLING: 600 bytes, index block 8, first data block 10, second block 9 (so
// the index, not the block order, says where the data is), volume entry 3.
void add_sapling(image& img)
{
    put_entry(img, 2, 3, {2, "SAPLING", 0x06, 8, 3, 600, 0x2000, 2});
    put_pointer(img, 8, 0, 10);
    put_pointer(img, 8, 1, 9);
    for (int i = 0; i < 512; ++i)
        put8(img, 10, i, static_cast<unsigned char>(sapling_byte(i)));
    for (int i = 0; i < 512; ++i)
        put8(img, 9, i, i < 88 ? static_cast<unsigned char>(sapling_byte(512 + i)) : 0xEE);
    for (int b : {8, 9, 10})
        set_free(img, b, false);
}

// SUB: a one-block subdirectory at block 11 (volume entry 4) holding INNER,
// a 3-byte seedling at block 12.
void add_sub(image& img, int entry_block = 2, int entry_number = 4)
{
    put_entry(img, entry_block, entry_number, {0xD, "SUB", 0x0F, 11, 1, 512, 0x0000, 2});
    link_block(img, 11, 0, 0);
    const int h = entry_at(1);
    put_name(img, 11, h, 0xE, "SUB");
    put8(img, 11, h + 0x10, 0x75);
    put16(img, 11, h + 0x18, date_2024_03_15);
    put16(img, 11, h + 0x1A, time_13_45);
    put8(img, 11, h + 0x1E, 0xC3);
    put8(img, 11, h + 0x1F, 0x27);
    put8(img, 11, h + 0x20, 0x0D);
    put16(img, 11, h + 0x21, 1); // file_count
    put16(img, 11, h + 0x23, static_cast<unsigned>(entry_block)); // parent_pointer
    put8(img, 11, h + 0x25, static_cast<unsigned>(entry_number)); // parent_entry_number
    put8(img, 11, h + 0x26, 0x27);                                // parent_entry_length
    put_entry(img, 11, 2, {1, "INNER", 0x04, 12, 1, 3, 0x0000, 11});
    put_text(img, 12, 0, "abc");
    set_free(img, 11, false);
    set_free(img, 12, false);
}

// HELLO, SAPLING and SUB/INNER on one volume; blocks 13-15 free.
image sample_volume()
{
    image img = empty_volume();
    add_hello(img);
    add_sapling(img);
    add_sub(img);
    set_volume_file_count(img, 3);
    return img;
}

// The same blocks behind a 64-byte 2IMG header.
image as_2img(const image& blocks)
{
    image h(64, '\0');
    auto put32 = [&h](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    h.replace(0, 4, "2IMG");
    h.replace(4, 4, "VTST");
    put32(0x08, 64 | 1 << 16); // header size 64, version 1
    put32(0x0C, 1);            // ProDOS order
    put32(0x10, 0);
    put32(0x14, static_cast<std::uint32_t>(blocks.size() / 512));
    put32(0x18, 64);
    put32(0x1C, static_cast<std::uint32_t>(blocks.size()));
    return h + blocks;
}

void put32_raw(image& img, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        img.at(at + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string listing(const std::vector<std::string>& problems)
{
    std::string all;
    for (const std::string& p : problems)
        all += "  " + p + "\n";
    return all.empty() ? "  (none)\n" : all;
}

// ---- Sound volumes ----------------------------------------------------------

TEST(ProdosReader, ReadsAVolumeWithOneSeedlingFile)
{
    image img = empty_volume();
    add_hello(img);
    set_volume_file_count(img, 1);

    prodos_volume_tree v;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(img, v, problems)) << listing(problems);
    EXPECT_TRUE(problems.empty()) << listing(problems);

    EXPECT_FALSE(v.two_img);
    EXPECT_EQ(v.image_blocks, 16u);
    EXPECT_EQ(v.name, "TESTVOL");
    EXPECT_EQ(v.total_blocks, 16);
    EXPECT_EQ(v.file_count, 1);
    EXPECT_EQ(v.bit_map_pointer, 6);
    EXPECT_EQ(v.access, 0xC3);
    EXPECT_EQ(v.creation_date, 0x306F);
    EXPECT_EQ(v.creation_time, 0x0D2D);
    EXPECT_EQ(v.directory_blocks, (std::vector<std::uint16_t>{2, 3, 4, 5}));

    ASSERT_EQ(v.files.size(), 1u);
    const prodos_image_file& f = v.files[0];
    EXPECT_EQ(f.name, "HELLO");
    EXPECT_EQ(f.cased_name, "HELLO");
    EXPECT_EQ(f.storage_type, 1);
    EXPECT_EQ(f.file_type, 0x04);
    EXPECT_EQ(f.aux_type, 0x0000);
    EXPECT_EQ(f.access, 0xE3);
    EXPECT_EQ(f.key_pointer, 7);
    EXPECT_EQ(f.blocks_used, 1);
    EXPECT_EQ(f.eof, 5u);
    EXPECT_EQ(f.creation_date, 0x306F);
    EXPECT_EQ(f.creation_time, 0x0D2D);
    EXPECT_EQ(f.modification_date, 0xAB9F);
    EXPECT_EQ(f.modification_time, 0x173B);
    EXPECT_EQ(f.header_pointer, 2);
    EXPECT_EQ(f.entry_block, 2);
    EXPECT_EQ(f.entry_number, 2);
    EXPECT_EQ(f.data, std::string("Hi\0\xFF!", 5));
    EXPECT_FALSE(f.is_directory());
}

TEST(ProdosReader, ReadsASaplingFileAndASubdirectory)
{
    prodos_volume_tree v;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(sample_volume(), v, problems)) << listing(problems);
    EXPECT_TRUE(problems.empty()) << listing(problems);
    ASSERT_EQ(v.files.size(), 3u);

    const prodos_image_file* sapling = find_prodos_file(v, "SAPLING");
    ASSERT_NE(sapling, nullptr);
    EXPECT_EQ(sapling->storage_type, 2);
    EXPECT_EQ(sapling->file_type, 0x06);
    EXPECT_EQ(sapling->aux_type, 0x2000);
    EXPECT_EQ(sapling->key_pointer, 8);
    EXPECT_EQ(sapling->blocks_used, 3);
    EXPECT_EQ(sapling->eof, 600u);
    std::string expected;
    for (int i = 0; i < 600; ++i)
        expected += sapling_byte(i);
    EXPECT_EQ(sapling->data, expected);

    const prodos_image_file* sub = find_prodos_file(v, "SUB");
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->is_directory());
    EXPECT_EQ(sub->file_type, 0x0F);
    EXPECT_EQ(sub->key_pointer, 11);
    EXPECT_EQ(sub->blocks_used, 1);
    EXPECT_EQ(sub->eof, 512u);
    EXPECT_EQ(sub->entry_number, 4);
    EXPECT_EQ(sub->directory_blocks, (std::vector<std::uint16_t>{11}));
    EXPECT_EQ(sub->header.storage_type, 0xE);
    EXPECT_EQ(sub->header.name, "SUB");
    EXPECT_EQ(sub->header.file_count, 1);
    EXPECT_EQ(sub->header.parent_pointer, 2);
    EXPECT_EQ(sub->header.parent_entry_number, 4);
    EXPECT_EQ(sub->header.parent_entry_length, 0x27);
    EXPECT_EQ(sub->header.creation_date, 0x306F);
    ASSERT_EQ(sub->children.size(), 1u);

    const prodos_image_file* inner = find_prodos_file(v, "SUB/INNER");
    ASSERT_EQ(inner, &sub->children[0]);
    EXPECT_EQ(inner->data, "abc");
    EXPECT_EQ(inner->header_pointer, 11);
    EXPECT_EQ(inner->entry_block, 11);
    EXPECT_EQ(inner->entry_number, 2);
    EXPECT_EQ(find_prodos_file(v, "INNER"), nullptr);
    EXPECT_EQ(find_prodos_file(v, "SUB/NONE"), nullptr);
}

// Only the key block begins with the header, so the first entry of any
// later block is entry 1.
TEST(ProdosReader, NumbersEntriesFromOneInBlocksPastTheKeyBlock)
{
    image img = empty_volume();
    add_sub(img, 3, 1);
    set_volume_file_count(img, 1);

    prodos_volume_tree v;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(img, v, problems)) << listing(problems);
    EXPECT_TRUE(problems.empty()) << listing(problems);
    ASSERT_EQ(v.files.size(), 1u);
    EXPECT_EQ(v.files[0].entry_block, 3);
    EXPECT_EQ(v.files[0].entry_number, 1);
}

// A tree file of 200000 bytes (391 blocks) whose only data block is the
// last one: master index 13, its entry 0 sparse, entry 1 the index block 14,
// whose entry 134 (block 390) is data block 15.
TEST(ProdosReader, ReadsASparseTreeFile)
{
    image img = sample_volume();
    put_entry(img, 2, 5, {3, "TREE", 0x06, 13, 3, 200000, 0x0000, 2});
    set_volume_file_count(img, 4);
    put_pointer(img, 13, 1, 14);
    put_pointer(img, 14, 134, 15);
    for (int i = 0; i < 512; ++i)
        put8(img, 15, i, i < 320 ? 0x30 + i % 10 : 0xEE);
    for (int b : {13, 14, 15})
        set_free(img, b, false);

    prodos_volume_tree v;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(img, v, problems)) << listing(problems);
    EXPECT_TRUE(problems.empty()) << listing(problems);
    const prodos_image_file* tree = find_prodos_file(v, "TREE");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->data.size(), 200000u);
    EXPECT_EQ(tree->data.find_first_not_of('\0'), 199680u); // 390 * 512
    for (int i = 0; i < 320; ++i)
        ASSERT_EQ(tree->data[199680 + static_cast<std::size_t>(i)], static_cast<char>(0x30 + i % 10)) << i;
}

TEST(ProdosReader, ReadsTheSameVolumeBehindA2imgHeader)
{
    prodos_volume_tree plain;
    prodos_volume_tree wrapped;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(sample_volume(), plain, problems));
    ASSERT_TRUE(read_prodos_image(as_2img(sample_volume()), wrapped, problems)) << listing(problems);
    EXPECT_TRUE(problems.empty()) << listing(problems);
    EXPECT_TRUE(wrapped.two_img);
    EXPECT_EQ(wrapped.image_blocks, 16u);
    EXPECT_EQ(wrapped.name, "TESTVOL");
    ASSERT_EQ(wrapped.files.size(), 3u);
    EXPECT_EQ(wrapped.files[1].data, plain.files[1].data);
    ASSERT_NE(find_prodos_file(wrapped, "SUB/INNER"), nullptr);
    EXPECT_EQ(find_prodos_file(wrapped, "SUB/INNER")->data, "abc");
}

// ---- Spoilt volumes ---------------------------------------------------------

struct spoilt_case {
    const char* what;
    bool two_img;
    void (*spoil)(image&);
    const char* problem; // one line of problems must contain this
};

TEST(ProdosReader, ReportsEachInconsistency)
{
    const spoilt_case cases[] = {
        {"volume file_count one too many", false, [](image& i) { set_volume_file_count(i, 4); },
         "volume header: file_count is 4 but the volume directory holds 3 active entries"},
        {"subdirectory file_count one too many", false,
         [](image& i) { put16(i, 11, entry_at(1) + 0x21, 2); },
         "directory SUB (block 11) header: file_count is 2 but the directory holds 1 active entry"},
        {"used block marked free", false, [](image& i) { set_free(i, 9, true); },
         "block 9 (file SAPLING) is marked free in the volume bit map"},
        {"free block marked used", false, [](image& i) { set_free(i, 14, false); },
         "block 14 is marked used in the volume bit map but nothing owns it"},
        {"data block owned twice", false, [](image& i) { put_pointer(i, 8, 1, 7); },
         "block 7 is owned by both file HELLO and file SAPLING"},
        {"subdirectory key block is a file's block", false, [](image& i) { put16(i, 2, entry_at(4) + 0x11, 7); },
         "block 7 is owned by both file HELLO and directory SUB"},
        {"seedling blocks_used 2", false, [](image& i) { put16(i, 2, entry_at(2) + 0x13, 2); },
         "file \"HELLO\" (block 2 entry 2): blocks_used is 2 but the file has 1 index and data block"},
        {"sapling blocks_used 2", false, [](image& i) { put16(i, 2, entry_at(3) + 0x13, 2); },
         "file \"SAPLING\" (block 2 entry 3): blocks_used is 2 but the file has 3 index and data blocks"},
        {"subdirectory blocks_used 2", false, [](image& i) { put16(i, 2, entry_at(4) + 0x13, 2); },
         "directory \"SUB\" (block 2 entry 4): blocks_used is 2 but the directory has 1 block"},
        {"subdirectory eof 1024", false, [](image& i) { put24(i, 2, entry_at(4) + 0x15, 1024); },
         "directory \"SUB\" (block 2 entry 4): eof is 1024 but the directory has 1 block (512 bytes)"},
        {"subdirectory file_type not DIR", false, [](image& i) { put8(i, 2, entry_at(4) + 0x10, 0x06); },
         "directory \"SUB\" (block 2 entry 4): file_type is $06, expected $0F"},
        {"wrong parent_pointer", false, [](image& i) { put16(i, 11, entry_at(1) + 0x23, 3); },
         "directory SUB (block 11) header: parent_pointer is 3 but its entry lies in block 2"},
        {"wrong parent_entry_number", false, [](image& i) { put8(i, 11, entry_at(1) + 0x25, 3); },
         "directory SUB (block 11) header: parent_entry_number is 3 but its entry is number 4"},
        {"wrong parent_entry_length", false, [](image& i) { put8(i, 11, entry_at(1) + 0x26, 0x28); },
         "directory SUB (block 11) header: parent_entry_length is $28, expected $27"},
        {"subdirectory header storage type $D", false, [](image& i) { put_name(i, 11, entry_at(1), 0xD, "SUB"); },
         "directory SUB (block 11) header: storage type is $0D, expected $0E"},
        {"subdirectory header named otherwise", false, [](image& i) { put_name(i, 11, entry_at(1), 0xE, "SUC"); },
         "directory SUB (block 11) header: name \"SUC\" differs from its entry's name \"SUB\""},
        {"wrong header_pointer", false, [](image& i) { put16(i, 11, entry_at(2) + 0x25, 2); },
         "file \"SUB/INNER\" (block 11 entry 2): header_pointer is 2 but the directory's key block is 11"},
        {"name starting with a digit", false, [](image& i) { put_name(i, 2, entry_at(2), 1, "1HELLO"); },
         "file \"1HELLO\" (block 2 entry 2): name \"1HELLO\" is no valid ProDOS name"},
        {"name with a lower-case letter", false, [](image& i) { put_name(i, 2, entry_at(2), 1, "HELlO"); },
         "name \"HELlO\" is no valid ProDOS name"},
        {"name with a space", false, [](image& i) { put_name(i, 2, entry_at(2), 1, "HE LO"); },
         "name \"HE LO\" is no valid ProDOS name"},
        {"empty name", false, [](image& i) { put8(i, 2, entry_at(2), 0x10); },
         "name \"\" is no valid ProDOS name"},
        {"bad volume name", false, [](image& i) { put_name(i, 2, entry_at(1), 0xF, "TEST_VOL"); },
         "volume header: name \"TEST_VOL\" is no valid ProDOS name"},
        {"two entries named HELLO", false, [](image& i) { put_name(i, 2, entry_at(3), 2, "HELLO"); },
         "file \"HELLO\" (block 2 entry 3): same name as file \"HELLO\" (block 2 entry 2)"},
        {"seedling of 600 bytes", false, [](image& i) { put24(i, 2, entry_at(2) + 0x15, 600); },
         "file \"HELLO\" (block 2 entry 2): storage type 1 does not fit eof 600 (that takes storage type 2)"},
        {"sapling of 512 bytes", false, [](image& i) { put24(i, 2, entry_at(3) + 0x15, 512); },
         "file \"SAPLING\" (block 2 entry 3): storage type 2 does not fit eof 512 (that takes storage type 1)"},
        {"sapling pointer past eof", false,
         [](image& i) {
             put_pointer(i, 8, 2, 13);
             put16(i, 2, entry_at(3) + 0x13, 4);
             set_free(i, 13, false);
         },
         "file SAPLING index block 8 entry 2: block pointer 13 lies past eof 600"},
        {"block pointer past total_blocks", false, [](image& i) { put_pointer(i, 8, 1, 40); },
         "file SAPLING index block 8 entry 1: points at block 40, past total_blocks 16"},
        {"volume directory previous pointer", false, [](image& i) { link_block(i, 4, 2, 5); },
         "volume directory: block 4 has previous pointer 2, expected 3"},
        {"volume directory of three blocks", false, [](image& i) { link_block(i, 4, 3, 0); },
         "volume directory: block chain is 2,3,4 rather than blocks 2,3,4,5"},
        {"subdirectory key block with a previous pointer", false, [](image& i) { link_block(i, 11, 2, 0); },
         "directory SUB: block 11 has previous pointer 2, expected 0"},
        {"directory chain loops", false, [](image& i) { link_block(i, 5, 4, 3); },
         "volume directory: block chain comes back to block 3"},
        {"entry_length $28", false, [](image& i) { put8(i, 2, entry_at(1) + 0x1F, 0x28); },
         "volume directory header: entry_length is $28, expected $27"},
        {"entries_per_block $0C", false, [](image& i) { put8(i, 11, entry_at(1) + 0x20, 0x0C); },
         "directory SUB (block 11) header: entries_per_block is $0C, expected $0D"},
        {"total_blocks larger than the image", false, [](image& i) { put16(i, 2, entry_at(1) + 0x25, 17); },
         "volume header: total_blocks is 17 but the image holds 16 blocks"},
        {"bit map past the volume", false, [](image& i) { put16(i, 2, entry_at(1) + 0x23, 16); },
         "volume header: bit_map_pointer 16 leaves no room for the 1-block bit map"},
        {"month 13", false, [](image& i) { put16(i, 2, entry_at(2) + 0x18, 24 << 9 | 13 << 5 | 1); },
         "file \"HELLO\" (block 2 entry 2): creation $31A1 $0D2D is no valid date and time (month 13"},
        {"minute 60", false, [](image& i) { put16(i, 2, entry_at(2) + 0x23, 0x173C); },
         "file \"HELLO\" (block 2 entry 2): modification $AB9F $173C is no valid date and time"},
        {"Pascal area entry", false, [](image& i) { put_name(i, 2, entry_at(2), 4, "HELLO"); },
         "file \"HELLO\" (block 2 entry 2): storage type $04 is no file or directory"},
        {"2IMG block count 15", true, [](image& i) { put32_raw(i, 0x14, 15); },
         "2IMG block count is 15 but its data holds 16 blocks"},
        {"2IMG header size 52", true, [](image& i) { put32_raw(i, 0x08, 52 | 1 << 16); },
         "2IMG header size is 52, expected 64"},
        {"2IMG version 2", true, [](image& i) { put32_raw(i, 0x08, 64 | 2 << 16); },
         "2IMG version is 2, expected 1"},
        {"2IMG comment past the end", true,
         [](image& i) {
             put32_raw(i, 0x20, 64 + 16 * 512);
             put32_raw(i, 0x24, 10);
         },
         "2IMG comment of 10 bytes at offset 8256 runs past the end of the 8256-byte file"},
    };

    {
        prodos_volume_tree v;
        std::vector<std::string> problems;
        ASSERT_TRUE(read_prodos_image(sample_volume(), v, problems));
        ASSERT_TRUE(problems.empty()) << listing(problems);
    }
    for (const spoilt_case& c : cases) {
        image img = sample_volume();
        if (c.two_img)
            img = as_2img(img);
        c.spoil(img);
        prodos_volume_tree v;
        std::vector<std::string> problems;
        EXPECT_TRUE(read_prodos_image(img, v, problems)) << c.what << "\n" << listing(problems);
        bool found = false;
        for (const std::string& p : problems)
            found = found || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": no problem reads\n  " << c.problem << "\nproblems:\n" << listing(problems);
    }
}

// A spoilt block belongs to nobody once its only pointer has gone: the bit
// map check reports runs of such blocks in one line.
TEST(ProdosReader, ReportsARunOfOrphanBlocksOnce)
{
    image img = sample_volume();
    put8(img, 2, entry_at(3), 0x00); // SAPLING's entry freed, its blocks 8-10 left marked used
    set_volume_file_count(img, 2);

    prodos_volume_tree v;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(img, v, problems));
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "blocks 8-10 are marked used in the volume bit map but nothing owns them"}));
    EXPECT_EQ(v.files.size(), 2u);
}

struct unreadable_case {
    const char* what;
    image bytes;
    const char* problem;
};

TEST(ProdosReader, RefusesImagesItCannotWalk)
{
    image not_prodos = sample_volume();
    put_name(not_prodos, 2, entry_at(1), 0xE, "TESTVOL");
    image dos_order = as_2img(sample_volume());
    put32_raw(dos_order, 0x0C, 0);
    image data_past_end = as_2img(sample_volume());
    put32_raw(data_past_end, 0x1C, 17 * 512);
    image no_blocks = sample_volume();
    put16(no_blocks, 2, entry_at(1) + 0x25, 0);

    const unreadable_case cases[] = {
        {"1000 bytes", image(1000, '\0'), "image size 1000 is no whole number of 512-byte blocks"},
        {"two blocks", image(1024, '\0'), "image of 2 blocks has no block 2"},
        {"no volume header", not_prodos, "block 2 holds no volume directory header: storage type $0E, expected $0F"},
        {"2IMG in DOS order", dos_order, "2IMG image format is 0, not 1 (ProDOS order)"},
        {"2IMG data past the end", data_past_end, "2IMG data of 8704 bytes at offset 64 does not lie within"},
        {"2IMG header cut short", image("2IMG\x01\x02", 6), "2IMG header is cut short"},
        {"total_blocks 0", no_blocks, "volume directory header: total_blocks is 0"},
    };
    for (const unreadable_case& c : cases) {
        prodos_volume_tree v;
        std::vector<std::string> problems;
        EXPECT_FALSE(read_prodos_image(c.bytes, v, problems)) << c.what;
        ASSERT_FALSE(problems.empty()) << c.what;
        EXPECT_NE(problems.back().find(c.problem), std::string::npos) << c.what << "\n" << listing(problems);
    }
}

// ---- Dates and names --------------------------------------------------------

struct date_case {
    std::uint16_t date;
    std::uint16_t time;
    int year, month, day, hour, minute;
};

TEST(ProdosReader, SplitsDatesAsTheReferenceLaysThemOut)
{
    const date_case cases[] = {
        {0x306F, 0x0D2D, 2024, 3, 15, 13, 45}, // 0011000 0011 01111
        {0xAB9F, 0x173B, 1985, 12, 31, 23, 59}, // 1010101 1100 11111
        {0x4E21, 0x0000, 2039, 1, 1, 0, 0},     // year 39
        {0x5021, 0x0000, 1940, 1, 1, 0, 0},     // year 40
        {0xC721, 0x0C00, 1999, 9, 1, 12, 0},    // year 99
        {0x0041, 0x0001, 2000, 2, 1, 0, 1},     // year 0
    };
    for (const date_case& c : cases) {
        const prodos_date d = prodos_date_fields(c.date, c.time);
        EXPECT_EQ(d.year, c.year) << std::hex << c.date;
        EXPECT_EQ(d.month, c.month) << std::hex << c.date;
        EXPECT_EQ(d.day, c.day) << std::hex << c.date;
        EXPECT_EQ(d.hour, c.hour) << std::hex << c.time;
        EXPECT_EQ(d.minute, c.minute) << std::hex << c.time;
    }
}

TEST(ProdosReader, LowersLettersOnlyWhenTheCaseBitsAreValid)
{
    // The example of the GS/OS note on lower-case names.
    EXPECT_EQ(prodos_cased_name("DESK.ACCS", 0xB9C0), "Desk.Accs");
    EXPECT_EQ(prodos_cased_name("DESK.ACCS", 0x39C0), "DESK.ACCS");
    EXPECT_EQ(prodos_cased_name("ABCDEFGHIJKLMNO", 0xFFFF), "abcdefghijklmno");

    image img = empty_volume();
    add_hello(img);
    set_volume_file_count(img, 1);
    put8(img, 2, entry_at(2) + 0x1C, 0x00); // version: low byte of the bits
    put8(img, 2, entry_at(2) + 0x1D, 0xC0); // min_version: bit 15 and the first letter
    prodos_volume_tree v;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(img, v, problems));
    EXPECT_TRUE(problems.empty()) << listing(problems);
    ASSERT_EQ(v.files.size(), 1u);
    EXPECT_EQ(v.files[0].name, "HELLO");
    EXPECT_EQ(v.files[0].lower_case_bits, 0xC000);
    EXPECT_EQ(v.files[0].cased_name, "hELLO");
}

} // namespace
