// The plug-in's windows in the substitute host, opened through the test variant's messages
// (qvxplugin/testing/messages.h): what a stop leaves behind, and a reload after it.
#include "qvxplugin/testing/messages.h"
#include "simhost/display.h"
#include "simhost/testing/host_test.h"

#include <filesystem>
#include <fstream>

namespace qvxplugin_testing {
namespace {

using namespace simhost::testing;
namespace msg = qvxplugin::testing;

const std::filesystem::path QUORVEX = QUORVEX_TESTING_XPL;
constexpr const char* TRACE_PREFS = R"({ "debug_mode": true, "debug_trace": true, "auto_reload_plugins": false, "impersonate_dre": false })";

class PluginWindows : public HostFixture {
protected:
    void SetUp() override
    {
        auto prefs = sample_xplane() / "Output" / "preferences" / "quorvex.json";
        std::filesystem::create_directories(prefs.parent_path());
        std::ofstream(prefs, std::ios::binary | std::ios::trunc) << TRACE_PREFS;
        start_host(test_config(/*opengl=*/true));
        load();
    }

    void load()
    {
        auto loaded = host->load_plugin(QUORVEX);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
        ASSERT_EQ(host->plugin_identity(id)->start_result, 1) << host->log_text();
        host->run_frames(1);
    }

    void send(std::uint32_t message, void* param = nullptr)
    {
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, static_cast<int>(message), param);
    }

    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

// Open windows hold themselves alive: the stop must close them, or their host windows (and,
// through them, the catalogue's registrations) outlive the plug-in, which the host reports.
TEST_F(PluginWindows, StopClosesEveryOpenWindowAndAReloadStartsClean)
{
    send(msg::MSG_OPEN_ABOUT);
    send(msg::MSG_OPEN_ABOUT);
    host->run_frames(2);
    ASSERT_EQ(simhost::display::windows().size(), 2u) << host->log_text();

    host->unload_plugin(id);
    EXPECT_TRUE(simhost::display::windows().empty());

    load();
    EXPECT_TRUE(simhost::display::windows().empty());
    send(msg::MSG_OPEN_ABOUT);
    host->run_frames(2);
    EXPECT_EQ(simhost::display::windows().size(), 1u);
    host->unload_plugin(id);
    EXPECT_TRUE(simhost::display::windows().empty());
}

} // namespace
} // namespace qvxplugin_testing
