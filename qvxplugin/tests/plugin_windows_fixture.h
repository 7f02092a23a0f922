// The test variant of the plug-in (quorvex_testing.xpl) in the substitute host with OpenGL,
// on a copy of the sample X-Plane folder whose quorvex.json holds a watch list, so the watch
// window opens at the first frame. Tests drive it through its messages
// (qvxplugin/testing/messages.h) and scenario steps (simhost/scenario.h).
#pragma once

#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/testing/messages.h"
#include "simhost/display.h"
#include "simhost/scenario.h"
#include "simhost/testing/host_test.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qvxplugin_testing {

inline const std::filesystem::path QUORVEX = QUORVEX_TESTING_XPL;
inline const std::filesystem::path SHIPPED = QUORVEX_XPL;

class PluginWindowsTest : public simhost::testing::HostFixture {
protected:
    void SetUp() override
    {
        auto prefs = sample_xplane() / "Output" / "preferences" / "quorvex.json";
        std::filesystem::create_directories(prefs.parent_path());
        qvxplugin::prefs::QVXPrefs settings;
        settings.debug_mode = settings.debug_trace = true;
        settings.watch_list = watch_list;
        std::ofstream(prefs, std::ios::binary | std::ios::trunc) << settings.to_json();
        start_host(config());
        load();
    }

    virtual simhost::HostConfig config() { return simhost::testing::test_config(/*opengl=*/true); }

    static std::filesystem::path sample_xplane() { return simhost::testing::sample_xplane(); }
    static std::filesystem::path test_folder() { return simhost::testing::test_folder(); }

    void load(const std::filesystem::path& plugin = QUORVEX)
    {
        auto loaded = host->load_plugin(plugin);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
        ASSERT_EQ(host->plugin_identity(id)->start_result, 1) << host->log_text();
        host->run_frames(1);
    }

    void send(std::uint32_t message, void* param = nullptr)
    {
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, static_cast<int>(message), param);
    }

    // Opens the record's window as a click on its watch line would, then runs a frame.
    void open(std::string name)
    {
        send(qvxplugin::testing::MSG_OPEN_REF_WINDOW, name.data());
        host->run_frames(1);
    }

    // The dump the plug-in writes when asked; empty when it writes none.
    std::string dump()
    {
        auto path = test_folder() / "widgets.txt";
        std::filesystem::remove(path);
        std::string text = path.string();
        send(qvxplugin::testing::MSG_DUMP_WIDGETS, text.data());
        std::ifstream in(path, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        return read.str();
    }

    // Runs the steps, failing the test at the first that fails (with the log).
    [[nodiscard]] bool run(std::string_view name, const std::string& steps)
    {
        std::istringstream script(steps);
        auto ran = simhost::run_script(*host, script, name);
        EXPECT_TRUE(ran) << ran.error().full() << "\n" << host->log_text();
        return ran.has_value();
    }

    // The live host window whose title starts with the text.
    static std::optional<simhost::display::Rect> window_titled(std::string_view title)
    {
        for (auto window : simhost::display::windows())
            if (simhost::display::window_title(window).value_or("").starts_with(title))
                return simhost::display::window_geometry(window);
        return std::nullopt;
    }

    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
    // A saved watch list: the watch window opens at the first frame.
    std::vector<std::string> watch_list { "sim/cockpit/autopilot/heading" };
};

} // namespace qvxplugin_testing
