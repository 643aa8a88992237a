// vantrel-png: draws printshop graphics libraries, Apple II page images and
// MiniPix files as PNG pictures.
#include "console/console.h"
#include "platform/platform.h"
#include "png/png_run.h"

#include <cerrno>

int main(int argc, char** argv)
{
    platform_start_state start = platform_start(argc, argv);
    console out{"vantrel-png"};
    if (start.output_was_closed)
        out.output_error = EBADF;
    return console_finish(out, run_vantrel_png(argc, argv, out));
}
