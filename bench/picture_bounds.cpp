// What vantrel-import takes to decode or refuse pictures made to cost it
// time or memory, each file at most 64 MiB (the most it reads of an input):
// a progressive JPEG of 448 scans, a small JPEG claiming a large picture,
// JPEG files cut short and given their end marker, PNG files of many
// compressed text chunks, a BMP file of one bit a pixel, and the largest
// pictures of each format that the limits let through. Each is written
// into a new temporary directory by the picture libraries' own encoders
// (tests/support/picture_writers.h) or by hand, then imported alone by a
// child process, RUNS times; the median wall time (and processor time) and
// the most memory it held (the child's getrusage maximum resident set) are
// printed, then the slowest and the largest of them all (aimed at no more
// than 1 s and 256 MB, that is 250,000 kB).
//
//   vantrel_picture_bounds VANTREL_IMPORT [RUNS]     (default 3)
#include "picture_writers.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

constexpr std::size_t input_limit = std::size_t{64} << 20;

struct hurtful_picture {
    std::string name;
    std::string bytes;
};

std::uint32_t noise_state = 2463534242u;

int noise()
{
    noise_state ^= noise_state << 13;
    noise_state ^= noise_state >> 17;
    noise_state ^= noise_state << 5;
    return static_cast<int>(noise_state >> 24);
}

void put_be32(std::string& s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((v >> shift) & 0xFF);
}

