// The vantrel run: command line, input files, the walk into the output
// directory, and the summary.
#include "convert/vantrel_run.h"

#include "convert/conversion_walk.h"
#include "convert/directory_destination.h"
#include "convert/library_names.h"
#include "platform/platform.h"

#include <cerrno>

int run_vantrel(int argc, char** argv, console& out)
{
    say_banner(out);
    if (argc < 2) {
        say_usage(out);
        return 0;
    }
    library_paths paths;
    if (derive_library_names(argv[1], paths) != 0) {
        console_report(out, argv[1], ENAMETOOLONG);
        return 1;
    }

    int dat_fd = platform_open_read(paths.dat);
    if (dat_fd == -1) {
        int error_number = errno;
        say_unable_to_open(out, paths.dat);
        console_report(out, paths.dat, error_number);
        return 1;
    }
    int nam_fd = platform_open_read(paths.nam);

    descriptor_library_reader library(dat_fd, nam_fd);
    directory_destination dest(out, paths.base);
    walk_buffers buffers;
    walk_totals totals = convert_library(library, {paths.dat, paths.nam}, dest, out, buffers);

    platform_close(dat_fd);
    if (nam_fd != -1) {
        platform_close(nam_fd);
        say_summary(out, totals.images, totals.minipix);
    } else {
        say_summary(out, totals.images);
    }
    return totals.failed ? 1 : 0;
}
