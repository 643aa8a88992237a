// The vantrel run: command line, input files, the walk into the output
// directory, and the summary.
#include "vantrel/vantrel_run.h"

#include "convert/conversion_walk.h"
#include "library/library_files.h"
#include "library/set_sequence.h"
#include "vantrel/directory_destination.h"
#include "vantrel/vantrel_messages.h"

int run_vantrel(int argc, char** argv, console& out)
{
    say_banner(out);
    if (argc < 2) {
        say_usage(out);
        return 0;
    }
    library_open_rules rules;
    rules.before_dat_report = say_unable_to_open;
    library_files files;
    if (open_library(argv[1], rules, out, files) != library_opened::opened)
        return 1;
    int failed = files.names_failed ? 1 : 0;

    descriptor_library_reader library(files.dat_fd, files.nam_fd, graphics_in_sequence);
    directory_destination dest(out, files.paths.base, files.ids, files.id_count);
    walk_buffers buffers;
    walk_totals totals = convert_library(library, {files.paths.dat, files.paths.nam}, dest, out, buffers);
    if (totals.failed)
        failed = 1;
    if (dest.finish(totals.pages, totals.failed) != 0)
        failed = 1;

    if (!totals.ended) {
        long long left = library.graphics_past_limit();
        if (left > 0)
            say_not_converted(out, files.paths.dat, left);
    }
    bool named = files.nam_fd != -1;
    close_library(files);
    if (named)
        say_summary(out, totals.pages, totals.minipix);
    else
        say_summary(out, totals.pages);
    return failed;
}
