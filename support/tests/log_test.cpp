#include "support/log.h"

#include <gtest/gtest.h>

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
        captured().push_back({ r.metadata.level, std::string(r.metadata.target), std::string(r.message) });
    }
    void flush() override { }
};

void install_once()
{
    static bool done = [] { return set_logger(std::make_unique<CapturingLogger>()).has_value(); }();
    ASSERT_TRUE(done);
}

} // namespace

TEST(Log, TargetsFollowTheSourcePath)
{
    struct Case {
        const char* file;
        const char* target;
    };
    for (auto c : {
             Case { "qvxscan/plan/initial.cpp", "qvxscan::plan::initial" },
             Case { "xplm-zq/data_access.cpp", "xplm_zq::data_access" },
             Case { "zqxp/xplog.h", "zqxp::xplog" },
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
    QVX_INFO("Version {}", "2.5.0-b1");
    QVX_DEBUG("not shown {}", 1);
    set_max_level(Level::Trace);
    QVX_TRACE("shown");
    ASSERT_EQ(captured().size(), 2u);
    EXPECT_EQ(captured()[0].message, "Version 2.5.0-b1");
    EXPECT_EQ(captured()[0].target, "support::tests::log_test");
    EXPECT_EQ(captured()[1].level, Level::Trace);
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
    set_max_level(Level::Trace);
    QVX_INFO("dropped");
    EXPECT_TRUE(captured().empty());
    ASSERT_TRUE(set_logger(std::make_unique<CapturingLogger>()));
    QVX_INFO("kept");
    ASSERT_EQ(captured().size(), 1u);
    EXPECT_EQ(captured()[0].message, "kept");
}
