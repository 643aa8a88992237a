// Text art read into records, and the content checks that tell the kinds of
// file vantrel-import takes.
#include "inputs/graphic_sources.h"
#include "import/picture_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct read_art {
    std::vector<name_record> names;
    std::vector<graphic_record> records;
    std::vector<int> lines;
    int result = 0;
    text_art_error error;
};

void keep(void* context, const name_record& name, const graphic_record& record, int line)
{
    auto& art = *static_cast<read_art*>(context);
    art.names.push_back(name);
    art.records.push_back(record);
    art.lines.push_back(line);
}

read_art read(const std::string& text)
{
    read_art art;
    text_art_sink sink{&art, keep};
    art.result = read_text_art(reinterpret_cast<const unsigned char*>(text.data()), text.size(), sink, art.error);
    return art;
}

// 52 rows: row 0 has ink in its first and last column, the rest paper.
std::string rows(const char* end = "\n")
{
    std::string text = "#" + std::string(86, '.') + "#" + end;
    for (int r = 1; r < 52; ++r)
        text += std::string(88, '.') + end;
    return text;
}

TEST(TextArt, ReadsNamesAndRowsAsThePackerWrote)
{
    read_art art = read("; a comment\n\nname \"Heart\"\n" + rows() + "\n; between\nname \"16 bytes exactly\"\r\n" +
                        rows("\r\n"));
    ASSERT_EQ(art.result, 0) << art.error.reason;
    ASSERT_EQ(art.records.size(), 2u);
    EXPECT_EQ(art.lines, (std::vector<int>{3, 58}));
    name_record heart{'H', 'e', 'a', 'r', 't'};
    EXPECT_EQ(art.names[0], heart);
    EXPECT_EQ(std::string(art.names[1].begin(), art.names[1].end()), "16 bytes exactly");
    for (const graphic_record& record : art.records) {
        EXPECT_EQ(record[0], 0x80) << "column 0 is the top bit of byte 0";
        EXPECT_EQ(record[10], 0x01) << "column 87 is the low bit of byte 10";
        for (std::size_t i = 11; i < record.size(); ++i)
            ASSERT_EQ(record[i], 0) << i;
    }
}

TEST(TextArt, WrongTextIsRefusedAtItsLine)
{
    struct bad_case {
        std::string text;
        int line;
        std::string reason;
    };
    const std::string row = std::string(88, '.') + "\n";
    const bad_case cases[] = {
        {"name \"X\"\n" + row + std::string(89, '.') + "\n", 3,
         "expected a row of 88 '#' and '.' characters: the line has another length"},
        {"name \"X\"\n" + std::string(87, '#') + "x\n", 2, "expected a row of 88 '#' and '.' characters"},
        {"name \"X\"\n" + row, 0, "the last graphic has fewer than 52 rows"},
        {"name \"seventeen bytes!!\"\n", 1, "a name has at most 16 bytes"},
        {"; art\nnam \"X\"\n", 2, "expected a line  name \"TEXT\""},
        {"name \"X\n", 1, "expected a line  name \"TEXT\""},
    };
    for (const auto& c : cases) {
        read_art art = read(c.text);
        EXPECT_EQ(art.result, -1) << c.reason;
        EXPECT_EQ(art.error.line, c.line) << c.reason;
        EXPECT_EQ(std::string(art.error.reason), c.reason);
    }
}

TEST(FileKinds, AreToldByTheirContent)
{
    const auto bytes_of = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    const std::string art = "\n; sample\nname \"A\"\n";
    EXPECT_TRUE(looks_like_text_art(bytes_of(art), art.size()));
    const std::string not_art = "; sample\nhello\nname \"A\"\n";
    EXPECT_FALSE(looks_like_text_art(bytes_of(not_art), not_art.size()));

    std::string minipix(576, '\0');
    minipix.replace(572, 4, "\xff\xff\xff\xff");
    EXPECT_TRUE(has_minipix_trailer(bytes_of(minipix), minipix.size()));
    minipix[575] = '\xfe';
    EXPECT_FALSE(has_minipix_trailer(bytes_of(minipix), minipix.size()));

    // A volume directory key block at block 2: no previous block, storage
    // type F and a name length.
    std::string volume(280 * 512, '\0');
    volume[1024 + 4] = static_cast<char>(0xF3);
    EXPECT_TRUE(looks_like_disk_image(bytes_of(volume), volume.size()));
    EXPECT_FALSE(looks_like_disk_image(bytes_of(volume), volume.size() - 1));
    volume[1024] = 1;
    EXPECT_FALSE(looks_like_disk_image(bytes_of(volume), volume.size()));
    std::string two_img = "2IMG" + std::string(60, '\0');
    EXPECT_TRUE(looks_like_disk_image(bytes_of(two_img), two_img.size()));
}

} // namespace

