// Failure reports on standard error, in the form "vantrel: NAME: reason"
// with the system's reason text for an error number.
#pragma once

void report_failure(const char* name, int error_number);

// The same for a file inside a directory: "vantrel: DIR/NAME: reason".
void report_failure_in(const char* directory, const char* name, int error_number);
