// The plug-in's windows in the substitute host, opened through the test variant's messages
// (qvxplugin/testing/messages.h): what a stop leaves behind, and a reload after it.
#include "qvxplugin/tests/plugin_windows_fixture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace qvxplugin_testing {
namespace {

using namespace simhost::testing;
namespace msg = qvxplugin::testing;

std::size_t count(const std::string& text, std::string_view part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class PluginWindows : public PluginWindowsTest {};

// Open windows hold themselves alive: the stop must close them, or their host windows (and,
// through them, the catalogue's command handlers) outlive the plug-in, which the host reports
// (any report fails the test): the About, watch, dataref and command windows, the last with
// its command held by the button under the mouse, which the stop must end.
TEST_F(PluginWindows, StopClosesEveryOpenWindowAndAReloadStartsClean)
{
    std::istringstream scan("wait-log 600 Found command with name sim/operation/pause_toggle\n");
    auto scanned = simhost::run_script(*host, scan, "scan.txt");
    ASSERT_TRUE(scanned) << scanned.error().full();
    std::vector<XPLMCommandPhase> phases;
    host->set_xplane_command_handler("sim/operation/pause_toggle", [&](XPLMCommandPhase phase) {
        phases.push_back(phase);
        return 1;
    });
    send(msg::MSG_OPEN_ABOUT);
    send(msg::MSG_OPEN_ABOUT);
    open("simhost/fixture/float_array");
    open("sim/operation/pause_toggle");
    host->run_frames(2);
    ASSERT_EQ(simhost::display::windows().size(), 5u) << host->log_text(); // the watch window too
    auto held = simhost::run_step(*host, "press-widget in \"Command pause_toggle\" Activate while held");
    ASSERT_TRUE(held) << held.error().full();
    host->run_frames(1);
    ASSERT_EQ(phases.front(), xplm_CommandBegin);

    host->unload_plugin(id);
    EXPECT_TRUE(simhost::display::windows().empty());
    EXPECT_EQ(phases.back(), xplm_CommandEnd);
    simhost::display::mouse_up(0, 0);

    // The watch list was saved at the stop, so the watch window is back.
    load();
    send(msg::MSG_OPEN_ABOUT);
    host->run_frames(2);
    EXPECT_EQ(simhost::display::windows().size(), 2u);
    host->unload_plugin(id);
    EXPECT_TRUE(simhost::display::windows().empty());

    // The host's own reload (XPLMReloadPlugins) stops and starts it in one go.
    load();
    open("simhost/fixture/float_array");
    std::istringstream reload(R"(window Dataref float_array
reload-plugins
frames 2
no-window Dataref float_array
window Quorvex watch (1)
)");
    auto reloaded = simhost::run_script(*host, reload, "reload.txt");
    EXPECT_TRUE(reloaded) << reloaded.error().full();
    open("simhost/fixture/float_array");
    EXPECT_EQ(simhost::display::windows().size(), 2u) << host->log_text();
}

// Each window's tree, so scripts find widgets by what they show and check texts exactly.
TEST_F(PluginWindows, TheDumpGivesEveryWindowsWidgetsWithWhatTheyShow)
{
    send(msg::MSG_OPEN_ABOUT);
    host->run_frames(2);
    const std::string text = dump();
    // The watch window first (it opened first), then the About window, each with its root.
    ASSERT_EQ(count(text, "window "), 2u) << text;
    ASSERT_GT(text.find("Quorvex 2.5.0-b1"), text.rfind("window ")) << text;

    const auto widgets = simhost::parse_widget_dump(text);
    auto find = [&](std::string_view shown) -> const simhost::DumpedWidget* {
        for (const auto& w : widgets)
            if (w.text == shown)
                return &w;
        return nullptr;
    };
    const auto* name = find("Quorvex 2.5.0-b1");
    const auto* link = find("quorvex.tavrenko.com");
    ASSERT_TRUE(name && link) << text;
    EXPECT_EQ(name->kind, "text");
    EXPECT_EQ(link->kind, "button");
    EXPECT_GT(name->depth, 0);
    EXPECT_FALSE(link->focus);
    // In the host window's coordinates: inside the About window, the link below the name
    // line (y grows upwards).
    std::optional<simhost::display::Rect> about;
    for (auto window : simhost::display::windows())
        if (simhost::display::window_title(window) == "About Quorvex")
            about = simhost::display::window_geometry(window);
    ASSERT_TRUE(about);
    EXPECT_TRUE(link->left > about->left && link->right < about->right && link->top < about->top
                && link->bottom > about->bottom)
        << text;
    EXPECT_LE(link->top, name->bottom);
    // A widget without a description of its own is named by its class.
    EXPECT_NE(text.find("\tSVGImageWidget\t"), std::string::npos) << text;
}

// The scenario steps that journeys use, against the real windows.
TEST_F(PluginWindows, ScriptsFindWindowsTextsAndPixels)
{
    send(msg::MSG_OPEN_ABOUT);
    host->run_frames(2);
    const auto widgets = simhost::parse_widget_dump(dump());
    auto name = std::find_if(widgets.begin(), widgets.end(), [](const auto& w) { return w.text == "Quorvex 2.5.0-b1"; });
    ASSERT_NE(name, widgets.end());
    const std::string middle = std::to_string((name->left + name->right) / 2) + " " + std::to_string((name->top + name->bottom) / 2);

    std::istringstream script("window About Quorvex\n"
                              "expect-text Quorvex 2.5.0-b1\n"
                              "expect-pixel 1 1 0 0 0\n"); // the desktop, outside every window
    auto ran = simhost::run_script(*host, script, "about.txt");
    EXPECT_TRUE(ran) << ran.error().full();

    // The panel is not the desktop's black.
    auto drawn = simhost::run_step(*host, "expect-pixel " + middle + " 0 0 0 8");
    ASSERT_FALSE(drawn);
    EXPECT_NE(drawn.error().full().find(", but it is "), std::string::npos) << drawn.error().full();

    auto missing = simhost::run_step(*host, "expect-text Quorvex 2.5.0");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().full().find("\"Quorvex 2.5.0-b1\""), std::string::npos) << missing.error().full();
}

// The shipped plug-in carries none of the test messages.
TEST_F(PluginWindows, TheShippedPluginAnswersNoTestMessage)
{
    host->unload_plugin(id);
    load(SHIPPED);
    send(msg::MSG_OPEN_ABOUT);
    host->run_frames(1);
    EXPECT_EQ(simhost::display::windows().size(), 1u); // the watch window alone
    EXPECT_EQ(dump(), "");
}

} // namespace
} // namespace qvxplugin_testing
