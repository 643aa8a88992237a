// What reading a WOZ or nibble image costs against reading the .dsk it was
// made from: the disk opened (for the WOZ and .nib, every track decoded
// first) and every file on it read, all in memory. The disk is a DOS 3.3
// disk of 100 MiniPix files of noise, as vantrel-disk --dos33 lays them;
// its WOZ2 and .nib images are written by the tests' own writer.
#include "dos33/dos33_disk.h"
#include "inputs/disk_image_reader.h"
#include "nibble_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct images {
    std::vector<unsigned char> dsk, woz, nib;
};

const images& disk_images()
{
    static const images made = [] {
        static std::vector<std::vector<unsigned char>> contents(100, std::vector<unsigned char>(576));
        std::uint32_t state = 2463534242u;
        dos33_disk_description disk;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            for (std::size_t b = 0; b < 572; ++b) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                contents[i][b] = static_cast<unsigned char>(state >> 11);
            }
            for (std::size_t b = 572; b < 576; ++b)
                contents[i][b] = 0xFF;
            std::string name = "G";
            name += std::to_string(i + 1);
            disk.files.push_back({name, dos33_minipix_address, contents[i]});
        }
        images out;
        if (dos33_write_disk(disk, out.dsk) != 0) {
            std::fprintf(stderr, "nibble_bench: the files do not make a disk\n");
            std::abort();
        }
        out.woz = woz_of_dos_order(out.dsk, 2);
        out.nib = nib_of_dos_order(out.dsk);
        return out;
    }();
    return made;
}

void read_disk(benchmark::State& state, const std::vector<unsigned char>& file, prodos_container container)
{
    std::vector<unsigned char> data;
    for (auto _ : state) {
        opened_disk_image disk;
        std::string reason;
        if (open_disk_image(file, container, disk, reason) != 0) {
            state.SkipWithError(reason.c_str());
            return;
        }
        std::size_t bytes = 0;
        for (const prodos_read_entry& e : disk.volume.entries) {
            disk.read_file(e, data);
            bytes += data.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void ReadDsk(benchmark::State& state)
{
    read_disk(state, disk_images().dsk, prodos_container::dos_order);
}

void ReadWoz(benchmark::State& state)
{
    read_disk(state, disk_images().woz, prodos_container::woz);
}

void ReadNib(benchmark::State& state)
{
    read_disk(state, disk_images().nib, prodos_container::nib);
}

} // namespace

BENCHMARK(ReadDsk)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadWoz)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadNib)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
