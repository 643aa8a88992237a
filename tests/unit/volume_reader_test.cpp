// The volume reader and the volume updater, against the tests' hand-laid
// volume (prodos_test_volume.h) and damaged copies of it; what the updater
// writes is read back with the tests' own reader.
#include "prodos/image_container.h"
#include "prodos/volume_reader.h"
#include "prodos/volume_update.h"
#include "prodos_reader.h"
#include "prodos_test_volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// The span points into s's buffer, so it is only usable while s is alive and unchanged.
std::span<const unsigned char> span_of(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::vector<unsigned char> vector_of(const std::string& s)
{
    return {s.begin(), s.end()};
}

// Turns bytes back into a string so they compare directly with the fixture's string data and print
// readably on failure.
std::string string_of(const std::vector<unsigned char>& v)
{
    return {v.begin(), v.end()};
}

// Checks the fixture with the tests' own reader first, so later failures cannot come from a
// malformed hand-laid volume.
TEST(VolumeReader, TheTestVolumeIsSoundForTheTestsOwnReader)
{
    const prodos_test_volume v = make_prodos_test_volume();
    prodos_volume_tree tree;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(v.image, tree, problems));
    EXPECT_EQ(problems, std::vector<std::string>{});
    for (const auto& [path, data] : v.data) {
        const prodos_image_file* f = find_prodos_file(tree, path);
        ASSERT_NE(f, nullptr) << path;
        EXPECT_EQ(f->data, data) << path;
    }
}

TEST(VolumeReader, ReadsEveryKindOfEntry)
{
    const prodos_test_volume v = make_prodos_test_volume();
    prodos_volume_view volume;
    std::string reason;
    ASSERT_EQ(prodos_read_volume(span_of(v.image), volume, reason), 0) << reason;
    EXPECT_EQ(volume.name, "TEST.VOL");
    EXPECT_EQ(volume.total_blocks, 280u);
    EXPECT_EQ(volume.bit_map_pointer, 6);
    EXPECT_EQ(volume.free_blocks, 280u - 28u); // 0..28 in use but for the deleted file's block 8
    // Four volume directory blocks hold 4 × 13 = 52 entries, less the header, giving 51. Six are
    // in use; the deleted file's slot counts as free.
    EXPECT_EQ(volume.free_entries, 51 - 6);
    EXPECT_EQ(volume.directory_blocks, (std::vector<std::uint16_t>{2, 3, 4, 5}));

    struct expected {
        const char* name;
        int storage, file_type, aux_type, key, blocks_used, entry_block, entry_number;
        std::uint32_t eof;
        std::vector<std::uint16_t> blocks;
    };
    // Each row gives the name, storage type, file type, aux type, key block, blocks_used, entry
    // block, entry number, eof and block list. The block list includes index blocks: PICTURE is
    // index block 9 plus three data blocks for 1500 bytes. SPARSE and BIG list fewer blocks than
    // their eof needs, so unallocated blocks are not listed. Entry 3 of block 2 is the deleted
    // slot, and LAST sits in the second directory block.
    const std::vector<expected> top = {
        {"README", 1, 0x04, 0, 7, 1, 2, 2, 100, {7}},
        {"PICTURE", 2, 0x06, 0x2000, 9, 4, 2, 4, 1500, {9, 10, 11, 12}},
        {"SPARSE", 2, 0x06, 0x4000, 13, 3, 2, 5, 5000, {13, 14, 15}},
        {"BIG", 3, 0x00, 0, 16, 5, 2, 6, 200000, {16, 17, 18, 19, 20}},
        {"DOCS", 0xD, 0x0F, 0, 21, 2, 2, 7, 1024, {21, 22}},
        {"LAST", 1, 0x06, 0x2000, 28, 1, 3, 1, 512, {28}},
    };
    ASSERT_EQ(volume.entries.size(), top.size());
    for (std::size_t i = 0; i < top.size(); ++i) {
        const prodos_read_entry& e = volume.entries[i];
        SCOPED_TRACE(top[i].name);
        EXPECT_EQ(e.name, top[i].name);
        EXPECT_EQ(e.storage_type, top[i].storage);
        EXPECT_EQ(e.file_type, top[i].file_type);
        EXPECT_EQ(e.aux_type, top[i].aux_type);
        EXPECT_EQ(e.key_block, top[i].key);
        EXPECT_EQ(e.blocks_used, top[i].blocks_used);
        EXPECT_EQ(e.entry_block, top[i].entry_block);
        EXPECT_EQ(e.entry_number, top[i].entry_number);
        EXPECT_EQ(e.eof, top[i].eof);
        EXPECT_EQ(e.blocks, top[i].blocks);
        EXPECT_EQ(e.access, 0xE3);
        // The date word packs year, month and day into 7, 4 and 5 bits. The time word has the hour
        // in the high byte and the minute in the low byte; modified is one minute later than
        // created.
        EXPECT_EQ(e.created.date, 24 << 9 | 5 << 5 | 6);
        EXPECT_EQ(e.created.time, 10 << 8 | 20);
        EXPECT_EQ(e.modified.time, (10 << 8 | 20) + 1);
    }
    // Subdirectory entries are nested under their parent entry. LATE at block 22, entry 1 shows
    // the reader follows DOCS's chain past its key block 21.
    const prodos_read_entry& docs = volume.entries[4];
    ASSERT_EQ(docs.entries.size(), 4u);
    EXPECT_EQ(docs.entries[0].name, "NOTE");
    EXPECT_EQ(docs.entries[1].name, "INNER");
    EXPECT_EQ(docs.entries[2].name, "EMPTY");
    EXPECT_EQ(docs.entries[3].name, "LATE");
    EXPECT_EQ(docs.entries[3].entry_block, 22);
    EXPECT_EQ(docs.entries[3].entry_number, 1);

    // Every fixture file is found by path and read through its block list back to exactly its
    // bytes, sparse ones included.
    for (const auto& [path, data] : v.data) {
        const prodos_read_entry* e = prodos_find_entry(volume, path);
        ASSERT_NE(e, nullptr) << path;
        std::vector<unsigned char> read;
        ASSERT_EQ(prodos_read_file(span_of(v.image), *e, read), 0) << path;
        EXPECT_EQ(string_of(read), data) << path;
    }
    // read starts non-empty to show that a refused read leaves it empty; a subdirectory entry
    // cannot be read as a file.
    std::vector<unsigned char> read{1};
    EXPECT_EQ(prodos_read_file(span_of(v.image), docs, read), -1);
    EXPECT_TRUE(read.empty());
}

