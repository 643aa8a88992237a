// Starting vantrel.exe as a child process on Windows.
#include "e2e_support.h"

#include <windows.h>

#include <optional>
#include <utility>

namespace e2e {

// Windows has no per-process file size limit; the full device is reached
// through the Unix root when running under Wine.
static const char* full_device()
{
    static const char* wine_full = "Z:\\dev\\full";
    // Probes by opening the device for writing. nullptr tells callers the full device is
    // unavailable.
    HANDLE probe = CreateFileA(wine_full, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return nullptr;
    CloseHandle(probe);
    return wine_full;
}

// Limits, closed standard streams and the before_start hook have no equivalent here and make the
// run unsupported. The full device is accepted only if the probe finds it.
bool limits_supported(const run_limits& limits)
{
    if (limits.file_size_limit >= 0 || limits.address_space_limit >= 0 || limits.open_files_limit >= 0 || limits.close_stdin || limits.close_stdout || limits.close_stderr ||
        limits.before_start)
        return false;
    return !limits.stdout_to_full_device || full_device() != nullptr;
}

// start is the creation FILETIME as one 64-bit count of 100-nanosecond units. It stays 0 when the
// process cannot be opened or its times cannot be read.
process_identity identity_of(long long pid)
{
    process_identity owner{static_cast<unsigned long long>(pid), 0};
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    FILETIME created, ended, kernel, user;
    if (process != nullptr && GetProcessTimes(process, &created, &ended, &kernel, &user))
        owner.start = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    if (process != nullptr)
        CloseHandle(process);
    return owner;
}

process_identity this_process()
{
    return identity_of(static_cast<long long>(GetCurrentProcessId()));
}

// Quotes one argument so that the child's C runtime splits it back unchanged.
static std::string quoted(const std::string& arg)
{
    // A non-empty argument without space, tab or quote passes as it is. An empty one becomes "" so
    // that it survives as an argument.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal except before a quote, so only there are they doubled, plus one
        // to escape the quote. Example: a\"b becomes "a\\\"b".
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

// The program is looked for beside the running test executable, with .exe appended to its name.
static fs::path program_path(const std::string& name)
{
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    return fs::path(std::string(self, length)).parent_path() / (name + ".exe");
}

// The handle is inheritable because CreateProcessW is called with bInheritHandles TRUE. That is
// how the child receives its standard streams.
static HANDLE open_inheritable(const char* path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Opens inheritable standard handles, edits this process's environment for the child, and starts
// it with retries. It then restores the environment, closes its own handles and waits. The status
// is the raw exit code, with no signal mapping.
run_result run_program(const std::string& name, const fs::path& work, const fs::path& capture,
                       const std::vector<std::string>& args, const run_limits& limits)
{
    run_result result{-1, "", ""};
    const std::string program = program_path(name).string();
    const std::string out_path = (capture / "stdout").string();
    const std::string err_path = (capture / "stderr").string();

    std::string command_line = quoted(program);
    for (const auto& arg : args)
        command_line.append(1, ' ').append(quoted(arg));

    HANDLE in = open_inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = INVALID_HANDLE_VALUE;
    if (limits.stdout_to_closed_pipe) {
        // The reading end goes before the child starts.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE reader = INVALID_HANDLE_VALUE;
        // If CreatePipe fails, out is left invalid and the check below reports it.
        if (CreatePipe(&reader, &out, &inherit, 0))
            CloseHandle(reader);
        else
            out = INVALID_HANDLE_VALUE;
    } else {
        out = limits.stdout_to_full_device ? open_inheritable(full_device(), GENERIC_WRITE, OPEN_EXISTING)
                                           : open_inheritable(out_path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    }
    // A merged stderr shares stdout's handle, so the handle is closed only once further down.
    HANDLE err = limits.merge_output ? out : open_inheritable(err_path.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open the standard streams of the child";
        return result;
    }

    // The child inherits this process's environment, changed for it here
    // and given back once it has started.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const auto& change : limits.environment) {
        const std::size_t equals = change.find('=');
        const std::string variable = change.substr(0, equals);
        char old_value[32768];
        // Clearing the error tells a variable that exists with an empty value (length 0, no error)
        // apart from a missing one.
        SetLastError(0);
        DWORD length = GetEnvironmentVariableA(variable.c_str(), old_value, sizeof old_value);
        // nullopt records absence, so that restoring it deletes the variable again.
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            saved.emplace_back(variable, std::nullopt);
        else
            saved.emplace_back(variable, std::string(old_value, length < sizeof old_value ? length : 0));
        // An entry without '=' passes nullptr, which deletes the variable for the child.
        SetEnvironmentVariableA(variable.c_str(), equals == std::string::npos ? nullptr : change.c_str() + equals + 1);
    }
    // The arguments are UTF-8; the child gets them as the system's UTF-16.
    std::wstring wide_command_line(static_cast<std::size_t>(
                                       MultiByteToWideChar(CP_UTF8, 0, command_line.c_str(), -1, nullptr, 0)),
                                   L'\0');
    // The first call measured the size, terminating null included, because the length -1 was
    // passed. The buffer is kept writable because CreateProcessW may modify its command line.
    MultiByteToWideChar(CP_UTF8, 0, command_line.c_str(), -1, wide_command_line.data(),
                        static_cast<int>(wide_command_line.size()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    // Wine now and then fails to start a process with ERROR_INTERNAL_ERROR
    // when the machine is busy; the child never ran, so it is started again.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5; ++attempt) {
        started = CreateProcessW(program_path(name).wstring().c_str(), wide_command_line.data(), nullptr, nullptr,
                                 TRUE, 0, nullptr, work.wstring().c_str(), &startup, &child);
        // Only ERROR_INTERNAL_ERROR is retried. Any other failure, or a success, stops the loop at
        // once.
        if (started || GetLastError() != ERROR_INTERNAL_ERROR)
            break;
        Sleep(200);
    }
    // Restoring in reverse makes the earliest saved value win. For example, with {"A=1","A=2"}, A
    // gets "1" back first and then its original value.
    for (auto at = saved.rbegin(); at != saved.rend(); ++at)
        SetEnvironmentVariableA(at->first.c_str(), at->second ? at->second->c_str() : nullptr);
    // The child holds its own inherited copies, so the parent's handles can go once it has
    // started.
    CloseHandle(in);
    CloseHandle(out);
    if (err != out)
        CloseHandle(err);
    if (!started) {
        ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
        return result;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    result.status = static_cast<int>(status);
    // As on POSIX, streams with no capture file read as empty.
    result.out = limits.stdout_to_full_device || limits.stdout_to_closed_pipe ? "" : read_file(out_path);
    result.err = limits.merge_output ? "" : read_file(err_path);
    return result;
}

} // namespace e2e
