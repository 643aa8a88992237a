// Drawing one graphic, clearing a page, and converting a full library of 291
// graphics into memory with no files.
#include "convert/conversion_walk.h"
#include "hires/hires_page.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<unsigned char> random_bytes(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    std::mt19937 random(291);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

void draw_one_graphic(benchmark::State& state)
{
    graphic_record record;
    std::vector<unsigned char> bytes = random_bytes(record.size());
    std::memcpy(record.data(), bytes.data(), record.size());
    page_image page;
    clear_page(page);
    std::int32_t position = 1;
    for (auto _ : state) {
        plot_graphic(page, position, record);
        benchmark::DoNotOptimize(page.data());
        position = position == 8 ? 1 : position + 1;
    }
}
BENCHMARK(draw_one_graphic);

void clear_one_page(benchmark::State& state)
{
    page_image page;
    for (auto _ : state) {
        clear_page(page);
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(clear_one_page);

// Takes the files and keeps one byte of each, so that nothing is optimised away.
class memory_destination final : public conversion_destination {
public:
    int begin() override { return 0; }
    int open_page(const char*) override { return 0; }
    int finish_page(const char*, const page_image& page) override
    {
        sum += page[100];
        return 0;
    }
    minipix_result put_minipix(const char*, const minipix_bytes& file) override
    {
        sum += file[100];
        return minipix_result::made;
    }
    unsigned sum = 0;
};

void convert_full_library(benchmark::State& state)
{
    const std::vector<unsigned char> dat = random_bytes(291 * 572);
    std::vector<unsigned char> nam(291 * 16, 0);
    for (std::size_t i = 0; i < 291; ++i) {
        nam[i * 16] = static_cast<unsigned char>('A' + i % 26);
        nam[i * 16 + 1] = static_cast<unsigned char>('A' + i / 26);
    }
    walk_buffers buffers;
    console out{"bench"};
    for (auto _ : state) {
        memory_library_reader library(dat.data(), dat.size(), nam.data(), nam.size());
        memory_destination dest;
        walk_totals totals = convert_library(library, {"ART.DAT", "ART.NAM"}, dest, out, buffers);
        benchmark::DoNotOptimize(totals);
        benchmark::DoNotOptimize(dest.sum);
    }
}
BENCHMARK(convert_full_library);

} // namespace

BENCHMARK_MAIN();
