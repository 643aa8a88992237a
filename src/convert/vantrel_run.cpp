// The vantrel run: command line, input files, the walk into the output
// directory, and the summary.
#include "convert/vantrel_run.h"

#include "convert/conversion_walk.h"
#include "convert/directory_destination.h"
#include "convert/library_names.h"
#include "convert/set_sequence.h"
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
    if (!names_a_library(paths)) {
        console_note(out, argv[1], "names no library: its base name is empty or a directory");
        return 1;
    }

    bool regular = false;
    int dat_fd = open_library_file(paths.dat, &regular);
    if (dat_fd == -1) {
        int error_number = errno;
        say_unable_to_open(out, paths.dat);
        console_report(out, paths.dat, error_number);
        return 1;
    }
    int failed = 0;
    int nam_fd = open_library_file(paths.nam, &regular);
    if (nam_fd == -1 && errno != ENOENT) {
        console_report(out, paths.nam, errno);
        failed = 1;
    } else if (nam_fd != -1 && !regular) {
        console_note(out, paths.nam, "not a regular file");
        platform_close(nam_fd);
        nam_fd = -1;
        failed = 1;
    }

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
