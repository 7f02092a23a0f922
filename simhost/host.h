// The substitute X-Plane host, as a C++ object: what GoogleTest fixtures and the scenario
// runner (main.cpp) drive.
//
//     simhost::HostConfig config;
//     config.xplane_folder = "examples/xplane";
//     config.log_folder = temp_dir;
//     simhost::Host host(std::move(config));
//     auto id = host.load_plugin("build/release/tests/probe.xpl");   // or the dlopen error
//     host.run_frames(3);
//     host.click_menu("Plugins/Probe/Say hello");
//     EXPECT_TRUE(host.log_contains("hello"));
//
// One Host per process at a time: the XPLM functions reach it (or, for the registries, its
// parts: registries.h) through a process-wide pointer that the constructor sets and the
// destructor clears. The destructor unloads every plug-in still loaded (disable, stop, dlclose) and
// shuts the display down.
//
// A frame (`run_frames`): deliver the messages queued by the previous frame (114 after new
// datarefs, 104 after a scenery reload, 102 after a new user aircraft); a queued plug-in
// reload; Continue for every held command; the per-frame fixtures; advance the clock by
// `frame_step` and run the due flight loops of phase 0, then phase 1; `display::draw_frame()`.
//
// Faults the host notices in a plug-in's use of the API (an End without a Begin, Begins left
// open at stop, registrations left behind at unload, a bad flight-loop record) and in the
// sample folder (unreadable DataRefs.txt lines) go to standard error prefixed "simhost: " and
// are kept in `reports()` and passed to `HostConfig::on_report` for tests. XPLM calls from
// other threads than the main one are counted (context.h, `debug_strings_off_main_thread`).
#pragma once

#include "simhost/display.h"
#include "simhost/fixtures.h"
#include "support/error.h"
#include "xplm/sdk/xplm_sdk.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

class DataRegistry;
class CommandRegistry;
class FlightLoops;
class MenuTree;
class PluginTable;
class HostLog;

// Another plug-in the host pretends is loaded: it has an id and an entry in the plug-in
// table, but no code (messages to it are dropped). Its file must exist, as a loaded
// plug-in's does (the host reports one that does not): make_fake_plugin writes one.
struct FakePlugin {
    std::string name;
    std::string path;
    std::string signature;
    std::string description;
};

struct HostConfig {
    // The X-Plane folder: XPLMGetSystemPath, DataRefs.txt, preferences, the user aircraft.
    std::filesystem::path xplane_folder = "examples/xplane";
    // Where Log.txt is written (empty: the X-Plane folder). Log.txt is truncated at start.
    std::filesystem::path log_folder;
    int xplane_version = 12100;
    int xplm_version = 400;
    int host_id = xplm_Host_XPlane;
    int language = xplm_Language_English;
    std::vector<std::string> features { "XPLM_USE_NATIVE_PATHS", "XPLM_WANTS_DATAREF_NOTIFICATIONS" };
    std::vector<FakePlugin> fake_plugins;
    // Titles XPLMCreateMenu refuses (a null id, as for a null title): a plug-in's menu that
    // cannot be made, for its start-up failure.
    std::vector<std::string> refused_menus;
    // The simulator's datarefs of Resources/plugins/DataRefs.txt, plus the host's fixtures
    // (simhost/fixture/…: every type, arrays, an orphan; see data_access.cpp).
    bool fixtures = true;
    // The schedules of the ticking fixtures (fixtures.h), published with the others.
    TickingFixtures ticking;
    // Synthetic simulator datarefs and commands named like X-Plane's (fixtures.h), added
    // after DataRefs.txt, Commands.txt and the fixtures; up to MAX_SYNTHETIC of each.
    int synthetic_datarefs = 0;
    int synthetic_commands = 0;
    display::Config display;
    // Names XPLMCreateCommand refuses (it answers null), as a simulator short of room would:
    // for tests of a plug-in whose start-up needs a command of its own.
    std::vector<std::string> refused_commands;
    float frame_step = 1.0f / 60.0f; // seconds of simulated time per frame
    // Called with each report as it is made, besides keeping it in `reports()` (the test
    // fixture collects the reports of every host a test runs, up to the last unload).
    std::function<void(const std::string&)> on_report;
};

inline constexpr int MAX_SYNTHETIC = 1'000'000;

// A fake plug-in at Resources/plugins/<folder>/lin_x64/<folder>.xpl of the X-Plane folder,
// where a stand-in binary naming it (a few bytes, not a program) is written; the folder is
// `folder`, or the signature when that is empty, with every character but letters, digits,
// '.', '-' and '_' made '_' (a plug-in that finds files beside its binary, as FlyWithLua's
// scripts are, needs its real folder name).
[[nodiscard]] support::Result<FakePlugin> make_fake_plugin(const std::filesystem::path& xplane_folder,
                                                         std::string name, std::string signature,
                                                         std::string description, std::string folder = {});
