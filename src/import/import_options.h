// The command line of vantrel-import: its options, its help and its usage
// errors.
#pragma once

#include "console/console.h"
#include "inputs/picture_fit.h"

struct import_options {
    const char* output = nullptr; // -o LIBRARY, or null
    const char* name = nullptr;   // --name NAME, or null
    bool append = false;
    bool keep_blank = false;
    picture_options picture;
    char** files = nullptr; // the FILE operands, gathered at the front of argv
    int file_count = 0;
};

// Reads the command line into options: run, help or version, or a usage
// error, said.
console_command read_import_options(int argc, char** argv, import_options& options, console& out);

// Says the help or the version for a command line that asks for no run;
// gives the exit status, 2 for a usage error.
int answer_import_options(console_command command, console& out);

// A usage error found in the options once read: "vantrel-import: NAME:
// reason" (or the reason alone when name is null), then the usage.
void say_import_usage_error(console& out, const char* name, const char* reason);
