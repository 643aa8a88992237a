// Decoding a picture, fitting it into a graphic and dithering it.
#include "inputs/picture_fit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double srgb_to_linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// One source pixel's level, of 1 to 4 channels (grey, grey and alpha, RGB,
// RGBA): its luminance over white paper, inverted first when asked.
double pixel_level(const unsigned char* p, int channels, const row_fit& fit)
{
    // Colour pixels add the three tables' weighed shares. A grey pixel looks up its one byte in
    // all three tables, and since the weights sum to 1, that gives the byte's linear light itself.
    const bool colour = channels >= 3;
    double y = colour ? fit.red[p[0]] + fit.green[p[1]] + fit.blue[p[2]]
                      : fit.red[p[0]] + fit.green[p[0]] + fit.blue[p[0]];
    // The clamp keeps a white pixel's rounded sum from going past paper.
    if (y > 1.0)
        y = 1.0;
    // Inversion comes before the alpha blend, so a transparent pixel stays paper even when
    // inverted.
    if (fit.invert)
        y = 1.0 - y;
    // Laid over white paper by alpha. For example, alpha 128 on black gives 128/255 * 0 + 127/255,
    // about 0.498.
    if (channels == 2 || channels == 4) {
        double alpha = p[channels - 1] / 255.0;
        return alpha * y + (1.0 - alpha);
    }
    return y;
}

// The picture rows graphic row i covers: [first, end), from y0 to y1.
struct row_span {
    double y0;
    double y1;
    int first;
    int end;
};

// Maps graphic row i onto source rows by step_y from sy. For example, sy 0 and step_y 2.5 give row
// 1 the span 2.5..5.0, rows 2 to 4; end is cut at the picture's height.
row_span span_of(const row_fit& fit, int i)
{
    row_span span;
    span.y0 = fit.sy + i * fit.step_y;
    span.y1 = fit.sy + (i + 1) * fit.step_y;
    span.first = static_cast<int>(std::floor(span.y0));
    span.end = static_cast<int>(std::ceil(span.y1));
    if (span.end > fit.height)
        span.end = fit.height;
    return span;
}

} // namespace

// snprintf cuts a long reason to fit result.reason and always ends it with a null.
void picture_damaged(picture_result& result, const char* reason)
{
    result.outcome = picture_outcome::corrupt;
    std::snprintf(result.reason, sizeof result.reason, "%s", reason);
}

std::size_t row_fit_memory(int width)
{
    // Room for the column weights (width + 2 * graphic_width + 2), followed by width row levels;
    // row_fit_begin splits memory the same way.
    return 2 * static_cast<std::size_t>(width) + 2 * graphic_width + 2;
}

