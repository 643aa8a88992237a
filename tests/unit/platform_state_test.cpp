// The platform keeps nothing of a run but what its signal handlers reach:
// two configurations, one after the other in one process, each act as
// their own (the tests' log of file calls, temporary names asked for), and
// a hold of the ending signals inside another gives back what each found.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#ifndef _WIN32
#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

struct scratch_directory {
    fs::path path;
    scratch_directory()
    {
        std::random_device random;
        path = fs::temp_directory_path() / ("vantrel-state-" + std::to_string(random()));
        fs::create_directory(path);
    }
    ~scratch_directory()
    {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

std::string read_whole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void set_variable(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

TEST(PlatformState, EachLogOfFileCallsTakesTheCallsMadeWhileItIsNamed)
{
    scratch_directory scratch;
    const std::string file = (scratch.path / "file").string();
    const fs::path logs[] = {scratch.path / "first.log", scratch.path / "second.log"};
    for (const auto& log : logs) {
        set_variable("VANTREL_TEST_FILE_CALL_LOG", log.string());
        ASSERT_EQ(platform_write_file_whole(file.c_str(), "bytes", 5), 0);
    }
    set_variable("VANTREL_TEST_FILE_CALL_LOG", "");
    ASSERT_EQ(platform_write_file_whole(file.c_str(), "other", 5), 0);
    // The first made the file, the second replaced it; the third is in
    // no log. NTFS journals its directories, which are never synced.
#ifdef _WIN32
    const std::string directory_synced;
#else
    const std::string directory_synced = "sync-directory " + scratch.path.string() + "/\n";
#endif
    EXPECT_EQ(read_whole(logs[0]), "sync " + file + "\nlink " + file + "\n" + directory_synced);
    EXPECT_EQ(read_whole(logs[1]), "sync " + file + "\nrename " + file + "\n" + directory_synced);
}

#ifdef __linux__
TEST(PlatformState, TemporaryNamesAskedForOrNotAsTheRunNowSays)
{
    scratch_directory scratch;
    const std::string file = (scratch.path / "file").string();
    set_variable("VANTREL_TEST_NAMED_TEMPORARY_FILES", "");
    platform_temp_file unnamed;
    ASSERT_EQ(platform_create_temp(file.c_str(), unnamed), 0);
    const bool system_has_them = unnamed.unnamed;
    platform_discard_temp(unnamed);
    if (!system_has_them)
        GTEST_SKIP() << "no unnamed files on " << scratch.path;
    // Named, and numbered afresh each time: the names of files discarded
    // are free again, and no count goes on from one file to the next.
    set_variable("VANTREL_TEST_NAMED_TEMPORARY_FILES", "1");
    for (int round = 0; round < 3; ++round) {
        platform_temp_file named;
        ASSERT_EQ(platform_create_temp(file.c_str(), named), 0);
        EXPECT_FALSE(named.unnamed) << round;
        const std::string path = named.path;
        EXPECT_EQ(path.substr(path.size() - 6), "-0.tmp") << path;
        platform_discard_temp(named);
    }
    set_variable("VANTREL_TEST_NAMED_TEMPORARY_FILES", "");
    platform_temp_file again;
    ASSERT_EQ(platform_create_temp(file.c_str(), again), 0);
    EXPECT_TRUE(again.unnamed);
    platform_discard_temp(again);
    EXPECT_TRUE(fs::is_empty(scratch.path));
}
#endif

#ifndef _WIN32
bool terminate_blocked()
{
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, SIGTERM) == 1;
}

TEST(PlatformState, AHoldInsideAnotherGivesBackWhatEachFound)
{
    ASSERT_FALSE(terminate_blocked());
    const platform_signal_hold outer = platform_hold_ending_signals();
    const platform_signal_hold inner = platform_hold_ending_signals();
    EXPECT_TRUE(terminate_blocked());
    platform_release_ending_signals(inner);
    EXPECT_TRUE(terminate_blocked()) << "the outer hold let go by the inner one";
    platform_release_ending_signals(outer);
    EXPECT_FALSE(terminate_blocked());
}
#endif

} // namespace
