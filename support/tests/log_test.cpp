/*
 * Checks the logging front end through a logger that copies each record into a list the tests read
 * back. The list, the installed logger and the maximum level belong to the whole process, so a
 * test that reads the list first makes sure a logger is in, empties the list and sets the level it
 * needs. Two argument types stand in for costly and failing formatting.
 */
#include "support/log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <vector>

using namespace support::log;

namespace {

struct Captured {
    Level level;
    std::string target;
    std::string message;
};

std::vector<Captured>& captured()
{
    static std::vector<Captured> records;
    return records;
}

class CapturingLogger final : public Logger {
public:
    bool enabled(const Metadata&) const override { return true; }
    void log(const Record& r) override
    {
        // Copied into strings of its own, so a record can still be read after the call that logged
        // it has returned.
        captured().push_back({ r.metadata.level, std::string(r.metadata.target), std::string(r.message) });
    }
    void flush() override { }
};

// The static's initialiser runs once per process, because a second set_logger() would be refused
// while the first logger is in. Its outcome is kept, so a failed installation fails each test that
// calls this.
void install_once()
{
    static bool done = [] { return set_logger(std::make_unique<CapturingLogger>()).has_value(); }();
    ASSERT_TRUE(done);
}

// An argument that counts how often it is formatted.
struct Counted {
    static inline int formatted = 0;
};

// An argument whose formatting fails.
struct Unformattable { };

} // namespace

template<>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
    auto format(const Counted&, fmt::format_context& ctx) const
    {
        ++Counted::formatted;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

template<>
struct fmt::formatter<Unformattable> : fmt::formatter<std::string_view> {
    // The return type is spelled out because a body that only throws would make plain auto deduce
    // void.
    auto format(const Unformattable&, fmt::format_context&) const -> fmt::format_context::iterator
    {
        throw std::runtime_error("cannot format");
    }
};

TEST(Log, TargetsFollowTheSourcePath)
{
    // For "xplm-zq/data_access.cpp" the extension goes, the hyphen becomes an underscore and the
    // slash becomes "::".
    struct Case {
        const char* file;
        const char* target;
    };
    for (auto c : {
             Case { "qvxscan/plan/initial.cpp", "qvxscan::plan::initial" },
             Case { "xplm-zq/data_access.cpp", "xplm_zq::data_access" },
             Case { "zqxp/xplog.h", "zqxp::xplog" },
             Case { "./support/log.cpp", "support::log" },
             // Paths the build's prefix map missed: absolute, or relative to a build folder.
             Case { "/home/user/src/quorvex/qvxscan/plan/initial.cpp", "qvxscan::plan::initial" },
             Case { "/home/user/src/quorvex/xplm-zq/xplm/data_access.cpp", "xplm_zq::xplm::data_access" },
             Case { "/home/user/src/quorvex/support/tests/log_test.cpp", "support::tests::log_test" },
             Case { "../../zqxp/xplog.cpp", "zqxp::xplog" },
             Case { "../quorvex/simhost/host.cpp", "simhost::host" },
             // Outside every source folder only the file's name is left.
             Case { "/usr/include/fmt/format.h", "format" },
             Case { "log.cpp", "log" },
         }) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(target_from_file(c.file), c.target);
    }
}

TEST(Log, RecordsAboveTheMaximumLevelAreDroppedUnformatted)
{
    install_once();
    captured().clear();
    set_max_level(Level::Info);
    Counted::formatted = 0;
    QVX_INFO("Version {}", "2.5.0-b1");
    QVX_DEBUG("not shown {}", Counted {});
    write_to(Level::Trace, "elsewhere", "not shown {}", Counted {});
    EXPECT_EQ(Counted::formatted, 0);
    set_max_level(Level::Trace);
    QVX_TRACE("shown {}", Counted {});
    EXPECT_EQ(Counted::formatted, 1);
    // Four messages were sent and two arrive: the Info one, and the Trace one sent after the
    // maximum was raised.
    ASSERT_EQ(captured().size(), 2u);
    EXPECT_EQ(captured()[0].message, "Version 2.5.0-b1");
    EXPECT_EQ(captured()[0].target, "support::tests::log_test");
    EXPECT_EQ(captured()[1].level, Level::Trace);
    EXPECT_EQ(captured()[1].message, "shown counted");
}

TEST(Log, AMessageThatCannotBeFormattedIsLoggedAsAFixedText)
{
    install_once();
    captured().clear();
    set_max_level(Level::Trace);
    QVX_WARN("value {}", Unformattable {});
    // The same failure by the other way in, where the caller names the target itself.
    write_to(Level::Warn, "elsewhere", "value {}", Unformattable {});
    ASSERT_EQ(captured().size(), 2u);
    for (const auto& record : captured()) {
        SCOPED_TRACE(record.target);
        EXPECT_EQ(record.message, "[log message could not be formatted]");
    }
    EXPECT_EQ(captured()[1].target, "elsewhere");
}

TEST(Log, SecondLoggerIsRefused)
{
    install_once();
    auto second = set_logger(std::make_unique<CapturingLogger>());
    EXPECT_FALSE(second);
}

TEST(Log, ReleasedLoggerDropsRecordsAndMakesRoomForANewOne)
{
    install_once();
    captured().clear();
    release_logger();
    // With every level let through, only the missing logger can account for the empty list.
    set_max_level(Level::Trace);
    QVX_INFO("dropped");
    EXPECT_TRUE(captured().empty());
    // install_once() will not install again, so this logger also serves tests that run later in
    // the process.
    ASSERT_TRUE(set_logger(std::make_unique<CapturingLogger>()));
    QVX_INFO("kept");
    ASSERT_EQ(captured().size(), 1u);
    EXPECT_EQ(captured()[0].message, "kept");
}
