// End-to-end runs of vantrel-import. The main checks are round trips
// through the other programs: a library converted by vantrel and imported
// back is the library again, and a MiniPix file drawn by vantrel-png and
// imported back is its record. Pictures are made here pixel by pixel, as
// PGM files written by hand or PNG files written by stb_image_write, and
// the expected graphics are worked out here: the dithered ones by an
// error diffusion written from the published weights.
#include "dos33_reader.h"
#include "e2e_support.h"
#include "prodos_reader.h"
#include "prodos_test_volume.h"
#include "picture_writers.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace e2e {
namespace {

const std::string import_usage_line =
    "Usage: vantrel-import [-o LIBRARY] [--append] [--keep-blank] [--fit MODE]\n"
    "         [--dither MODE] [--threshold N] [--invert] [--name NAME] FILE...\n";

std::string import_note(const std::string& name, const std::string& reason)
{
    return console("vantrel-import: " + name + ": " + reason + "\n");
}

// What is said of a PNG file a chunk of which runs past its end: said once
// here, for another picture decoder may come to word it otherwise.
const std::string png_chunk_past_end = "a damaged or truncated picture (a chunk runs past the end of the file)";

std::string path_in(const std::string& directory, const std::string& name)
{
    return in_directory(directory, name);
}

// A grey picture as a binary PGM file (P5), level 0 black to 255 white.
bytes pgm(int width, int height, const std::function<int(int, int)>& level)
{
    bytes file = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            file += static_cast<char>(level(x, y));
    return file;
}

void add_png_bytes(void* context, void* data, int size)
{
    static_cast<bytes*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// An RGBA picture as a PNG file; rgba gives the four channels of a pixel.
bytes png_rgba(int width, int height, const std::function<std::array<int, 4>(int, int)>& rgba)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c : rgba(x, y))
                pixels.push_back(static_cast<unsigned char>(c));
    bytes file;
    stbi_write_png_to_func(add_png_bytes, &file, width, height, 4, pixels.data(), width * 4);
    return file;
}

// A picture of 1 to 4 channels as a PNG file; pixel gives its channels.
bytes png_channels(int width, int height, int channels, const std::function<std::array<int, 4>(int, int)>& pixel)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::array<int, 4> p = pixel(x, y);
            for (int c = 0; c < channels; ++c)
                pixels.push_back(static_cast<unsigned char>(p[static_cast<std::size_t>(c)]));
        }
    bytes file;
    stbi_write_png_to_func(add_png_bytes, &file, width, height, channels, pixels.data(), width * channels);
    return file;
}

