// The boot block written into every volume.
#include "prodos/boot_block.h"

#include <cstring>

void prodos_put_boot_block(unsigned char* image)
{
    std::memcpy(image, prodos_boot_block.data(), prodos_boot_block.size());
    std::memset(image + prodos_block_size, 0, prodos_block_size);
}
