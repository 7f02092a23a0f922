// Replacing a file: the new contents arrive whole, and a write that fails leaves the old
// file as it was and no temporary file behind.
#include "support/safe_write.h"
#include "support/testing/unwritable_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path fresh_folder()
{
    const char* build = std::getenv("QUORVEX_BINARY_DIR");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = fs::path(build ? build : fs::temp_directory_path().string()) / "test-output" /
                      (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

int files_in(const fs::path& folder)
{
    return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

mode_t mode_of(const fs::path& path)
{
    struct stat s {};
    ::stat(path.c_str(), &s);
    return s.st_mode & 07777;
}

TEST(SafeWrite, CreatesAndReplaces)
{
    const fs::path folder = fresh_folder();
    const fs::path file = folder / "names.txt";

    const mode_t mask = ::umask(022);
    ASSERT_TRUE(support::replace_file_contents(file, "a\nb\n").has_value());
    EXPECT_EQ(read(file), "a\nb\n");
    EXPECT_EQ(mode_of(file), 0644u) << "0666 less the creation mask";

    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(support::replace_file_contents(file, "").has_value());
    EXPECT_EQ(read(file), "");
    EXPECT_EQ(mode_of(file), 0600u) << "a replaced file keeps its bits";
    ::umask(mask);
    EXPECT_EQ(files_in(folder), 1) << "no temporary file left";

    const auto missing = support::replace_file_contents(folder / "no_such_folder" / "f.txt", "x");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message().find("Unable to create file: "), std::string::npos);
}

// A write that stops halfway (the file-size limit here, a full disk in the field).
TEST(SafeWrite, FailedWriteKeepsTheOldFile)
{
    const fs::path folder = fresh_folder();
    const fs::path file = folder / "names.txt";
    write(file, "old contents\n");

    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto result = support::replace_file_contents(file, std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().full().find("Unable to write file: "), std::string::npos) << result.error().full();
    EXPECT_EQ(read(file), "old contents\n");
    EXPECT_EQ(files_in(folder), 1) << "the temporary file is removed";
}

// A folder that takes no new file.
TEST(SafeWrite, UnwritableFolderKeepsTheOldFile)
{
    const fs::path folder = fresh_folder();
    const fs::path file = folder / "names.txt";
    write(file, "old contents\n");

    support::testing::UnwritableFolder unwritable(folder);
    if (!unwritable)
        GTEST_SKIP() << unwritable.why_not();
    const auto result = support::replace_file_contents(file, "new contents\n");
    unwritable.release();

    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().full().find("Unable to create file: " + file.string()), std::string::npos)
        << result.error().full();
    EXPECT_EQ(read(file), "old contents\n");
    EXPECT_EQ(files_in(folder), 1);
}

} // namespace
