// Put in front of the C library with LD_PRELOAD, for the end-to-end tests of
// a program's renames. Counted from 1 over the process's calls of rename:
//   VANTREL_RENAME_FAIL=N    call N fails with EACCES, renaming nothing
//   VANTREL_RENAME_SIGNAL=N  the process sends itself SIGTERM just before call N
//   VANTREL_RENAME_PAUSE=DIR before the first call, DIR/paused is made and the
//                            call waits until DIR/go is there (30 s at most)
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

int calls = 0;

bool is_call(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && std::atoi(value) == calls;
}

void pause_here(const char* directory)
{
    const std::string paused = std::string(directory) + "/paused";
    const std::string go = std::string(directory) + "/go";
    int fd = open(paused.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd != -1)
        close(fd);
    for (int waited = 0; waited < 3000 && access(go.c_str(), F_OK) != 0; ++waited)
        usleep(10000);
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    ++calls;
    const char* pause_directory = std::getenv("VANTREL_RENAME_PAUSE");
    if (pause_directory != nullptr && calls == 1)
        pause_here(pause_directory);
    if (is_call("VANTREL_RENAME_SIGNAL"))
        raise(SIGTERM);
    if (is_call("VANTREL_RENAME_FAIL")) {
        errno = EACCES;
        return -1;
    }
    using rename_function = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<rename_function>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}
