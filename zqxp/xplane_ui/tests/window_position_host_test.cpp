// The placing rules read the host's monitors, desktop and VR flag.
#include "simhost/testing/host_test.h"

#include "zqxp/xplane_ui/window_position.h"

namespace {

using namespace zqxp::xplane_ui;
using namespace simhost::testing;

using WindowPositionHost = HostFixture;

simhost::HostConfig two_monitors(bool vr_enabled)
{
    auto config = test_config();
    // Rectangles are written left, top, right, bottom with y growing upwards, so { 0, 1080, 3840,
    // 0 } is 3840 wide and 1080 high.
    config.display.desktop = { 0, 1080, 3840, 0 };
    config.display.full_screen_monitors = { { 0, 1080, 1920, 0 }, { 1920, 1080, 3840, 0 } };
    // One 2560 x 1440 monitor, unlike either full-screen one, so a mix-up of the two lists shows
    // in the results.
    config.display.os_monitors = { { 0, 1440, 2560, 0 } };
    config.display.vr_enabled = vr_enabled;
    return config;
}

TEST_F(WindowPositionHost, RulesReadTheHostsMonitorsAndVrFlag)
{
    start_host(two_monitors(false));
    const Screens screens = Screens::from_host();
    EXPECT_EQ(screens.global_monitors,
              (std::vector<Monitor> { { 0, { 0, 1080, 1920, 0 } }, { 1, { 1920, 1080, 3840, 0 } } }));
    EXPECT_EQ(screens.global_desktop, (RectI32 { 0, 1080, 3840, 0 }));
    EXPECT_EQ(screens.os_monitors, (std::vector<Monitor> { { 0, { 0, 1440, 2560, 0 } } }));
    EXPECT_EQ(vr_enabled_from_host(), false);

    const WindowPosition vr = WindowPosition::Vr { { 400, 300 } };
    EXPECT_EQ(vr.move_if_no_vr(), (WindowPosition(WindowPosition::Simulator { { 760, 690, 1160, 390 } })));
    EXPECT_EQ((WindowPosition(WindowPosition::Simulator { { 1820, 500, 2020, 300 } })).moved_to_monitor(),
              (WindowPosition(WindowPosition::Simulator { { 1920, 500, 2120, 300 } })));
    // The OS monitor's centre is (1280, 720). Half of 301 rounds down to 150, giving 1130..1430,
    // and 720 plus and minus 100 gives 820..620.
    EXPECT_EQ((WindowPosition(WindowPosition::Os { { 0, 200, 301, 0 } })).centered_on_monitor(),
              (WindowPosition(WindowPosition::Os { { 1130, 820, 1430, 620 } })));

    // A second start with VR on: the same position value now stays as it is, so the flag is read
    // at the call.
    start_host(two_monitors(true));
    EXPECT_EQ(vr_enabled_from_host(), true);
    EXPECT_EQ(vr.move_if_no_vr(), vr);
}

} // namespace
