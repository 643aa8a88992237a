// The sink the decoders hand a picture's rows to: the memory they use,
// counted, the size checked before decoding, and the picture decoded
// whole into a graphic.
#include "inputs/picture_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Each block is laid out as a head of alignof(std::max_align_t) bytes that holds the size, then
// the caller's bytes, so the pointer returned keeps that alignment. in_use and memory_peak count
// only the bytes asked for, not the head.
void* picture_allocate(picture_sink& sink, std::size_t size)
{
    // Each block begins with its size, for the count on release.
    constexpr std::size_t head = alignof(std::max_align_t);
    // Checks that size plus the head does not wrap around; a wrapped sum would ask malloc for a
    // tiny block.
    if (size > SIZE_MAX - head)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + head));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    sink.in_use += static_cast<long long>(size);
    if (sink.in_use > sink.result->memory_peak)
        sink.result->memory_peak = sink.in_use;
    return block + head;
}

// Only a pointer that picture_allocate gave may be passed here, because the size is read back from
// the head just before it. Null is ignored.
void picture_release(picture_sink& sink, void* block)
{
    if (block == nullptr)
        return;
    constexpr std::size_t head = alignof(std::max_align_t);
    unsigned char* start = static_cast<unsigned char*>(block) - head;
    std::size_t size = 0;
    std::memcpy(&size, start, sizeof size);
    sink.in_use -= static_cast<long long>(size);
    std::free(start);
}

// The width and height go into the result before the check, so a refused picture still reports its
// size. Returning false tells the decoder to stop, and the outcome has already been set by then.
bool picture_begin(picture_sink& sink, int width, int height)
{
    picture_result& result = *sink.result;
    result.width = width;
    result.height = height;
    const picture_outcome allowed = picture_size_outcome(width, height, *sink.options, sink.pixel_limit);
    if (allowed == picture_outcome::corrupt) {
        picture_damaged(result, "it has no pixels");
        return false;
    }
    if (allowed != picture_outcome::made) {
        // Any refusal other than corrupt, such as one past the options or pixel_limit, is reported
        // as the outcome picture_size_outcome gave.
        result.outcome = allowed;
        return false;
    }
    const picture_options& options = *sink.options;
    // The fit's buffer goes through picture_allocate, so it counts toward memory_peak like the
    // decoders' own memory.
    sink.fit_memory = static_cast<double*>(picture_allocate(sink, row_fit_memory(width) * sizeof(double)));
    if (sink.fit_memory == nullptr) {
        result.outcome = picture_outcome::no_memory;
        return false;
    }
    row_fit_begin(sink.fit, width, height, options, sink.fit_memory);
    return true;
}

void picture_row(picture_sink& sink, int y, const unsigned char* pixels, int channels, int first_x, int step_x,
                 int count)
{
    row_fit_add(sink.fit, y, pixels, channels, first_x, step_x, count);
}

// The decoders are tried in order until one returns true, meaning it took the bytes as its format.
// It returns true even when it then fails, with the outcome already set. record is written only
// when the outcome is made.
picture_result picture_decoded_to_graphic(const unsigned char* bytes, std::size_t size,
                                          const picture_options& options, graphic_record& record,
                                          const picture_decoder* decoders, int count, long long pixel_limit)
{
    picture_result result;
    picture_sink sink;
    sink.options = &options;
    sink.pixel_limit = pixel_limit;
    sink.result = &result;
    bool known = false;
    for (int i = 0; i < count && !known; ++i)
        known = decoders[i](bytes, size, sink);
    if (!known)
        result.outcome = picture_outcome::not_picture;
    if (known && result.outcome == picture_outcome::made) {
        graphic_levels levels;
        fitted_area area;
        row_fit_end(sink.fit, levels, area);
        levels_to_graphic(levels, area, options, record);
    }
    // This runs on every path, including a failed one.
    picture_release(sink, sink.fit_memory);
    return result;
}
