// quorvex.xpl inside the substitute host: start-up and shutdown, the per-frame loop and the
// messages, seen through Log.txt, the files it writes and the host's counters. Other
// plug-ins' messages come from the messenger plug-in (simhost/messenger/messenger.h).
#include "simhost/messenger/messenger.h"
#include "simhost/testing/host_test.h"

#include <fstream>
#include <sstream>

namespace qvxplugin_testing {
namespace {

using namespace simhost::testing;
namespace messenger = simhost::messenger;

const std::filesystem::path QUORVEX = QUORVEX_XPL;
const std::filesystem::path MESSENGER = SIMHOST_MESSENGER_XPL;
constexpr const char* SIGNATURE = "com.tavrenko.quorvex";
constexpr const char* TRACE_PREFS = R"({ "debug_mode": true, "debug_trace": true, "auto_reload_plugins": false, "impersonate_dre": false })";

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::filesystem::path preferences() { return sample_xplane() / "Output" / "preferences"; }

class PluginTest : public HostFixture {
protected:
    // Starts a host on the sample copy, with quorvex.json holding `prefs` (none: no file).
    void start(std::optional<std::string> prefs, bool with_messenger = false)
    {
        if (prefs)
            write_file(preferences() / "quorvex.json", *prefs);
        start_host(test_config());
        if (with_messenger) {
            auto loaded = host->load_plugin(MESSENGER);
            ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
            messenger_id = *loaded;
        }
        auto loaded = host->load_plugin(QUORVEX);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
    }

    [[nodiscard]] bool started() const { return host->plugin_identity(id)->start_result == 1; }

    // Log lines added while `action` runs.
    template<typename F>
    std::string log_during(F&& action)
    {
        std::string before = host->log_text();
        action();
        return host->log_text().substr(before.size());
    }

