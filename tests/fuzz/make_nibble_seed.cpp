// Writes the seeds of fuzz_nibble_image from a 140k disk (argv[1]: in DOS
// order, or in ProDOS order when named .po, put in DOS order here): into the directory argv[2], the disk as a WOZ2, a WOZ1 and a
// .nib image by the tests' own writer, each after its format byte (a WOZ image's asking for its CRC to be set
// right after each mutation).
#include "nibble_writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int write(const std::string& path, unsigned char format, const std::vector<unsigned char>& image)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return 1;
    const bool written = std::fwrite(&format, 1, 1, out) == 1 &&
                         std::fwrite(image.data(), 1, image.size(), out) == image.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_nibble_seed DISK.dsk DIRECTORY\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "make_nibble_seed: %s: cannot be opened\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> disk(143361);
    disk.resize(std::fread(disk.data(), 1, disk.size(), in));
    std::fclose(in);
    if (disk.size() != 143360) {
        std::fprintf(stderr, "make_nibble_seed: %s: not a 140k disk\n", argv[1]);
        return 1;
    }
    const std::string name = argv[1];
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".po") == 0) {
        // Block b's halves are DOS sectors {0,13,11,9,7,5,3,1}[b % 8] and
        // {14,12,10,8,6,4,2,15}[b % 8] of track b / 8.
        static constexpr int first[8] = {0, 13, 11, 9, 7, 5, 3, 1};
        static constexpr int second[8] = {14, 12, 10, 8, 6, 4, 2, 15};
        std::vector<unsigned char> dos(disk.size());
        for (std::size_t b = 0; b < 280; ++b)
            for (std::size_t half = 0; half < 2; ++half) {
                const std::size_t s = static_cast<std::size_t>(half == 0 ? first[b % 8] : second[b % 8]);
                for (std::size_t i = 0; i < 256; ++i)
                    dos[b / 8 * 4096 + s * 256 + i] = disk[b * 512 + half * 256 + i];
            }
        disk = dos;
    }
    const std::string dir = argv[2];
    if (write(dir + "/disk.woz2", 2, woz_of_dos_order(disk, 2)) != 0 ||
        write(dir + "/disk.woz1", 2, woz_of_dos_order(disk, 1)) != 0 ||
        write(dir + "/disk.nib", 1, nib_of_dos_order(disk)) != 0) {
        std::fprintf(stderr, "make_nibble_seed: %s: the seeds could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}