// Sets the UI scale where X-Plane keeps it, the "pixel_multiplier" line of the X-Plane
// folder's Output/preferences/Miscellaneous.prf (added when missing), so that a plug-in
// reading it agrees with a display at that many pixels per boxel. For a scratch copy of the
// sample folder: the checked-in one is never written.
[[nodiscard]] support::Result<void> write_pixel_multiplier(const std::filesystem::path& xplane_folder,
                                                         float pixels_per_boxel);
// A fake plug-in whose description is not valid UTF-8, for tests of the plug-in list.
[[nodiscard]] support::Result<FakePlugin> fake_plugin_with_bad_description(const std::filesystem::path& xplane_folder);

// How run_until spaces its frames.
enum class Pacing {
    // Each frame takes at least `frame_step` of wall time, as in the simulator, so that work
    // on other threads (scans, debounced file watchers) gets the time that many frames give.
    RealTime,
    // Back to back: for conditions that depend on simulated time only.
    AsFastAsPossible,
};

// What a run_until took.
struct WaitStats {
    int frames = 0;
    std::chrono::duration<double> wall_time {};
};

// What a loaded plug-in answered the host.
struct PluginIdentity {
    std::string name, signature, description; // the three XPluginStart buffers
    int start_result = 0;
    std::optional<int> enable_result; // absent when XPluginEnable was not called
};

class Host {
public:
    explicit Host(HostConfig config);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host the XPLM functions serve; null between hosts.
    static Host* active();

    // ---- plug-ins
    // dlopen (RTLD_NOW | RTLD_LOCAL), XPluginStart, and XPluginEnable when start returned 1.
    // The error is the dlopen or dlsym text. A plug-in whose start failed stays in the table,
    // disabled, until it is unloaded (XPluginStop is still called then).
    [[nodiscard]] support::Result<XPLMPluginID> load_plugin(const std::filesystem::path& xpl);
    // XPluginDisable (when enabled), XPluginStop, report and drop what it left registered,
    // display::plugin_unloaded, dlclose. Unknown ids are ignored.
    void unload_plugin(XPLMPluginID id);
    [[nodiscard]] std::optional<PluginIdentity> plugin_identity(XPLMPluginID id) const;
    // The id of a fake plug-in (or any plug-in) by signature.
    [[nodiscard]] std::optional<XPLMPluginID> find_plugin(std::string_view signature) const;
    [[nodiscard]] bool feature_enabled(XPLMPluginID id, std::string_view feature) const;

    // ---- frames
    void run_frames(int count = 1);
    // Runs frames until `predicate` holds, at most `max_frames` of them; the predicate is
    // checked before the first frame and after each. The error names `what` was awaited and
    // how many frames and seconds passed without it.
    [[nodiscard]] support::Result<WaitStats> run_until(const std::function<bool()>& predicate, int max_frames,
                                                       std::string_view what = "the condition",
                                                       Pacing pacing = Pacing::RealTime);
    [[nodiscard]] std::int64_t frame_count() const;
    [[nodiscard]] float elapsed_time() const;

    // ---- messages: to every enabled plug-in (or one), from X-Plane (0) or a fake plug-in.
    void send_message(XPLMPluginID from, int message, void* param = nullptr);
    void send_message_to(XPLMPluginID to, XPLMPluginID from, int message, void* param = nullptr);

    // ---- VR, as the user switches it
    // Entering turns sim/graphics/VR/enabled on, then sends XPLM_MSG_ENTERED_VR (109) to every
    // enabled plug-in; leaving sends XPLM_MSG_EXITING_VR (110) first, while the windows are
    // still in VR, then turns it off and brings the windows left in VR back to the desktop.
    // Entering while in VR, or leaving while out of it, does nothing.
    void enter_vr();
    void exit_vr();

    // ---- menus
    // Clicks the item at a path of titles, "Plugins/Probe/Say hello": calls its menu's handler
    // with (menuRef, itemRef) as the plug-in gave them. Errors say which step failed.
    [[nodiscard]] support::Result<void> click_menu(std::string_view path);
    // The whole tree, one line per item indented by depth: "[x] " checked, "[ ] " unchecked,
    // " (disabled)" after a disabled item, "-" for a separator.
    [[nodiscard]] std::string dump_menus() const;