void put_le(std::string& s, std::uint32_t v, int count)
{
    for (int i = 0; i < count; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string png_chunk(const char* type, const std::string& data)
{
    std::string chunk;
    put_be32(chunk, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    chunk += body;
    put_be32(chunk, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return chunk;
}

// A grey PNG file of 88 x 52 white pixels with count chunks before its
// pixels: zTXt chunks each inflating to 15 MiB of zeros, or tEXt chunks of
// one byte of text.
std::string png_of_chunks(int count, bool compressed)
{
    std::string ihdr;
    put_be32(ihdr, 88);
    put_be32(ihdr, 52);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    std::string rows;
    for (int y = 0; y < 52; ++y)
        rows += '\0' + std::string(88, '\xFF');
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packed_size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packed_size);
    std::string text;
    if (compressed) {
        const std::string zeros(std::size_t{15} << 20, '\0');
        uLongf bomb_size = compressBound(static_cast<uLong>(zeros.size()));
        std::string bomb(bomb_size, '\0');
        compress2(reinterpret_cast<Bytef*>(bomb.data()), &bomb_size, reinterpret_cast<const Bytef*>(zeros.data()),
                  static_cast<uLong>(zeros.size()), 9);
        bomb.resize(bomb_size);
        text = png_chunk("zTXt", std::string("Comment\0\0", 9) + bomb);
    } else {
        text = png_chunk("tEXt", std::string("C\0x", 3));
    }
    std::string file = "\x89PNG\r\n\x1A\n" + png_chunk("IHDR", ihdr);
    for (int i = 0; i < count; ++i)
        file += text;
    return file + png_chunk("IDAT", packed) + png_chunk("IEND", "");
}

// A BMP file of width x height pixels of noise, at 1 bit (black and white
// in its palette) or 32 bits a pixel.
std::string bmp_of_noise(int width, int height, int bits)
{
    const std::uint32_t row = (static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bits) + 31) / 32 * 4;
    const std::uint32_t palette = bits == 1 ? 8 : 0;
    const std::uint32_t offset = 14 + 40 + palette;
    std::string file = "BM";
    put_le(file, offset + row * static_cast<std::uint32_t>(height), 4);
    put_le(file, 0, 4);
    put_le(file, offset, 4);
    put_le(file, 40, 4);
    put_le(file, static_cast<std::uint32_t>(width), 4);
    put_le(file, static_cast<std::uint32_t>(height), 4);
    put_le(file, 1, 2);
    put_le(file, static_cast<std::uint32_t>(bits), 2);
    put_le(file, 0, 4);
    put_le(file, row * static_cast<std::uint32_t>(height), 4);
    put_le(file, 2835, 4);
    put_le(file, 2835, 4);
    put_le(file, bits == 1 ? 2 : 0, 4);
    put_le(file, 0, 4);
    if (bits == 1)
        file += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    file.reserve(file.size() + row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (std::uint32_t i = 0; i < row; ++i)
            file += static_cast<char>(noise());
    return file;
}

std::string ppm_of_noise(int width, int height)
{
    std::string file = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    file.reserve(file.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (long long i = 0; i < 3LL * width * height; ++i)
        file += static_cast<char>(noise());
    return file;
}

// A JPEG file cut to percent of its bytes and given its end marker.
std::string cut_jpeg(const std::string& file, int percent)
{
    return file.substr(0, file.size() * static_cast<std::size_t>(percent) / 100) + "\xFF\xD9";
}

// A JPEG file of 4096 bytes whose frame header claims width x height: a
// small picture's first bytes, its size made larger, and its end marker.
std::string jpeg_claiming(int width, int height)
{
    std::string file = pictures::jpeg(256, 256, pictures::jpeg_colours::rgb, false, [](int, int) {
        return std::array<int, 4>{noise(), noise(), noise(), 255};
    });
    file = file.substr(0, 4094) + "\xFF\xD9";
    const std::size_t frame = file.find("\xFF\xC0");
    file[frame + 5] = static_cast<char>(height >> 8);
    file[frame + 6] = static_cast<char>(height & 0xFF);
    file[frame + 7] = static_cast<char>(width >> 8);
    file[frame + 8] = static_cast<char>(width & 0xFF);
    return file;
}

std::vector<hurtful_picture> hurtful_pictures()
{
    std::vector<hurtful_picture> list;
    const auto soft = [](int x, int y) {
        const int v = (x / 3 + y / 5) % 256;
        return std::array<int, 4>{v, (v + noise() / 8) % 256, 255 - v, 255};
    };
    list.push_back({"scans-448.jpg", pictures::jpeg_of_448_scans(8192, 8192)});
    list.push_back({"claims-16384x4096.jpg", jpeg_claiming(16384, 4096)});
    for (bool progressive : {false, true}) {
        const std::string whole = pictures::jpeg(4096, 2048, pictures::jpeg_colours::rgb, progressive, soft);
        for (int percent : {30, 60, 90})
            list.push_back({std::string(progressive ? "progressive" : "baseline") + "-cut-" + std::to_string(percent) +
                                ".jpg",
                            cut_jpeg(whole, percent)});
    }
    list.push_back({"baseline-16384x4096.jpg", pictures::jpeg(16384, 4096, pictures::jpeg_colours::rgb, false, soft)});
    list.push_back({"progressive-8192x8192.jpg",
                    pictures::jpeg(8192, 8192, pictures::jpeg_colours::grey, true, [](int, int) {
                        const int v = noise();
                        return std::array<int, 4>{v, v, v, 255};
                    })});
    list.push_back({"ztxt-200.png", png_of_chunks(200, true)});
    list.push_back({"ztxt-4043.png", png_of_chunks(4043, true)});
    list.push_back({"text-4000000.png", png_of_chunks(4000000, false)});
    list.push_back({"rgba-8192x8192.png", pictures::png_halves(8192, 8192)});
    list.push_back({"one-bit-8192x8192.bmp", bmp_of_noise(8192, 8192, 1)});
    list.push_back({"rgba-4096x4096.bmp", bmp_of_noise(4096, 4095, 32)});
    list.push_back({"rgb-4729x4729.ppm", ppm_of_noise(4729, 4729)});
    list.push_back({"screen-16384x4096.gif",
                    pictures::gif(16384, 4096, {0, 0, 16384, 4096, false, false}, {{255, 255, 255}, {0, 0, 0}},
                                  [](int x, int y) { return ((x >> 4) + (y >> 4)) % 2; }, -1)});
    return list;
}

double seconds_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct run_measure {
    double seconds = 0;
    double processor_seconds = 0; // user and system
    long peak_kb = 0;
    int status = -1;
};

// vantrel-import -o OUT FILE in directory, its output thrown away.
run_measure import_once(const char* program, const std::string& directory, const std::string& file)
{
    run_measure measure;
    const double start = seconds_now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || chdir(directory.c_str()) != 0)
            _exit(127);
        dup2(null, 1);
        dup2(null, 2);
        execl(program, program, "-o", "OUT", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        std::perror("picture_bounds: running vantrel-import");
        std::exit(1);
    }
    measure.seconds = seconds_now() - start;
    measure.peak_kb = usage.ru_maxrss;
    measure.processor_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (const char* made : {"/OUT.DAT", "/OUT.NAM"})
        std::remove((directory + made).c_str());
    return measure;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vantrel_picture_bounds VANTREL_IMPORT [RUNS]\n");
        return 2;
    }
    char program[PATH_MAX];
    if (realpath(argv[1], program) == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    char directory_template[] = "/tmp/vantrel-picture-bounds-XXXXXX";
    const char* made = mkdtemp(directory_template);
    if (made == nullptr) {
        std::perror("picture_bounds: mkdtemp");
        return 1;
    }
    const std::string directory = made;
    // The pictures are made by a child of their own, so that the memory
    // making them takes is not this process's, which each import's child
    // starts from.
    int names[2];
    if (pipe(names) != 0)
        return 1;
    const pid_t maker = fork();
    if (maker == 0) {
        close(names[0]);
        std::FILE* out = fdopen(names[1], "w");
        for (const hurtful_picture& picture : hurtful_pictures()) {
            if (picture.bytes.size() > input_limit) {
                std::fprintf(stderr, "picture_bounds: %s is over 64 MiB\n", picture.name.c_str());
                _exit(1);
            }
            if (!write_file(directory + "/" + picture.name, picture.bytes)) {
                std::perror(picture.name.c_str());
                _exit(1);
            }
            std::fprintf(out, "%s\n", picture.name.c_str());
        }
        std::fclose(out);
        _exit(0);
    }
    close(names[1]);
    std::vector<std::string> picture_names;
    std::FILE* in = fdopen(names[0], "r");
    char line[256];
    while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
        picture_names.emplace_back(line);
    }
    if (in != nullptr)
        std::fclose(in);
    int made_status = 0;
    if (maker < 0 || waitpid(maker, &made_status, 0) != maker || !WIFEXITED(made_status) ||
        WEXITSTATUS(made_status) != 0)
        return 1;
    double slowest = 0;
    long largest = 0;
    std::string slowest_name;
    std::string largest_name;
    bool fits = true;
    for (const std::string& name : picture_names) {
        const std::string path = directory + "/" + name;
        struct stat about {};
        if (stat(path.c_str(), &about) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        std::vector<double> times;
        std::vector<double> processor_times;
        long peak = 0;
        int status = 0;
        for (int run = 0; run < runs; ++run) {
            const run_measure measure = import_once(program, directory, name);
            times.push_back(measure.seconds);
            processor_times.push_back(measure.processor_seconds);
            peak = std::max(peak, measure.peak_kb);
            status = measure.status;
        }
        std::sort(times.begin(), times.end());
        std::sort(processor_times.begin(), processor_times.end());
        const double median = times[times.size() / 2];
        std::printf("  %-28s %10lld bytes  %s  %7.3f s (processor %.3f s)  %7ld kB\n", name.c_str(),
                    static_cast<long long>(about.st_size), status == 0 ? "decoded" : status == 1 ? "refused" : "FAILED ",
                    median, processor_times[processor_times.size() / 2], peak);
        std::fflush(stdout);
        if (status != 0 && status != 1)
            fits = false;
        if (median > slowest) {
            slowest = median;
            slowest_name = name;
        }
        if (peak > largest) {
            largest = peak;
            largest_name = name;
        }
        std::remove(path.c_str());
    }
    rmdir(directory.c_str());
    std::printf("hurtful pictures, the slowest decoded or refused (median of %d runs), s: %.3f\n", runs, slowest);
    std::printf("  (%s)\n", slowest_name.c_str());
    std::printf("hurtful pictures, the most memory held, kB: %ld\n", largest);
    std::printf("  (%s)\n", largest_name.c_str());
    return fits ? 0 : 1;
}
