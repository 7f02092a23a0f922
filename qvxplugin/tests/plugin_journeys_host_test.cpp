// What a user does in the plug-in's windows, step by step as scripts of the substitute host,
// with an X server of the test's own (the text fields' real clipboard) and a session bus with
// a stand-in file manager on it: the steps click widgets by what they show, type, and check
// texts (from the test variant's widget dump), the host's values and pixels.
#include "qvxplugin/tests/plugin_windows_fixture.h"
#include "simhost/testing/session_bus.h"
#include "simhost/testing/x_server.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace qvxplugin_testing {
namespace {

using simhost::display::Rect;
using simhost::testing::FakeFileManager;
using simhost::testing::SessionBus;
using simhost::testing::XServer;

// The scene behind the windows: a translucent black panel over it halves each channel.
constexpr std::array<float, 3> SCENE { 0.4f, 0.6f, 0.8f };

class PluginJourneys : public PluginWindowsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.running()) << "Xvfb did not start";
        ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
        ASSERT_TRUE(files.serving()) << "the stand-in file manager got no name on the bus";
        PluginWindowsTest::SetUp();
    }
    // The plug-in goes before its X server and its bus.
    void TearDown() override { host.reset(); }

    simhost::HostConfig config() override
    {
        auto c = PluginWindowsTest::config();
        c.display.scene_color = SCENE;
        return c;
    }

    // "left top" of the window titled so, moved by (dx, dy).
    static std::string corner(const Rect& r, int dx, int dy)
    {
        return std::to_string(r.left + dx) + " " + std::to_string(r.top + dy);
    }

    XServer x;
    SessionBus bus;
    FakeFileManager files { bus };
};

class PluginWatchJourney : public PluginJourneys {
protected:
    PluginWatchJourney() { watch_list = { "simhost/fixture/double" }; }
};

