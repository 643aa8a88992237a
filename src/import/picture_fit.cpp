// Decoding a picture, fitting it into a graphic and dithering it.
#include "import/picture_fit.h"

#define STBI_NO_STDIO
#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <memory>
#include <new>
#include <string_view>

namespace {

double srgb_to_linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The linear light of each 8-bit sRGB value, weighed as each channel's
// share of the luminance.
struct channel_tables {
    double red[256];
    double green[256];
    double blue[256];
};

void fill_tables(channel_tables& tables)
{
    for (int v = 0; v < 256; ++v) {
        double l = srgb_to_linear(v / 255.0);
        tables.red[v] = 0.2126 * l;
        tables.green[v] = 0.7152 * l;
        tables.blue[v] = 0.0722 * l;
    }
}

// One source pixel's level, of 1 to 4 channels (grey, grey and alpha, RGB,
// RGBA): its luminance over white paper, inverted first when asked.
double pixel_level(const unsigned char* p, int channels, const channel_tables& tables, bool invert)
{
    const bool colour = channels >= 3;
    double y = colour ? tables.red[p[0]] + tables.green[p[1]] + tables.blue[p[2]]
                      : tables.red[p[0]] + tables.green[p[0]] + tables.blue[p[0]];
    if (y > 1.0)
        y = 1.0;
    if (invert)
        y = 1.0 - y;
    if (channels == 2 || channels == 4) {
        double alpha = p[channels - 1] / 255.0;
        return alpha * y + (1.0 - alpha);
    }
    return y;
}

} // namespace

int fit_picture(const unsigned char* pixels, int width, int height, int channels, const picture_options& options,
                graphic_levels& levels, fitted_area& area)
{
    // The source rectangle, in source pixels, mapped onto area.
    double sx = 0;
    double sy = 0;
    double sw = width;
    double sh = height;
    area = fitted_area{};
    switch (options.fit) {
    case fit_mode::none:
        if (width % graphic_width != 0 || height % graphic_height != 0 ||
            width / graphic_width != height / graphic_height || width == 0)
            return -1;
        break;
    case fit_mode::stretch:
        break;
    case fit_mode::contain: {
        double scale = std::fmin(double(graphic_width) / width, double(graphic_height) / height);
        int w = static_cast<int>(std::lround(width * scale));
        int h = static_cast<int>(std::lround(height * scale));
        area.width = w < 1 ? 1 : w > graphic_width ? graphic_width : w;
        area.height = h < 1 ? 1 : h > graphic_height ? graphic_height : h;
        area.x = (graphic_width - area.width) / 2;
        area.y = (graphic_height - area.height) / 2;
        break;
    }
    case fit_mode::cover: {
        double scale = std::fmax(double(graphic_width) / width, double(graphic_height) / height);
        sw = std::fmin(graphic_width / scale, double(width));
        sh = std::fmin(graphic_height / scale, double(height));
        sx = (width - sw) / 2;
        sy = (height - sh) / 2;
        break;
    }
    }

    // Each graphic column's source columns and their weights, the part of
    // each that falls inside it; likewise each row's, found as it comes.
    const std::size_t weight_room = static_cast<std::size_t>(width) + 2 * graphic_width + 2;
    std::unique_ptr<double[]> memory(new (std::nothrow) double[weight_room + static_cast<std::size_t>(width)]);
    if (memory == nullptr)
        return -2;
    double* column_weights = memory.get();
    double* row_levels = memory.get() + weight_room;
    int first_columns[graphic_width];
    int column_counts[graphic_width];
    int weight_starts[graphic_width];
    double column_totals[graphic_width];
    const double step_x = sw / area.width;
    const double step_y = sh / area.height;
    std::size_t used = 0;
    for (int j = 0; j < area.width; ++j) {
        const double x0 = sx + j * step_x;
        const double x1 = sx + (j + 1) * step_x;
        int first = static_cast<int>(std::floor(x0));
        int end = static_cast<int>(std::ceil(x1));
        if (end > width)
            end = width;
        if (end <= first)
            end = first + 1 <= width ? first + 1 : first;
        first_columns[j] = first;
        column_counts[j] = end - first;
        weight_starts[j] = static_cast<int>(used);
        column_totals[j] = 0;
        for (int c = first; c < end && used < weight_room; ++c) {
            double w = std::fmin(x1, c + 1.0) - std::fmax(x0, double(c));
            column_weights[used++] = w > 0 ? w : 0;
            column_totals[j] += w > 0 ? w : 0;
        }
        if (used >= weight_room)
            column_counts[j] = static_cast<int>(used) - weight_starts[j];
    }
    const int first_source_column = first_columns[0];
    const int end_source_column = first_columns[area.width - 1] + column_counts[area.width - 1];

    channel_tables tables;
    fill_tables(tables);
    for (double& level : levels)
        level = 1.0;
    for (int i = 0; i < area.height; ++i) {
        const double y0 = sy + i * step_y;
        const double y1 = sy + (i + 1) * step_y;
        int first_row = static_cast<int>(std::floor(y0));
        int end_row = static_cast<int>(std::ceil(y1));
        if (end_row > height)
            end_row = height;
        double sums[graphic_width] = {};
        double row_total = 0;
        for (int r = first_row; r < end_row; ++r) {
            double wy = std::fmin(y1, r + 1.0) - std::fmax(y0, double(r));
            if (wy <= 0)
                continue;
            row_total += wy;
            const unsigned char* row =
                pixels + static_cast<std::size_t>(channels) * static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
            for (int c = first_source_column; c < end_source_column; ++c)
                row_levels[c] = pixel_level(row + channels * c, channels, tables, options.invert);
            for (int j = 0; j < area.width; ++j) {
                const double* w = column_weights + weight_starts[j];
                const double* v = row_levels + first_columns[j];
                double sum = 0;
                for (int k = 0; k < column_counts[j]; ++k)
                    sum += w[k] * v[k];
                sums[j] += wy * sum;
            }
        }
        for (int j = 0; j < area.width; ++j) {
            double total = row_total * column_totals[j];
            levels[(area.y + i) * graphic_width + area.x + j] = total > 0 ? sums[j] / total : 1.0;
        }
    }
    return 0;
}

