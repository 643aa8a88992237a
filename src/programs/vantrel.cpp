// vantrel: converts a printshop graphics library into Apple II page images
// and MiniPix files.
#include "console/console.h"
#include "convert/vantrel_run.h"

int main(int argc, char** argv)
{
    console out{"vantrel"};
    return console_finish(out, run_vantrel(argc, argv, out));
}
