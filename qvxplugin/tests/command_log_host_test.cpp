// The command log window of the test variant of the plug-in in the substitute host with
// OpenGL, opened as the user's last run left it (quorvex.json): where it and the watch window
// reopen after a stop, and screenshots with rows and a bar in both palettes and in Spanish.
#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/testing/messages.h"
#include "qvxplugin/tests/intake_wait.h"
#include "simhost/display.h"
#include "simhost/scenario.h"
#include "simhost/testing/host_test.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qvxplugin_testing {
namespace {

using namespace simhost::testing;
namespace display = simhost::display;
using qvxplugin::prefs::QVXCommandLogWindowPosition;
using qvxplugin::prefs::QVXCommandLogWindowPrefs;
using qvxplugin::prefs::QVXPrefs;
using Rgb = std::array<unsigned char, 3>;

const std::filesystem::path QUORVEX = QUORVEX_TESTING_XPL;

constexpr const char* PAUSE = "sim/operation/pause_toggle";
constexpr const char* FLAPS = "sim/flight_controls/flaps_down";

std::filesystem::path prefs_file() { return sample_xplane() / "Output" / "preferences" / "quorvex.json"; }

QVXPrefs saved_prefs()
{
    auto read = QVXPrefs::load(prefs_file());
    EXPECT_TRUE(read) << read.error().full();
    return read ? *read : QVXPrefs {};
}

void write_prefs(const QVXPrefs& settings)
{
    std::filesystem::create_directories(prefs_file().parent_path());
    std::ofstream(prefs_file(), std::ios::binary | std::ios::trunc) << settings.to_json();
}

// Drags a decorated window by its title bar.
void drag_title_bar(XPLMWindowID window, int dx, int dy)
{
    const auto g = *display::window_geometry(window);
    const int x = g.left + 30;
    const int y = g.top + display::TITLE_BAR_HEIGHT / 2;
    display::mouse_down(x, y);
    display::mouse_drag(x + dx, y + dy);
    display::mouse_up(x + dx, y + dy);
}

class CommandLogHost : public HostFixture {
protected:
    void start(QVXPrefs settings, int xplane_version = 12100, int language = xplm_Language_English)
    {
        settings.debug_mode = settings.debug_trace = true;
        write_prefs(settings);
        auto config = test_config(/*opengl=*/true);
        config.xplane_version = xplane_version;
        config.language = language;
        start_host(config);
        load();
    }
    void load()
    {
        auto loaded = host->load_plugin(QUORVEX);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
        ASSERT_EQ(host->plugin_identity(id)->start_result, 1) << host->log_text();
        host->run_frames(2);
    }
    // The start-up scans taken in: the host's commands are in the catalogue, watched.
    void wait_for_scans()
    {
        auto scanned = qvxplugin_testing::wait_for_scans(*host);
        ASSERT_TRUE(scanned.has_value()) << scanned.error().full() << "\n" << host->log_text();
    }
    std::string dump()
    {
        auto path = test_folder() / "widgets.txt";
        std::filesystem::remove(path);
        std::string text = path.string();
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, static_cast<int>(qvxplugin::testing::MSG_DUMP_WIDGETS),
                              text.data());
        std::ifstream in(path, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        return read.str();
    }

    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

// A quorvex.json that saved the command log window (without a place) and a watch list opens
// both at the start; the places they are moved to are saved at the stop and the next start
// reopens them there; a watch window popped out to an OS window is saved without a place.
TEST_F(CommandLogHost, TheCommandLogAndTheWatchWindowReopenWhereTheyWereLeft)
{
    QVXPrefs settings;
    settings.watch_list = { "sim/cockpit/autopilot/heading" };
    settings.command_log_window = QVXCommandLogWindowPrefs {};
    start(settings);
    auto log = display::window_titled("Command history (");
    auto watch = display::window_titled("Quorvex watch (");
    ASSERT_TRUE(log && watch) << host->log_text();

    // The command log by its title bar; the watch window once the mouse near it shows its chrome.
    drag_title_bar(*log, 40, -30);
    const auto moved_log = *display::window_geometry(*log);
    const auto w = *display::window_geometry(*watch);
    display::mouse_move(w.left + 5, w.top - 5);
    host->run_frames(1);
    watch = display::window_titled("Quorvex watch (");
    ASSERT_TRUE(watch);
    drag_title_bar(*watch, 60, -20);
    host->run_frames(1);
    const auto moved_watch = *display::window_geometry(*display::window_titled("Quorvex watch ("));
    ASSERT_NE(moved_watch.left, w.left) << "the watch window moved";

    host->unload_plugin(id);
    const auto saved = saved_prefs();
    ASSERT_TRUE(saved.command_log_window && saved.command_log_window->window);
    EXPECT_EQ(*saved.command_log_window->window,
              (QVXCommandLogWindowPosition { moved_log.left, moved_log.top, moved_log.right, moved_log.bottom }));
    ASSERT_TRUE(saved.watch_window && saved.watch_window->window);
    EXPECT_EQ(saved.watch_window->window->left, moved_watch.left);
    EXPECT_EQ(saved.watch_window->window->top, moved_watch.top);

    display::mouse_move(1200, 50); // far from the watch window: no chrome
    load();
    ASSERT_TRUE(display::window_titled("Command history (") && display::window_titled("Quorvex watch ("));
    EXPECT_EQ(display::window_geometry(*display::window_titled("Command history (")), moved_log);
    const auto reopened_watch = *display::window_geometry(*display::window_titled("Quorvex watch ("));
    EXPECT_EQ(reopened_watch.left, moved_watch.left);
    EXPECT_EQ(reopened_watch.top, moved_watch.top);

    display::user_pop_out(*display::window_titled("Quorvex watch ("));
    host->run_frames(1);
    host->unload_plugin(id);
    const auto popped = saved_prefs();
    ASSERT_TRUE(popped.watch_window);
    EXPECT_FALSE(popped.watch_window->window) << "a popped-out window is saved without a rectangle";
    EXPECT_TRUE(popped.command_log_window && popped.command_log_window->window);
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

// The command log with two rows, the newer (held for 30 frames) selected, and its bar, in each palette and in
// Spanish: written into the test's folder for a look, and probed.
TEST_F(CommandLogHost, ScreenshotsWithRowsAndABarInBothPalettesAndInSpanish)
{
    struct Variant {
        const char* name;
        int version;
        int language;
        const char* title;
        const char* activate;
    };
    const Variant variants[] = {
        { "11", 11550, xplm_Language_English, "Command history (", "Activate" },
        { "12", 12100, xplm_Language_English, "Command history (", "Activate" },
        { "12-es", 12100, xplm_Language_Spanish, "Historial de comandos (", "Activar" },
    };
    std::vector<Rgb> highlights;
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        QVXPrefs settings;
        settings.command_log_window = QVXCommandLogWindowPrefs { QVXCommandLogWindowPosition { 100, 700, 700, 400 } };
        start(settings, v.version, v.language);
        wait_for_scans();
        ASSERT_TRUE(host->command_once(PAUSE));
        ASSERT_TRUE(host->command_begin(FLAPS));
        host->run_frames(30);
        ASSERT_TRUE(host->command_end(FLAPS));
        host->run_frames(2);
        const auto log = display::window_titled(v.title);
        ASSERT_TRUE(log) << host->log_text();
        EXPECT_EQ(display::window_title(*log).value_or(""), std::string(v.title) + "2)");

        // The newest row, just under the header.
        const auto g = *display::window_geometry(*log);
        const int row_y = g.top - 26;
        display::click(g.left + 300, row_y);
        host->run_frames(2);
        auto shown = simhost::run_step(*host, std::string("expect-text ") + v.activate);
        EXPECT_TRUE(shown) << shown.error().full() << "\n" << dump();
        const auto path = test_folder() / (std::string("command_log_") + v.name + ".png");
        ASSERT_TRUE(display::save_screenshot(path));

        // The selected row is drawn in the highlight, unlike the list's background below the
        // rows; the highlight differs between the palettes.
        const Rgb highlight = display::pixel(g.left + 300, row_y).value_or(Rgb {});
        const Rgb below = display::pixel(g.left + 300, row_y - 60).value_or(Rgb {});
        EXPECT_FALSE(near(highlight, below, 4)) << "the selected row stands out";
        highlights.push_back(highlight);
        host->unload_plugin(id);
    }
    ASSERT_EQ(highlights.size(), 3u);
    EXPECT_FALSE(near(highlights[0], highlights[1], 4)) << "X-Plane 11's palette is not 12's";
}

} // namespace
} // namespace qvxplugin_testing
