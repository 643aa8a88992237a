// One run of vantrel: from the library named on the command line to the page
// images and MiniPix files in its output directory.
#pragma once

#include "console/console.h"

// Runs the conversion for the command line and gives the exit status:
// 0 when everything asked for was made, 1 when something failed.
int run_vantrel(int argc, char** argv, console& out);
