// vantrel: converts a printshop graphics library into Apple II page images
// and MiniPix files.
#include "console/console.h"
#include "vantrel/vantrel_run.h"
#include "platform/platform.h"

#include <cerrno>

int main(int argc, char** argv)
{
    platform_start_state start = platform_start(argc, argv);
    console out{"vantrel"};
    if (start.output_was_closed)
        out.output_error = EBADF;
    return console_finish(out, run_vantrel(argc, argv, out));
}