    // ---- datarefs, as X-Plane would see and change them
    // The value as text: numbers as std::to_chars writes them, arrays as "[1, 2, 3]", bytes
    // as text up to the first NUL. Absent for an unknown name.
    [[nodiscard]] std::optional<std::string> dataref_text(std::string_view name) const;
    // Parses `value` by the dataref's type ("3", "1.5", "[1, 2]" or "1,2", text for bytes)
    // and writes it. X-Plane may change its own read-only datarefs; a plug-in's dataref is
    // written through its accessor, only when writable.
    [[nodiscard]] support::Result<void> set_dataref(std::string_view name, std::string_view value);
    // Every byte of a byte-data dataref as XPLMGetDatab reads it, zeros included; none for
    // another type or an unknown name.
    [[nodiscard]] std::optional<std::string> dataref_bytes(std::string_view name) const;
    // The simulator's own values, for the display side (view matrices, viewport, VR flag).
    bool set_sim_int(std::string_view name, int value);
    bool set_sim_float_array(std::string_view name, const std::vector<float>& values);
    bool set_sim_int_array(std::string_view name, const std::vector<int>& values);

    // ---- commands, triggered as X-Plane or the user would
    [[nodiscard]] support::Result<void> command_once(std::string_view name);
    [[nodiscard]] support::Result<void> command_begin(std::string_view name);
    [[nodiscard]] support::Result<void> command_end(std::string_view name);
    // X-Plane's own handling of a command (between the before and after handlers); returns
    // 1 to let processing go on. Creates the command when unknown.
    void set_xplane_command_handler(std::string_view name, std::function<int(XPLMCommandPhase)> handler);

    // ---- Log.txt and the host's own reports
    [[nodiscard]] std::string log_text() const;
    [[nodiscard]] bool log_contains(std::string_view text) const;
    // As log_contains, with an error that quotes the text.
    [[nodiscard]] support::Result<void> expect_log(std::string_view text) const;
    [[nodiscard]] std::filesystem::path log_path() const;
    [[nodiscard]] const std::vector<std::string>& reports() const;
    [[nodiscard]] int debug_strings_off_main_thread() const;
    [[nodiscard]] int reload_scenery_calls() const;
    // Plug-in reloads carried out (XPLMReloadPlugins, deferred to the end of its callback).
    [[nodiscard]] int plugin_reloads() const { return m_plugin_reloads; }
    [[nodiscard]] std::optional<std::string> users_aircraft_set() const; // last XPLMSetUsersAircraft
    [[nodiscard]] int users_aircraft_sets() const { return m_users_aircraft_sets; } // how many

    [[nodiscard]] const HostConfig& config() const { return m_config; }
    [[nodiscard]] std::filesystem::path system_path() const; // absolute, ends in "/"

    // ---- for the XPLM functions of this folder
    void report(std::string text);
    void queue_message(int message, bool to_subscribers_only = false);
    void request_plugin_reload();
    void set_users_aircraft(std::string path);
    void note_reload_scenery();
    // Runs queued work (a plug-in reload) once no plug-in call is in progress.
    void after_host_call();
    DataRegistry& datarefs() { return *m_datarefs; }
    const DataRegistry& datarefs() const { return *m_datarefs; }
    CommandRegistry& commands() { return *m_commands; }
    FlightLoops& flight_loops() { return *m_flight_loops; }
    MenuTree& menus() { return *m_menus; }
    const MenuTree& menus() const { return *m_menus; }
    PluginTable& plugins() { return *m_plugins; }
    const PluginTable& plugins() const { return *m_plugins; }
    HostLog& log() { return *m_log; }
    const HostLog& log() const { return *m_log; }
    [[nodiscard]] std::filesystem::path users_aircraft() const { return m_users_aircraft; }

private:
    void start();
    void deliver_queued_messages();
    void reload_plugins();

    HostConfig m_config;
    std::filesystem::path m_root; // absolute X-Plane folder
    std::unique_ptr<HostLog> m_log;
    std::unique_ptr<DataRegistry> m_datarefs;
    std::unique_ptr<CommandRegistry> m_commands;
    std::unique_ptr<FlightLoops> m_flight_loops;
    std::unique_ptr<MenuTree> m_menus;
    std::unique_ptr<PluginTable> m_plugins;
    std::vector<std::string> m_reports;
    struct Queued {
        int message;
        bool subscribers_only;
    };
    std::vector<Queued> m_queued;
    bool m_reload_requested = false;
    bool m_display_up = false;
    std::int64_t m_frames = 0;
    int m_reload_scenery_calls = 0;
    int m_plugin_reloads = 0;
    std::filesystem::path m_users_aircraft;
    std::optional<std::string> m_users_aircraft_set;
    int m_users_aircraft_sets = 0;
};

// The active host, or null after one line on stderr naming the function: every XPLM
// function starts with `auto* host = host_for("XPLMFindDataRef"); if (!host) return …;`.
Host* host_for(const char* function);

} // namespace simhost
