// One run of vantrel-import: from the art on the command line to a library.
#pragma once

#include "console/console.h"

// Runs vantrel-import for the command line and gives the exit status: 0
// when every FILE was imported, 1 when any failed, 2 for a usage error.
int run_vantrel_import(int argc, char** argv, console& out);
