// Page image layout, clearing and drawing.
#include "hires/hires_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace {

using page = std::array<unsigned char, page_image_size>;

page snapshot()
{
    page copy;
    std::memcpy(copy.data(), page_image, page_image_size);
    return copy;
}

// Page bytes that differ between two page images, with their new values.
std::map<int, int> changes(const page& before, const page& after)
{
    std::map<int, int> changed;
    for (int i = 0; i < page_image_size; ++i)
        if (before[i] != after[i])
            changed[i] = after[i];
    return changed;
}

void fill_record(unsigned char value)
{
    std::memset(graphic_buffer, value, graphic_record_size);
}

// A cleared page with the graphic buffer drawn at position.
std::map<int, int> draw_on_cleared_page(int position)
{
    clear_page();
    page before = snapshot();
    plot_graphic(position);
    return changes(before, snapshot());
}

TEST(LineOffset, TellingRows)
{
    const std::pair<int, int> rows[] = {
        {0, 0},     {1, 1024}, {2, 2048}, {7, 7168},  {8, 128},  {9, 1152},
        {63, 8064}, {64, 40},  {65, 1064}, {127, 8104}, {128, 80}, {191, 8144},
    };
    for (auto [y, offset] : rows)
        EXPECT_EQ(line_offset[y], offset) << "line " << y;
}

TEST(LineOffset, LinesTileThePageLeavingEightBytesOfEachBlock)
{
    std::vector<int> owner(page_image_size, -1);
    for (int y = 0; y < page_lines; ++y)
        for (int k = 0; k < page_line_bytes; ++k) {
            int byte = line_offset[y] + k;
            ASSERT_GE(byte, 0);
            ASSERT_LT(byte, page_image_size);
            ASSERT_EQ(owner[byte], -1) << "page byte " << byte << " in two lines";
            owner[byte] = y;
        }
    for (int byte = 0; byte < page_image_size; ++byte)
        EXPECT_EQ(owner[byte] == -1, byte % 128 >= 120) << "page byte " << byte;
}

TEST(GridOrigin, AreasCoverTheBytesOfTheLayoutTable)
{
    // grid position, first line, first and last byte of each line
    const std::array<int, 4> areas[] = {
        {0, 0, 0, 12},    {1, 0, 13, 25},    {2, 0, 26, 38},
        {3, 54, 0, 12},   {4, 54, 13, 25},   {5, 54, 26, 38},
        {6, 108, 0, 12},  {7, 108, 13, 25},  {8, 108, 26, 38},
    };
    for (auto [position, line, first, last] : areas) {
        EXPECT_EQ(grid_origin[position].y, line) << "position " << position;
        EXPECT_EQ(column_byte(0, position), first) << "position " << position;
        EXPECT_EQ(column_bit(0, position), 0) << "position " << position;
        EXPECT_EQ(column_byte(87, position), last) << "position " << position;
        EXPECT_EQ(column_bit(87, position), 3) << "position " << position;
    }
}