// Lookup ignores case and accepts one leading slash, and a path always starts at the volume
// directory. An empty path, a bare slash, a trailing or doubled slash, names absent at that level,
// and a path through a file all give null.
TEST(VolumeReader, FindsByPathInAnyCase)
{
    const prodos_test_volume v = make_prodos_test_volume();
    prodos_volume_view volume;
    std::string reason;
    ASSERT_EQ(prodos_read_volume(span_of(v.image), volume, reason), 0) << reason;
    const prodos_read_entry* deep = prodos_find_entry(volume, "/docs/Inner/DEEP");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->key_block, 25);
    EXPECT_EQ(prodos_find_entry(volume, "DOCS/INNER")->key_block, 24);
    for (const char* missing : {"", "/", "DOCS/", "OLD", "GONE", "DOCS/GONE", "README/X", "DOCS//NOTE", "NOTE"})
        EXPECT_EQ(prodos_find_entry(volume, missing), nullptr) << missing;
}

// Stores a 16-bit value low byte first, the way the directory and header fields read here hold
// their pointers.
void put16(std::string& image, std::size_t at, unsigned value)
{
    image[at] = static_cast<char>(value & 0xFF);
    image[at + 1] = static_cast<char>(value >> 8);
}

// Sets index pointer slot of index block to value.
void put_pointer(std::string& image, std::uint32_t index, int slot, unsigned value)
{
    // An index block keeps the low bytes of its pointers in its first 256 bytes and the high bytes
    // in its second 256. Slot s is therefore split between offsets s and 256 + s.
    image[index * 512 + static_cast<std::size_t>(slot)] = static_cast<char>(value & 0xFF);
    image[index * 512 + 256 + static_cast<std::size_t>(slot)] = static_cast<char>(value >> 8);
}

