// Opening a library's .DAT and .NAM files.
#include "convert/library_inputs.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstring>

int library_paths_of(const char* library_name, library_paths& paths, console& out)
{
    if (derive_library_names(library_name, paths) != 0) {
        console_report(out, library_name, ENAMETOOLONG);
        return -1;
    }
    if (!names_a_library(paths)) {
        console_note(out, library_name, "names no library: its base name is empty or a directory");
        return -1;
    }
    return 0;
}

int open_library_file(char* path, bool* regular)
{
    int fd = platform_open_input(path, regular);
    if (fd != -1 || errno != ENOENT)
        return fd;
    char lower[path_buffer_size];
    std::strcpy(lower, path);
    std::size_t length = std::strlen(lower);
    for (std::size_t i = length - 3; i < length; ++i)
        lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    fd = platform_open_input(lower, regular);
    if (fd != -1) {
        std::strcpy(path, lower);
        return fd;
    }
    errno = ENOENT;
    return -1;
}

int open_library_names(char* nam_path, console& out, bool& failed)
{
    bool regular = false;
    int fd = open_library_file(nam_path, &regular);
    if (fd == -1) {
        if (errno != ENOENT) {
            console_report(out, nam_path, errno);
            failed = true;
        }
        return -1;
    }
    if (!regular) {
        console_note(out, nam_path, "not a regular file");
        platform_close(fd);
        failed = true;
        return -1;
    }
    return fd;
}
