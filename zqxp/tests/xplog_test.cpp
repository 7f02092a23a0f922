// The host-log logger. The facade's logger is process-wide and installed once, so the
// whole sequence is one test.
#include "simhost/testing/host_test.h"

#include "zqxp/xplog.h"

namespace binding_testing {
namespace {

using namespace simhost::testing;

using XpLog = HostFixture;

TEST_F(XpLog, LinesNulMessagesAndASecondInstallation)
{
    simhost::Host& host = start_host(test_config());
    ASSERT_TRUE(zqxp::xplog::init_xplog("Quorvex").has_value());
    EXPECT_EQ(support::log::max_level(), support::log::Level::Trace);

    struct Row {
        const char* name;
        std::function<void()> log;
        const char* line;
    };
    const Row rows[] = {
        { "info", [] { QVX_INFO("Version {}", "2.5.0-b1"); }, "Quorvex:INFO - Version 2.5.0-b1\n" },
        { "every level", [] { QVX_WARN("w"); }, "Quorvex:WARN - w\n" },
        { "trace", [] { QVX_TRACE("t {}", 1); }, "Quorvex:TRACE - t 1\n" },
        { "NUL in the message", [] { QVX_ERROR("a{}b", std::string(1, '\0')); }, "[xplm] Invalid debug message\n" },
        { "already ends in a line feed", [] { QVX_DEBUG("x\n"); }, "Quorvex:DEBUG - x\n\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string before = host.log_text();
        row.log();
        EXPECT_EQ(host.log_text().substr(before.size()), row.line);
    }

    support::log::set_max_level(support::log::Level::Info);
    std::string before = host.log_text();
    ASSERT_TRUE(zqxp::xplog::init_xplog("Other").has_value());
    EXPECT_EQ(support::log::max_level(), support::log::Level::Trace);
    EXPECT_EQ(host.log_text().substr(before.size()),
              "Quorvex:TRACE - Failed to set logger; perhaps we already have one? Reason: attempted to set a "
              "logger after the logging system was already initialized\n");
}

} // namespace
} // namespace binding_testing