void mark_free(std::string& image, std::uint32_t block)
{
    // Block 6 is the test volume's bit map. Each byte covers 8 blocks, most significant bit first,
    // and a set bit means free. For block 11 this is byte 1, mask 0x80 >> 3 = 0x10.
    image[6 * 512 + block / 8] = static_cast<char>(image[6 * 512 + block / 8] | 0x80 >> (block % 8));
}

// One corruption: a label for failures, an edit applied to a fresh image, and the exact reason
// text the reader must give.
struct damage {
    const char* what;
    std::function<void(std::string&)> apply;
    const char* reason;
};

// Each case makes a single edit. The reader must return -1 and name the first problem, with paths
// written from /TEST.VOL down. Offsets such as +0x11 (key pointer), +0x13 (blocks_used) and +0x25
// (header_pointer, or the parent entry number in a header) are the entry fields each edit targets.
TEST(VolumeReader, RefusesDamagedVolumesWithTheirReason)
{
    const std::vector<damage> cases = {
        {"not ProDOS", [](std::string& i) { i.replace(2 * 512, 512, 512, '\0'); },
         "not a ProDOS volume: block 2 holds no volume directory header"},
        {"bad storage type", [](std::string& i) { i[prodos_test_entry_at(2, 2)] = 0x46; },
         "/TEST.VOL/README: unknown storage type $04"},
        {"loop in a subdirectory's chain", [](std::string& i) { put16(i, 22 * 512 + 2, 21); },
         "/TEST.VOL/DOCS: its chain of directory blocks loops back to block 21"},
        {"loop in the volume directory", [](std::string& i) { put16(i, 5 * 512 + 2, 3); },
         "/TEST.VOL: its chain of directory blocks loops back to block 3"},
        {"previous pointer wrong", [](std::string& i) { put16(i, 4 * 512, 2); },
         "/TEST.VOL: directory block 4 says the block before it is 2, not 3"},
        {"data pointer past the volume", [](std::string& i) { put_pointer(i, 9, 1, 300); },
         "/TEST.VOL/PICTURE: data block 300 is past the volume's 280 blocks"},
        {"index pointer past the volume", [](std::string& i) { put_pointer(i, 16, 1, 0xFFFF); },
         "/TEST.VOL/BIG: index block 65535 is past the volume's 280 blocks"},
        {"directory pointer past the volume", [](std::string& i) { put16(i, 21 * 512 + 2, 280); },
         "/TEST.VOL/DOCS: directory block 280 is past the volume's 280 blocks"},
        {"key pointer 0", [](std::string& i) { put16(i, prodos_test_entry_at(21, 2) + 0x11, 0); },
         "/TEST.VOL/DOCS/NOTE: key block pointer is 0"},
        {"block in two files", [](std::string& i) { put_pointer(i, 13, 9, 10); },
         "/TEST.VOL/SPARSE: data block 10 is used by /TEST.VOL/PICTURE too"},
        {"block twice in one file", [](std::string& i) { put_pointer(i, 9, 2, 10); },
         "/TEST.VOL/PICTURE: data block 10 is used twice in it"},
        {"file on the bit map", [](std::string& i) { put16(i, prodos_test_entry_at(2, 2) + 0x11, 6); },
         "/TEST.VOL/README: key block 6 is used by the volume bit map too"},
        {"file on the loader", [](std::string& i) { put16(i, prodos_test_entry_at(2, 2) + 0x11, 1); },
         "/TEST.VOL/README: key block 1 is used by the loader too"},
        {"bit map marks a file's block free", [](std::string& i) { mark_free(i, 11); },
         "block 11 of /TEST.VOL/PICTURE is marked free in the bit map"},
        {"bit map marks a directory block free", [](std::string& i) { mark_free(i, 22); },
         "block 22 of /TEST.VOL/DOCS is marked free in the bit map"},
        {"bit map marks itself free", [](std::string& i) { mark_free(i, 6); },
         "block 6 of the volume bit map is marked free in the bit map"},
        {"wrong entry_length", [](std::string& i) { i[prodos_test_entry_at(2, 1) + 0x1F] = 0x28; },
         "/TEST.VOL: entry_length $28, not $27"},
        {"wrong entries_per_block", [](std::string& i) { i[prodos_test_entry_at(21, 1) + 0x20] = 0x0C; },
         "/TEST.VOL/DOCS: entries_per_block $0C, not $0D"},
        {"wrong file_count", [](std::string& i) { i[prodos_test_entry_at(24, 1) + 0x21] = 2; },
         "/TEST.VOL/DOCS/INNER: file_count is 2, but 1 entry is in use"},
        {"wrong blocks_used", [](std::string& i) { i[prodos_test_entry_at(2, 6) + 0x13] = 4; },
         "/TEST.VOL/BIG: blocks_used says 4, but it has 5 blocks"},
        {"wrong header_pointer", [](std::string& i) { put16(i, prodos_test_entry_at(24, 2) + 0x25, 21); },
         "/TEST.VOL/DOCS/INNER/DEEP: header_pointer 21 is not its directory's key block 24"},
        {"wrong parent entry number", [](std::string& i) { i[prodos_test_entry_at(24, 1) + 0x25] = 5; },
         "/TEST.VOL/DOCS/INNER: its header's parent fields (block 21, entry 5, length $27) are not where its "
         "entry is (block 21, entry 4)"},
        {"subdirectory without its header", [](std::string& i) { i[prodos_test_entry_at(24, 1)] = 0x15; },
         "/TEST.VOL/DOCS/INNER: its key block 24 holds no subdirectory header (storage type $01)"},
        {"name that is no ProDOS name", [](std::string& i) { i[prodos_test_entry_at(2, 2) + 1] = 'r'; },
         "/TEST.VOL: an entry's name \"rEADME\" is no ProDOS name"},
        {"two entries of one name",
         [](std::string& i) {
             const std::size_t e = prodos_test_entry_at(2, 4); // PICTURE, a sapling
             // 0x26 puts storage type 2 in the high nibble and name length 6 in the low nibble, so
             // the entry stays a sapling but takes a six-letter name.
             i[e] = 0x26;
             // Seven bytes are written so the seventh letter of the old seven-letter name is
             // cleared as well.
             i.replace(e + 1, 7, std::string("README\0", 7));
         },
         "/TEST.VOL: two of its entries are named README"},
        {"volume larger than the image", [](std::string& i) { put16(i, prodos_test_entry_at(2, 1) + 0x25, 281); },
         "/TEST.VOL: the volume has 281 blocks, the image 280"},
    };
    for (const damage& c : cases) {
        // A fresh image for each case keeps the edits from piling up, so each reason comes from
        // one edit alone.
        std::string image = make_prodos_test_volume().image;
        c.apply(image);
        prodos_volume_view volume;
        std::string reason;
        EXPECT_EQ(prodos_read_volume(span_of(image), volume, reason), -1) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

TEST(VolumeReader, RefusesWhatIsTooSmallOrNoWholeBlocks)
{
    const std::string image = make_prodos_test_volume().image;
    prodos_volume_view volume;
    std::string reason;
    // Two blocks cannot hold the boot blocks plus the volume directory key block 2.
    EXPECT_EQ(prodos_read_volume(span_of(image.substr(0, 2 * 512)), volume, reason), -1);
    EXPECT_EQ(reason, "too small for a ProDOS volume");
    // One stray byte makes the length not a multiple of 512, which is refused even though every
    // block is intact.
    EXPECT_EQ(prodos_read_volume(span_of(image + "x"), volume, reason), -1);
    EXPECT_EQ(reason, "not a whole number of 512-byte blocks");
}

// Blocks that differ between two images of the same size.
std::set<std::uint32_t> changed_blocks(const std::string& a, const std::vector<unsigned char>& b)
{
    std::set<std::uint32_t> changed;
    // b must be at least as long as a. The byte offset divided by 512 gives the block to record.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (static_cast<unsigned char>(a[i]) != b[i])
            changed.insert(static_cast<std::uint32_t>(i / 512));
    return changed;
}

// A subdirectory built to need each storage kind. 500 bytes fit one block (seedling), 8192 bytes
// are exactly 16 blocks (sapling), and 200000 bytes need a tree. The byte strings are declared
// before directories, so they exist when the constructor builds entries from them.
struct added_tree {
    std::string tree_bytes = std::string(200000, 'T');
    std::string sapling_bytes = std::string(8192, 'S');
    std::string seedling_bytes = std::string(576, 'M').substr(0, 500);
    std::vector<prodos_entry> directories;

    explicit added_tree(const char* name)
    {
        // The spans view this object's own member strings.
        auto bytes = [](const std::string& s) {
            return std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size());
        };
        prodos_entry d = prodos_directory(name, {0x1234, 0x0506});
        d.entries.push_back(prodos_file("SET.A", 0x06, 0x2000, {0x1234, 0x0506}, bytes(sapling_bytes)));
        d.entries.push_back(prodos_file("HUGE", 0x06, 0x5800, {0x1234, 0x0506}, bytes(tree_bytes)));
        d.entries.push_back(prodos_file("SMALL", 0x06, 0x5800, {0x1234, 0x0506}, bytes(seedling_bytes)));
        directories.push_back(std::move(d));
    }
};

TEST(VolumeUpdate, AddsASubdirectoryInFreeBlocksLeavingTheRestAsItWas)
{
    // The default 280-block volume has only 252 free blocks, fewer than the 413 this subdirectory
    // needs.
    const prodos_test_volume v = make_prodos_test_volume(false, 1600); // room for a tree file
    prodos_volume_view volume;
    std::string reason;
    ASSERT_EQ(prodos_read_volume(span_of(v.image), volume, reason), 0) << reason;
    const added_tree add("ART");
    std::vector<unsigned char> blocks = vector_of(v.image);
    prodos_add_outcome outcome;
    ASSERT_EQ(prodos_add_directories(blocks, volume, add.directories, false, outcome), 0)
        << static_cast<int>(outcome.status) << " " << outcome.name;
    // 1 directory block; sapling 1 + 16; tree 1 + 2 + 391; seedling 1.
    const std::uint32_t taken = 1 + 17 + 394 + 1;
    EXPECT_EQ(outcome.blocks_needed, taken);
    // 28 blocks are in use: blocks 0 through 28 are 29 blocks, less the deleted file's block 8.
    EXPECT_EQ(outcome.blocks_free, 1600u - 28u);
    EXPECT_EQ(outcome.replaced, std::vector<bool>{false});
    // blocks_used is the count after the add: 28 + 413 = 441.
    EXPECT_EQ(outcome.blocks_used, 28u + taken);

    prodos_volume_tree tree;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(string_of(blocks), tree, problems));
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(tree.file_count, 7);
    for (const auto& [path, data] : v.data)
        EXPECT_EQ(find_prodos_file(tree, path)->data, data) << path;
    const prodos_image_file* art = find_prodos_file(tree, "ART");
    ASSERT_NE(art, nullptr);
    // The deleted entry's slot, block 2 entry 3, and the lowest free block,
    // the deleted file's 8, first.
    EXPECT_EQ(art->entry_block, 2);
    EXPECT_EQ(art->entry_number, 3);
    EXPECT_EQ(art->key_pointer, 8);
    EXPECT_EQ(find_prodos_file(tree, "ART/SET.A")->data, add.sapling_bytes);
    EXPECT_EQ(find_prodos_file(tree, "ART/SET.A")->storage_type, 2);
    // The directory took block 8, so the first file starts at 29, the first block past everything
    // in use.
    EXPECT_EQ(find_prodos_file(tree, "ART/SET.A")->key_pointer, 29);
    EXPECT_EQ(find_prodos_file(tree, "ART/HUGE")->data, add.tree_bytes);
    EXPECT_EQ(find_prodos_file(tree, "ART/HUGE")->storage_type, 3);
    EXPECT_EQ(find_prodos_file(tree, "ART/SMALL")->data, add.seedling_bytes);
    EXPECT_EQ(find_prodos_file(tree, "ART/SMALL")->aux_type, 0x5800);

    // Changed: the volume directory's key block (its file_count and the
    // new entry), the bit map, and the blocks taken: 8 and 29 onwards.
    std::set<std::uint32_t> expected = {2, 6, 8};
    // Of the 413 blocks taken, block 8 is already in the set, so 412 run from 29 through 440.
    for (std::uint32_t b = 29; b < 29 + taken - 1; ++b)
        expected.insert(b);
    EXPECT_EQ(changed_blocks(v.image, blocks), expected);
}

