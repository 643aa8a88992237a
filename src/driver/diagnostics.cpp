// Failure reports on standard error.
#include "driver/diagnostics.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstring>

// Standard output is flushed first so that, when both streams go to one
// place, each report follows the messages printed before it.
void report_failure(const char* name, int error_number)
{
    std::fflush(stdout);
    std::fprintf(stderr, "vantrel: %s: %s\n", name, std::strerror(error_number));
}

void report_failure_in(const char* directory, const char* name, int error_number)
{
    std::fflush(stdout);
    std::fprintf(stderr, "vantrel: %s%c%s: %s\n", directory, platform_directory_separator(), name,
                 std::strerror(error_number));
}
