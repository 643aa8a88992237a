// Reading a library from descriptors: never past the record limit, and what
// lies past it counted without reading it.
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

} // namespace