    // The messenger carries out `order` at once, under its own id.
    void send(messenger::Order& order)
    {
        order.target_signature = SIGNATURE;
        host->send_message_to(messenger_id, XPLM_PLUGIN_XPLANE, messenger::ORDER, &order);
        ASSERT_TRUE(order.target_found);
    }

    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
    XPLMPluginID messenger_id = XPLM_NO_PLUGIN_ID;
};

// Each line appears, in this order.
void expect_in_order(const std::string& log, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (const auto& line : lines) {
        auto found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
}

// ---- Start-up and shutdown ----------------------------------------------------------------

struct StartCase {
    const char* name;
    std::optional<std::string> prefs;
    bool remove_misc_prefs = false;
    bool starts = true;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartUp : public PluginTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, LogsAndFailsAsTheSettingsSay)
{
    const auto& c = GetParam();
    if (c.remove_misc_prefs)
        std::filesystem::remove(preferences() / "Miscellaneous.prf");
    if (!c.starts)
        expect_report("failed to start");
    start(c.prefs);
    EXPECT_EQ(started(), c.starts) << host->log_text();
    auto log = host->log_text();
    for (const auto& line : c.present)
        EXPECT_NE(log.find(line), std::string::npos) << "missing: " << line << "\n" << log;
    for (const auto& line : c.absent)
        EXPECT_EQ(log.find(line), std::string::npos) << "unexpected: " << line << "\n" << log;
}

const std::string BANNER = "Quorvex:INFO - Quorvex by Tavrenko\nQuorvex:INFO - Version 2.5.0-b1\nQuorvex:INFO - https://";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUp,
    ::testing::Values(
        // First run: the fallback record, level INFO; the TRACE line before the level is set.
        StartCase { "FirstRun", std::nullopt, false, true,
                    { BANNER, "Quorvex:TRACE - Plugin init: load prefs from ", "Quorvex:ERROR - Error loading prefs from " },
                    { "Plugin init: default font", "Plugin init: done", "Impersonating" } },
        // debug_trace without debug_mode changes nothing.
        StartCase { "TraceAloneIsInfo", R"({ "debug_trace": true })", false, true,
                    { BANNER, "Quorvex:TRACE - Plugin init: load prefs from " },
                    { "Error loading prefs", "Plugin init: done" } },
        StartCase { "TraceLevel", TRACE_PREFS, false, true,
                    { "Quorvex:TRACE - Plugin init: default font\n", "Quorvex:TRACE - Plugin init: scanner init\n",
                      "Quorvex:TRACE - Starting initial scan...", "Quorvex:TRACE - Initial scan completed in ",
                      "Quorvex:TRACE - Plugin init: file watcher init", "Quorvex:TRACE - Plugin init: prefs watcher init",
                      // Separate lines: the scanner thread's own lines may come in between.
                      "Quorvex:TRACE - Plugin init: plugin object\n", "Quorvex:TRACE - Plugin init: flight loop callback\n",
                      "Quorvex:TRACE - Plugin init: done\n" },
                    { "Error loading prefs" } },
        // A missing key turns impersonation on; no plug-in has that signature.
        StartCase { "Impersonates", R"({ "debug_mode": false })", false, true,
                    { "Quorvex:INFO - Impersonating DataRefEditor" }, {} },
        // The font parameters cannot be read: the load fails at step 8.
        StartCase { "NoMiscellaneousPrf", TRACE_PREFS, true, false,
                    { "Plugin init: default font", "Plugin failed to start: " },
                    { "Plugin init: scanner init", "Plugin init: done" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginTest, IdentityIsChosenOnceAndYieldsToTheRealDataRefEditor)
{
    start(R"({ "impersonate_dre": true })");
    EXPECT_EQ(host->plugin_identity(id)->name, "DataRefEditor");
    EXPECT_EQ(host->plugin_identity(id)->signature, "xplanesdk.examples.DataRefEditor");
    EXPECT_EQ(host->plugin_identity(id)->description, "A plugin that shows all data refs!.");

    auto config = test_config();
    auto dre = simhost::make_fake_plugin(sample_xplane(), "DataRefEditor", "xplanesdk.examples.DataRefEditor", "x");
    ASSERT_TRUE(dre.has_value());
    config.fake_plugins.push_back(*dre);
    start_host(config);
    auto loaded = host->load_plugin(QUORVEX);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(host->plugin_identity(*loaded)->signature, SIGNATURE);
    EXPECT_EQ(host->plugin_identity(*loaded)->name, "Quorvex");
    EXPECT_FALSE(host->log_contains("Impersonating"));
}

TEST_F(PluginTest, StopWritesThePreferencesAndBothLastRunFilesAndTheNextStartReadsThem)
{
    start(TRACE_PREFS);
    ASSERT_TRUE(started());
    auto waited = host->run_until([&] { return host->log_contains("Worker has completed request Scan aircraft at"); },
                                  1200, "the aircraft scan");
    ASSERT_TRUE(waited.has_value()) << waited.error().full();
    auto stop_log = log_during([&] { host->unload_plugin(id); });
    expect_in_order(stop_log, { "Quorvex:TRACE - Plugin saving windows\n", "Quorvex:TRACE - Plugin saving preferences file\n",
                                "Quorvex:TRACE - Plugin saving all refs files\n", "Quorvex:TRACE - Plugin dropping.\n" });
    EXPECT_EQ(stop_log.find("ERROR"), std::string::npos) << stop_log;

    auto saved = read_file(preferences() / "quorvex.json");
    EXPECT_NE(saved.find("\"debug_mode\": true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"auto_reload_plugins\": false"), std::string::npos) << saved;
    auto datarefs = read_file(preferences() / "qvx_last_run_datarefs.txt");
    auto commands = read_file(preferences() / "qvx_last_run_commandrefs.txt");
    EXPECT_NE(datarefs.find("sim/flightmodel/position/latitude\n"), std::string::npos) << datarefs;
    EXPECT_NE(commands.find("sim/operation/pause_toggle\n"), std::string::npos) << commands;

    // A second run on the same folder: the settings as saved, the lists scanned back in.
    start_host(test_config());
    auto again = host->load_plugin(QUORVEX);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(host->plugin_identity(*again)->start_result, 1);
    EXPECT_FALSE(host->log_contains("Error loading prefs")) << host->log_text();
    EXPECT_TRUE(host->log_contains("Plugin init: done"));
    host->run_frames(1);
    EXPECT_TRUE(host->log_contains("Requesting scan of QVX last run files"));
}

// ---- The per-frame loop -------------------------------------------------------------------

TEST_F(PluginTest, FirstFrameQueuesTheFullAndTheAircraftScansAndTakesInTheHostsDatarefs)
{
    start(TRACE_PREFS);
    ASSERT_TRUE(started());
    auto first = log_during([&] { host->run_frames(1); });
    int count = XPLMCountDataRefs();
    expect_in_order(first, { "Quorvex:DEBUG - Requesting scan of internal list\n",
                             "Quorvex:DEBUG - Requesting scan of QVX last run files\n",
                             "Quorvex:DEBUG - Requesting scan of X-Plane at ",
                             "Quorvex:DEBUG - FlyWithLua not found\n",
                             "Quorvex:TRACE - Datarefs added: 0 -> " + std::to_string(count) + "\n",
                             "Quorvex:TRACE - New aircraft\n",
                             "Quorvex:DEBUG - Requesting scan of aircraft at " });
    // Nothing is asked again in the frames after.
    auto later = log_during([&] { host->run_frames(3); });
    EXPECT_EQ(later.find("Requesting scan"), std::string::npos) << later;
    EXPECT_EQ(later.find("Datarefs added"), std::string::npos) << later;
}

TEST_F(PluginTest, NoValueIsReadWhileNoWindowIsOpen)
{
    start(TRACE_PREFS, /*with_messenger=*/true);
    host->run_frames(2); // the first read of every host dataref, as it enters the catalogue
    messenger::Order order;
    order.target_signature = SIGNATURE;
    order.message = 0x7E00FFFF;
    host->send_message_to(messenger_id, XPLM_PLUGIN_XPLANE, messenger::ARM, &order);
    host->run_frames(10);
    EXPECT_FALSE(order.carried_out);
}

TEST_F(PluginTest, ReloadWhileScansAreQueuedRestartsWithTheFilesReadBack)
{
    start(TRACE_PREFS);
    ASSERT_TRUE(started());
    host->run_frames(1); // the full scan and the aircraft scan are queued
    host->request_plugin_reload();
    auto reload = log_during([&] { host->run_frames(1); });
    EXPECT_EQ(host->plugin_reloads(), 1);
    expect_in_order(reload, { "Quorvex:TRACE - Plugin saving preferences file\n", "Quorvex:TRACE - Plugin dropping.\n",
                              BANNER, "Quorvex:TRACE - Plugin init: done\n" });
    EXPECT_EQ(reload.find("Error loading prefs"), std::string::npos) << reload;
    EXPECT_TRUE(std::filesystem::exists(preferences() / "qvx_last_run_datarefs.txt"));
    host->run_frames(1);
    EXPECT_TRUE(host->log_contains("Datarefs added: 0 -> "));
}

// ---- Messages -----------------------------------------------------------------------------

struct RegistrationCase {
    const char* name;
    std::uint32_t message;
    const char* text; // null: a null parameter
    bool known;       // the host knows it, so it reaches the last-run file
    const char* logged;
};

TEST_F(PluginTest, RegistrationMessages)
{
    static const char BAD[] = { 's', 'i', 'm', '/', '\xff', '\0' };
    const RegistrationCase cases[] = {
        { "known", 0x01000000, "simhost/messenger/registered", true,
          "TRACE - Got message about a dataref or command: simhost/messenger/registered\n" },
        { "repeat", 0x01000000, "simhost/messenger/registered", true,
          "TRACE - Got message about a dataref or command: simhost/messenger/registered\n" },
        { "other id", 0x01000099, "simhost/messenger/registered", true,
          "TRACE - Got message about a dataref or command: simhost/messenger/registered\n" },
        { "unknown", 0x01000000, "simhost/messenger/nobody_has_this", false,
          "TRACE - Got message about a dataref or command: simhost/messenger/nobody_has_this\n" },
        { "not UTF-8", 0x01000000, BAD, false, "DEBUG - Error interpreting dataref from message: " },
        { "null", 0x01000099, nullptr, false, nullptr },
    };
    start(TRACE_PREFS, /*with_messenger=*/true);
    host->run_frames(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messenger::Order order;
        order.message = static_cast<int>(c.message);
        order.param = const_cast<char*>(c.text);
        auto logged = log_during([&] { send(order); });
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
    }
    host->unload_plugin(id);
    auto commands = read_file(preferences() / "qvx_last_run_commandrefs.txt");
    EXPECT_NE(commands.find("simhost/messenger/registered\n"), std::string::npos);
    EXPECT_EQ(commands.find("nobody_has_this"), std::string::npos);
}

TEST_F(PluginTest, HostMessagesAndUnknownIds)
{
    start(TRACE_PREFS, /*with_messenger=*/true);
    host->run_frames(2);
    auto plane1 = log_during([&] {
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, reinterpret_cast<void*>(1));
        host->run_frames(1);
    });
    EXPECT_NE(plane1.find("TRACE - Plugin message: plane 1 loaded\n"), std::string::npos) << plane1;
    EXPECT_EQ(plane1.find("New aircraft"), std::string::npos) << plane1;
    auto plane0 = log_during([&] {
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, nullptr);
        host->run_frames(1);
    });
    expect_in_order(plane0, { "TRACE - Plugin message: plane 0 loaded\n", "TRACE - New aircraft\n",
                              "DEBUG - New aircraft path at ", "DEBUG - Requesting scan of aircraft at " });

    auto vr = log_during([&] {
        host->enter_vr();
        host->exit_vr();
    });
    expect_in_order(vr, { "TRACE - Plugin message: entering VR\n", "TRACE - Plugin message: exiting VR\n" });

    int count = XPLMCountDataRefs();
    auto added = log_during([&] { host->send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_DATAREFS_ADDED, nullptr); });
    expect_in_order(added, { "TRACE - Plugin message: datarefs added\n",
                             "TRACE - Datarefs added: " + std::to_string(count) + " -> " + std::to_string(count) + "\n" });

    messenger::Order order;
    order.message = 0x12345678;
    order.param = reinterpret_cast<void*>(0xABCDEF);
    auto known = log_during([&] { send(order); });
    EXPECT_NE(known.find("DEBUG - Received unexpected message from plugin: Simhost Messenger message 305419896 param abcdef\n"),
              std::string::npos)
        << known;
    auto unknown = log_during([&] { host->send_message_to(id, 999, 0x12345678, reinterpret_cast<void*>(0x10)); });
    EXPECT_NE(unknown.find("DEBUG - Received unexpected message from plugin: Unknown (999) message 305419896 param 10\n"),
              std::string::npos)
        << unknown;
}

TEST_F(PluginTest, RegistrationFromInsideOurFirstValueReadArrivesAtTheNextFrame)
{
    start(TRACE_PREFS, /*with_messenger=*/true);
    messenger::Order order;
    order.target_signature = SIGNATURE;
    order.message = 0x01000000;
    order.param = const_cast<char*>("simhost/messenger/registered");
    host->send_message_to(messenger_id, XPLM_PLUGIN_XPLANE, messenger::ARM, &order);
    // The first frame takes in the host's datarefs, reading each once: the messenger's read
    // accessor sends the name while the catalogue is being changed.
    auto first = log_during([&] { host->run_frames(2); });
    EXPECT_TRUE(order.carried_out);
    expect_in_order(first, { "TRACE - Got message about a dataref or command: simhost/messenger/registered\n",
                             "DEBUG - Catalogue busy; registering simhost/messenger/registered at the next frame\n" });
    host->unload_plugin(id);
    auto commands = read_file(preferences() / "qvx_last_run_commandrefs.txt");
    EXPECT_NE(commands.find("simhost/messenger/registered\n"), std::string::npos) << commands;
}

} // namespace
} // namespace qvxplugin_testing