// From the saved watch list to a written value, and the watch window's place across a close.
TEST_F(PluginWatchJourney, AWatchedValueIsEditedFromItsLineAndTheWindowReopensWhereItWas)
{
    // The host's datarefs enter the catalogue in the first frame, after the watch window's
    // step: the next frame opens it.
    ASSERT_TRUE(run("open.txt", R"(frames 1
window Quorvex watch (1)
expect-text in "Quorvex watch" 2.25
click-widget in "Quorvex watch" simhost/fixture/double
frames 1
window Dataref double
expect-text in "Dataref double" Value: 2.25
click-widget in "Dataref double" 2.25
key a ctrl
type 3.5
key return
frames 2
expect-dataref simhost/fixture/double 3.5
expect-text in "Dataref double" Value: 3.5
expect-text in "Quorvex watch" 3.5
)"));

    // Hovered, the window takes the host's title bar, by which it is dragged.
    const auto before = window_titled("Quorvex watch");
    ASSERT_TRUE(before);
    ASSERT_TRUE(run("move.txt", "move " + corner(*before, 50, -5) + "\nframes 2\n"
                                    + "drag " + corner(*before, 50, 10) + " " + corner(*before, 250, -90)
                                    + "\nframes 2\n"));
    const auto moved = window_titled("Quorvex watch");
    ASSERT_TRUE(moved);
    EXPECT_EQ(std::pair(moved->left, moved->top), std::pair(before->left + 200, before->top - 100));

    ASSERT_TRUE(run("untick.txt", R"(click-widget in "Dataref double" Watch
frames 2
no-window Quorvex watch
click-widget in "Dataref double" Watch
frames 2
window Quorvex watch (1)
)"));
    const auto reopened = window_titled("Quorvex watch");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(std::pair(reopened->left, reopened->top), std::pair(moved->left, moved->top));
}

// The panel lets the scene through until the mouse is over it.
TEST_F(PluginWatchJourney, TheWatchPanelIsTranslucentAndOpaqueWhileHovered)
{
    host->run_frames(2);
    const auto panel = window_titled("Quorvex watch");
    ASSERT_TRUE(panel);
    // Inside the panel, right of the logo, where nothing is written.
    const std::string point = corner(*panel, panel->right - panel->left - 12, -8);
    auto half = [](float c) { return std::to_string(static_cast<int>(c * 255.0f / 2.0f + 0.5f)); };
    ASSERT_TRUE(run("translucent.txt", "expect-pixel " + point + " " + half(SCENE[0]) + " " + half(SCENE[1]) + " "
                                           + half(SCENE[2]) + " 3\n"));
    ASSERT_TRUE(run("hovered.txt", "move " + point + "\nframes 2\nexpect-pixel " + point + " 0 0 0 3\n"));
    // Away from it, the scene shows through again.
    ASSERT_TRUE(run("left.txt", "move 1200 50\nframes 2\nexpect-pixel " + point + " " + half(SCENE[0]) + " "
                                    + half(SCENE[1]) + " " + half(SCENE[2]) + " 3\n"));
}

// A value the ignore file withholds is loaded on request, and its ignore file shown.
TEST_F(PluginJourneys, AWithheldValueIsLoadedAndItsIgnoreFileShown)
{
    open("simhost/fixture/float");
    ASSERT_TRUE(run("withheld.txt", R"(window Dataref float
expect-text in "Dataref float" Value: ignored
click-widget in "Dataref float" Load value
frames 2
expect-text in "Dataref float" Value: 1.5
click-widget in "Dataref float" Sources (2)
frames 1
expect-text in "Dataref float" Resources/plugins/qvx_ignore.txt
)"));
    // The one Show button beside the ignore file's path.
    const auto widgets = simhost::parse_widget_dump(dump());
    const simhost::DumpedWidget* path = nullptr;
    for (const auto& w : widgets)
        if (w.text == "Resources/plugins/qvx_ignore.txt")
            path = &w;
    ASSERT_TRUE(path);
    const simhost::DumpedWidget* show = nullptr;
    for (const auto& w : widgets)
        if (w.kind == "button" && w.text == "Show" && w.bottom <= path->top + 30 && w.top >= path->bottom - 30)
            show = &w;
    ASSERT_TRUE(show) << dump();
    simhost::display::click((show->left + show->right) / 2, (show->top + show->bottom) / 2);
    host->run_frames(1);
    auto calls = files.wait_for_calls(1, std::chrono::seconds(5));
    ASSERT_EQ(calls.size(), 1u) << host->log_text();
    const std::string ignore_file = (sample_xplane() / "Resources" / "plugins" / "qvx_ignore.txt").lexically_normal().string();
    EXPECT_EQ(calls[0].uris, std::vector<std::string> { "file://" + ignore_file });
}

// The window of a deprecated name follows the catalogue to the dataref that replaces it.
TEST_F(PluginJourneys, LoadingDeprecatedDatarefsShowsTheNewRecord)
{
    open("sim/cockpit/autopilot/heading");
    ASSERT_TRUE(run("deprecated.txt", R"(window Dataref heading
expect-text in "Dataref heading" Value: deprecated
click-widget in "Dataref heading" Load all deprecated datarefs
frames 2
expect-text in "Dataref heading" writable float
expect-text in "Dataref heading" 0
)"));
    auto again = simhost::run_step(*host, "expect-text in \"Dataref heading\" Load all deprecated datarefs");
    EXPECT_FALSE(again) << "the deprecated record's button is still shown";
}

// Byte data is edited as text: what is typed after the value is kept, and a shorter text
// writes itself and one zero, nothing more.
TEST_F(PluginJourneys, ATailNumberIsEditedAsText)
{
    ASSERT_TRUE(run("set.txt", "set-dataref sim/aircraft/view/acf_tailnum N12345\nframes 1\n"));
    open("sim/aircraft/view/acf_tailnum");
    ASSERT_TRUE(run("tailnum.txt", R"(window Dataref acf_tailnum
click-widget in "Dataref acf_tailnum" N12345
key end
type 7
key return
frames 2
expect-bytes sim/aircraft/view/acf_tailnum "N123457\0"
expect-text in "Dataref acf_tailnum" N123457
key a ctrl
type N999
key return
frames 2
expect-bytes sim/aircraft/view/acf_tailnum "N999\x0057\0"
expect-text in "Dataref acf_tailnum" N999
)"));
}

// A command of Commands.txt run from its window: held, once, and both in its history.
TEST_F(PluginJourneys, ACommandIsHeldAndRunOnceAndBothAreInItsHistory)
{
    std::vector<XPLMCommandPhase> phases;
    host->set_xplane_command_handler("sim/operation/pause_toggle", [&](XPLMCommandPhase phase) {
        phases.push_back(phase);
        return 1;
    });
    // Commands.txt is read by the scan on the scanner thread.
    ASSERT_TRUE(run("scan.txt", "wait-log 600 Found command with name sim/operation/pause_toggle\n"));
    open("sim/operation/pause_toggle");
    ASSERT_TRUE(run("command.txt", R"(window Command pause_toggle
expect-text in "Command pause_toggle" Active: Never
expect-text in "Command pause_toggle" History (0)
press-widget in "Command pause_toggle" Activate while held
frames 3
expect-text in "Command pause_toggle" Active: Yes
release-widget in "Command pause_toggle" Activate while held
frames 1
expect-text in "Command pause_toggle" Active: No
click-widget in "Command pause_toggle" Activate once
frames 1
expect-text in "Command pause_toggle" History (2)
click-widget in "Command pause_toggle" History (2)
frames 1
)"));
    ASSERT_GE(phases.size(), 4u);
    EXPECT_EQ(phases.front(), xplm_CommandBegin);
    EXPECT_EQ(phases.back(), xplm_CommandEnd);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), xplm_CommandBegin), 2);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), xplm_CommandEnd), 2);
    // Two rows, the latest on top: the once action (no frame held), then the held one.
    std::vector<std::string> cells;
    int rows_depth = -1;
    for (const auto& w : simhost::parse_widget_dump(dump())) {
        if (w.kind == "rows")
            rows_depth = w.depth;
        else if (rows_depth >= 0 && w.depth <= rows_depth)
            rows_depth = -1;
        else if (rows_depth >= 0 && w.depth == rows_depth + 1)
            cells.push_back(w.text);
    }
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[0], "sim/operation/pause_toggle");
    EXPECT_EQ(cells[2], "0");
    EXPECT_EQ(cells[4], "sim/operation/pause_toggle");
    EXPECT_EQ(cells[6], "3");
}

} // namespace
} // namespace qvxplugin_testing
