// One run of vantrel-png: from the files on the command line to their PNG
// pictures.
#pragma once

#include "console/console.h"

// Runs vantrel-png for the command line and gives the exit status: 0 when
// every picture was made, 1 when any input failed, 2 for a usage error.
int run_vantrel_png(int argc, char** argv, console& out);
