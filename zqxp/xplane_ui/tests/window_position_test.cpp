/*
 * Checks the rules that place a window against screen data passed in by hand, so no case depends
 * on a running host. Tables pair a position with the one expected after sliding it onto a monitor,
 * centring it there, or taking it out of VR. Simulator windows are placed on the global monitors,
 * or on the desktop if there are none, while OS windows use only the OS monitors and otherwise
 * stay put. The extreme cases pin down the 64-bit arithmetic behind areas and centres.
 */
#include "zqxp/xplane_ui/window_position.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace zqxp::xplane_ui;
using Sim = WindowPosition::Simulator;
using Os = WindowPosition::Os;
using Vr = WindowPosition::Vr;

// Two monitors side by side, listed by the host in reverse index order.
const Screens TWO_MONITORS {
    .global_monitors = { { 1, { 1920, 1080, 3840, 0 } }, { 0, { 0, 1080, 1920, 0 } } },
    .global_desktop = { 0, 1080, 3840, 0 },
    .os_monitors = { { 0, { 0, 1080, 1920, 0 } } },
};
// Both monitor lists stay empty. The desktop starts at a negative x, so its centre is x = 0 and
// not half its width of 3840.
const Screens NO_MONITORS { .global_desktop = { -1920, 1080, 1920, 0 } };

