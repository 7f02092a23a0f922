// The fixture every host test uses: a folder of the test's own with a copy of the sample
// folder, and the check of the host's reports.
#include "simhost/testing/host_test.h"
#include "simhost/testing/session_bus.h"
#include "simhost/testing/x_server.h"

#include <X11/Xlib.h>
#include <dbus/dbus.h>

#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

namespace simhost::testing {
namespace {

// A HostFixture run inside a test, so that what its end reports can be checked.
struct Inner : HostFixture {
    using HostFixture::start_host;
    // TestBody is pure virtual in GoogleTest; the empty override lets Inner be a plain local
    // object. Nothing here calls SetUp or TearDown on it, so the checks rest on its construction,
    // use and destruction.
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
    // EXPECT_NONFATAL_FAILURE passes only on exactly one non-fatal failure that contains the text,
    // so a second stray report from the same host would fail this test too.
    EXPECT_NONFATAL_FAILURE(end_without_begin(), "unexpected host report: plug-in 0 ended command test/command");
    EXPECT_NONFATAL_FAILURE(
        {
            Inner inner;
            inner.expect_report("ended command");
            inner.start_host(test_config());
        },
        "expected a host report containing \"ended command\"; none came");
    // HostLog::append counts calls whose thread differs from the main one. The join() lets that
    // call finish before `inner` goes, so the count stands at 1 when the fixture ends.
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
    // The trailing slash matters: XPLMGetPrefsPath appends "Output/preferences/X-Plane.prf"
    // straight to this path.
    EXPECT_EQ(host->system_path(), (folder / "xplane").string() + "/");

    // The host's preferences folder is the copy's, and what is written there stays there.
    auto prefs = folder / "xplane" / "Output" / "preferences";
    EXPECT_TRUE(std::filesystem::exists(prefs / "Miscellaneous.prf"));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // checks below.
    std::ofstream(prefs / "quorvex.json") << "{}";
    auto checked_in = source_dir() / "examples" / "xplane" / "Output" / "preferences";
    EXPECT_FALSE(std::filesystem::exists(checked_in / "quorvex.json"));
    EXPECT_EQ(sample_xplane(), folder / "xplane");
    EXPECT_TRUE(std::filesystem::exists(prefs / "quorvex.json")) << "a later host of the test sees it";

    // The copy ignores one fixture; the checked-in folder has no ignore file.
    std::ifstream ignore(folder / "xplane" / "Resources" / "plugins" / "qvx_ignore.txt");
    std::string line;
    EXPECT_TRUE(std::getline(ignore, line));
    EXPECT_EQ(line, "simhost/fixture/float");
    EXPECT_FALSE(std::filesystem::exists(source_dir() / "examples" / "xplane" / "Resources" / "plugins" / "qvx_ignore.txt"));
}

TEST(TestXServer, PointsDisplayAtItsOwnServerWhileItRuns)
{
    {
        XServer x;
        ASSERT_TRUE(x.running()) << "Xvfb did not start";
        EXPECT_STREQ(std::getenv("DISPLAY"), x.display().c_str());
        // A null name makes Xlib read DISPLAY, so opening it proves that the variable leads to a
        // server that answers.
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "cannot reach " << x.display();
        XCloseDisplay(display);
    }
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
}

// Sends ShowItems as a file manager's client would, and waits for the reply when `reply`.
bool send_show_items(const char* uri, const char* startup_id, bool reply)
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection belongs to this function alone, so it may be closed below; libdbus
    // forbids that for a shared one.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!connection) {
        ADD_FAILURE() << error.message;
        dbus_error_free(&error);
        return false;
    }
    // Bus connections by default end the process when the bus goes away; here that would kill the
    // whole test run.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
    // For an array of strings libdbus wants the address of a pointer to the first element, hence
    // the extra variable `list`.
    const char* uris[] = { uri };
    const char** list = uris;
    dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, 1, DBUS_TYPE_STRING, &startup_id,
                             DBUS_TYPE_INVALID);
    bool ok = true;
    if (reply) {
        DBusMessage* answer = dbus_connection_send_with_reply_and_block(connection, call, 5000, &error);
        ok = answer != nullptr;
        if (answer)
            dbus_message_unref(answer);
        dbus_error_free(&error);
    } else {
        // The flag must be set before sending. The send only queues the message, so `ok` says
        // nothing about delivery, and without the flush, closing the connection could drop it.
        dbus_message_set_no_reply(call, TRUE);
        ok = dbus_connection_send(connection, call, nullptr);
        dbus_connection_flush(connection);
    }
    dbus_message_unref(call);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return ok;
}

TEST(TestSessionBus, TheFakeFileManagerRecordsEachShowItemsCall)
{
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied at once, since changing the environment can invalidate getenv's pointer; the optional
    // keeps unset apart from empty.
    const std::optional<std::string> outer = before ? std::optional<std::string>(before) : std::nullopt;
    {
        SessionBus bus;
        ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), bus.address().c_str());
        FakeFileManager files(bus);
        ASSERT_TRUE(files.serving());
        // Waiting for this reply fixes the order of the two calls; the second is not waited for,
        // so wait_for_calls has to give it time to arrive.
        EXPECT_TRUE(send_show_items("file:///a%20b", "", /*reply=*/true));
        EXPECT_TRUE(send_show_items("file:///c", "startup", /*reply=*/false));
        auto calls = files.wait_for_calls(2, std::chrono::seconds(5));
        ASSERT_EQ(calls.size(), 2u);
        // The percent escape stays as sent: %20 is not decoded.
        EXPECT_EQ(calls[0].uris, std::vector<std::string> { "file:///a%20b" });
        EXPECT_EQ(calls[0].startup_id, "");
        EXPECT_EQ(calls[0].object_path, "/org/freedesktop/FileManager1");
        EXPECT_EQ(calls[1].uris, std::vector<std::string> { "file:///c" });
        EXPECT_EQ(calls[1].startup_id, "startup");
        {
            // Nested inside the running bus to show that the variable is removed and then restored
            // to the bus's address, not to the outer one.
            NoSessionBus none;
            EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
        }
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), bus.address().c_str());
    }
    const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, outer) << "the outer value comes back";
}

} // namespace
} // namespace simhost::testing
