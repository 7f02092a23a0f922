// Showing a file: the URI the file manager gets, over the test's own session bus, and what
// happens without a bus.
#include "simhost/testing/session_bus.h"
#include "support/testing/test_folder.h"
#include "zqxp/file_manager/show_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zqxp::file_manager {
namespace {

using simhost::testing::FakeFileManager;
using simhost::testing::NoSessionBus;
using simhost::testing::SessionBus;

TEST(FileUri, EveryByteButTheUnreservedOnesIsPercentEncoded)
{
    struct Row {
        const char* name;
        std::string path;
        std::string uri;
    };
    // The expected URIs are literals, worked out apart from file_uri: ü is the two bytes C3 BC in
    // UTF-8, and the lone FF shows that bytes are encoded without being checked as text.
    const Row rows[] = {
        { "plain", "/x/Resources/plugins/qvx_ignore.txt", "file:///x/Resources/plugins/qvx_ignore.txt" },
        { "unreserved kept", "/a-b_c.d~e/F9", "file:///a-b_c.d~e/F9" },
        { "space, apostrophe, newline", "/a b/it's\nthere", "file:///a%20b/it%27s%0Athere" },
        { "UTF-8 and a byte that is not", "/ü/\xFF", "file:///%C3%BC/%FF" },
        { "URI and shell characters", "/%#?;&$`\"*", "file:///%25%23%3F%3B%26%24%60%22%2A" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(file_uri(row.path), row.uri);
    }
    // The working directory can differ between runs, so the relative case is compared with the
    // absolute path's URI instead of a literal.
    EXPECT_EQ(file_uri("relative"), file_uri(std::filesystem::current_path() / "relative"));
}

class ShowFile : public ::testing::Test {
protected:
    // The connection outlives a show and is shared by the whole process; closing it here keeps one
    // test's bus out of the next.
    void TearDown() override { release_file_manager(); }
};

TEST_F(ShowFile, TheFileManagerGetsOneUriIntactAndAnEmptyStartupId)
{
    SessionBus bus;
    ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
    FakeFileManager files(bus);
    ASSERT_TRUE(files.serving());
    const auto folder = support::testing::fresh_test_folder();
    // Nothing here creates this file: the call carries just a URI, so an awkward name is enough,
    // with a space, an apostrophe, a newline and a byte that is not UTF-8.
    const std::string path = (folder / "a folder" / "it's a\nfile\xFF.txt").string();
    ASSERT_TRUE(show_in_file_manager(path));
    ASSERT_TRUE(show_in_file_manager("/second")) << "the connection is kept";
    // A show returns without an answer from the file manager, so the calls have to be awaited
    // before they are counted.
    auto calls = files.wait_for_calls(2, std::chrono::seconds(5));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].object_path, "/org/freedesktop/FileManager1");
    EXPECT_EQ(calls[0].uris, std::vector<std::string> { file_uri(folder) + "/a%20folder/it%27s%20a%0Afile%FF.txt" });
    EXPECT_EQ(calls[0].startup_id, "");
    EXPECT_EQ(calls[1].uris, std::vector<std::string> { "file:///second" });
}

TEST_F(ShowFile, ABusThatWentAwayIsAnErrorAndANewOneIsFoundAfterIt)
{
    {
        // The inner scope ends the first bus while the plug-in still holds its connection to it.
        SessionBus first;
        ASSERT_TRUE(first.running());
        FakeFileManager files(first);
        ASSERT_TRUE(show_in_file_manager("/one"));
        ASSERT_EQ(files.wait_for_calls(1, std::chrono::seconds(5)).size(), 1u);
    }
    SessionBus second;
    ASSERT_TRUE(second.running());
    FakeFileManager files(second);
    // The first send may still find the old connection open until it notices it is gone.
    auto shown = show_in_file_manager("/two");
    // One retry is enough: the failed show closed the connection, so this one reads the address
    // again and connects to the second bus.
    if (!shown)
        shown = show_in_file_manager("/two");
    ASSERT_TRUE(shown) << shown.error().full();
    auto calls = files.wait_for_calls(1, std::chrono::seconds(5));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].uris, std::vector<std::string> { "file:///two" });
}

TEST_F(ShowFile, WithoutABusItFailsAtOnce)
{
    NoSessionBus none;
    const auto start = std::chrono::steady_clock::now();
    auto shown = show_in_file_manager("/x");
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().full(), "no session bus: DBUS_SESSION_BUS_ADDRESS is not set");

    // An address nobody listens on.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    shown = show_in_file_manager("/x");
    ASSERT_FALSE(shown);
    // Checks the outer message alone; the cause beneath it is libdbus's own wording, which the
    // test does not depend on.
    EXPECT_EQ(shown.error().message(), "cannot connect to the session bus");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "no stall";
}

} // namespace
} // namespace zqxp::file_manager
