// libharu, which draws the booklets of vantrel-png, reached as each platform
// reaches it. On Linux it is loaded only when a booklet is made, since
// loading it and the libraries it needs (libpng, zlib) at start-up cost every
// run of vantrel-png three times the rest of its start-up; its functions are
// then the program's own, each handing on to the loaded library. On Windows
// it is linked in, as every library is there.
#pragma once

#include <cstddef>

// Readies libharu for a booklet. Gives 0, or -1 with the reason it cannot
// be had in reason (always ended), as "libhpdf-2.3.0.so: cannot open shared
// object file: No such file or directory".
int platform_ready_haru(char* reason, std::size_t reason_size);
