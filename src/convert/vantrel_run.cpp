// The vantrel run: command line, input files, the walk into the output
// directory, and the summary.
#include "convert/vantrel_run.h"

#include "convert/conversion_walk.h"
#include "convert/directory_destination.h"
#include "convert/library_inputs.h"
#include "convert/set_sequence.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>

int run_vantrel(int argc, char** argv, console& out)
{
    say_banner(out);
    if (argc < 2) {
        say_usage(out);
        return 0;
    }
    library_paths paths;
    if (library_paths_of(argv[1], paths, out) != 0)
        return 1;

    bool regular = false;
    int dat_fd = open_library_file(paths.dat, &regular);
    if (dat_fd == -1) {
        int error_number = errno;
        say_unable_to_open(out, paths.dat);
        console_report(out, paths.dat, error_number);
        return 1;
    }
    bool names_failed = false;
    int nam_fd = open_library_names(paths.nam, out, names_failed);
    int failed = names_failed ? 1 : 0;

    platform_file_id inputs[2];
    int input_count = 0;
    if (platform_file_id_of(dat_fd, inputs[input_count]) == 0)
        ++input_count;
    if (nam_fd != -1 && platform_file_id_of(nam_fd, inputs[input_count]) == 0)
        ++input_count;

    descriptor_library_reader library(dat_fd, nam_fd, graphics_in_sequence);
    directory_destination dest(out, paths.base, inputs, input_count);
    walk_buffers buffers;
    walk_totals totals = convert_library(library, {paths.dat, paths.nam}, dest, out, buffers);
    if (totals.failed)
        failed = 1;

    if (!totals.ended) {
        long long size = platform_file_size(dat_fd);
        long long left = size / graphic_record_size - graphics_in_sequence;
        if (left > 0)
            say_not_converted(out, paths.dat, left);
    }
    platform_close(dat_fd);
    if (nam_fd != -1) {
        platform_close(nam_fd);
        say_summary(out, totals.images, totals.minipix);
    } else {
        say_summary(out, totals.images);
    }
    return failed;
}