void levels_to_graphic(const graphic_levels& levels, const fitted_area& area, const picture_options& options,
                       graphic_record& record)
{
    record.fill(0);
    // The levels with the error diffused so far, kept apart from the input.
    double work[graphic_height][graphic_width];
    for (int y = 0; y < graphic_height; ++y)
        for (int x = 0; x < graphic_width; ++x)
            work[y][x] = levels[y * graphic_width + x];

    struct share {
        int dx;
        int dy;
        double weight;
    };
    static constexpr share floyd_steinberg[] = {{1, 0, 7 / 16.0}, {-1, 1, 3 / 16.0}, {0, 1, 5 / 16.0}, {1, 1, 1 / 16.0}};
    static constexpr share atkinson[] = {{1, 0, 1 / 8.0},  {2, 0, 1 / 8.0}, {-1, 1, 1 / 8.0},
                                         {0, 1, 1 / 8.0},  {1, 1, 1 / 8.0}, {0, 2, 1 / 8.0}};
    // A level is below the threshold exactly when its linear light is below
    // the threshold's, which needs no conversion back and gives no ties.
    const double threshold = srgb_to_linear(options.threshold / 255.0);
    const share* shares = options.dither == dither_mode::atkinson ? atkinson : floyd_steinberg;
    const int share_count = options.dither == dither_mode::atkinson ? 6 : 4;

    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            bool ink;
            if (options.dither == dither_mode::none) {
                ink = work[y][x] < threshold;
            } else {
                double level = work[y][x];
                ink = level < 0.5;
                double error = level - (ink ? 0.0 : 1.0);
                for (int s = 0; s < share_count; ++s) {
                    int nx = x + shares[s].dx;
                    int ny = y + shares[s].dy;
                    if (nx >= area.x && nx < area.x + area.width && ny < area.y + area.height)
                        work[ny][nx] += error * shares[s].weight;
                }
            }
            if (ink)
                record[static_cast<std::size_t>(y * graphic_row_bytes + x / 8)] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
        }
}

