// vantrel-import: makes printshop graphics libraries from MiniPix files,
// page images, the directories vantrel makes, text art and pictures.
#include "console/console.h"
#include "import/import_run.h"
#include "platform/platform.h"

#include <cerrno>

int main(int argc, char** argv)
{
    platform_start_state start = platform_start(argc, argv);
    console out{"vantrel-import"};
    if (start.output_was_closed)
        out.output_error = EBADF;
    return console_finish(out, run_vantrel_import(argc, argv, out));
}
