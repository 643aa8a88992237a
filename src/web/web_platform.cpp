// What the core needs of the platform in the browser, where it opens no
// file: the console names files with '/' between directory and name.
#include "platform/platform.h"

char platform_directory_separator()
{
    return '/';
}
