// Reading a library from descriptors: never past the record limit, and what
// lies past it counted without reading it; and a library read for what
// shows it, its first records kept and the rest counted.
#include "library/library_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::string records(int count, std::size_t extra)
{
    std::string bytes;
    for (int n = 0; n < count; ++n)
        bytes.append(572, static_cast<char>(n));
    bytes.append(extra, '\x5A');
    return bytes;
}

// Reads graphics until the reader gives something else than a whole one.
int whole_graphics(descriptor_library_reader& reader)
{
    graphic_record record;
    int whole = 0;
    while (reader.read_graphic(record) == record_read::whole) {
        EXPECT_EQ(record[0], static_cast<unsigned char>(whole)) << "graphic " << whole;
        ++whole;
    }
    return whole;
}

#ifndef _WIN32
TEST(DescriptorReader, TakesNothingFromAPipePastItsLimitAndCountsWhatWaits)
{
    const struct {
        int records;
        std::size_t extra;
        int whole;
        long long past;
    } cases[] = {
        {300, 100, 291, 9},
        {292, 100, 291, 1},
        {291, 571, 291, 0},
        {100, 0, 100, 0},
    };
    for (const auto& c : cases) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // Room in the pipe for the whole library, so that it is all written
        // before the reader starts and what the reader leaves stays there.
        const std::string bytes = records(c.records, c.extra);
        ASSERT_GE(fcntl(ends[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(bytes.size()));
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        if (c.records < 291)
            close(ends[1]);
        // A reader that reads on past its limit finds the pipe empty at
        // once rather than waiting for a writer that is not coming.
        ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);

        descriptor_library_reader reader(ends[0], -1, 291);
        EXPECT_EQ(whole_graphics(reader), c.whole) << c.records;
        EXPECT_EQ(reader.graphics_past_limit(), c.past) << c.records;

        // What is left in the pipe is exactly what lies past the limit.
        if (c.records >= 291) {
            close(ends[1]);
            std::string rest;
            char buffer[4096];
            for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
                rest.append(buffer, static_cast<std::size_t>(got));
            EXPECT_EQ(rest, bytes.substr(291 * 572)) << c.records;
        }
        close(ends[0]);
    }
}
#endif

TEST(DescriptorReader, CountsTheRecordsOfARegularFilePastItsLimit)
{
    const struct {
        int records;
        std::size_t extra;
        int whole;
        long long past;
    } cases[] = {{300, 100, 291, 9}, {291, 0, 291, 0}, {10, 5, 10, 0}};
    for (const auto& c : cases) {
        const std::string path = testing::TempDir() + "vantrel-reader-" + std::to_string(c.records) + ".DAT";
        std::FILE* file = std::fopen(path.c_str(), "w+b");
        ASSERT_NE(file, nullptr) << path;
        const std::string bytes = records(c.records, c.extra);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        ASSERT_EQ(std::fflush(file), 0);
        std::rewind(file);
        descriptor_library_reader reader(fileno(file), -1, 291);
        EXPECT_EQ(whole_graphics(reader), c.whole) << c.records;
        EXPECT_EQ(reader.graphics_past_limit(), c.past) << c.records;
        std::fclose(file);
        std::remove(path.c_str());
    }
}

#ifndef _WIN32
// A .DAT file in a pipe whose writer has closed, read to its end; names in
// a pipe, read no further than the limit: when the pipe holds more, its
// writer is still open, and a read past the limit would find the pipe
// empty and fail, as it does not wait.
TEST(LibraryRecords, KeepsTheFirstRecordsAndNamesAndCountsTheRestOfTheDat)
{
    const struct {
        int records;
        std::size_t extra;
        int names;
        int kept;
        long long past;
        long long trailing;
        int names_kept;
    } cases[] = {
        {1002, 3, 300, 1000, 2, 3, 291},
        {5, 0, 2, 5, 0, 0, 2},
        {0, 571, 0, 0, 0, 571, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        int dat[2];
        int nam[2];
        ASSERT_EQ(pipe(dat), 0);
        ASSERT_EQ(pipe(nam), 0);
        const std::string graphics = records(c.records, c.extra);
        const std::string names(static_cast<std::size_t>(c.names) * 16, 'N');
        ASSERT_GE(fcntl(dat[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(graphics.size()));
        ASSERT_EQ(write(dat[1], graphics.data(), graphics.size()), static_cast<ssize_t>(graphics.size()));
        close(dat[1]);
        ASSERT_EQ(write(nam[1], names.data(), names.size()), static_cast<ssize_t>(names.size()));
        if (c.names <= 291)
            close(nam[1]);
        ASSERT_EQ(fcntl(nam[0], F_SETFL, O_NONBLOCK), 0);
        library_files files;
        files.dat_fd = dat[0];
        files.nam_fd = nam[0];
        library_records read;
        records_failure failed = records_failure::none;
        ASSERT_EQ(read_library_records(files, 1000, 291, -1, read, failed), 0);
        EXPECT_EQ(read.view.graphic_count, c.kept);
        EXPECT_EQ(read.view.graphics_past_limit, c.past);
        EXPECT_EQ(read.view.trailing_bytes, c.trailing);
        EXPECT_EQ(read.view.name_count, c.names_kept);
        ASSERT_NE(read.view.names, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.view.graphics),
                              static_cast<std::size_t>(read.view.graphic_count) * 572),
                  graphics.substr(0, static_cast<std::size_t>(c.kept) * 572));
        char left[4096];
        const ssize_t rest = ::read(nam[0], left, sizeof left);
        EXPECT_EQ(rest > 0 ? rest : 0, static_cast<ssize_t>((c.names - c.names_kept) * 16));
        if (c.names > 291)
            close(nam[1]);
        close(dat[0]);
        close(nam[0]);
    }
}
#endif

TEST(LibraryRecords, AFileOverTheByteLimitIsRefusedAsTooLarge)
{
    const std::string path = testing::TempDir() + "vantrel-records.DAT";
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr) << path;
    const std::string bytes = records(2, 0);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fflush(file), 0);
    for (const long long limit : {1143LL, 1144LL}) {
        std::rewind(file);
        library_files files;
        files.dat_fd = fileno(file);
        library_records read;
        records_failure failed = records_failure::none;
        const int got = read_library_records(files, -1, -1, limit, read, failed);
        EXPECT_EQ(got, limit < 1144 ? -1 : 0) << limit;
        EXPECT_EQ(failed, limit < 1144 ? records_failure::dat_too_large : records_failure::none) << limit;
        if (got == 0) {
            EXPECT_EQ(read.view.graphic_count, 2);
            EXPECT_EQ(read.view.names, nullptr);
        }
    }
    std::fclose(file);
    std::remove(path.c_str());
}

} // namespace
