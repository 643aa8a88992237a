// Entry point of vantrel.
#include "driver/conversion_run.h"

int main(int argc, char** argv)
{
    return finish_output(run_conversion(argc, argv));
}
