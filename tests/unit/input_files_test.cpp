// Reading an input whole: every byte of a file at the size it tells, every
// byte a pipe gives, and nothing of a file past the size limit; and which
// files of a disk are pages and clip art.
#include "inputs/disk_graphics.h"
#include "inputs/input_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
std::vector<unsigned char> pattern(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return bytes;
}

class ReadInputWhole : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/vantrel-input-XXXXXX";
        fd_ = mkstemp(name);
        ASSERT_NE(fd_, -1);
        path_ = name;
    }
    void TearDown() override
    {
        if (fd_ != -1)
            close(fd_);
        unlink(path_.c_str());
    }
    int fd_ = -1;
    std::string path_;
};

// Around the read step of 64 KiB and the one byte more read to see the end.
TEST_F(ReadInputWhole, GivesEveryByteOfAFileAtItsSize)
{
    for (std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 131073u, 300000u}) {
        const std::vector<unsigned char> written = pattern(size);
        ASSERT_EQ(ftruncate(fd_, 0), 0);
        ASSERT_EQ(pwrite(fd_, written.data(), written.size(), 0), static_cast<ssize_t>(written.size()));
        ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
        std::vector<unsigned char> read(3, 0xAA);
        const input_status status = read_input_whole(fd_, read);
        EXPECT_EQ(status.failure, input_failure::none) << size;
        EXPECT_EQ(read, written) << size;
    }
}

TEST_F(ReadInputWhole, RefusesAFileOverTheLimitWithoutReadingIt)
{
    ASSERT_EQ(ftruncate(fd_, input_size_limit + 1), 0);
    std::vector<unsigned char> read;
    const input_status status = read_input_whole(fd_, read);
    EXPECT_EQ(status.failure, input_failure::too_large);
    EXPECT_TRUE(read.empty());
}

// A pipe tells no size: it is read in steps until it ends.
TEST(ReadInputWholePipe, GivesEveryByteAPipeGives)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::signal(SIGPIPE, SIG_IGN); // a write after the close fails with EPIPE

    const std::vector<unsigned char> written = pattern(200000);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < written.size()) {
            const ssize_t put = write(ends[1], written.data() + done, written.size() - done);
            if (put <= 0)
                break;
            done += static_cast<std::size_t>(put);
        }
        close(ends[1]);
    });
    std::vector<unsigned char> read;
    const input_status status = read_input_whole(ends[0], read);
    // Closed before the writer is waited for, so that a read that stops
    // early fails the test rather than leaving the writer blocked.
    close(ends[0]);
    writer.join();
    EXPECT_EQ(status.failure, input_failure::none);
    EXPECT_EQ(read, written);
}
#endif

} // namespace

// Which files of a disk are pages and clip art, by type, aux type and
// length, as docs/importing.md gives the rule for both programs.
TEST(DiskArt, FilesAreTakenByTheirTypesAndLengths)
{
    const struct {
        std::uint8_t type;
        std::uint16_t aux;
        long long length;
        disk_art_kind kind;
    } cases[] = {
        {0x06, 0x2000, 8192, disk_art_kind::page},
        {0x06, 0x4000, 8184, disk_art_kind::page},
        {0x06, 0x2000, 8183, disk_art_kind::none},
        {0x06, 0x2000, 8193, disk_art_kind::none},
        {0x06, 0x6000, 8192, disk_art_kind::none},
        {0x00, 0x0000, 8192, disk_art_kind::none},
        {0x06, 0x4800, 572, disk_art_kind::graphic},
        {0x06, 0x5800, 576, disk_art_kind::graphic},
        {0x06, 0x6800, 572, disk_art_kind::graphic},
        {0x06, 0x7800, 576, disk_art_kind::graphic},
        {0x06, 0x5800, 573, disk_art_kind::none},
        {0x06, 0x2000, 572, disk_art_kind::none},
        {0xF8, 0xC313, 572, disk_art_kind::graphic},
        {0xF8, 0xC313, 576, disk_art_kind::graphic},
        {0xF8, 0xC312, 576, disk_art_kind::none},
        {0x00, 0x0000, 576, disk_art_kind::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(disk_art_of(c.type, c.aux, c.length), c.kind)
            << std::hex << int{c.type} << " $" << c.aux << std::dec << " " << c.length;
}