// Without permission to replace, the call refuses with name_taken and leaves the image untouched.
// With permission, the old DOCS and everything under it are freed, and the new DOCS takes their
// place.
TEST(VolumeUpdate, ReplacesASubdirectoryAndFreesItsBlocks)
{
    const prodos_test_volume v = make_prodos_test_volume(false, 1600);
    prodos_volume_view volume;
    std::string reason;
    ASSERT_EQ(prodos_read_volume(span_of(v.image), volume, reason), 0) << reason;
    const added_tree add("DOCS");
    std::vector<unsigned char> blocks = vector_of(v.image);
    prodos_add_outcome outcome;
    ASSERT_EQ(prodos_add_directories(blocks, volume, add.directories, false, outcome), -1);
    EXPECT_EQ(outcome.status, prodos_add_status::name_taken);
    EXPECT_EQ(outcome.name, "DOCS");
    EXPECT_EQ(string_of(blocks), v.image);

    ASSERT_EQ(prodos_add_directories(blocks, volume, add.directories, true, outcome), 0);
    EXPECT_EQ(outcome.replaced, std::vector<bool>{true});
    // Free space before the add counts DOCS's seven blocks 21 to 27 as reclaimable: 1572 + 7.
    EXPECT_EQ(outcome.blocks_free, 1600u - 28u + 7u); // DOCS's 21-27
    prodos_volume_tree tree;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(string_of(blocks), tree, problems));
    EXPECT_EQ(problems, std::vector<std::string>{}); // the bit map marks exactly what is owned
    // file_count here counts top-level entries: the same six names as before, since DOCS replaced
    // itself.
    EXPECT_EQ(tree.file_count, 6);
    const prodos_image_file* docs = find_prodos_file(tree, "DOCS");
    ASSERT_NE(docs, nullptr);
    // The replacement keeps the old entry's slot, block 2 entry 7, but its key block is the lowest
    // free one, 8, not the old 21.
    EXPECT_EQ(docs->entry_block, 2);
    EXPECT_EQ(docs->entry_number, 7);
    EXPECT_EQ(docs->key_pointer, 8);
    EXPECT_EQ(find_prodos_file(tree, "DOCS/NOTE"), nullptr);
    EXPECT_EQ(find_prodos_file(tree, "DOCS/HUGE")->data, add.tree_bytes);
    for (const char* kept : {"README", "PICTURE", "SPARSE", "BIG", "LAST"})
        EXPECT_EQ(find_prodos_file(tree, kept)->data, v.data.at(kept)) << kept;
}

