// Reading files whose path can name anything: only regular files, never blocking, never
// past the size they had when opened, never more than the caller's cap.
#include "support/regular_file.h"
#include "support/testing/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path fresh_folder() { return support::testing::fresh_test_folder(); }

fs::path write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A FIFO without a writer blocks a plain open for ever, and a link to /dev/zero reads until
// memory runs out: both are refused at once, as a folder and a missing file are.
TEST(RegularFile, RefusesWhatIsNoRegularFile)
{
    const fs::path folder = fresh_folder();
    const fs::path fifo = folder / "quorvex.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = folder / "Miscellaneous.prf";
    fs::create_symlink("/dev/zero", zero);
    struct Case {
        const char* name;
        fs::path path;
        const char* error;
    };
    const Case cases[] = {
        { "FIFO", fifo, "Not a regular file" },
        { "link to /dev/zero", zero, "Not a regular file" },
        { "folder", folder, "Is a directory" },
        { "missing", folder / "missing", "No such file or directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = support::read_file(c.path, support::NO_SIZE_CAP);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().full(), c.error);
        const auto text = support::read_text_file(c.path, support::NO_SIZE_CAP);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().full(), c.error);
        EXPECT_FALSE(support::points_to_regular_file(c.path));
    }
}

// Reading ends at the size fstat gave at the open: a file that grows meanwhile is read as it
// was, and a "regular" file of size 0 in /proc, which would give bytes without end, is empty.
TEST(RegularFile, ReadsNoMoreThanTheSizeAtOpen)
{
    const fs::path path = write(fresh_folder() / "growing.txt", "0123456789");
    auto whole = support::RegularFile::open(path);
    ASSERT_TRUE(whole);
    auto in_pieces = support::RegularFile::open(path);
    ASSERT_TRUE(in_pieces);
    EXPECT_EQ(whole->size(), 10u);
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, 'x');
    EXPECT_EQ(whole->read_all(support::NO_SIZE_CAP), "0123456789");

    std::string pieces;
    char buffer[4];
    while (true) {
        const auto n = in_pieces->read(buffer);
        ASSERT_TRUE(n);
        if (*n == 0)
            break;
        pieces.append(buffer, *n);
    }
    EXPECT_EQ(pieces, "0123456789");

    ASSERT_TRUE(support::points_to_regular_file("/proc/self/pagemap"));
    EXPECT_EQ(support::read_file("/proc/self/pagemap", support::NO_SIZE_CAP), "");
}

TEST(RegularFile, RefusesAFileAboveTheCapBeforeReadingIt)
{
    const fs::path path = write(fresh_folder() / "big.txt", "0123456789");
    EXPECT_EQ(support::read_file(path, 10), "0123456789");
    const auto refused = support::read_file(path, 9);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().full(), "File too large (10 bytes, more than the 9 read here)");
}

TEST(RegularFile, ReadsThroughLinksAndChecksText)
{
    const fs::path folder = fresh_folder();
    const fs::path target = write(folder / "a.txt", "caf\xC3\xA9\n");
    const fs::path link = folder / "link.txt";
    fs::create_symlink(target, link);
    EXPECT_TRUE(support::points_to_regular_file(link));
    EXPECT_EQ(support::read_text_file(link, support::NO_SIZE_CAP), "caf\xC3\xA9\n");

    const fs::path latin1 = write(folder / "b.txt", "caf\xE9\n");
    const auto text = support::read_text_file(latin1, support::NO_SIZE_CAP);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message(), "Not valid UTF-8 text (at byte 3)");
    EXPECT_EQ(support::read_file(latin1, support::NO_SIZE_CAP), "caf\xE9\n");
}

} // namespace
