// A file rewritten as a copy of itself with pieces written over it: every
// byte the file's and the pieces' over them, whether the copy is made by
// the caller alone or by several threads a mebibyte at a time, with holes
// and data in every mebibyte and across their edges; the copy's zeros given
// their room; a rewrite given up leaves the file as it was and nothing
// beside it.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr unsigned long long mebibyte = 1ULL << 20;

struct scratch_directory {
    fs::path path;
    scratch_directory()
    {
        std::random_device random;
        path = fs::temp_directory_path() / ("vantrel-rewrite-" + std::to_string(random()));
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
    std::string bytes;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// A file of size bytes that is mostly never written (holes where the file
// system keeps them), with bytes at its first and last offsets and on both
// sides of every mebibyte's edge, and a stretch of noise across one edge.
std::string write_sparse(const fs::path& path, unsigned long long size)
{
    std::string bytes(size, '\0');
    std::mt19937 noise(7);
    for (unsigned long long at = mebibyte; at < size; at += mebibyte) {
        bytes[at - 1] = static_cast<char>(0x40 + at / mebibyte);
        bytes[at] = static_cast<char>(0x80 + at / mebibyte);
    }
    bytes[0] = 'V';
    bytes[size - 1] = 'Z';
    if (size > 6 * mebibyte)
        for (unsigned long long at = 5 * mebibyte - 50000; at < 5 * mebibyte + 50000; ++at)
            bytes[at] = static_cast<char>(noise() | 1);
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    EXPECT_NE(file, nullptr);
    // Only the 64 KiB stretches holding something are written.
    for (unsigned long long at = 0; at < size; at += 65536) {
        const unsigned long long part = size - at < 65536 ? size - at : 65536;
        if (bytes.compare(at, part, std::string(part, '\0')) == 0)
            continue;
        std::fseek(file, static_cast<long>(at), SEEK_SET);
        std::fwrite(bytes.data() + at, 1, part, file);
    }
    std::fseek(file, static_cast<long>(size - 1), SEEK_SET);
    std::fputc('Z', file);
    std::fclose(file);
    return bytes;
}

std::vector<std::string> names_in(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

// Opens the file at path and begins its rewrite, as vantrel-disk does;
// gives the descriptor, or -1 when it cannot be opened.
int begin_rewrite_of(const fs::path& path, unsigned long long size, platform_rewrite& rewrite)
{
    bool regular = false;
    const int fd = platform_open_input(path.string().c_str(), &regular);
    platform_file_status status;
    if (fd == -1 || platform_file_status_of(fd, status) != 0)
        return -1;
    platform_begin_rewrite(path.string().c_str(), fd, size, status, rewrite);
    return fd;
}

TEST(FileRewrite, TheNewFileHoldsEveryByteOfTheOldAndThePiecesOverThem)
{
    // Below the size copied by several threads; just above it, its last
    // mebibyte a block long; a 32m disk, its last mebibyte short.
    for (const unsigned long long size : {300 * 1024ULL, 8 * mebibyte + 512, 33553920ULL}) {
        SCOPED_TRACE(size);
        scratch_directory scratch;
        const fs::path disk = scratch.path / "DISK.po";
        std::string expected = write_sparse(disk, size);
        const std::string first(512, '\x11');
        const std::string across(1024, '\x22');
        const std::string last(512, '\x33');
        const std::vector<platform_file_piece> pieces = {
            {512, reinterpret_cast<const unsigned char*>(first.data()), first.size()},
            {(size > mebibyte ? mebibyte : 65536) - 512, reinterpret_cast<const unsigned char*>(across.data()),
             across.size()},
            {size - 512, reinterpret_cast<const unsigned char*>(last.data()), last.size()},
        };
        for (const platform_file_piece& piece : pieces)
            expected.replace(piece.offset, piece.size, reinterpret_cast<const char*>(piece.data), piece.size);

        platform_rewrite rewrite;
        ASSERT_NE(begin_rewrite_of(disk, size, rewrite), -1);
        ASSERT_EQ(platform_finish_rewrite(rewrite, disk.string().c_str(), pieces.data(), pieces.size()), 0)
            << std::strerror(errno);
        EXPECT_TRUE(read_whole(disk) == expected);
        EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"DISK.po"});
#ifndef _WIN32
        struct stat written {};
        ASSERT_EQ(stat(disk.c_str(), &written), 0);
        EXPECT_GE(static_cast<unsigned long long>(written.st_blocks) * 512, size); // its zeros have their room
#endif
    }
}

TEST(FileRewrite, ARewriteGivenUpLeavesTheFileAsItWas)
{
    scratch_directory scratch;
    const fs::path disk = scratch.path / "DISK.po";
    const std::string before = write_sparse(disk, 33553920);
    for (int round = 0; round < 2; ++round) {
        platform_rewrite rewrite;
        const int fd = begin_rewrite_of(disk, before.size(), rewrite);
        ASSERT_NE(fd, -1);
        errno = EEXIST;
        platform_abandon_rewrite(rewrite);
        EXPECT_EQ(errno, EEXIST); // the caller's reason, kept to be told
        platform_close(fd);
        EXPECT_TRUE(read_whole(disk) == before);
        EXPECT_EQ(names_in(scratch.path), std::vector<std::string>{"DISK.po"});
    }
}

} // namespace
