// Starting vantrel as a child process on POSIX systems.
#include "e2e_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

// Reports whether run_program can honour these limits. Under AddressSanitizer, detected through
// GCC's __SANITIZE_ADDRESS__ or Clang's __has_feature, an address-space limit (any value of 0 or
// more) is refused, because the sanitizer reserves far more virtual memory than such a limit
// allows. Every other combination is accepted.
bool limits_supported(const run_limits& limits)
{
#if defined(__SANITIZE_ADDRESS__)
    return limits.address_space_limit < 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return limits.address_space_limit < 0;
#else
    (void)limits;
    return true;
#endif
#else
    (void)limits;
    return true;
#endif
}

// Pairs a pid with its start time in clock ticks since boot, so that a reused pid can be told
// apart. start stays 0 when /proc/PID/stat is missing or has no ')'.
process_identity identity_of(long long pid)
{
    process_identity owner{static_cast<unsigned long long>(pid), 0};
    // The 22nd field of /proc/PID/stat, counted after the command name's ')'.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The last ')' is searched for because the command name may itself hold spaces or parentheses.
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return owner;
    std::size_t at = end + 1;
    // Field 3 is the first after ')'. In "12 (a b) S 1 …", the first word found is "S", which is
    // field 3.
    for (int field = 3; field <= 22; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos)
            return owner;
        const std::size_t next = stat.find(' ', at);
        // When field 22 ends the line, next is npos and substr takes the rest of the line.
        if (field == 22)
            owner.start = std::stoull(stat.substr(at, next - at));
        at = next;
    }
    return owner;
}

process_identity this_process()
{
    return identity_of(getpid());
}



// Forks a child, which sets up its streams, environment and limits, then execs the program from
// VANTREL_BIN_DIR. The parent optionally runs before_start while the child is held, waits, and
// reads the captured files. In the child, exit 126 means setup failed and 127 means exec failed.
run_result run_program(const std::string& name, const fs::path& work, const fs::path& capture,
                       const std::vector<std::string>& args, const run_limits& limits)
{
    const std::string program = (fs::path(VANTREL_BIN_DIR) / name).string();
    const std::string out_path = (capture / "stdout").string();
    const std::string err_path = (capture / "stderr").string();
    const std::string work_path = work.string();

    // argv points into program and args, which outlive execv. It must end with nullptr.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The child blocks reading this pipe until the parent closes the write end, so before_start
    // runs before the program does.
    int hold[2] = {-1, -1};
    if (limits.before_start && pipe(hold) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {-1, "", ""};
    }
    int closed_pipe[2] = {-1, -1};
    if (limits.stdout_to_closed_pipe) {
        if (pipe(closed_pipe) != 0) {
            ADD_FAILURE() << "pipe failed";
            return {-1, "", ""};
        }
        // With the read end already closed, the child's writes to stdout find no reader.
        close(closed_pipe[0]);
    }
    pid_t child = fork();
    if (child == 0) {
        if (hold[0] != -1) {
            // Waits until the parent has planted what it plants.
            char go;
            // The child drops its copy of the write end, or EOF would never come.
            close(hold[1]);
            while (read(hold[0], &go, 1) == -1 && errno == EINTR) {
            }
            close(hold[0]);
        }
        int in = open("/dev/null", O_RDONLY);
        // A closed pipe wins over the full device, and both win over the capture file.
        int out = limits.stdout_to_closed_pipe ? closed_pipe[1]
                  : limits.stdout_to_full_device ? open("/dev/full", O_WRONLY)
                                                 : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = limits.merge_output ? out : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in == -1 || out == -1 || err == -1 || dup2(in, 0) == -1 || dup2(out, 1) == -1 || dup2(err, 2) == -1 ||
            chdir(work_path.c_str()) == -1)
            _exit(126);
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing the
        // process.
        std::signal(SIGXFSZ, limits.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
        // "NAME=value" sets a variable and a bare "NAME" unsets it. For example,
        // "SOURCE_DATE_EPOCH" removes that variable.
        for (const auto& change : limits.environment) {
            const std::size_t equals = change.find('=');
            if (equals == std::string::npos)
                unsetenv(change.c_str());
            else
                setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
        }
        // These closes come after dup2, so the program starts with that stream absent.
        if (limits.close_stdin)
            close(0);
        if (limits.close_stdout)
            close(1);
        if (limits.close_stderr)
            close(2);
        // A negative value means no limit. Soft and hard limits are set alike, so the program
        // cannot raise them.
        if (limits.file_size_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(limits.file_size_limit), static_cast<rlim_t>(limits.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) == -1)
                _exit(126);
        }
        if (limits.address_space_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(limits.address_space_limit),
                         static_cast<rlim_t>(limits.address_space_limit)};
            if (setrlimit(RLIMIT_AS, &limit) == -1)
                _exit(126);
        }
        if (limits.open_files_limit >= 0) {
            // The program starts with its three standard streams alone, as
            // from a shell, so that the limit counts its own descriptors.
            for (int fd = 3; fd < 1024; ++fd)
                close(fd);
            rlimit limit{static_cast<rlim_t>(limits.open_files_limit), static_cast<rlim_t>(limits.open_files_limit)};
            if (setrlimit(RLIMIT_NOFILE, &limit) == -1)
                _exit(126);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent drops its write end, so only the child holds the pipe.
    if (closed_pipe[1] != -1)
        close(closed_pipe[1]);
    run_result result{-1, "", ""};
    if (child == -1) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    if (hold[0] != -1) {
        // Closing the write end after the hook releases the child, whose read then returns EOF.
        close(hold[0]);
        if (child != -1)
            limits.before_start(child);
        close(hold[1]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    // A death by signal is mapped as shells do: for example, SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Streams sent to the full device, to a closed pipe or merged into stdout have no file of
    // their own, so they read as empty.
    result.out = limits.stdout_to_full_device || limits.stdout_to_closed_pipe ? "" : read_file(out_path);
    result.err = limits.merge_output ? "" : read_file(err_path);
    return result;
}

} // namespace e2e