namespace {

// A PNG file whose chunk claims more bytes than the file holds (2 GiB from
// a file of 57 bytes here) is corrupt, and is said to be so before any
// decoding.
TEST(PictureFit, APngChunkLongerThanTheFileIsRefusedBeforeDecoding)
{
    auto chunk = [](const char* type, std::uint32_t length, const std::vector<unsigned char>& data) {
        std::vector<unsigned char> bytes = {static_cast<unsigned char>(length >> 24),
                                            static_cast<unsigned char>(length >> 16),
                                            static_cast<unsigned char>(length >> 8),
                                            static_cast<unsigned char>(length)};
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(type[i]));
        bytes.insert(bytes.end(), data.begin(), data.end());
        bytes.insert(bytes.end(), 4, 0); // a CRC; not what is checked here
        return bytes;
    };
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<unsigned char> ihdr = {0, 0, 0, 88, 0, 0, 0, 52, 8, 0, 0, 0, 0}; // 88 x 52 grey
    for (auto part : {chunk("IHDR", 13, ihdr), chunk("IDAT", 0x80000000u, {0x78, 0x9C})})
        png.insert(png.end(), part.begin(), part.end());
    picture_options options;
    graphic_record record;
    picture_result result = picture_to_graphic(png.data(), png.size(), options, record, 1LL << 26);
    EXPECT_EQ(result.outcome, picture_outcome::corrupt);
    EXPECT_STREQ(result.reason, "a chunk runs past the end of the file");
}

picture_result picture_of(const std::string& file, const picture_options& options, graphic_record& record)
{
    return picture_to_graphic(reinterpret_cast<const unsigned char*>(file.data()), file.size(), options, record);
}

// A header that gives no pixels, whether cut short or saying 0 outright, is
// a damaged picture, never a blank graphic. stb_image's PNM reader takes
// each of these as a picture of 0 pixels a side.
TEST(PictureFit, APictureOfNoPixelsIsRefused)
{
    const std::string headers[] = {"P6", "P5", "P5\n0 52\n255\n", "P5\n88 0\n255\n", "P6\n0 0\n255\n"};
    for (const std::string& header : headers) {
        for (fit_mode fit : {fit_mode::none, fit_mode::contain, fit_mode::cover, fit_mode::stretch}) {
            picture_options options;
            options.fit = fit;
            graphic_record record;
            picture_result result = picture_of(header, options, record);
            EXPECT_EQ(result.outcome, picture_outcome::corrupt) << header << " fit " << static_cast<int>(fit);
            EXPECT_STREQ(result.reason, "it has no pixels") << header;
        }
    }
}

// stb_image reads a PNM header's numbers into an int with no check; one that
// does not fit is refused before it is read, and the greatest that fits is
// read and then found too large. Leading zeros are no overflow.
TEST(PictureFit, PnmHeaderNumbersThatOverflowAnIntAreRefused)
{
    struct header_case {
        std::string header;
        picture_outcome outcome;
    };
    const header_case cases[] = {
        {"P5" + std::string(40, '5'), picture_outcome::corrupt},
        {"P5\n2147483648 52\n255\n", picture_outcome::corrupt},
        {"P6\n# a comment\n88 99999999999\n255\n", picture_outcome::corrupt},
        {"P5\n88 52\n\t4294967296\n", picture_outcome::corrupt},
        {"P5\n2147483647 52\n255\n", picture_outcome::too_large},
        {"P5\n88 52 " + std::string(30, '0') + "255\n" + std::string(88 * 52, '\0'), picture_outcome::made},
    };
    for (const header_case& c : cases) {
        picture_options options;
        graphic_record record;
        picture_result result = picture_of(c.header, options, record);
        EXPECT_EQ(result.outcome, c.outcome) << c.header;
        if (c.outcome == picture_outcome::corrupt) {
            EXPECT_STREQ(result.reason, "a number in its header is too large") << c.header;
        }
    }
}

// A PNM file whose pixels are cut short is damaged: stb_image would decode
// it from memory it never wrote. Whole, in 8 or 16 bits a sample, it is made.
TEST(PictureFit, APnmFileCutShortIsRefused)
{
    const std::string grey = "P5\n88 52\n255\n";
    const std::string colour = "P6 88 52 255 ";
    const std::string deep = "P5\n# 16 bits a sample\n88 52\n65535\n";
    struct pnm_case {
        std::string file;
        picture_outcome outcome;
    };
    const pnm_case cases[] = {
        {grey, picture_outcome::corrupt},
        {grey + std::string(88 * 52 - 1, '\xff'), picture_outcome::corrupt},
        {grey + std::string(88 * 52, '\xff'), picture_outcome::made},
        {colour + std::string(3 * 88 * 52 - 1, '\xff'), picture_outcome::corrupt},
        {colour + std::string(3 * 88 * 52, '\xff'), picture_outcome::made},
        {deep + std::string(2 * 88 * 52 - 1, '\xff'), picture_outcome::corrupt},
        {deep + std::string(2 * 88 * 52, '\xff'), picture_outcome::made},
    };
    for (const pnm_case& c : cases) {
        picture_options options;
        options.fit = fit_mode::none;
        graphic_record record;
        record.fill(0x55);
        picture_result result = picture_of(c.file, options, record);
        EXPECT_EQ(result.outcome, c.outcome) << c.file.size();
        if (c.outcome == picture_outcome::corrupt) {
            EXPECT_STREQ(result.reason, "its pixels run past the end of the file");
        } else {
            EXPECT_EQ(record, graphic_record{}) << "white is paper";
        }
    }
}

} // namespace
