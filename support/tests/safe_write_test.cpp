// Replacing a file: the new contents arrive whole, a write that fails leaves the old file as
// it was and no temporary file behind, and links, read-only files and read-only folders keep
// what the user meant by them.
#include "support/safe_write.h"
#include "support/testing/test_folder.h"
#include "support/testing/unwritable_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path fresh_folder() { return support::testing::fresh_test_folder(); }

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

// A folder that takes no new file: a writable file in it is written in place, as a plain
// save would; a file that is not there yet cannot be made.
TEST(SafeWrite, UnwritableFolderWritesAWritableFileInPlace)
{
    const fs::path folder = fresh_folder();
    const fs::path file = folder / "names.txt";
    write(file, "old contents\n");

    support::testing::UnwritableFolder unwritable(folder);
    if (!unwritable)
        GTEST_SKIP() << unwritable.why_not();
    const auto in_place = support::replace_file_contents(file, "new contents\n");
    const auto created = support::replace_file_contents(folder / "new.txt", "x");
    unwritable.release();

    ASSERT_TRUE(in_place.has_value()) << in_place.error().full();
    EXPECT_EQ(read(file), "new contents\n");
    ASSERT_FALSE(created.has_value());
    EXPECT_NE(created.error().full().find("Unable to create file: " + (folder / "new.txt").string()), std::string::npos)
        << created.error().full();
    EXPECT_EQ(files_in(folder), 1);
}

// A symbolic link stays a link, and the file it ends at gets the save, through a chain of
// links and when that file does not exist yet.
TEST(SafeWrite, ReplacesTheFileALinkEndsAt)
{
    const fs::path folder = fresh_folder();
    fs::create_directories(folder / "real");
    const fs::path target = folder / "real" / "names.txt";
    write(target, "old\n");
    fs::create_symlink("real/names.txt", folder / "middle.txt");
    const fs::path link = folder / "names.txt";
    fs::create_symlink("middle.txt", link);

    ASSERT_TRUE(support::replace_file_contents(link, "new\n").has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), "new\n");
    EXPECT_EQ(files_in(folder / "real"), 1) << "the temporary file went beside the target";
    EXPECT_EQ(files_in(folder), 3);

    fs::remove(target);
    ASSERT_TRUE(support::replace_file_contents(link, "again\n").has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), "again\n");
}

// A file the user made read-only is left as it is, even for root, who could replace it.
TEST(SafeWrite, LeavesAReadOnlyFile)
{
    const fs::path folder = fresh_folder();
    const fs::path file = folder / "names.txt";
    write(file, "old contents\n");
    ::chmod(file.c_str(), 0444);

    const auto result = support::replace_file_contents(file, "new contents\n");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().full(), "Unable to replace " + file.string() + ": The file is read-only");
    EXPECT_EQ(read(file), "old contents\n");
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_EQ(files_in(folder), 1);
}

// A crash between creating the temporary file and the rename leaves it behind; start-up
// removes what is ours, beside the link and beside its target, and nothing else.
TEST(SafeWrite, RemovesTheTemporaryFilesOfAnInterruptedSave)
{
    const fs::path folder = fresh_folder();
    fs::create_directories(folder / "real");
    write(folder / "real" / "names.txt", "kept\n");
    fs::create_symlink("real/names.txt", folder / "names.txt");
    for (const char* name : { ".names.txt.tmp4242-1", ".names.txt.tmp", "real/.names.txt.tmp77-3" })
        write(folder / name, "half");
    const char* others[] = { ".other.txt.tmp1-1", "names.txt.tmp1-1", ".names.txt.old", "real/.names.txt" };
    for (const char* name : others)
        write(folder / name, "not ours");
    fs::create_directory(folder / ".names.txt.tmp-folder");

    auto removed = support::remove_stale_temporary_files(folder / "names.txt");
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<fs::path> { folder / ".names.txt.tmp", folder / ".names.txt.tmp4242-1",
                                                folder / "real" / ".names.txt.tmp77-3" }));
    for (const char* name : others)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / ".names.txt.tmp-folder"));
    EXPECT_EQ(read(folder / "names.txt"), "kept\n");
}

} // namespace
