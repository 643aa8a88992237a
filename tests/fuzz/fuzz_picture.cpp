// Fuzz target over one of vantrel-import's picture decoders, named by
// FUZZ_DECODER when this file is compiled (one target a decoder): the
// first byte chooses the fit and dither, the rest is the file. Whatever
// the file, the decoder must release all it allocated, a picture it makes
// must be within the limits, its levels between black and white and the
// graphic paper outside the part the picture covers. BMP pictures are
// decoded in bands of a few rows, and again whole, to the same picture.
#include "import/picture_decode.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Pictures of more pixels than this are refused here, to keep each run
// short; the limit itself is checked all the same.
constexpr long long fuzz_pixel_limit = 1 << 20;
constexpr std::size_t fuzz_band_bytes = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    picture_options options;
    options.fit = static_cast<fit_mode>(data[0] & 3);
    options.dither = static_cast<dither_mode>((data[0] >> 2) % 3);
    options.invert = (data[0] & 0x20) != 0;
    options.threshold = (data[0] >> 6) * 85;
    picture_result result;
    picture_sink sink;
    sink.options = &options;
    sink.pixel_limit = fuzz_pixel_limit;
    // BMP pictures of more than 1024 pixels in bands of a few rows, so that
    // the bands are taken apart as the short files here allow.
    sink.band_bytes = fuzz_band_bytes;
    sink.result = &result;
    const bool known = FUZZ_DECODER(data + 1, size - 1, sink);
    if (known && result.outcome == picture_outcome::made) {
        check(result.width > 0 && result.height > 0 && result.width <= picture_side_limit &&
              static_cast<long long>(result.width) * result.height <= fuzz_pixel_limit);
        graphic_levels levels;
        fitted_area area;
        row_fit_end(sink.fit, levels, area);
        for (double level : levels)
            check(level >= -1e-9 && level <= 1 + 1e-9);
        graphic_record record;
        levels_to_graphic(levels, area, options, record);
        for (int y = 0; y < graphic_height; ++y)
            for (int x = 0; x < graphic_width; ++x)
                if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height)
                    check((record[static_cast<std::size_t>(y * graphic_row_bytes + x / 8)] & (0x80 >> (x % 8))) == 0);
    }
    if (!known)
        check(result.outcome == picture_outcome::not_picture);
#ifdef FUZZ_BANDS
    // Decoded whole, the picture is the same: the same outcome and reason,
    // and levels that differ only by the order their sums were made in.
    picture_result whole_result;
    picture_sink whole;
    whole.options = &options;
    whole.pixel_limit = fuzz_pixel_limit;
    whole.band_bytes = SIZE_MAX;
    whole.result = &whole_result;
    check(FUZZ_DECODER(data + 1, size - 1, whole) == known);
    check(whole_result.outcome == result.outcome);
    check(std::strcmp(whole_result.reason, result.reason) == 0);
    if (known && result.outcome == picture_outcome::made) {
        graphic_levels banded_levels;
        graphic_levels whole_levels;
        fitted_area banded_area;
        fitted_area whole_area;
        row_fit_end(sink.fit, banded_levels, banded_area);
        row_fit_end(whole.fit, whole_levels, whole_area);
        for (int i = 0; i < graphic_height * graphic_width; ++i)
            check(std::fabs(banded_levels[i] - whole_levels[i]) <= 1e-9);
    }
    picture_release(whole, whole.fit_memory);
    check(whole.in_use == 0);
#endif
    picture_release(sink, sink.fit_memory);
    check(sink.in_use == 0);
    return 0;
}