// Each case must fail with its status and the offending directory's name, and leave the blocks
// byte for byte as read. These volumes use the default 280 blocks.
TEST(VolumeUpdate, RefusesWithBlocksUntouched)
{
    struct refusal {
        const char* what;
        bool full_directory;
        prodos_add_status status;
        const char* directory;
        std::size_t huge_size;
        bool replace;
    };
    const std::vector<refusal> cases = {
        {"name of a file", false, prodos_add_status::not_a_directory, "README", 10, true},
        {"volume directory full", true, prodos_add_status::directory_full, "ART", 10, false},
        {"no room", false, prodos_add_status::no_room, "ART", 300000, false},
        {"invalid name", false, prodos_add_status::invalid, "1ART", 10, false},
    };
    for (const refusal& c : cases) {
        const prodos_test_volume v = make_prodos_test_volume(c.full_directory);
        prodos_volume_view volume;
        std::string reason;
        ASSERT_EQ(prodos_read_volume(span_of(v.image), volume, reason), 0) << reason;
        const std::string huge(c.huge_size, 'H');
        std::vector<prodos_entry> directories{prodos_directory(c.directory, {})};
        directories[0].entries.push_back(prodos_file(
            "HUGE", 6, 0, {}, {reinterpret_cast<const unsigned char*>(huge.data()), huge.size()}));
        std::vector<unsigned char> blocks = vector_of(v.image);
        prodos_add_outcome outcome;
        EXPECT_EQ(prodos_add_directories(blocks, volume, directories, c.replace, outcome), -1) << c.what;
        EXPECT_EQ(outcome.status, c.status) << c.what;
        EXPECT_EQ(outcome.name, c.directory) << c.what;
        EXPECT_EQ(string_of(blocks), v.image) << c.what;
        if (c.status == prodos_add_status::no_room) {
            // 300000 bytes need 586 data blocks, 586 / 256 rounded up = 3 index blocks, a master
            // and a directory block: 591 against 252 free.
            EXPECT_EQ(outcome.blocks_needed, 1u + 1u + 3u + 586u); // directory; master, 3 index, 586 data
            EXPECT_EQ(outcome.blocks_free, 252u);
        }
    }
}