// A PNM header (P5 grey or P6 colour) as stb_image reads it. Its reader
// takes the numbers into an int digit by digit with no check, so that a
// header of many digits overflows it, and it does not check that the
// pixels are there: a file cut short would be decoded from memory never
// written. The header is walked here as that reader walks it (whitespace
// and '#' comments skipped, digits read while bytes are left, a 0 taken
// for each byte past the end), and such files are refused before it sees
// them.
namespace {

struct pnm_header {
    bool numbers_fit = true;
    int channels = 0;          // 0 when the file is no PNM file
    int numbers[3] = {};       // width, height, greatest value
    std::size_t pixels_at = 0; // where the pixels start
};

// The bytes of pixels that the header says follow it, for a width and
// height already within the limits.
long long pnm_pixel_bytes(const pnm_header& header)
{
    return static_cast<long long>(header.channels) * header.numbers[0] * header.numbers[1] *
           (header.numbers[2] > 255 ? 2 : 1);
}

pnm_header read_pnm_header(const unsigned char* bytes, std::size_t size)
{
    pnm_header header;
    if (size < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return header; // no PNM file that stb_image reads: nothing to check
    std::size_t at = 2;
    const auto next = [&] { return at < size ? bytes[at++] : static_cast<unsigned char>(0); };
    const auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    unsigned char c = next();
    for (int& value : header.numbers) {
        for (;;) {
            while (at < size && space(c))
                c = next();
            if (at >= size || c != '#')
                break;
            while (at < size && c != '\n' && c != '\r')
                c = next();
        }
        while (at < size && c >= '0' && c <= '9') {
            if (value > (INT_MAX - (c - '0')) / 10) {
                header.numbers_fit = false;
                return header;
            }
            value = value * 10 + (c - '0');
            c = next();
        }
    }
    header.channels = bytes[1] == '6' ? 3 : 1;
    header.pixels_at = at;
    return header;
}

} // namespace

// Whether a PNG file's chunks each lie whole within its bytes. stb_image
// grows its buffer to the length a chunk claims before it looks for the
// bytes, so a small file claiming a chunk of 2 GiB would have it allocate
// that much; such a file is corrupt, and is refused before decoding.
static bool png_chunks_fit(const unsigned char* bytes, std::size_t size)
{
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof signature || std::memcmp(bytes, signature, sizeof signature) != 0)
        return true; // not a PNG file: its own reader's checks hold
    for (std::size_t at = sizeof signature; at < size;) {
        if (size - at < 12)
            return false;
        std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                               (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (length > size - at - 12)
            return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + std::size_t{length};
    }
    return false;
}

picture_result picture_to_graphic(const unsigned char* bytes, std::size_t size, const picture_options& options,
                                  graphic_record& record, long long pixel_limit)
{
    picture_result result;
    int channels = 0;
    const pnm_header pnm = read_pnm_header(bytes, size);
    if (!pnm.numbers_fit) {
        result.reason = "a number in its header is too large";
        result.outcome = picture_outcome::corrupt;
        return result;
    }
    if (size > INT_MAX ||
        stbi_info_from_memory(bytes, static_cast<int>(size), &result.width, &result.height, &channels) == 0) {
        // stb_image reads headers of up to 2^24 pixels a side, past
        // which a picture is no picture to it.
        result.outcome = picture_outcome::not_picture;
        return result;
    }
    // stb_image's PNM reader takes a header cut short, or one that says 0,
    // as a picture of no pixels; there is nothing in it to make a graphic of.
    if (result.width <= 0 || result.height <= 0) {
        result.reason = "it has no pixels";
        result.outcome = picture_outcome::corrupt;
        return result;
    }
    if (result.width > picture_side_limit || result.height > picture_side_limit ||
        static_cast<long long>(result.width) * result.height > pixel_limit) {
        result.outcome = picture_outcome::too_large;
        return result;
    }
    if (options.fit == fit_mode::none &&
        (result.width % graphic_width != 0 || result.height % graphic_height != 0 ||
         result.width / graphic_width != result.height / graphic_height)) {
        result.outcome = picture_outcome::wrong_size;
        return result;
    }
    if (!png_chunks_fit(bytes, size)) {
        result.reason = "a chunk runs past the end of the file";
        result.outcome = picture_outcome::corrupt;
        return result;
    }
    if (pnm_pixel_bytes(pnm) > static_cast<long long>(size - pnm.pixels_at)) {
        result.reason = "its pixels run past the end of the file";
        result.outcome = picture_outcome::corrupt;
        return result;
    }
    int width = 0;
    int height = 0;
    // In the picture's own channels, which spares a conversion.
    unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 0);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        result.reason = reason != nullptr ? reason : "unreadable";
        result.outcome = std::string_view(result.reason) == "outofmem" ? picture_outcome::no_memory
                                                                       : picture_outcome::corrupt;
        return result;
    }
    graphic_levels levels;
    fitted_area area;
    int fitted = width == result.width && height == result.height && channels >= 1 && channels <= 4
                     ? fit_picture(pixels, width, height, channels, options, levels, area)
                     : -1;
    stbi_image_free(pixels);
    if (fitted == -2) {
        result.outcome = picture_outcome::no_memory;
        return result;
    }
    if (fitted != 0) {
        result.outcome = picture_outcome::corrupt;
        result.reason = "its size changed while decoding";
        return result;
    }
    levels_to_graphic(levels, area, options, record);
    result.outcome = picture_outcome::made;
    return result;
}
