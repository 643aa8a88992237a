// vantrel-disk: puts printshop graphics libraries on ProDOS disk images.
#include "console/console.h"
#include "disk/disk_run.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>

int main(int argc, char** argv)
{
    platform_start_state start = platform_start(argc, argv);
    console out{"vantrel-disk"};
    if (start.output_was_closed)
        out.output_error = EBADF;
    disk_environment environment;
    environment.source_date_epoch = std::getenv("SOURCE_DATE_EPOCH");
    return console_finish(out, run_vantrel_disk(argc, argv, environment, out));
}