int row_fit_begin(row_fit& fit, int width, int height, const picture_options& options, double* memory)
{
    fit.width = width;
    fit.height = height;
    fit.invert = options.invert;
    // The source rectangle, in source pixels, mapped onto area.
    double sx = 0;
    double sy = 0;
    double sw = width;
    double sh = height;
    fitted_area& area = fit.area;
    area = fitted_area{};
    switch (options.fit) {
    // The picture must be k times 88 x 52 with the same k both ways. The area stays the whole
    // graphic, so each graphic pixel covers k x k source pixels.
    case fit_mode::none:
        if (width % graphic_width != 0 || height % graphic_height != 0 ||
            width / graphic_width != height / graphic_height || width == 0)
            return -1;
        break;
    case fit_mode::stretch:
        break;
    case fit_mode::contain: {
        // The smaller ratio fits the whole picture. For example, 176 x 52 gives a scale of 0.5, so
        // the area is 88 x 26, placed at y 13.
        double scale = std::fmin(double(graphic_width) / width, double(graphic_height) / height);
        int w = static_cast<int>(std::lround(width * scale));
        int h = static_cast<int>(std::lround(height * scale));
        // Each side is kept between 1 and the graphic's side, so a very thin picture still has an
        // area.
        area.width = w < 1 ? 1 : w > graphic_width ? graphic_width : w;
        area.height = h < 1 ? 1 : h > graphic_height ? graphic_height : h;
        area.x = (graphic_width - area.width) / 2;
        area.y = (graphic_height - area.height) / 2;
        break;
    }
    case fit_mode::cover: {
        // The larger ratio fills the graphic, and the source rectangle is cut to match. For
        // example, 176 x 52 gives a scale of 1 and sw 88, so the source is columns 44..132.
        double scale = std::fmax(double(graphic_width) / width, double(graphic_height) / height);
        sw = std::fmin(graphic_width / scale, double(width));
        sh = std::fmin(graphic_height / scale, double(height));
        sx = (width - sw) / 2;
        sy = (height - sh) / 2;
        break;
    }
    }
    fit.sx = sx;
    fit.sy = sy;

    // Each graphic column's source columns and their weights, the part of
    // each that falls inside it.
    const std::size_t weight_room = static_cast<std::size_t>(width) + 2 * graphic_width + 2;
    fit.column_weights = memory;
    fit.row_levels = memory + weight_room;
    // step_x and step_y are the source pixels per graphic pixel.
    const double step_x = sw / area.width;
    fit.step_y = sh / area.height;
    std::size_t used = 0;
    for (int j = 0; j < area.width; ++j) {
        const double x0 = sx + j * step_x;
        const double x1 = sx + (j + 1) * step_x;
        int first = static_cast<int>(std::floor(x0));
        int end = static_cast<int>(std::ceil(x1));
        if (end > width)
            end = width;
        // An empty span (x0 == x1, or first at the picture's edge) still reads one column where
        // one exists.
        if (end <= first)
            end = first + 1 <= width ? first + 1 : first;
        fit.first_columns[j] = first;
        fit.column_counts[j] = end - first;
        fit.weight_starts[j] = static_cast<int>(used);
        fit.column_totals[j] = 0;
        // Each weight is the overlap of [x0, x1) with column c. For example, x0 2.5 and x1 5 give
        // 0.5, 1 and 1, for a total of 2.5. Stops when weight_room runs out.
        for (int c = first; c < end && used < weight_room; ++c) {
            double w = std::fmin(x1, c + 1.0) - std::fmax(x0, double(c));
            fit.column_weights[used++] = w > 0 ? w : 0;
            fit.column_totals[j] += w > 0 ? w : 0;
        }
        // When room runs out, the count is cut to the weights actually stored.
        if (used >= weight_room)
            fit.column_counts[j] = static_cast<int>(used) - fit.weight_starts[j];
    }
    // The span of source columns that any graphic column reads; row_fit_add fills row_levels only
    // within it.
    fit.first_source_column = fit.first_columns[0];
    fit.end_source_column = fit.first_columns[area.width - 1] + fit.column_counts[area.width - 1];

    // Each graphic row's weight in all, known before any row comes.
    for (int i = 0; i < area.height; ++i) {
        const row_span span = span_of(fit, i);
        double row_total = 0;
        for (int r = span.first; r < span.end; ++r) {
            double wy = std::fmin(span.y1, r + 1.0) - std::fmax(span.y0, double(r));
            if (wy > 0)
                row_total += wy;
        }
        fit.row_totals[i] = row_total;
        for (double& sum : fit.sums[i])
            sum = 0;
    }
    // One lookup per byte value per channel, so pixel_level does no power per pixel.
    for (int v = 0; v < 256; ++v) {
        double l = srgb_to_linear(v / 255.0);
        fit.red[v] = 0.2126 * l;
        fit.green[v] = 0.7152 * l;
        fit.blue[v] = 0.0722 * l;
    }
    return 0;
}

void row_fit_add(row_fit& fit, int y, const unsigned char* pixels, int channels, int first_x, int step_x, int count)
{
    // Rows outside the picture and empty parts are ignored.
    if (y < 0 || y >= fit.height || count <= 0)
        return;
    const int first_column = fit.first_source_column;
    const int end_column = fit.end_source_column;
    bool levels_made = false;
    // Spans rise with i, so once a span starts below y no later row can hold it.
    for (int i = 0; i < fit.area.height; ++i) {
        const row_span span = span_of(fit, i);
        if (span.first > y)
            break;
        if (y >= span.end)
            continue;
        double wy = std::fmin(span.y1, y + 1.0) - std::fmax(span.y0, double(y));
        if (wy <= 0)
            continue;
        // The source row's levels are made at most once per call, and only if some graphic row
        // takes y.
        if (!levels_made) {
            // A part of a row counts as paper of no weight where its
            // pixels are not: those come in another part.
            if (step_x != 1 || first_x != 0 || count < fit.width)
                for (int c = first_column; c < end_column; ++c)
                    fit.row_levels[c] = 0;
            for (int k = 0; k < count; ++k) {
                // Computed in long long, so that k * step_x cannot overflow int.
                long long c = first_x + static_cast<long long>(k) * step_x;
                if (c >= end_column)
                    break;
                // Columns outside first_column..end_column are read by no graphic column and are
                // skipped.
                if (c >= first_column)
                    fit.row_levels[c] = pixel_level(pixels + static_cast<std::size_t>(channels) * k, channels, fit);
            }
            levels_made = true;
        }
        for (int j = 0; j < fit.area.width; ++j) {
            const double* w = fit.column_weights + fit.weight_starts[j];
            const double* v = fit.row_levels + fit.first_columns[j];
            double sum = 0;
            // A horizontal weighted sum over the column's source pixels, then weighed by the row's
            // vertical share wy.
            for (int k = 0; k < fit.column_counts[j]; ++k)
                sum += w[k] * v[k];
            fit.sums[i][j] += wy * sum;
        }
    }
}