TEST(DosOrder, BlockHalvesLieInTheirDosSectors)
{
    // Block 0 is DOS sectors 0 and 14 of track 0, block 1 sectors 13 and 12,
    // block 7 sectors 1 and 15, block 8 track 1 sectors 0 and 14.
    std::string blocks(280 * 512, '\0');
    // Marks the first byte of each 256-byte half-block with its index mod 251, keeping values in
    // char range while the halves compared here all get different marks.
    for (std::size_t i = 0; i < blocks.size(); i += 256)
        blocks[i] = static_cast<char>(i / 256 % 251);
    const std::string dos = dos_order_of(blocks);
    EXPECT_EQ(dos[0 * 256], blocks[0 * 256]);
    EXPECT_EQ(dos[14 * 256], blocks[1 * 256]);
    EXPECT_EQ(dos[13 * 256], blocks[2 * 256]);
    EXPECT_EQ(dos[12 * 256], blocks[3 * 256]);
    EXPECT_EQ(dos[1 * 256], blocks[14 * 256]);
    EXPECT_EQ(dos[15 * 256], blocks[15 * 256]);
    // A track is 16 sectors of 256 bytes, so 4096 is the start of track 1. Block 8's second half
    // lands in that track's sector 14.
    EXPECT_EQ(dos[4096 + 14 * 256], blocks[8 * 512 + 256]);
    // Converting back from DOS order must restore the block image exactly.
    EXPECT_EQ(prodos_order_of(dos), blocks);
}

} // namespace