// A record drawn from a predicate: ink where ink(x, y).
bytes record_of(const std::function<bool(int, int)>& ink)
{
    bytes record(572, '\0');
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 88; ++x)
            if (ink(x, y))
                record[static_cast<std::size_t>(y * 11 + x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    return record;
}

// The sRGB transfer function, from its published definition.
double linear(int level)
{
    double c = level / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct weight {
    int dx;
    int dy;
    double share;
};

// Error diffusion of 88 x 52 levels in linear light with the given weights,
// scanning each row left to right: a pixel below one half is ink, the
// difference from its colour spread onward, what falls off the edge lost.
bytes diffused(const std::function<int(int, int)>& level, const std::vector<weight>& weights)
{
    std::vector<std::vector<double>> v(52, std::vector<double>(88));
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 88; ++x)
            v[y][x] = linear(level(x, y));
    bytes record(572, '\0');
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 88; ++x) {
            bool ink = v[y][x] < 0.5;
            double error = v[y][x] - (ink ? 0.0 : 1.0);
            if (ink)
                record[static_cast<std::size_t>(y * 11 + x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            for (const weight& w : weights) {
                int nx = x + w.dx;
                int ny = y + w.dy;
                if (nx >= 0 && nx < 88 && ny < 52)
                    v[ny][nx] += error * w.share;
            }
        }
    return record;
}

// Floyd and Steinberg (1976): 7/16 right, 3/16 below left, 5/16 below,
// 1/16 below right.
const std::vector<weight> floyd_steinberg_weights = {{1, 0, 7 / 16.0}, {-1, 1, 3 / 16.0}, {0, 1, 5 / 16.0},
                                                     {1, 1, 1 / 16.0}};
// Atkinson: 1/8 to each of two right, three below and one two rows down.
const std::vector<weight> atkinson_weights = {{1, 0, 1 / 8.0},  {2, 0, 1 / 8.0}, {-1, 1, 1 / 8.0},
                                              {0, 1, 1 / 8.0},  {1, 1, 1 / 8.0}, {0, 2, 1 / 8.0}};

// Levels that vary everywhere, so that no two dithers agree by chance.
int varied_level(int x, int y)
{
    return (x * 37 + y * 91 + (x * y) % 17 * 13) % 256;
}

class ImportRun : public VantrelRun {
protected:
    run_result import(const std::vector<std::string>& args, const run_limits& limits = {})
    {
        return run_tool("vantrel-import", args, limits);
    }

    // Imports one picture file (already put) with options and gives its
    // record.
    bytes imported(const std::string& file, std::vector<std::string> options)
    {
        options.insert(options.end(), {"-o", "OUT", file});
        run_result r = import(options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return read_file(work / "OUT.DAT");
    }
};

// ---------------------------------------------------------------------------
// Round trips

struct round_trip_case {
    const char* what;
    int graphics;
    bool names;
    bool blank_graphic; // graphic 5 is all paper
};

TEST_F(ImportRun, VantrelDirectoryGivesTheLibraryBack)
{
    const round_trip_case cases[] = {
        {"a short library", 12, true, false},
        {"one graphic", 1, true, false},
        {"a full page exactly", 9, true, false},
        {"a library past the 291st", 300, true, false},
        {"a library with an all-paper graphic", 20, true, true},
        {"a library without names", 14, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        bytes dat;
        bytes nam;
        for (int i = 0; i < c.graphics; ++i) {
            dat += (c.blank_graphic && i == 4) ? bytes(572, '\0') : graphic(i);
            // Names vantrel turns into MiniPix names in every way it has.
            const std::string forms[] = {"Heart ", "x-mas/tree", "PIC A", "rose #", "  dots"};
            nam += name_record(forms[i % 5] + std::to_string(i));
        }
        put("ART.DAT", dat);
        if (c.names)
            put("ART.NAM", nam);
        ASSERT_EQ(run({"ART"}).status, 0);
        std::vector<std::string> args = {"-o", "BACK", "ART" + std::string(1, fs::path::preferred_separator)};
        if (c.blank_graphic)
            args.insert(args.begin(), "--keep-blank");
        run_result r = import(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::size_t kept = static_cast<std::size_t>(c.graphics < 291 ? c.graphics : 291);
        EXPECT_EQ(read_file(work / "BACK.DAT"), dat.substr(0, kept * 572));
        const bytes back_nam = read_file(work / "BACK.NAM");
        ASSERT_EQ(back_nam.size(), kept * 16);
        // Without MiniPix files beside the pages the graphics are left
        // unnamed, so that vantrel makes none from the library back either.
        if (!c.names) {
            EXPECT_EQ(back_nam, bytes(kept * 16, '\0'));
        }
        // vantrel makes exactly the same files from the library back.
        fs::rename(work / "ART", work / "FIRST");
        ASSERT_EQ(run({"BACK"}).status, 0);
        EXPECT_EQ(tree(work / "BACK"), tree(work / "FIRST"));
    }
}

TEST_F(ImportRun, DirectoryGraphicsWithoutMiniPixFilesAreLeftUnnamed)
{
    // Graphics vantrel makes no MiniPix file of, or whose file a later one
    // replaces: an empty name, a page's name, a name with nothing left of
    // it, and the first of two graphics named GRADIENT.
    const char* const names[] = {"HEART", "", "set a", "Gradient", "STAR", "!!!", "gradient", "MOON", "Big Cat",
                                 "SUN", "", "LAST"};
    bytes dat;
    bytes nam;
    for (int i = 0; i < 12; ++i) {
        dat += graphic(i);
        nam += name_record(names[i]);
    }
    put("ART.DAT", dat);
    put("ART.NAM", nam);
    ASSERT_EQ(run({"ART"}).status, 0);
    const std::string dir = "ART" + std::string(1, fs::path::preferred_separator);
    run_result r = import({"-o", "BACK", dir});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Said per graphic, with no name said changed: the names are the files'.
    const std::string set_a = path_in("ART", "SET.A");
    const std::string set_b = path_in("ART", "SET.B");
    const std::string unnamed = " left unnamed: no MiniPix file beside its page holds it\n";
    EXPECT_EQ(r.out, console(set_a + " place 1: HEART, graphic 1 (A1)\n" +
                             set_a + " place 2: graphic 2 (A2)" + unnamed +
                             set_a + " place 3: graphic 3 (A3)" + unnamed +
                             set_a + " place 4: graphic 4 (A4)" + unnamed +
                             set_a + " place 5: STAR, graphic 5 (A5)\n" +
                             set_a + " place 6: graphic 6 (A6)" + unnamed +
                             set_a + " place 7: GRADIENT, graphic 7 (A7)\n" +
                             set_a + " place 8: MOON, graphic 8 (A8)\n" +
                             set_a + " place 9: BIG.CAT, graphic 9 (A9)\n" +
                             set_b + " place 1: SUN, graphic 10 (B1)\n" +
                             set_b + " place 2: graphic 11 (B2)" + unnamed +
                             set_b + " place 3: LAST, graphic 12 (B3)\n"
                             "BACK.DAT: 12 graphics (12 imported), BACK.NAM: 12 names\n"));
    EXPECT_EQ(read_file(work / "BACK.DAT"), dat);
    const bytes none = name_record("");
    EXPECT_EQ(read_file(work / "BACK.NAM"), name_record("HEART") + none + none + none + name_record("STAR") + none +
                                                name_record("GRADIENT") + name_record("MOON") +
                                                name_record("BIG.CAT") + name_record("SUN") + none +
                                                name_record("LAST"));

    // vantrel makes exactly the files from the library back it made from
    // the library: every name and every byte.
    fs::rename(work / "ART", work / "FIRST");
    ASSERT_EQ(run({"BACK"}).status, 0);
    EXPECT_EQ(tree(work / "BACK"), tree(work / "FIRST"));

    // A page image alone, where there are no MiniPix files to match, still
    // names them after their places.
    fs::rename(work / "FIRST" / "SET.A", work / "FIRST" / "page");
    r = import({"-o", "LONE", (fs::path("FIRST") / "page").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const bytes lone = read_file(work / "LONE.NAM");
    ASSERT_EQ(lone.size(), 9u * 16);
    EXPECT_EQ(lone.substr(16, 32), name_record("PAGE.2") + name_record("PAGE.3"));
}

TEST_F(ImportRun, AllPaperPlacesAreLeftOutUnlessKept)
{
    const bytes blank(572, '\0');
    put("ART.DAT", graphic(1) + blank + graphic(3));
    put("ART.NAM", name_record("ONE") + name_record("BLANK") + name_record("THREE"));
    ASSERT_EQ(run({"ART"}).status, 0);
    run_result r = import({"-o", "BACK", "ART"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string set_a = path_in("ART", "SET.A");
    EXPECT_EQ(r.out, console(set_a + " place 1: ONE, graphic 1 (A1)\n" + set_a +
                             " place 2: all paper; left out (--keep-blank keeps it)\n" + set_a +
                             " place 3: THREE, graphic 2 (A2)\n"
                             "BACK.DAT: 2 graphics (2 imported), BACK.NAM: 2 names\n"));
    EXPECT_EQ(read_file(work / "BACK.DAT"), graphic(1) + graphic(3));
    EXPECT_EQ(read_file(work / "BACK.NAM"), name_record("ONE") + name_record("THREE"));
}

TEST_F(ImportRun, PageImageAloneIsNamedFromTheMiniPixFilesBesideIt)
{
    // Two graphics with MiniPix files beside the page, one without; the two
    // that are the same graphic take the two files that hold it.
    put("ART.DAT", graphic(1) + graphic(2) + graphic(1) + graphic(4));
    put("ART.NAM", name_record("FIRST") + name_record("") + name_record("AGAIN") + name_record("FOUR"));
    ASSERT_EQ(run({"ART"}).status, 0);
    fs::rename(work / "ART" / "SET.A", work / "ART" / "page");
    run_result r = import({"-o", "BACK", (fs::path("ART") / "page").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(work / "BACK.DAT"), graphic(1) + graphic(2) + graphic(1) + graphic(4));
    EXPECT_EQ(read_file(work / "BACK.NAM"),
              name_record("AGAIN") + name_record("PAGE.2") + name_record("FIRST") + name_record("FOUR"));
    // Only upper-cased, the name is not said changed.
    EXPECT_NE(r.out.find(console("place 2: PAGE.2, graphic 2 (A2)\n")), std::string::npos) << r.out;
}

TEST_F(ImportRun, PngOfAMiniPixFileGivesItsRecordBack)
{
    for (const char* scale : {"1", "2", "3"}) {
        SCOPED_TRACE(scale);
        put("HEART", minipix_of(graphic(7)));
        ASSERT_EQ(run_tool("vantrel-png", {"--scale", scale, "HEART"}).status, 0);
        EXPECT_EQ(imported("HEART.png", {"--fit", "none"}), graphic(7));
        EXPECT_EQ(read_file(work / "OUT.NAM"), name_record("HEART"));
    }
}

TEST_F(ImportRun, MiniPixFileGivesItsRecordAndItsName)
{
    put("Big Cat", minipix_of(graphic(3)));
    run_result r = import({"-o", "OUT", "Big Cat"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, console("Big Cat: BIG.CAT, graphic 1 (A1); name changed from \"Big Cat\"\n"
                             "OUT.DAT: 1 graphic (1 imported), OUT.NAM: 1 name\n"));
    EXPECT_EQ(read_file(work / "OUT.DAT"), graphic(3));
    EXPECT_EQ(read_file(work / "OUT.NAM"), name_record("BIG.CAT"));
}

TEST_F(ImportRun, TextArtPacksTheSampleLibrary)
{
    fs::copy_file(fs::path(VANTREL_SOURCE_DIR) / "examples" / "sampler-art.txt", work / "art.txt");
    run_result r = import({"art.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(work / "art.DAT"), read_file(fs::path(VANTREL_SOURCE_DIR) / "examples" / "SAMPLER.DAT"));
    EXPECT_EQ(read_file(work / "art.NAM"), read_file(fs::path(VANTREL_SOURCE_DIR) / "examples" / "SAMPLER.NAM"));
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(ImportRun, ScalingAveragesAreasInLinearLight)
{
    struct scaling_case {
        const char* what;
        bytes picture;
        std::vector<std::string> options;
        bytes expected;
    };
    const auto black_left_half = [](int x, int) { return x < 88 ? 0 : 255; };
    const auto checkerboard = [](int x, int y) { return (x + y) % 2 == 0 ? 0 : 255; };
    // Black quarters at the sides of a white middle, twice as wide as a graphic.
    const auto black_sides = [](int x, int) { return x < 44 || x >= 132 ? 0 : 255; };
    const scaling_case cases[] = {
        {"two halves at 2x", pgm(176, 104, black_left_half), {}, record_of([](int x, int) { return x < 44; })},
        {"two halves inverted", pgm(176, 104, black_left_half), {"--invert"},
         record_of([](int x, int) { return x >= 44; })},
        // Half the light: sRGB 188 in linear light, paper at 128; an average
        // of the sRGB values (127.5) would be ink.
        {"checkerboard at 2x", pgm(176, 104, checkerboard), {}, bytes(572, '\0')},
        {"checkerboard at 2x, threshold 180", pgm(176, 104, checkerboard), {"--threshold", "180"}, bytes(572, '\0')},
        {"checkerboard at 2x, threshold 195", pgm(176, 104, checkerboard), {"--threshold=195"},
         bytes(572, '\xff')},
        {"sides stretched", pgm(176, 52, black_sides), {"--fit", "stretch"},
         record_of([](int x, int) { return x < 22 || x >= 66; })},
        {"sides covered: the middle is kept", pgm(176, 52, black_sides), {"--fit", "cover"}, bytes(572, '\0')},
        // Contained: 88 x 26, centred in lines 13 to 38, the sides black.
        {"sides contained", pgm(176, 52, black_sides), {},
         record_of([](int x, int y) { return y >= 13 && y < 39 && (x < 22 || x >= 66); })},
        // A black picture of 44 x 52 is contained as 44 columns in the middle.
        {"narrow contained", pgm(44, 52, [](int, int) { return 0; }), {"--fit=contain"},
         record_of([](int x, int) { return x >= 22 && x < 66; })},
        // Scaled up 4 times: each picture pixel 4 x 4 graphic pixels.
        {"small scaled up", pgm(22, 13, [](int x, int y) { return (x + y) % 2 == 0 ? 0 : 255; }), {},
         record_of([](int x, int y) { return (x / 4 + y / 4) % 2 == 0; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("pic.pgm", c.picture);
        EXPECT_EQ(imported("pic.pgm", c.options), c.expected);
    }
}

TEST_F(ImportRun, DitherModesGiveTheirPublishedDiffusion)
{
    put("grey.pgm", pgm(88, 52, varied_level));
    const bytes thresholded = record_of([](int x, int y) { return varied_level(x, y) < 100; });
    EXPECT_EQ(imported("grey.pgm", {"--fit", "none", "--threshold", "100"}), thresholded);
    EXPECT_EQ(imported("grey.pgm", {"--dither", "none", "--threshold", "0"}), bytes(572, '\0'));
    EXPECT_EQ(imported("grey.pgm", {"--dither", "floyd-steinberg"}), diffused(varied_level, floyd_steinberg_weights));
    EXPECT_EQ(imported("grey.pgm", {"--dither=atkinson"}), diffused(varied_level, atkinson_weights));
    EXPECT_NE(diffused(varied_level, floyd_steinberg_weights), diffused(varied_level, atkinson_weights));
}

TEST_F(ImportRun, TransparentPixelsArePaper)
{
    // Black everywhere, transparent in the right half; half-transparent
    // black in the bottom rows is grey over white paper.
    put("pic.png", png_rgba(88, 52, [](int x, int y) -> std::array<int, 4> {
            return {0, 0, 0, x >= 44 ? 0 : y >= 40 ? 40 : 255};
        }));
    EXPECT_EQ(imported("pic.png", {"--fit", "none"}), record_of([](int x, int y) { return x < 44 && y < 40; }));
    EXPECT_EQ(imported("pic.png", {"--fit", "none", "--invert"}), bytes(572, '\0'));
}

// GIF and JPEG pictures, as their own libraries write them: a GIF's
// transparent colour is paper, and so is the screen its image leaves.
TEST_F(ImportRun, GifAndJpegPicturesAreImported)
{
    const auto index = [](int x, int y) { return x >= 60 ? 2 : (x < 30 || y < 10) ? 1 : 0; };
    put("pic.gif", pictures::gif(88, 52, {4, 2, 80, 48, true, false}, {{255, 255, 255}, {0, 0, 0}, {0, 0, 255}, {0, 0, 0}},
                                 index, 2));
    EXPECT_EQ(imported("pic.gif", {"--fit", "none"}), record_of([](int x, int y) {
                  return x >= 4 && y >= 2 && y < 50 && x < 64 && (x < 34 || y < 12);
              }));
    put("pic.jpg", pictures::jpeg(88, 52, pictures::jpeg_colours::rgb, false, [](int x, int y) {
            return x < 40 && y < 48 ? std::array<int, 4>{0, 0, 0, 255} : std::array<int, 4>{255, 255, 255, 255};
        }));
    EXPECT_EQ(imported("pic.jpg", {"--fit", "none"}), record_of([](int x, int y) { return x < 40 && y < 48; }));
    put("big.jpg", pictures::jpeg(176, 104, pictures::jpeg_colours::grey, true, [](int x, int) {
            return x < 80 ? std::array<int, 4>{0, 0, 0, 255} : std::array<int, 4>{255, 255, 255, 255};
        }));
    EXPECT_EQ(imported("big.jpg", {}), record_of([](int x, int) { return x < 40; }));
}

// A PNG of 16384 x 4096 pixels of 16-bit RGBA, as many pixels as are
// taken, is imported within 256 MiB of address space: decoded whole it
// would be 512 MiB.
TEST_F(ImportRun, ALargePngIsImportedInLittleMemory)
{
    run_limits limits;
    limits.address_space_limit = 256LL << 20;
    if (!limits_supported(limits))
        GTEST_SKIP() << "no address space limit here";
    put("big.png", pictures::png_halves(16384, 4096));
    run_result r = import({"--fit", "stretch", "-o", "OUT", "big.png"}, limits);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(work / "OUT.DAT"), record_of([](int x, int) { return x < 44; }));
}

TEST_F(ImportRun, ColoursAreWeighedByTheirLuminance)
{
    // Red, green and blue in linear light are 0.2126, 0.7152 and 0.0722 of
    // white; the threshold 128 is 0.2159: red and blue ink, green paper.
    put("rgb.png", png_channels(88, 52, 3, [](int x, int) -> std::array<int, 4> {
            return x < 30 ? std::array<int, 4>{255, 0, 0, 0}
                          : x < 60 ? std::array<int, 4>{0, 255, 0, 0} : std::array<int, 4>{0, 0, 255, 0};
        }));
    EXPECT_EQ(imported("rgb.png", {"--fit", "none"}), record_of([](int x, int) { return x < 30 || x >= 60; }));
    EXPECT_EQ(imported("rgb.png", {"--fit", "none", "--threshold", "120"}), record_of([](int x, int) { return x >= 60; }));
    // Grey and alpha: black, transparent in the lower half.
    put("ga.png", png_channels(88, 52, 2, [](int, int y) { return std::array<int, 4>{0, y < 26 ? 255 : 0, 0, 0}; }));
    EXPECT_EQ(imported("ga.png", {"--fit", "none"}), record_of([](int, int y) { return y < 26; }));
}

TEST_F(ImportRun, PictureNamesAreMadeAsVantrelGivesThemBack)
{
    struct name_case {
        const char* file;
        const char* name;
        bool changed;
    };
    const name_case cases[] = {
        {"HEART.png", "HEART", false},
        {"heart.png", "HEART", false},
        {"Heart 2.png", "HEART.2", true},
        {"heart2.png", "HEART2", false},
        {".heart.png", "HEART", true},
        {"x-mas tree.bmp.png", "X.MAS.TREE.BMP", true},
        {"ABCDEFGHIJKLMNOPQRS.png", "ABCDEFGHIJKLMNO", true},
        {"!!!.png", "SET.A.1", true},
        {"set a.png", "SET.A.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(work);
        fs::create_directory(work);
        put(c.file, png_rgba(88, 52, [](int, int) { return std::array<int, 4>{0, 0, 0, 255}; }));
        run_result r = import({"-o", "OUT", c.file});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string stem = fs::path(c.file).stem().string();
        EXPECT_EQ(r.out, console(std::string(c.file) + ": " + c.name + ", graphic 1 (A1)" +
                                 (c.changed ? "; name changed from \"" + stem + "\"" : "") +
                                 "\nOUT.DAT: 1 graphic (1 imported), OUT.NAM: 1 name\n"));
        EXPECT_EQ(read_file(work / "OUT.NAM"), name_record(c.name));
    }
    put("pic.png", png_rgba(88, 52, [](int, int) { return std::array<int, 4>{0, 0, 0, 255}; }));
    ASSERT_EQ(import({"--name", "Tree 2", "-o", "OUT", "pic.png"}).status, 0);
    EXPECT_EQ(read_file(work / "OUT.NAM"), name_record("TREE.2"));
}

TEST_F(ImportRun, InputsGivingOneNameAreSaid)
{
    const std::string too = " has this name too: vantrel keeps this one's MiniPix file";
    put("gradient.png", png_rgba(88, 52, [](int x, int) { return std::array<int, 4>{x * 2, x * 2, x * 2, 255}; }));
    put("gradient", minipix_of(graphic(2)));
    put("star", minipix_of(graphic(3)));
    put("X MAS", minipix_of(graphic(4)));
    put("x-mas", minipix_of(graphic(5)));
    run_result r = import({"-o", "OUT", "gradient.png", "star", "gradient", "X MAS", "x-mas"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, console("gradient.png: GRADIENT, graphic 1 (A1)\n"
                             "star: STAR, graphic 2 (A2)\n"
                             "gradient: GRADIENT, graphic 3 (A3); graphic 1" + too + "\n"
                             "X MAS: X.MAS, graphic 4 (A4); name changed from \"X MAS\"\n"
                             "x-mas: X.MAS, graphic 5 (A5); name changed from \"x-mas\"; graphic 4" + too + "\n"
                             "OUT.DAT: 5 graphics (5 imported), OUT.NAM: 5 names\n"));
    EXPECT_EQ(r.err, "");

    // A name of the library added to, the last of several; past the 291st,
    // where vantrel converts nothing, nothing is said.
    put("ART.DAT", graphics(0, 3));
    put("ART.NAM", name_record("STAR") + name_record("Star") + name_record("MOON"));
    r = import({"--append", "-o", "ART", "star"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, console("star: STAR, graphic 4 (A4); graphic 2" + too + "\n"
                             "ART.DAT: 4 graphics (1 imported), ART.NAM: 4 names\n"));
    put("ART.DAT", graphics(0, 291));
    put("ART.NAM", name_record("STAR"));
    r = import({"--append", "-o", "ART", "star"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, console("star: STAR, graphic 292 (-)\n"
                             "ART.DAT: 292 graphics (1 imported), ART.NAM: 292 names\n"
                             "ART.DAT: vantrel converts its first 291 graphics; vantrel-disk takes all 292\n"));
}

// ---------------------------------------------------------------------------
// The library written

TEST_F(ImportRun, AppendPadsTheNamesAndCountsPastThe291st)
{
    put("ART.DAT", graphics(0, 290));
    put("ART.NAM", name_record("FIRST"));
    put("a", minipix_of(graphic(500)));
    put("b", minipix_of(graphic(501)));
    run_result r = import({"--append", "-o", "ART", "a", "b"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, console("a: A, graphic 291 (99)\n"
                             "b: B, graphic 292 (-)\n"
                             "ART.DAT: 292 graphics (2 imported), ART.NAM: 292 names\n"
                             "ART.DAT: vantrel converts its first 291 graphics; vantrel-disk takes all 292\n"));
    EXPECT_EQ(read_file(work / "ART.DAT"), graphics(0, 290) + graphic(500) + graphic(501));
    EXPECT_EQ(read_file(work / "ART.NAM"),
              name_record("FIRST") + bytes(289 * 16, '\0') + name_record("A") + name_record("B"));
}

// A library that ends in a piece of a record: a piece of a graphic is not
// appended to, for what is appended would not be whole graphics; a piece of
// a name names nothing, and the names are padded from the last whole one.
TEST_F(ImportRun, AppendToALibraryEndingInAPieceOfARecord)
{
    struct piece_case {
        const char* what;
        bytes dat;
        bytes nam;
        int status;
        std::string out;
        std::string err;
        bytes dat_after;
        bytes nam_after;
    };
    const bytes two = graphics(0, 2);
    const bytes names_and_a_piece = name_record("ONE") + "TWOTWOTW";
    const piece_case cases[] = {
        {"a piece of a graphic", two + bytes(100, '\x55'), name_record("ONE") + name_record("TWO"), 1, "",
         import_note("ART.DAT", "ends in a piece shorter than a graphic; not appended to") +
             import_note("ART.DAT", "nothing could be imported; nothing written"),
         two + bytes(100, '\x55'), name_record("ONE") + name_record("TWO")},
        {"a piece of a name", two, names_and_a_piece, 0,
         "a: A, graphic 3 (A3)\nART.DAT: 3 graphics (1 imported), ART.NAM: 3 names\n", "",
         two + graphic(500), name_record("ONE") + bytes(16, '\0') + name_record("A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        put("ART.DAT", c.dat);
        put("ART.NAM", c.nam);
        put("a", minipix_of(graphic(500)));
        run_result r = import({"--append", "-o", "ART", "a"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, console(c.out));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(files(), (std::map<std::string, bytes>{
                               {"ART.DAT", c.dat_after}, {"ART.NAM", c.nam_after}, {"a", minipix_of(graphic(500))}}));
    }
}

TEST_F(ImportRun, WithoutOutputTheFirstFileNamesTheLibrary)
{
    put("one.pgm", pgm(88, 52, [](int, int) { return 0; }));
    put("two", minipix_of(graphic(2)));
    run_result r = import({"one.pgm", "two"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(work / "one.DAT"), bytes(572, '\xff') + graphic(2));
    EXPECT_EQ(read_file(work / "one.NAM"), name_record("ONE") + name_record("TWO"));
}

TEST_F(ImportRun, NoInputIsReplaced)
{
    // Either file of the library, when it is the input.
    for (const char* input : {"M.DAT", "M.NAM"}) {
        SCOPED_TRACE(input);
        fs::remove_all(work);
        fs::create_directory(work);
        put(input, minipix_of(graphic(1)));
        const auto before = files();
        run_result r = import({"-o", "M", input});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, console(std::string(input) + ": " + input + ", graphic 1 (A1)\n"));
        EXPECT_EQ(r.err, import_note(input, "is one of the input files; not replaced"));
        EXPECT_EQ(files(), before);
    }
}

// ---------------------------------------------------------------------------
// Bad input and usage

TEST_F(ImportRun, BadInputIsRefusedAndTheRestImported)
{
    bytes good_png = png_rgba(88, 52, [](int, int) { return std::array<int, 4>{255, 255, 255, 255}; });
    // IHDR's width and height (offsets 16 and 20) made 16384 x 8192: too
    // many pixels, told from the header alone.
    bytes huge_png = good_png;
    const unsigned char huge_size[8] = {0, 0, 0x40, 0, 0, 0, 0x20, 0};
    huge_png.replace(16, 8, reinterpret_cast<const char*>(huge_size), 8);
    bytes wide_png = good_png;
    const unsigned char wide_size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0, 1};
    wide_png.replace(16, 8, reinterpret_cast<const char*>(wide_size), 8);
    // IEND, the last chunk, claiming one byte where none is left before its CRC.
    bytes long_end_png = good_png;
    long_end_png[long_end_png.size() - 9] = 1;
    const auto checker = [](int x, int y) {
        return (x + y) % 2 != 0 ? std::array<int, 4>{0, 0, 0, 255} : std::array<int, 4>{255, 255, 255, 255};
    };
    const bytes cut_gif = pictures::gif(88, 52, {0, 0, 88, 52, false, false}, {{255, 255, 255}, {0, 0, 0}},
                                        [](int x, int y) { return (x + y) % 2; }, -1);
    const bytes cut_jpeg = pictures::jpeg(88, 52, pictures::jpeg_colours::rgb, false, checker);
    bytes bad_row_art = "name \"X\"\n" + std::string(88, '.') + "\n" + std::string(87, '.') + "\n";
    bytes not_page = graphics(3, 15).substr(0, 8192);
    bytes lit_gap_page(8192, '\0');
    for (int i = 0; i < 8192; ++i)
        if (i % 128 < 120)
            lit_gap_page[static_cast<std::size_t>(i)] = '\x80';
    lit_gap_page[12] = static_cast<char>(0x80 | 0x10); // pixel 88 of line 0, between two graphics
    struct bad_case {
        const char* file;
        bytes content;
        std::vector<std::string> options;
        std::string reason;
    };
    const bad_case cases[] = {
        // Its last chunk, IDAT, claims more bytes than are left.
        {"cut.png", good_png.substr(0, 60), {}, png_chunk_past_end},
        {"long-end.png", long_end_png, {}, png_chunk_past_end},
        {"cut.bmp", pictures::bmp(88, 52, 1), {},
         "a damaged or truncated picture (its pixels run past the end of the file)"},
        {"claims.bmp", pictures::bmp(16000, 4000, 0) + bytes(100, '\0'), {},
         "a damaged or truncated picture (its pixels run past the end of the file)"},
        {"cut.gif", cut_gif.substr(0, cut_gif.size() - 30), {},
         "a damaged or truncated picture (its pixels run past the end of the file)"},
        {"cut.jpg", cut_jpeg.substr(0, cut_jpeg.size() / 2), {},
         "a damaged or truncated picture (its pixels run past the end of the file)"},
        {"empty.ppm", "P6\n0 0\n255\n", {}, "a damaged or truncated picture (it has no pixels)"},
        {"huge.png", huge_png, {}, "a picture of 16384 x 8192 pixels is too large (at most 16384 pixels a side and "
                                   "67108864 in all)"},
        {"wide.png", wide_png, {}, "a picture of 20000 x 1 pixels is too large (at most 16384 pixels a side and 67108864 in all)"},
        {"notes.txt", "hello\n", {},
         "not a MiniPix file (576 bytes ending in FF FF FF FF), a page image (8192 bytes), a directory vantrel "
         "made, text art, a picture (PNG, GIF, JPEG, BMP, PNM) or a disk image (.po, .hdv, .2mg, .do, .dsk, .woz, .nib)"},
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), {},
         "a damaged or truncated picture (its pixels run past the end of the file)"},
        {"anim.gif", "GIF89a\x01\0\x01\0\0\0\0", {},
         "a damaged or truncated picture (its pixels run past the end of the file)"},
        {"noise", not_page, {},
         "not a page image as vantrel makes them: bits outside its graphics are set or bit 7 is clear"},
        {"gap", lit_gap_page, {},
         "not a page image as vantrel makes them: bits outside its graphics are set or bit 7 is clear"},
        {"art.txt", bad_row_art, {},
         "expected a row of 88 '#' and '.' characters: the line has another length"},
        {"odd.pgm", pgm(100, 52, [](int, int) { return 0; }), {"--fit", "none"},
         "a picture of 100 x 52 pixels: --fit none takes 88 x 52 or a whole multiple of it (176 x 104, 264 x 156, "
         "...)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(work);
        fs::create_directory(work);
        put(c.file, c.content);
        put("good", minipix_of(graphic(9)));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", "OUT", c.file});
        const auto before = files();
        run_result alone = import(args);
        EXPECT_EQ(alone.status, 1);
        EXPECT_EQ(alone.out, "");
        std::string where = std::string(c.file) + (std::string(c.file) == "art.txt" ? ":3" : "");
        std::string expected = import_note(where, c.reason);
        if (c.reason.back() == '(')
            EXPECT_EQ(alone.err.substr(0, expected.size() - console("\n").size()),
                      expected.substr(0, expected.size() - console("\n").size()));
        else
            EXPECT_EQ(alone.err.substr(0, expected.size()), expected);
        EXPECT_NE(alone.err.find("OUT.DAT: nothing could be imported; nothing written"), std::string::npos);
        EXPECT_EQ(files(), before) << "nothing is written";

        args.push_back("good");
        run_result with_good = import(args);
        EXPECT_EQ(with_good.status, 1);
        EXPECT_EQ(read_file(work / "OUT.DAT"), graphic(9));
    }
}

// Names in every form vantrel turns into MiniPix names, each also a ProDOS
// name once turned, so vantrel-disk keeps it.
bytes library_names(int count)
{
    const std::string forms[] = {"Heart ", "x-mas/tree", "PIC A", "rose #", "  dots"};
    bytes nam;
    for (int i = 0; i < count; ++i)
        nam += name_record(forms[i % 5] + std::to_string(i));
    return nam;
}

TEST_F(ImportRun, DiskImageGivesTheWholeLibraryBack)
{
    struct disk_case {
        const char* what;
        std::vector<std::string> disk_args;
        const char* image; // the one image, or null for ART-1.po, ART-2.po, ...
    };
    const disk_case cases[] = {
        {"a .po image", {"ART"}, "ART.po"},
        {"a .2mg image", {"-o", "ART.2mg", "ART"}, "ART.2mg"},
        {"the sets split over 140k images", {"-s", "140k", "ART"}, nullptr},
    };
    const bytes dat = graphics(0, 300);
    const bytes nam = library_names(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        put("ART.DAT", dat);
        put("ART.NAM", nam);
        ASSERT_EQ(run_tool("vantrel-disk", c.disk_args).status, 0);
        std::vector<std::string> args = {"-o", "BACK"};
        if (c.image != nullptr) {
            args.push_back(c.image);
        } else {
            for (int n = 1; fs::exists(work / ("ART-" + std::to_string(n) + ".po")); ++n)
                args.push_back("ART-" + std::to_string(n) + ".po");
            ASSERT_GT(args.size(), 3u) << "several images";
        }
        run_result r = import(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(work / "BACK.DAT"), dat);
        const bytes back_nam = read_file(work / "BACK.NAM");
        ASSERT_EQ(back_nam.size(), nam.size());
        // Names that give the same MiniPix files: the first 291 as vantrel
        // converts the libraries, the rest as a library of their own.
        put("REST.DAT", dat.substr(291 * 572));
        put("REST.NAM", nam.substr(291 * 16));
        put("BACKREST.DAT", dat.substr(291 * 572));
        put("BACKREST.NAM", back_nam.substr(291 * 16));
        for (const char* library : {"ART", "BACK", "REST", "BACKREST"})
            ASSERT_EQ(run({library}).status, 0) << library;
        EXPECT_EQ(tree(work / "BACK"), tree(work / "ART"));
        EXPECT_EQ(tree(work / "BACKREST"), tree(work / "REST"));
        EXPECT_EQ(tree(work / "ART").size(), 33u + 291u);
    }
}

TEST_F(ImportRun, Dos33DiskGivesItsGraphicsBackInCatalogOrder)
{
    std::vector<std::string> texts;
    bytes nam;
    for (int n = 1; n <= 20; ++n) {
        texts.push_back(std::to_string(n).insert(0, 1, 'N'));
        nam += name_record(texts.back());
    }
    const bytes dat = graphics(1, 20);
    put("ART.DAT", dat);
    put("ART.NAM", nam);
    ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "ART"}).status, 0);
    // N3 as another maker saves clip art: its 572 bytes, loaded at $4800.
    bytes disk = read_file(work / "ART.dsk");
    retype_b_file(disk, "N3", 0x4800, 572);
    put("ART.dsk", disk);
    run_result r = import({"-o", "BACK", "ART.dsk"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string out;
    for (int n = 1; n <= 20; ++n) {
        const std::string place = std::string(1, "ABC"[(n - 1) / 9]) + std::to_string((n - 1) % 9 + 1);
        out += "ART.dsk:/254/" + texts[static_cast<std::size_t>(n - 1)] + ": " + texts[static_cast<std::size_t>(n - 1)] +
               ", graphic " + std::to_string(n) + " (" + place + ")\n";
    }
    out += "BACK.DAT: 20 graphics (20 imported), BACK.NAM: 20 names\n";
    EXPECT_EQ(r.out, console(out));
    EXPECT_TRUE(read_file(work / "BACK.DAT") == dat);
    EXPECT_TRUE(read_file(work / "BACK.NAM") == nam);
}

TEST_F(ImportRun, Dos33PagesGiveTheGraphicsWithoutClipArt)
{
    // Graphic 2 has no name, so no B file of its own: only the page holds it.
    put("ART.DAT", graphic(1) + graphic(2) + graphic(3));
    put("ART.NAM", name_record("ONE") + name_record("") + name_record("THREE"));
    ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "--pages", "ART"}).status, 0);
    run_result r = import({"-o", "BACK", "ART.dsk"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, console("ART.dsk:/254/ART.SET.A place 1: ONE, graphic 1 (A1)\n"
                             "ART.dsk:/254/ART.SET.A place 2: ART.SET.A.2, graphic 2 (A2)\n"
                             "ART.dsk:/254/ART.SET.A place 3: THREE, graphic 3 (A3)\n"
                             "BACK.DAT: 3 graphics (3 imported), BACK.NAM: 3 names\n"));
    EXPECT_EQ(read_file(work / "BACK.DAT"), graphic(1) + graphic(2) + graphic(3));
    EXPECT_EQ(read_file(work / "BACK.NAM"), name_record("ONE") + name_record("ART.SET.A.2") + name_record("THREE"));
}

TEST_F(ImportRun, ProdosDiskOfAnotherMakerGivesItsPagesOrItsClipArt)
{
    // A disk laid out by another maker: the library's page not named SET.A,
    // so not a vantrel-disk library; its IIgs clip art $F8/$C313 beside it.
    struct maker_case {
        const char* what;
        bool page_typed_bin; // the page left BIN at $2000, or made a file of no type
        std::string out;
        bytes nam;
    };
    const maker_case cases[] = {
        {"a page at $2000 beside the clip art", true,
         "ART.po:/ART/ART/PIC.A place 1: ONE, graphic 1 (A1)\n"
         "ART.po:/ART/ART/PIC.A place 2: PIC.A.2, graphic 2 (A2)\n"
         "ART.po:/ART/ART/PIC.A place 3: THREE, graphic 3 (A3)\n"
         "BACK.DAT: 3 graphics (3 imported), BACK.NAM: 3 names\n",
         name_record("ONE") + name_record("PIC.A.2") + name_record("THREE")},
        {"clip art alone", false,
         "ART.po:/ART/ART/ONE: ONE, graphic 1 (A1)\n"
         "ART.po:/ART/ART/THREE: THREE, graphic 2 (A2)\n"
         "BACK.DAT: 2 graphics (2 imported), BACK.NAM: 2 names\n",
         name_record("ONE") + name_record("THREE")},
    };
    for (const maker_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        put("ART.DAT", graphic(1) + graphic(2) + graphic(3));
        put("ART.NAM", name_record("ONE") + name_record("") + name_record("THREE"));
        ASSERT_EQ(run_tool("vantrel-disk", {"--gs", "ART"}).status, 0);
        bytes disk = read_file(work / "ART.po");
        // The page's entry: a sapling (2) of a 5-letter name.
        const std::size_t at = disk.find("\x25SET.A");
        ASSERT_NE(at, std::string::npos);
        disk.replace(at + 1, 5, "PIC.A");
        if (!c.page_typed_bin)
            disk[at + 0x10] = 0;
        put("ART.po", disk);
        run_result r = import({"-o", "BACK", "ART.po"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, console(c.out));
        EXPECT_EQ(read_file(work / "BACK.DAT"),
                  c.page_typed_bin ? graphic(1) + graphic(2) + graphic(3) : graphic(1) + graphic(3));
        EXPECT_EQ(read_file(work / "BACK.NAM"), c.nam);
    }
}

TEST_F(ImportRun, LooseGraphicsAndNamesCarryingTheirType)
{
    // A page vantrel made, saved by another maker without its last 8 bytes.
    put("ART.DAT", graphic(5) + graphic(6));
    put("ART.NAM", name_record("") + name_record(""));
    ASSERT_EQ(run({"ART"}).status, 0);
    fs::create_directory(work / "PAGES");
    put((fs::path("PAGES") / "PIC#062000").string(), read_file(work / "ART" / "SET.A").substr(0, 8184));
    put("HEART", graphic(1));
    put("STAR#065800", graphic(2));
    put("MOON#F8C313", minipix_of(graphic(3)));
    const std::string pic = (fs::path("PAGES") / "PIC#062000").string();
    run_result r = import({"-o", "BACK", "HEART", "STAR#065800", "MOON#F8C313", pic});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, console("HEART: HEART, graphic 1 (A1)\n"
                             "STAR#065800: STAR, graphic 2 (A2)\n"
                             "MOON#F8C313: MOON, graphic 3 (A3)\n" +
                             pic + " place 1: PIC.1, graphic 4 (A4)\n" + pic +
                             " place 2: PIC.2, graphic 5 (A5)\n"
                             "BACK.DAT: 5 graphics (5 imported), BACK.NAM: 5 names\n"));
    EXPECT_EQ(read_file(work / "BACK.DAT"), graphic(1) + graphic(2) + graphic(3) + graphic(5) + graphic(6));
    EXPECT_EQ(read_file(work / "BACK.NAM"), name_record("HEART") + name_record("STAR") + name_record("MOON") +
                                                name_record("PIC.1") + name_record("PIC.2"));
}

TEST_F(ImportRun, DiskImageNamesGraphicsLikeADirectory)
{
    // The same graphic twice takes the two MiniPix files that hold it; an
    // unnamed graphic is named after its place.
    put("ART.DAT", graphic(1) + graphic(2) + graphic(1) + graphic(4));
    put("ART.NAM", name_record("FIRST") + name_record("") + name_record("AGAIN") + name_record("FOUR"));
    ASSERT_EQ(run_tool("vantrel-disk", {"ART"}).status, 0);
    run_result r = import({"-o", "BACK", "ART.po"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, console("ART.po:/ART/ART/SET.A place 1: AGAIN, graphic 1 (A1)\n"
                             "ART.po:/ART/ART/SET.A place 2: SET.A.2, graphic 2 (A2)\n"
                             "ART.po:/ART/ART/SET.A place 3: FIRST, graphic 3 (A3)\n"
                             "ART.po:/ART/ART/SET.A place 4: FOUR, graphic 4 (A4)\n"
                             "BACK.DAT: 4 graphics (4 imported), BACK.NAM: 4 names\n"));
    EXPECT_EQ(read_file(work / "BACK.DAT"), graphic(1) + graphic(2) + graphic(1) + graphic(4));
    EXPECT_EQ(read_file(work / "BACK.NAM"),
              name_record("AGAIN") + name_record("SET.A.2") + name_record("FIRST") + name_record("FOUR"));
}

TEST_F(ImportRun, DiskImageOfSeveralLibrariesInGroups)
{
    // More libraries than the volume directory holds: vantrel-disk puts them
    // in groups LIBS.1, LIBS.2; each comes back in command-line order.
    std::vector<std::string> disk_args = {"-o", "MANY.po"};
    bytes all;
    bytes names;
    for (int i = 0; i < 60; ++i) {
        char name[8];
        char graphic_name[8];
        std::snprintf(name, sizeof name, "L%d", i);
        std::snprintf(graphic_name, sizeof graphic_name, "G%d", i);
        put(std::string(name) + ".DAT", graphic(i));
        put(std::string(name) + ".NAM", name_record(graphic_name));
        disk_args.push_back(name);
        all += graphic(i);
        names += name_record(graphic_name);
    }
    ASSERT_EQ(run_tool("vantrel-disk", disk_args).status, 0);
    run_result r = import({"-o", "BACK", "MANY.po"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(console("MANY.po:/MANY/LIBS.1/L0/SET.A place 1: G0, graphic 1 (A1)\n")), std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(work / "BACK.DAT"), all);
    EXPECT_EQ(read_file(work / "BACK.NAM"), names);
}

TEST_F(ImportRun, OneLibraryOfADiskByItsPath)
{
    // BIG is over two subdirectories, BIG and BIG.2; BIRDS in one.
    const bytes big = graphics(0, 300);
    bytes big_names;
    for (int i = 0; i < 300; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "G%d", i);
        big_names += name_record(name);
    }
    put("BIG.DAT", big);
    put("BIG.NAM", big_names);
    put("BIRDS.DAT", graphic(400) + graphic(401));
    put("BIRDS.NAM", name_record("WREN") + name_record("OWL"));
    ASSERT_EQ(run_tool("vantrel-disk", {"-o", "DISK.po", "BIG", "BIRDS"}).status, 0);
    ASSERT_EQ(run_tool("vantrel-disk", {"--dos33", "BIRDS"}).status, 0);
    const std::string birds_out = "DISK.po:/DISK/BIRDS/SET.A place 1: WREN, graphic 1 (A1)\n"
                                  "DISK.po:/DISK/BIRDS/SET.A place 2: OWL, graphic 2 (A2)\n"
                                  "BACK.DAT: 2 graphics (2 imported), BACK.NAM: 2 names\n";
    const std::string nothing = import_note("BACK.DAT", "nothing could be imported; nothing written");
    struct path_case {
        std::string file;
        int status;
        std::string out; // "" when not compared
        std::string err;
        bytes dat; // "" when nothing is written
        bytes nam;
    };
    const path_case cases[] = {
        {"DISK.po:/DISK/BIRDS", 0, birds_out, "", graphic(400) + graphic(401), name_record("WREN") + name_record("OWL")},
        {"DISK.po:/disk/Birds/", 0, birds_out, "", graphic(400) + graphic(401),
         name_record("WREN") + name_record("OWL")},
        {"DISK.po:/DISK/BIG", 0, "", "", big, big_names},
        {"DISK.po:/DISK", 0, "", "", big + graphic(400) + graphic(401), big_names + name_record("WREN") + name_record("OWL")},
        {"DISK.po:/DISK/BIG.2", 1, "", import_note("DISK.po:/DISK/BIG.2", "no library of that path on the disk") + nothing,
         "", ""},
        {"DISK.po:/DISK/NONE", 1, "", import_note("DISK.po:/DISK/NONE", "no library of that path on the disk") + nothing,
         "", ""},
        {"BIRDS.dsk:/254", 0,
         "BIRDS.dsk:/254/WREN: WREN, graphic 1 (A1)\nBIRDS.dsk:/254/OWL: OWL, graphic 2 (A2)\n"
         "BACK.DAT: 2 graphics (2 imported), BACK.NAM: 2 names\n",
         "", graphic(400) + graphic(401), name_record("WREN") + name_record("OWL")},
        {"BIRDS.dsk:/253", 1, "", import_note("BIRDS.dsk:/253", "no directory of that path on the disk") + nothing, "",
         ""},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove(work / "BACK.DAT");
        fs::remove(work / "BACK.NAM");
        run_result r = import({"-o", "BACK", c.file});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (!c.out.empty() || c.status != 0) {
            EXPECT_EQ(r.out, console(c.out));
        }
        EXPECT_EQ(fs::exists(work / "BACK.DAT"), !c.dat.empty());
        EXPECT_EQ(fs::exists(work / "BACK.NAM"), !c.dat.empty());
        if (!c.dat.empty()) {
            EXPECT_TRUE(read_file(work / "BACK.DAT") == c.dat);
            EXPECT_TRUE(read_file(work / "BACK.NAM") == c.nam);
        }
    }
}

TEST_F(ImportRun, NothingImportedNamesWhatWasTyped)
{
    // Without -o the library is named after the first FILE, which the note
    // names as typed; with -o, the library named.
    put("notes.txt", "shopping: bread\n");
    const std::string refused =
        "not a MiniPix file (576 bytes ending in FF FF FF FF), a page image (8192 bytes), a directory vantrel made, "
        "text art, a picture (PNG, GIF, JPEG, BMP, PNM) or a disk image (.po, .hdv, .2mg, .do, .dsk, .woz, .nib)";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"notes.txt"}, "notes.txt"},
        {{"-o", "BACK", "notes.txt"}, "BACK.DAT"},
    };
    for (const auto& [args, said] : cases) {
        SCOPED_TRACE(said);
        run_result r = import(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, import_note("notes.txt", refused) + import_note(said, "nothing could be imported; nothing written"));
        EXPECT_EQ(tree(work), (std::map<std::string, bytes>{{"notes.txt", "shopping: bread\n"}}));
    }
}

TEST_F(ImportRun, DamagedDiskImageIsRefusedWithNothingWritten)
{
    put("ART.DAT", graphics(0, 3));
    ASSERT_EQ(run_tool("vantrel-disk", {"ART"}).status, 0);
    ASSERT_EQ(run_tool("vantrel-disk", {"-o", "ART.2mg", "ART"}).status, 0);
    const bytes po = read_file(work / "ART.po");
    const bytes two_img = read_file(work / "ART.2mg");
    struct damage_case {
        const char* file;
        bytes content;
        std::string reason;
    };
    // The volume directory header is at 1024 + 4; total_blocks at +$25 in it.
    bytes too_many = po;
    too_many[1024 + 4 + 0x25] = static_cast<char>(281 & 0xFF);
    too_many[1024 + 4 + 0x26] = static_cast<char>(281 >> 8);
    bytes nibbles = two_img;
    nibbles[0x0C] = 2; // image format 2: nibbles
    bytes outside = two_img;
    outside[0x1F] = 0x10; // data length past the file
    const damage_case cases[] = {
        {"TOOMANY.po", too_many, "/ART: the volume has 281 blocks, the image 280"},
        {"NIBBLES.2mg", nibbles, "the 2IMG image holds nibbles, not blocks"},
        {"OUTSIDE.2mg", outside, "the 2IMG header's data lies outside the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        put(c.file, c.content);
        const auto before = files();
        run_result r = import({"-o", "OUT", c.file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, import_note(c.file, c.reason) +
                             import_note("OUT.DAT", "nothing could be imported; nothing written"));
        EXPECT_EQ(files(), before);
    }
}

// A page image is 8192 bytes: in a directory, a SET file of a byte more or
// less is refused, not read as its first 8192 bytes.
TEST_F(ImportRun, DirectoryPageOfAnotherLengthIsRefused)
{
    put("ART.DAT", graphics(0, 3));
    put("ART.NAM", library_names(3));
    ASSERT_EQ(run({"ART"}).status, 0);
    const bytes page = read_file(work / "ART" / "SET.A");
    ASSERT_EQ(page.size(), 8192u);
    for (const bytes& other : {page + '\x80', page.substr(0, 8191)}) {
        SCOPED_TRACE(other.size());
        put(path_in("ART", "SET.A"), other);
        const auto before = files();
        run_result r = import({"-o", "BACK", "ART"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, import_note(path_in("ART", "SET.A"), "not a page image: a page image has 8192 bytes") +
                             import_note("BACK.DAT", "nothing could be imported; nothing written"));
        EXPECT_EQ(files(), before);
    }
}

// The same on a disk: a SET file whose eof says less than 8192, its 16 data
// blocks all there, is refused, not read past its end.
TEST_F(ImportRun, DiskPageOfAnotherLengthIsRefused)
{
    put("ART.DAT", graphics(0, 3));
    put("ART.NAM", library_names(3));
    ASSERT_EQ(run_tool("vantrel-disk", {"ART"}).status, 0);
    const bytes image = read_file(work / "ART.po");
    prodos_volume_tree volume;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_prodos_image(image, volume, problems));
    const prodos_image_file* page = find_prodos_file(volume, "ART/SET.A");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->eof, 8192u);
    const std::size_t eof_at = prodos_test_entry_at(page->entry_block, page->entry_number) + 0x15;
    for (const std::uint32_t eof : {8191u, 7681u}) {
        SCOPED_TRACE(eof);
        bytes shorter = image;
        shorter[eof_at] = static_cast<char>(eof & 0xFF);
        shorter[eof_at + 1] = static_cast<char>(eof >> 8);
        put("ART.po", shorter);
        const auto before = files();
        run_result r = import({"-o", "BACK", "ART.po"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, import_note("ART.po:/ART/ART/SET.A", "not a page image: a page image has 8192 bytes") +
                             import_note("BACK.DAT", "nothing could be imported; nothing written"));
        EXPECT_EQ(files(), before);
    }
}

TEST_F(ImportRun, WithoutOutputAnExistingLibraryIsKept)
{
    // vantrel ART, then vantrel-import ART/: the library it would write is
    // the one vantrel read.
    struct standing_case {
        const char* what;
        std::vector<std::pair<std::string, bytes>> library;
        std::string reported;
    };
    const standing_case cases[] = {
        {"ART.DAT", {{"ART.DAT", graphics(0, 4)}, {"ART.NAM", library_names(4)}}, "ART.DAT"},
        {"names alone", {{"ART.NAM", library_names(4)}}, "ART.NAM"},
#ifdef _WIN32
        // Names are found in any case there, under the name asked for.
        {"lower-case suffix", {{"ART.dat", graphics(0, 4)}}, "ART.DAT"},
        {"mixed-case names", {{"ART.nAm", library_names(4)}}, "ART.NAM"},
#else
        {"lower-case suffix", {{"ART.dat", graphics(0, 4)}}, "ART.dat"},
        {"mixed-case names", {{"ART.nAm", library_names(4)}}, "ART.nAm"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        put("SRC.DAT", graphics(0, 4));
        ASSERT_EQ(run({"SRC"}).status, 0);
        fs::rename(work / "SRC", work / "ART");
        for (const auto& [name, content] : c.library)
            put(name, content);
        const auto before = files();
        run_result r = import({"ART" + std::string(1, fs::path::preferred_separator)});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, import_note(c.reported, "exists; name the library with -o, or add to it with --append"));
        EXPECT_EQ(files(), before);
    }
    // Named with -o, it is replaced; --append adds to it.
    put("ART.DAT", graphic(77));
    ASSERT_EQ(import({"-o", "ART", "ART"}).status, 0);
    EXPECT_EQ(read_file(work / "ART.DAT"), graphics(0, 4));
    put("more", minipix_of(graphic(9)));
    put("more.DAT", graphic(8));
    run_result appended = import({"--append", "more"});
    EXPECT_EQ(appended.status, 0) << appended.err;
    EXPECT_EQ(read_file(work / "more.DAT"), graphic(8) + graphic(9));
}

TEST_F(ImportRun, UsageErrorsMakeNothing)
{
    put("HEART", minipix_of(graphic(1)));
    struct usage_case {
        std::vector<std::string> args;
        std::string message;
    };
    const usage_case cases[] = {
        {{}, "no FILE to import"},
        {{"--fit", "none"}, "no FILE to import"},
        {{"-x", "HEART"}, "-x: unknown option"},
        {{"--fit", "fill", "HEART"}, "--fit fill: not a --fit mode: contain, cover, stretch or none"},
        {{"--dither=ordered", "HEART"}, "--dither=ordered: not a --dither mode: none, floyd-steinberg or atkinson"},
        {{"--threshold", "256", "HEART"}, "--threshold 256: not a --threshold: a whole number from 0 to 255"},
        {{"--threshold", "-1", "HEART"}, "--threshold -1: not a --threshold: a whole number from 0 to 255"},
        {{"--threshold", "", "HEART"}, "--threshold \"\": needs an argument, not an empty one"},
        {{"HEART", "--name"}, "--name: needs an argument"},
        {{"HEART", "-o"}, "-o: needs an argument"},
        {{"--name", "X", "HEART", "HEART"}, "--name: names the graphic of one FILE, but several FILEs are given"},
        {{"-o", "W/", "HEART"}, "W/: names no library: its base name is empty or a directory"},
    };
    const auto before = files();
    for (const auto& c : cases) {
        run_result r = import(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, console("vantrel-import: " + c.message + "\n" + import_usage_line)) << c.message;
    }
    EXPECT_EQ(files(), before);
}

TEST_F(ImportRun, HelpAndVersion)
{
    run_result version = import({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, console("vantrel-import (Vantrel) " VANTREL_VERSION "\n"));
    run_result help = import({"HEART", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: vantrel-import [-o LIBRARY] [--append]", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

} // namespace
} // namespace e2e