TEST(ColumnLocation, OutOfRangeArgumentsAreTakenAsZero)
{
    struct location_case {
        int column, position, byte, bit;
    };
    const location_case cases[] = {
        {-1, 4, 13, 0}, {88, 4, 13, 0}, {0, 4, 13, 0}, {10, 9, 1, 3},
        {10, -1, 1, 3}, {10, 0, 1, 3},  {87, 8, 38, 3}, {7, 1, 14, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(column_byte(c.column, c.position), c.byte) << c.column << " at " << c.position;
        EXPECT_EQ(column_bit(c.column, c.position), c.bit) << c.column << " at " << c.position;
    }
}

TEST(ClearPage, LineBytesHold0x80AndTheRestZero)
{
    std::memset(page_image, 0x5A, page_image_size);
    clear_page();
    int line_bytes = 0;
    for (int byte = 0; byte < page_image_size; ++byte) {
        bool in_line = byte % 128 < 120;
        line_bytes += in_line;
        EXPECT_EQ(page_image[byte], in_line ? 0x80 : 0x00) << "page byte " << byte;
    }
    EXPECT_EQ(line_bytes, 7680);
}

TEST(PlotGraphic, SingleRecordCases)
{
    struct draw_case {
        const char* what;
        int record_byte; // the one byte that is not 0xFF
        unsigned char value;
        int position;
        std::map<int, int> expected;
    };
    const draw_case cases[] = {
        {"first pixel at position 1", 0, 0x7F, 1, {{13, 0x81}}},
        {"first pixel at position 4", 0, 0x7F, 4, {{6912 + 13, 0x81}}},
        {"last pixel at position 8", 571, 0xFE, 8, {{7632 + 38, 0x88}}},
        {"last pixel at position 1", 571, 0xFE, 1, {{3840 + 25, 0x88}}},
        {"eight pixels span two bytes", 0, 0x00, 0, {{0, 0xFF}, {1, 0x81}}},
        {"second row lands on line 1", 11, 0x7F, 0, {{1024, 0x81}}},
        {"all paper at position 0", 0, 0xFF, 0, {}},
        {"all paper at position 5", 0, 0xFF, 5, {}},
    };
    for (const auto& c : cases) {
        fill_record(0xFF);
        graphic_buffer[c.record_byte] = c.value;
        EXPECT_EQ(draw_on_cleared_page(c.position), c.expected) << c.what;
    }
}

TEST(PlotGraphic, EveryInkPixelLandsOnItsOwnBit)
{
    clear_page();
    const page cleared = snapshot();
    for (int position = 0; position < grid_positions; ++position) {
        for (int row = 0; row < graphic_height; ++row) {
            for (int column = 0; column < graphic_width; ++column) {
                fill_record(0xFF);
                graphic_buffer[row * 11 + column / 8] &= static_cast<unsigned char>(~(0x80 >> (column % 8)));
                std::memcpy(page_image, cleared.data(), page_image_size);
                plot_graphic(position);
                int line = 54 * (position / 3) + row;
                int x = 91 * (position % 3) + column;
                page expected = cleared;
                expected[line_offset[line] + x / 7] |= static_cast<unsigned char>(1 << (x % 7));
                ASSERT_EQ(std::memcmp(page_image, expected.data(), page_image_size), 0)
                    << "row " << row << " column " << column << " position " << position;
            }
        }
    }
}

TEST(PlotGraphic, FullInkAtPosition8ChangesOnlyItsArea)
{
    fill_record(0x00);
    std::map<int, int> expected;
    for (int line = 108; line <= 159; ++line) {
        for (int k = 26; k <= 37; ++k)
            expected[line_offset[line] + k] = 0xFF;
        expected[line_offset[line] + 38] = 0x8F;
    }
    EXPECT_EQ(expected.size(), 676u);
    EXPECT_EQ(draw_on_cleared_page(8), expected);
}

// The page after full-ink graphics at positions 0 up to count - 1.
void draw_full_ink_set(int count)
{
    fill_record(0x00);
    for (int position = 0; position < count; ++position)
        plot_graphic(position);
}

TEST(PlotGraphic, NineFullInkGraphicsFillTheGrid)
{
    std::memset(page_image, 0x33, page_image_size);
    draw_full_ink_set(9);
    for (int line = 0; line < page_lines; ++line) {
        bool drawn = line % 54 < 52 && line < 160;
        for (int k = 0; k < page_line_bytes; ++k) {
            int expected = 0x80;
            if (drawn && k != 39)
                expected = (k == 12 || k == 25 || k == 38) ? 0x8F : 0xFF;
            ASSERT_EQ(page_image[line_offset[line] + k], expected) << "line " << line << " byte " << k;
        }
    }
    for (int byte = 0; byte < page_image_size; ++byte) {
        if (byte % 128 >= 120) {
            ASSERT_EQ(page_image[byte], 0) << "page byte " << byte;
        }
    }
}

TEST(PlotGraphic, ASetOfSixLeavesTheBottomRowCleared)
{
    draw_full_ink_set(6);
    for (int line = 108; line < page_lines; ++line)
        for (int k = 0; k < page_line_bytes; ++k)
            ASSERT_EQ(page_image[line_offset[line] + k], 0x80) << "line " << line << " byte " << k;
}

TEST(PlotGraphic, DrawingTwiceAtOnePositionOrsBothDrawings)
{
    auto draw_pattern = [](unsigned seed) {
        for (int i = 0; i < graphic_record_size; ++i)
            graphic_buffer[i] = static_cast<unsigned char>((i * 37 + seed) * 2654435761u >> 13);
        plot_graphic(2);
    };
    fill_record(0xFF);
    plot_graphic(0);
    page cleared = snapshot();
    draw_pattern(1);
    page first = snapshot();
    std::memcpy(page_image, cleared.data(), page_image_size);
    draw_pattern(2);
    page second = snapshot();
    draw_pattern(1); // over the second drawing, without clearing
    for (int byte = 0; byte < page_image_size; ++byte)
        ASSERT_EQ(page_image[byte], first[byte] | second[byte]) << "page byte " << byte;
}

TEST(PlotGraphic, LeavesTheGraphicBufferUnchanged)
{
    for (int i = 0; i < graphic_record_size; ++i)
        graphic_buffer[i] = static_cast<unsigned char>(i * 7);
    unsigned char before[graphic_record_size];
    std::memcpy(before, graphic_buffer, sizeof before);
    plot_graphic(0);
    plot_graphic(7);
    EXPECT_EQ(std::memcmp(before, graphic_buffer, sizeof before), 0);
}

} // namespace