namespace {

// A 2IMG header: format, flags, data offset and length as given.
std::string two_img(std::uint32_t format, std::uint32_t flags, std::uint32_t offset, std::uint32_t length)
{
    // The header is 64 bytes, with its 32-bit fields written low byte first.
    std::string h(64, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            h[at + i] = static_cast<char>(v >> (8 * i));
    };
    h.replace(0, 4, "2IMG");
    // Offset 8 holds the header length, 64, which is where the data starts when the offset field
    // also says 64.
    h[8] = 64;
    h[10] = 1;
    put32(0x0C, format);
    put32(0x10, flags);
    // Only format 1 is given a block count, the test volume's 280; the other formats carry 0.
    put32(0x14, format == 1 ? 280 : 0); // the test volume's blocks
    put32(0x18, offset);
    put32(0x1C, length);
    return h;
}

// 143360 is 280 × 512, the whole test volume. A length of 0 leaves the size to the block count. An
// offset of 80 skips a 16-byte gap, and bytes after the data are a trailing comment. Every
// accepted file must re-pack to the identical file, so the layout keeps the header, gap and
// trailing bytes.
TEST(ImageContainer, TwoImgHeadersAreReadAsTheyLayTheVolumeOut)
{
    const std::string volume = make_prodos_test_volume().image;
    struct unpack_case {
        const char* what;
        std::string file;
        const char* reason; // null: unpacked into the test volume's blocks
    };
    // The high flag bit means locked, format 2 means nibbles, and a DOS-order image must be
    // exactly the 143360-byte size.
    const std::vector<unpack_case> cases = {
        {"ProDOS order", two_img(1, 0, 64, 143360) + volume, nullptr},
        {"DOS order", two_img(0, 0, 64, 143360) + dos_order_of(volume), nullptr},
        {"ProDOS order, length left to the block count", two_img(1, 0, 64, 0) + volume, nullptr},
        {"data after a gap, then a comment", two_img(1, 0, 80, 143360) + std::string(16, 'g') + volume + "note",
         nullptr},
        {"locked", two_img(1, 0x80000000u, 64, 143360) + volume, "the 2IMG header marks the image locked"},
        {"nibbles", two_img(2, 0, 64, 143360) + volume, "the 2IMG image holds nibbles, not blocks"},
        {"data past the end", two_img(1, 0, 64, 143360 + 512) + volume, "the 2IMG header's data lies outside the file"},
        {"DOS order of another size", two_img(0, 0, 64, 512) + volume.substr(0, 512),
         "a DOS-order 2IMG image must hold 143360 bytes"},
        {"no header", volume, "not a 2IMG image: no 2IMG header"},
    };
    for (const unpack_case& c : cases) {
        prodos_image_layout layout;
        std::vector<unsigned char> blocks;
        std::string reason;
        const int result = prodos_unpack_image(span_of(c.file), prodos_container::two_img, layout, blocks, reason);
        if (c.reason == nullptr) {
            ASSERT_EQ(result, 0) << c.what << ": " << reason;
            EXPECT_TRUE(string_of(blocks) == volume) << c.what;
            // Put back, the same file.
            std::vector<unsigned char> packed;
            prodos_pack_image(span_of(c.file), layout, blocks, packed);
            EXPECT_TRUE(string_of(packed) == c.file) << c.what;
        } else {
            EXPECT_EQ(result, -1) << c.what;
            EXPECT_EQ(reason, c.reason) << c.what;
        }
    }
}

TEST(ImageContainer, DskIsTakenInTheOrderThatShowsAVolume)
{
    const std::string volume = make_prodos_test_volume().image;
    // The same volume is stored once in DOS order and once in ProDOS order. The unpacker must pick
    // whichever order reveals a volume, record it in the layout, and pack back to the original
    // file.
    for (const auto& [file, dos] : {std::pair{dos_order_of(volume), true}, std::pair{volume, false}}) {
        prodos_image_layout layout;
        std::vector<unsigned char> blocks;
        std::string reason;
        ASSERT_EQ(prodos_unpack_image(span_of(file), prodos_container::dos_order_or_blocks, layout, blocks, reason), 0);
        EXPECT_EQ(layout.dos_order, dos);
        EXPECT_TRUE(string_of(blocks) == volume);
        std::vector<unsigned char> packed;
        prodos_pack_image(span_of(file), layout, blocks, packed);
        EXPECT_TRUE(string_of(packed) == file);
    }
    prodos_container container;
    // The container is chosen by extension in any case: .po, .hdv, .2mg, .do and .dsk are
    // accepted. .img, a name that is only an extension, an extra suffix after it, and no dot at
    // all are refused.
    for (const char* name : {"A.po", "A.PO", "dir/A.hdv", "A.2MG", "A.do", "A.Dsk"})
        EXPECT_TRUE(prodos_container_of(name, container)) << name;
    for (const char* name : {"A.img", ".po", "dir/.po", "A.po.bak", "po"})
        EXPECT_FALSE(prodos_container_of(name, container)) << name;
}

} // namespace