TEST(WindowPosition, MovedToMonitorSlidesTheWindowOntoTheBestMonitor)
{
    struct Row {
        const char* name;
        Screens screens;
        WindowPosition in, out;
    };
    // The largest overlap wins, and equal overlaps go to the higher index whatever the list order.
    // A window at 1800..2000 covers 120 columns of monitor 0 and 80 of monitor 1, so it slides
    // left by 80 to 1720..1920. Off every monitor both overlaps are 0, which is a tie too: monitor
    // 1, with the left edge at 3840 - 200 = 3640.
    const Row rows[] = {
        { "overlaps 120 x 200 and 80 x 200: monitor 0", TWO_MONITORS, Sim { { 1800, 500, 2000, 300 } },
          Sim { { 1720, 500, 1920, 300 } } },
        { "a tie goes to monitor 1", TWO_MONITORS, Sim { { 1820, 500, 2020, 300 } }, Sim { { 1920, 500, 2120, 300 } } },
        { "off every monitor: the highest index", TWO_MONITORS, Sim { { 5000, 500, 5200, 300 } },
          Sim { { 3640, 500, 3840, 300 } } },
        { "inside: unchanged", TWO_MONITORS, Sim { { 100, 500, 300, 300 } }, Sim { { 100, 500, 300, 300 } } },
        { "wider than the monitor: exactly as wide", TWO_MONITORS, Sim { { -100, 500, 2400, 300 } },
          Sim { { 0, 500, 1920, 300 } } },
        { "below and above: covers the height", TWO_MONITORS, Sim { { 100, 1200, 300, -50 } }, Sim { { 100, 1080, 300, 0 } } },
        { "sticking out at the top", TWO_MONITORS, Sim { { 100, 1100, 300, 900 } }, Sim { { 100, 1080, 300, 880 } } },
        { "a stored inverted rectangle is normalised first", TWO_MONITORS, Sim { { 2000, 300, 1800, 500 } },
          Sim { { 1720, 500, 1920, 300 } } },
        { "no monitors: the desktop", NO_MONITORS, Sim { { 1800, 500, 2000, 300 } }, Sim { { 1720, 500, 1920, 300 } } },
        { "an OS window on the OS monitors", TWO_MONITORS, Os { { 1800, 500, 2000, 300 } }, Os { { 1720, 500, 1920, 300 } } },
        { "an OS window with no OS monitor: unchanged", NO_MONITORS, Os { { 5000, 500, 5200, 300 } },
          Os { { 5000, 500, 5200, 300 } } },
        { "VR: unchanged", TWO_MONITORS, Vr { { 400, 300 } }, Vr { { 400, 300 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.in.moved_to_monitor(row.screens), row.out);
    }
}

TEST(WindowPosition, CenteredOnMonitorKeepsTheSize)
{
    struct Row {
        const char* name;
        Screens screens;
        WindowPosition in, out;
    };
    // The result is the centre plus and minus half the size, rounded down. Monitor 1's centre is
    // (2880, 540) and half of 301 is 150, hence 2730..3030.
    const Row rows[] = {
        { "301 x 200 over monitor 1: one pixel narrower", TWO_MONITORS, Sim { { 2000, 500, 2301, 300 } },
          Sim { { 2730, 640, 3030, 440 } } },
        { "no monitors: the desktop, centred on x = 0", NO_MONITORS, Sim { { 100, 200, 300, 0 } },
          Sim { { -100, 640, 100, 440 } } },
        { "an OS window with no OS monitor: unchanged", NO_MONITORS, Os { { 1, 2, 3, 0 } }, Os { { 1, 2, 3, 0 } } },
        { "an OS window", TWO_MONITORS, Os { { 1, 2, 3, 0 } }, Os { { 959, 541, 961, 539 } } },
        { "VR: unchanged", TWO_MONITORS, Vr { { 400, 300 } }, Vr { { 400, 300 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.in.centered_on_monitor(row.screens), row.out);
    }
}

TEST(WindowPosition, AreasAndCentresDoNotOverflow)
{
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    // An overlap of 2e9 x 4e9 (8e18) fits no 32-bit number; a 100 x 10 one must not beat it.
    const Screens huge { .global_monitors = { { 0, { -2'000'000'000, 2'000'000'000, 0, -2'000'000'000 } },
                                              { 1, { 0, 10, 100, 0 } } } };
    // The height, 4e9, is already past 32 bits. The width is 2'000'000'100 and monitor 0's centre
    // is x = -1e9, so the edges are -1e9 minus and plus 1'000'000'050.
    const WindowPosition w = Sim { { -2'000'000'000, 2'000'000'000, 100, -2'000'000'000 } };
    EXPECT_EQ(best_monitor(std::get<Sim>(w.value).rect, huge.global_monitors)->index, 0);
    EXPECT_EQ(w.centered_on_monitor(huge), (WindowPosition(Sim { { -2'000'000'050, 2'000'000'000, 50, -2'000'000'000 } })));

    // The whole 32-bit plane as the desktop: its centre is (-1, -1), computed in 64 bits.
    const Screens everything { .global_desktop = { MIN, MAX, MAX, MIN } };
    // The centre rounds down and not towards zero: (MIN + MAX) / 2 is -0.5 and becomes -1, so x
    // runs from -1 - 10 to -1 + 10. A centre of 0 would give -10..10.
    EXPECT_EQ((WindowPosition(Sim { { 0, 10, 20, 0 } })).centered_on_monitor(everything),
              (WindowPosition(Sim { { -11, 4, 9, -6 } })));
    // A window as large as the plane, centred on monitor 1 (a tie): the edges past the
    // range saturate instead of wrapping.
    EXPECT_EQ((WindowPosition(Sim { { MIN, MAX, MAX, MIN } })).centered_on_monitor(TWO_MONITORS),
              (WindowPosition(Sim { { 2880 - MAX, MAX, MAX, 540 - MAX } })));
}

TEST(WindowPosition, AVrPositionWhileVrIsOffBecomesACentredWindow)
{
    struct Row {
        const char* name;
        WindowPosition in;
        std::optional<bool> vr_enabled;
        WindowPosition out;
    };
    // The 400 x 300 window lands around (960, 540), the centre of monitor 0. Only a flag known to
    // be false moves it; an empty one leaves it in VR.
    const Row rows[] = {
        { "VR off", Vr { { 400, 300 } }, false, Sim { { 760, 690, 1160, 390 } } },
        { "VR on: stays in VR", Vr { { 400, 300 } }, true, Vr { { 400, 300 } } },
        { "no VR flag: unchanged", Vr { { 400, 300 } }, std::nullopt, Vr { { 400, 300 } } },
        { "not a VR position", Sim { { 1, 2, 3, 0 } }, false, Sim { { 1, 2, 3, 0 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.in.move_if_no_vr(row.vr_enabled, TWO_MONITORS), row.out);
    }
}

} // namespace
