// The calls that vantrel.html's worker makes in the core, timed in one native
// process, for bench/page-vs-native.sh to set against the page's own figures:
// a library's contact sheet, drawn from what the page hands over (the first
// 1000 records of the .DAT file and the first 291 names), and its ProDOS
// disk images of BLOCKS blocks in ProDOS order, dated 2000-01-01 as the
// page's fixed date does. The clock is read around the call alone, as the
// worker reads performance.now(), and what a call made is freed after it.
//
// Each is timed RUNS times in two ways: one call after a pause of PAUSE_MS
// milliseconds, as the page makes them (a thread that has been idle runs its
// next call about twice as long on this machine, native or in the browser),
// and RUNS calls back to back.
//
//   vantrel_page_core_timing LIBRARY.DAT LIBRARY.NAM BLOCKS RUNS PAUSE_MS
//
// prints, in milliseconds,
//   sheet: first 9.100 median 4.188 least 3.900
//   disk: first ...
//   sheet back to back: first ...
//   disk back to back: first ...
#include "web/web_core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

bool read_whole(const char* path, std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    unsigned char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

void print_times(const char* what, std::vector<double> times)
{
    double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("%s: first %.3f median %.3f least %.3f\n", what, first, times[times.size() / 2], times.front());
}

struct library {
    std::vector<unsigned char> dat;
    std::vector<unsigned char> nam;
    int blocks = 0;
};

// One call of each kind; gives its milliseconds, or a negative number when
// the core made nothing.
double time_sheet(const library& l)
{
    const int dat_size = std::min(static_cast<int>(l.dat.size()), vantrel_web_sheet_dat_bytes());
    const int nam_size = std::min(static_cast<int>(l.nam.size()), vantrel_web_sheet_nam_bytes());
    auto begun = std::chrono::steady_clock::now();
    web_sheet* sheet = vantrel_web_sheet(l.dat.data(), dat_size, static_cast<double>(l.dat.size()), l.nam.data(),
                                         nam_size, 1);
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begun;
    if (sheet == nullptr)
        return -1;
    vantrel_web_free_sheet(sheet);
    return took.count();
}

double time_disk(const library& l)
{
    const unsigned char* dats[] = {l.dat.data()};
    const int dat_sizes[] = {static_cast<int>(l.dat.size())};
    const unsigned char* nams[] = {l.nam.data()};
    const int nam_sizes[] = {static_cast<int>(l.nam.size())};
    const char* dat_names[] = {"FULL.DAT"};
    const char* bases[] = {"FULL"};
    const double dates[] = {946684800};
    auto begun = std::chrono::steady_clock::now();
    web_disk* disk = vantrel_web_disk_images(1, dats, dat_sizes, nams, nam_sizes, dat_names, bases, dates, l.blocks, 0,
                                             "FULL");
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begun;
    if (disk == nullptr)
        return -1;
    bool failed = vantrel_web_disk_failed(disk) != 0;
    if (failed)
        std::fprintf(stderr, "vantrel_page_core_timing: no disk image:\n%s", vantrel_web_disk_errors(disk));
    vantrel_web_free_disk(disk);
    return failed ? -1 : took.count();
}

bool time_runs(const char* what, double (*call)(const library&), const library& l, int runs, int pause_ms)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        if (pause_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        double took = call(l);
        if (took < 0)
            return false;
        times.push_back(took);
    }
    print_times(what, times);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: vantrel_page_core_timing LIBRARY.DAT LIBRARY.NAM BLOCKS RUNS PAUSE_MS\n");
        return 2;
    }
    library l;
    if (!read_whole(argv[1], l.dat) || !read_whole(argv[2], l.nam)) {
        std::perror("vantrel_page_core_timing: reading the library");
        return 1;
    }
    l.blocks = std::atoi(argv[3]);
    const int runs = std::atoi(argv[4]);
    const int pause_ms = std::atoi(argv[5]);
    if (runs < 1 || pause_ms < 0)
        return 2;
    bool ok = time_runs("sheet", time_sheet, l, runs, pause_ms) && time_runs("disk", time_disk, l, runs, pause_ms) &&
              time_runs("sheet back to back", time_sheet, l, runs, 0) &&
              time_runs("disk back to back", time_disk, l, runs, 0);
    return ok ? 0 : 1;
}
