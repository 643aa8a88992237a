// libharu on Windows: linked in statically, so always there.
#include "platform/haru.h"

int platform_ready_haru(char* reason, std::size_t reason_size)
{
    if (reason_size > 0)
        reason[0] = '\0';
    return 0;
}
