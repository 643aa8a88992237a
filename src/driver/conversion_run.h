// One conversion run: from the library named on the command line to the set
// files and MiniPix files in its output directory.
#pragma once

// Runs the conversion for the command line and gives the exit status:
// 0 when everything asked for was made, 1 when something failed.
int run_conversion(int argc, char** argv);

// Flushes standard output and turns a failure to write it into status 1.
int finish_output(int status);
