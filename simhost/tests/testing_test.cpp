// The fixture every host test uses: a folder of the test's own with a copy of the sample
// folder, and the check of the host's reports.
#include "simhost/testing/host_test.h"

#include <gtest/gtest-spi.h>

#include <fstream>
#include <thread>

namespace simhost::testing {
namespace {

// A HostFixture run inside a test, so that what its end reports can be checked.
struct Inner : HostFixture {
    using HostFixture::start_host;
    void TestBody() override {}
};

void end_without_begin()
{
    Inner inner;
    inner.start_host(test_config());
    XPLMCommandEnd(XPLMCreateCommand("test/command", ""));
}

TEST(HostFixtureReports, UndeclaredOrMissingReportsFailTheTest)
{
    EXPECT_NONFATAL_FAILURE(end_without_begin(), "unexpected host report: plug-in 0 ended command test/command");
    EXPECT_NONFATAL_FAILURE(
        {
            Inner inner;
            inner.expect_report("ended command");
            inner.start_host(test_config());
        },
        "expected a host report containing \"ended command\"; none came");
    EXPECT_NONFATAL_FAILURE(
        {
            Inner inner;
            inner.start_host(test_config());
            std::thread([] { XPLMDebugString("from a thread\n"); }).join();
        },
        "unexpected host report: 1 XPLM call(s) made off the main thread");
    {
        SCOPED_TRACE("declared, and it came");
        Inner inner;
        inner.expect_report("ended command test/command without a Begin");
        inner.start_host(test_config());
        XPLMCommandEnd(XPLMCreateCommand("test/command", ""));
    }
}

using HostFixtureFolders = HostTest;

TEST_F(HostFixtureFolders, EachTestHasItsOwnFolderAndCopyInTheBuildTree)
{
    auto folder = test_folder();
    EXPECT_EQ(folder, binary_dir() / "test-output" / "HostFixtureFolders.EachTestHasItsOwnFolderAndCopyInTheBuildTree");
    EXPECT_EQ(test_folder(), folder) << "the same folder for the whole test";
    EXPECT_EQ(host->log_path(), folder / "Log.txt");
    EXPECT_EQ(host->system_path(), (folder / "xplane").string() + "/");

    // The host's preferences folder is the copy's, and what is written there stays there.
    auto prefs = folder / "xplane" / "Output" / "preferences";
    EXPECT_TRUE(std::filesystem::exists(prefs / "Miscellaneous.prf"));
    std::ofstream(prefs / "quorvex.json") << "{}";
    auto checked_in = source_dir() / "examples" / "xplane" / "Output" / "preferences";
    EXPECT_FALSE(std::filesystem::exists(checked_in / "quorvex.json"));
    EXPECT_EQ(sample_xplane(), folder / "xplane");
    EXPECT_TRUE(std::filesystem::exists(prefs / "quorvex.json")) << "a later host of the test sees it";
}

} // namespace
} // namespace simhost::testing
