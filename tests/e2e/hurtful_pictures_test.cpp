// End-to-end runs of vantrel-import over pictures made to mislead its
// decoders, each written here by the picture libraries' own encoders and
// then cut or patched: a damaged one is refused with its reason, status 1,
// and nothing is written; a large one that hides nothing is taken.
#include "e2e_support.h"
#include "picture_writers.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {
namespace {

std::string import_note(const std::string& name, const std::string& reason)
{
    return console("vantrel-import: " + name + ": " + reason + "\n");
}

class HurtfulPictures : public VantrelRun {
protected:
    // Imports file alone, in a fresh directory holding only it: it must be
    // refused for reason and nothing written.
    void expect_refused(const std::string& file, const bytes& content, const std::string& reason)
    {
        SCOPED_TRACE(file);
        fs::remove_all(work);
        fs::create_directory(work);
        put(file, content);
        const auto before = files();
        run_result r = run_tool("vantrel-import", {"-o", "OUT", file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, import_note(file, "a damaged or truncated picture (" + reason + ")") +
                             import_note("OUT.DAT", "nothing could be imported; nothing written"));
        EXPECT_EQ(files(), before) << "nothing is written";
    }
};

// JPEG pictures that libjpeg would decode with warnings, making up what is
// not there, and one too short for the pixels its header claims.
TEST_F(HurtfulPictures, DamagedJpegPicturesAreRefused)
{
    const auto soft = [](int x, int y) {
        const int v = (x * 3 + y * 5) % 256;
        return std::array<int, 4>{v, 255 - v, (x * y) % 256, 255};
    };
    const bytes baseline = pictures::jpeg(320, 240, pictures::jpeg_colours::rgb, false, soft);
    const bytes progressive = pictures::jpeg(320, 240, pictures::jpeg_colours::rgb, true, soft);
    const auto cut = [](const bytes& file, int percent) {
        return file.substr(0, file.size() * static_cast<std::size_t>(percent) / 100) + "\xFF\xD9";
    };
    bytes claims = baseline.substr(0, 4094) + "\xFF\xD9";
    const std::size_t frame = claims.find("\xFF\xC0");
    ASSERT_NE(frame, bytes::npos);
    claims.replace(frame + 5, 4, bytes("\x10\x00\x40\x00", 4)); // 4096 rows of 16384
    bytes extraneous = progressive;
    const std::size_t second_scan = extraneous.find("\xFF\xDA", extraneous.find("\xFF\xDA") + 2);
    ASSERT_NE(second_scan, bytes::npos);
    extraneous.insert(second_scan, bytes("\x01\x02\x03\x04\x05"));
    struct damaged_case {
        std::string file;
        bytes content;
        std::string reason;
    };
    std::vector<damaged_case> cases;
    for (int percent : {30, 60, 90}) {
        cases.push_back({"baseline-" + std::to_string(percent) + ".jpg", cut(baseline, percent),
                         "its pixels end before the picture does"});
        cases.push_back({"progressive-" + std::to_string(percent) + ".jpg", cut(progressive, percent),
                         "its pixels end before the picture does"});
    }
    cases.push_back({"claims.jpg", claims, "its 4096 bytes cannot hold 16384 x 4096 pixels"});
    cases.push_back({"extra.jpg", extraneous, "5 extraneous bytes before marker 0xda"});
    for (const damaged_case& c : cases)
        expect_refused(c.file, c.content, c.reason);
    // Whole, each is a graphic.
    for (const bytes& whole : {baseline, progressive}) {
        fs::remove_all(work);
        fs::create_directory(work);
        put("whole.jpg", whole);
        run_result r = run_tool("vantrel-import", {"-o", "OUT", "whole.jpg"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// A BMP file of width x height pixels of one bit each, black in its left
// half and white in its right, rows from the bottom, laid out by hand.
bytes one_bit_bmp(int width, int height)
{
    const auto le = [](bytes& s, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const std::uint32_t row = (static_cast<std::uint32_t>(width) + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + 8;
    bytes file = "BM";
    le(file, offset + row * static_cast<std::uint32_t>(height), 4);
    le(file, 0, 4);
    le(file, offset, 4);
    for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        le(file, v, 4);
    le(file, 1, 2);
    le(file, 1, 2);
    for (std::uint32_t v : {0u, row * static_cast<std::uint32_t>(height), 2835u, 2835u, 2u, 0u})
        le(file, v, 4);
    file += bytes("\0\0\0\0\xFF\xFF\xFF\0", 8); // 0 black, 1 white
    bytes bits(row, '\0');
    for (int x = width / 2; x < width; ++x)
        bits[static_cast<std::size_t>(x / 8)] = static_cast<char>(bits[static_cast<std::size_t>(x / 8)] | 0x80 >> (x % 8));
    for (int y = 0; y < height; ++y)
        file += bits;
    return file;
}

// A BMP file of 8 MiB, one bit a pixel for 8192 x 8192, is imported within
// 128 MiB of address space: decoded whole, as 3 bytes a pixel, it would be
// 192 MiB.
TEST_F(HurtfulPictures, AOneBitBmpIsImportedInLittleMemory)
{
    run_limits limits;
    limits.address_space_limit = 128LL << 20;
    if (!limits_supported(limits))
        GTEST_SKIP() << "no address space limit here";
    put("page.bmp", one_bit_bmp(8192, 8192));
    run_result r = run_tool("vantrel-import", {"--fit", "stretch", "-o", "OUT", "page.bmp"}, limits);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A record is 52 rows of 11 bytes, ink the set bits; the left 44 ink.
    bytes left_half(572, '\0');
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 44; ++x)
            left_half[static_cast<std::size_t>(y * 11 + x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    EXPECT_EQ(read_file(work / "OUT.DAT"), left_half);
}

} // namespace
} // namespace e2e
