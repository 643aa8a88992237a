// The sample library in examples/ has its ink in the 1 bits: the heart, its
// first graphic, is printed black on white, and the Apple II page shows it
// the same way (its paper lit).
#include "hires/hires_page.h"
#include "page_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string read_sample(const char* name)
{
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleLibrary, InkIsTheOneBit)
{
    const std::string dat = read_sample("SAMPLER.DAT");
    ASSERT_EQ(dat.size(), 12u * 572u);
    ASSERT_EQ(read_sample("SAMPLER.NAM").substr(0, 6), std::string("Heart\0", 6));
    const auto* heart = reinterpret_cast<const unsigned char*>(dat.data());
    // The heart's top row is paper, all 0 bits; its middle is ink, 1 bits.
    for (int b = 0; b < 11; ++b)
        EXPECT_EQ(heart[b], 0x00) << "byte " << b << " of row 0";
    EXPECT_EQ(heart[20 * 11 + 5], 0xFF) << "the middle of row 20";

    graphic_record record;
    std::memcpy(record.data(), heart, record.size());
    page_image page;
    clear_page(page);
    plot_graphic(page, 0, record);
    EXPECT_TRUE(layout::lit(page.data(), 0, 0)) << "the paper is white on the screen";
    EXPECT_FALSE(layout::lit(page.data(), 44, 20)) << "the ink is black on the screen";
}

} // namespace
