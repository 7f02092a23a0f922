// The palette follows the host's version, read once.
#include "simhost/testing/host_test.h"

#include "zqxp/xplane_ui/style.h"
#include "zqxp/xplog.h"

namespace {

using namespace zqxp::xplane_ui;
using namespace simhost::testing;

using ChromeStyleHost = HostFixture;

// Starts from the common test configuration, so the version is the only thing set differently.
simhost::HostConfig with_version(int version)
{
    auto config = test_config();
    config.xplane_version = version;
    return config;
}

TEST_F(ChromeStyleHost, TheHostVersionIsReadOnceAndLogged)
{
    // A separate object from the process-wide CHROME_STYLE, so its first get() happens in this
    // test.
    LazyChromeStyle style;
    simhost::Host& first = start_host(with_version(11500));
    ASSERT_TRUE(zqxp::xplog::init_xplog("Quorvex").has_value());
    EXPECT_EQ(style.get(), ChromeStyle::XPlane11);
    EXPECT_EQ(style.get(), ChromeStyle::XPlane11);
    // Counted before get_chrome_colors() is called, since that asks through its own object and may
    // log the line again.
    EXPECT_EQ(count_of(first.log_text(), "Quorvex:TRACE - XP version: 11500, XPLM version: 400\n"), 1);

    // The process-wide palette, the first time it is asked for in this process.
    const ChromeColor button { 0.0f, 122 / 255.0f, 186 / 255.0f };
    EXPECT_EQ(get_chrome_colors()[4], button);

    // 12000 would map to Other, so XPlane11 below shows that the stored answer is used.
    simhost::Host& later = start_host(with_version(12000));
    EXPECT_EQ(style.get(), ChromeStyle::XPlane11) << "never asked again";
    EXPECT_EQ(count_of(later.log_text(), "XP version"), 0);
    EXPECT_EQ(&get_chrome_colors(), &chrome_colors_for(ChromeStyle::XPlane11));
}

} // namespace