void row_fit_end(const row_fit& fit, graphic_levels& levels, fitted_area& area)
{
    area = fit.area;
    // Everything outside the area is paper (1.0).
    for (double& level : levels)
        level = 1.0;
    for (int i = 0; i < area.height; ++i)
        for (int j = 0; j < area.width; ++j) {
            // Dividing by the product of weights turns the sum into an average. For example,
            // weights of 2.5 by 2.5 give a total of 6.25. A zero total falls back to paper.
            double total = fit.row_totals[i] * fit.column_totals[j];
            levels[(area.y + i) * graphic_width + area.x + j] = total > 0 ? fit.sums[i][j] / total : 1.0;
        }
}

void levels_to_graphic(const graphic_levels& levels, const fitted_area& area, const picture_options& options,
                       graphic_record& record)
{
    // Bits of 0 are paper; ink sets bits below.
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
    // Floyd–Steinberg passes on all of the error (7+3+5+1)/16. Atkinson passes 6/8, dropping a
    // quarter.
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
                // The threshold is compared in linear light. For example, 128 gives about 0.216,
                // so mid greys darker than that become ink.
                ink = work[y][x] < threshold;
            } else {
                double level = work[y][x];
                // The dithered modes split at linear 0.5 and do not use options.threshold.
                ink = level < 0.5;
                double error = level - (ink ? 0.0 : 1.0);
                for (int s = 0; s < share_count; ++s) {
                    int nx = x + shares[s].dx;
                    int ny = y + shares[s].dy;
                    // Error that would leave the area sideways or below it is dropped; dy is never
                    // negative, so no pixel already done is changed.
                    if (nx >= area.x && nx < area.x + area.width && ny < area.y + area.height)
                        work[ny][nx] += error * shares[s].weight;
                }
            }
            // Bits run most significant first. For example, x 10 sets mask 0x20 in byte 1 of row
            // y.
            if (ink)
                record[static_cast<std::size_t>(y * graphic_row_bytes + x / 8)] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
        }
}


picture_outcome picture_size_outcome(int width, int height, const picture_options& options, long long pixel_limit)
{
    // Checked in order: no pixels, then size, then the fit none multiple. The product is taken in
    // long long.
    if (width <= 0 || height <= 0)
        return picture_outcome::corrupt;
    if (width > picture_side_limit || height > picture_side_limit ||
        static_cast<long long>(width) * height > pixel_limit)
        return picture_outcome::too_large;
    if (options.fit == fit_mode::none &&
        (width % graphic_width != 0 || height % graphic_height != 0 || width / graphic_width != height / graphic_height))
        return picture_outcome::wrong_size;
    return picture_outcome::made;
}

void picture_refusal(const picture_result& result, char (&text)[256])
{
    // Made and no_memory leave the text empty.
    text[0] = '\0';
    switch (result.outcome) {
    case picture_outcome::made:
    case picture_outcome::no_memory:
        break;
    case picture_outcome::not_picture:
        std::snprintf(text, sizeof text, "%s", no_import_input);
        break;
    case picture_outcome::too_large:
        std::snprintf(text, sizeof text,
                      "a picture of %d x %d pixels is too large (at most %d pixels a side and %lld in all)",
                      result.width, result.height, picture_side_limit, picture_pixels_limit);
        break;
    case picture_outcome::corrupt:
        std::snprintf(text, sizeof text, "a damaged or truncated picture (%s)", result.reason);
        break;
    case picture_outcome::wrong_size:
        std::snprintf(text, sizeof text,
                      "a picture of %d x %d pixels: --fit none takes 88 x 52 or a whole multiple of it "
                      "(176 x 104, 264 x 156, ...)",
                      result.width, result.height);
        break;
    }
}

bool png_chunks_fit(const unsigned char* bytes, std::size_t size)
{
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof signature || std::memcmp(bytes, signature, sizeof signature) != 0)
        return true; // not a PNG file: its own reader's checks hold
    // Each chunk is 4 bytes of length, 4 of type, then its data and a 4-byte CRC, making 12 +
    // length in all.
    for (std::size_t at = sizeof signature; at < size;) {
        if (size - at < 12)
            return false;
        std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                               (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // Compared against what is left, so no sum can overflow size_t.
        if (length > size - at - 12)
            return false;
        // Bytes after IEND are not looked at.
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + std::size_t{length};
    }
    // Running out of bytes without an IEND counts as damage.
    return false;
}
