// The host-log logger. The facade's logger is process-wide and installed once, so each
// test that goes through it is one sequence.
#include "simhost/testing/host_test.h"

#include "zqxp/xplog.h"

#include <string>
#include <thread>

namespace binding_testing {
namespace {

using namespace simhost::testing;

using XpLog = HostFixture;

// One installation serves the whole sequence: the rows need the logger and the level it sets, and
// the second installation at the end needs the first to be in place.
TEST_F(XpLog, LinesEscapedMessagesAndASecondInstallation)
{
    simhost::Host& host = start_host(test_config());
    ASSERT_TRUE(zqxp::xplog::init_xplog("Quorvex").has_value());
    // Installation opens the level to Trace; without that the debug and trace rows below would add
    // nothing.
    EXPECT_EQ(support::log::max_level(), support::log::Level::Trace);

    struct Row {
        const char* name;
        std::function<void()> log;
        const char* line;
    };
    // Each expected line is everything the call adds. Control characters in the message come out
    // as escapes, so one record stays one line, and the logger then adds its own line feed: "x\n"
    // becomes x, a visible \n and the real line end.
    const Row rows[] = {
        { "info", [] { QVX_INFO("Version {}", "2.5.0-b1"); }, "Quorvex:INFO - Version 2.5.0-b1\n" },
        { "every level", [] { QVX_WARN("w"); }, "Quorvex:WARN - w\n" },
        { "trace", [] { QVX_TRACE("t {}", 1); }, "Quorvex:TRACE - t 1\n" },
        { "NUL in the message", [] { QVX_ERROR("a{}b", std::string(1, '\0')); }, "Quorvex:ERROR - a\\x00b\n" },
        { "already ends in a line feed", [] { QVX_DEBUG("x\n"); }, "Quorvex:DEBUG - x\\n\n" },
        { "outside text with line breaks and other control characters",
          [] { QVX_WARN("name {}", "a\nQuorvex:ERROR - forged\r\tb\x01\x1f\x7f"); },
          "Quorvex:WARN - name a\\nQuorvex:ERROR - forged\\r\\tb\\x01\\x1f\\x7f\n" },
        { "UTF-8 and backslashes pass as they are", [] { QVX_INFO("\u00e4 \\n"); }, "Quorvex:INFO - \u00e4 \\n\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The log keeps growing across rows, so the earlier text is cut off by its length.
        std::string before = host.log_text();
        row.log();
        EXPECT_EQ(host.log_text().substr(before.size()), row.line);
    }

    // Lowering the level first shows that the failed second installation still resets it to Trace.
    // The report about the failure is itself a Trace record, and it carries the first name,
    // Quorvex, because the first logger stays in place.
    support::log::set_max_level(support::log::Level::Info);
    std::string before = host.log_text();
    ASSERT_TRUE(zqxp::xplog::init_xplog("Other").has_value());
    EXPECT_EQ(support::log::max_level(), support::log::Level::Trace);
    EXPECT_EQ(host.log_text().substr(before.size()),
              "Quorvex:TRACE - Failed to set logger; perhaps we already have one? Reason: attempted to set a "
              "logger after the logging system was already initialized\n");
}

// The host's API is for its main thread only: the fixture fails the test on any XPLM call
// from another thread, so the lines below reach Log.txt only through the main thread.
TEST_F(XpLog, RecordsOfOtherThreadsAreWrittenInOrderByTheMainThread)
{
    simhost::Host& host = start_host(test_config());
    ASSERT_TRUE(zqxp::xplog::init_xplog("Quorvex").has_value());
    // Runs the action and returns just the text the log gained meanwhile.
    const auto added_by = [&](auto&& action) {
        std::string before = host.log_text();
        action();
        return host.log_text().substr(before.size());
    };
    // Joining before returning means the record has been made when the next statement runs, so the
    // expected order does not depend on timing.
    const auto on_a_thread = [](auto&& log) { std::thread(log).join(); };

    EXPECT_EQ(added_by([&] {
        on_a_thread([] {
            for (int i = 1; i <= 3; ++i)
                QVX_INFO("scanned {}", i);
        });
    }), "") << "written off the main thread";
    // A record from the main thread first writes what is waiting, then itself, which keeps the
    // order in which the four were made.
    EXPECT_EQ(added_by([] { QVX_INFO("main thread"); }),
              "Quorvex:INFO - scanned 1\nQuorvex:INFO - scanned 2\nQuorvex:INFO - scanned 3\n"
              "Quorvex:INFO - main thread\n");

    on_a_thread([] { QVX_WARN("found {} files", 12); });
    EXPECT_EQ(added_by([] { support::log::flush(); }), "Quorvex:WARN - found 12 files\n");
    // The flush before this one emptied the queue, so a second one has nothing to write.
    EXPECT_EQ(added_by([] { support::log::flush(); }), "");
    on_a_thread([] { support::log::flush(); }); // another thread's flush writes nothing
}

TEST_F(XpLog, AFullQueueDropsTheOldestAndSaysHowMany)
{
    simhost::Host& host = start_host(test_config());
    // Built directly with room for three waiting lines, so the logger installed process-wide plays
    // no part.
    zqxp::xplog::XPLogInternal logger("Quorvex", 3);
    std::thread([&] {
        for (int i = 1; i <= 5; ++i) {
            std::string message = "line " + std::to_string(i);
            logger.log({ { support::log::Level::Debug, "qvxscan::scanner" }, message });
        }
    }).join();
    std::string before = host.log_text();
    // The flush runs on the main thread and puts the notice about dropped lines ahead of the
    // surviving ones.
    logger.flush();
    EXPECT_EQ(host.log_text().substr(before.size()),
              "Quorvex:WARN - 2 log lines of other threads were dropped: more than 3 waited for the main thread\n"
              "Quorvex:DEBUG - line 3\nQuorvex:DEBUG - line 4\nQuorvex:DEBUG - line 5\n");
}

} // namespace
} // namespace binding_testing
