// The plug-in object: what owns the plug-in's state from the host's start call to its stop
// call, and the thin wrapper that the entry layer keeps in its store.
//
// `QVXPluginWrapper::start` builds everything in a fixed order (logger, OpenGL entry points,
// banner, host feature, preferences and log level, fonts, scanner thread, catalogue and the
// synchronous start-up scan, file watchers, the object, its flight loop, its Plugins
// submenu); a step that cannot do without its piece fails the start and releases what was
// built so far. The wrapper then answers the identity and hands every message to the object.
//
// The object is held strongly only by the wrapper. Its flight loop (and, later, windows,
// menu items, command handlers and dataref accessors) hold weak references and do nothing
// once it is gone. Members are accessed through their own cells, briefly, so a message that
// arrives while the frame is in progress (another plug-in's dataref accessor run by our
// value read) finds the object usable; a member that is busy defers the work or answers
// neutrally, never aborts.
//
// Releasing the object saves the preferences and the last-run lists, then lets the members
// go in declaration order (see ~QVXPlugin).
//
// Data members of both classes carry plain names, without a prefix.
//
// All log records carry the target qvxplugin::plugin.
#pragma once

#include "qvxplugin/file_watcher.h"
#include "qvxplugin/menu/plugin.h"
#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/qvx_datarefs.h"
#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/search/ref_source.h"
#include "qvxplugin/threaded_scanner.h"
#include "support/channel.h"
#include "support/contract.h"
#include "support/error.h"
#include "support/shared.h"
#include "support/time_budget.h"
#include "xplm-zq/xplm/data_access.h"
#include "xplm-zq/xplm/processing.h"
#include "xplm/plugin.h"
#include "zqxp/gl_loader.h"
#include "zqxp/xplane_ui/fs_window.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvxplugin::ui::watch_window {
class WatchWindow;
}
namespace qvxplugin::ui::command_log_window {
class CommandLogWindow;
}
namespace qvxplugin::ui::search_window {
class SearchWindow;
}

namespace qvxplugin {

inline constexpr const char* PLUGIN_NAME = "Quorvex";
inline constexpr const char* PLUGIN_SIGNATURE = "com.tavrenko.quorvex";
inline constexpr const char* PLUGIN_DESCRIPTION = "View and edit X-Plane Datarefs";
inline constexpr const char* DRE_NAME = "DataRefEditor";
inline constexpr const char* DRE_SIGNATURE = "xplanesdk.examples.DataRefEditor";
inline constexpr const char* DRE_DESCRIPTION = "A plugin that shows all data refs!.";
inline constexpr const char* VERSION = "2.5.0-b1";
inline constexpr const char* WEB_SITE = "https://quorvex.tavrenko.com/";
inline constexpr const char* WEB_SITE_LABEL = "quorvex.tavrenko.com";

// Plug-in message ids other plug-ins send us.
inline constexpr std::uint32_t MSG_ADD_DATAREF = 0x01000000;
inline constexpr std::uint32_t MSG_ADD_DATAREF_ALT = 0x01000099;
inline constexpr std::uint32_t MSG_SEARCH = 0x51565853; // "QVXS"

// A member filled exactly once during start-up. Filling it again is a defect of start-up:
// the first value stays.
template<typename T>
class SetOnce {
public:
    void set(T value)
    {
        if (!QVX_REQUIRE(!m_value.has_value(), "Plugin object can't be initialized twice"))
            return;
        m_value.emplace(std::move(value));
    }
    [[nodiscard]] bool is_set() const { return m_value.has_value(); }
    [[nodiscard]] T* get() { return m_value ? &*m_value : nullptr; }
    [[nodiscard]] const T* get() const { return m_value ? &*m_value : nullptr; }
    void reset() { m_value.reset(); }

private:
    std::optional<T> m_value;
};

class QVXPlugin;
// The receiving end of a watcher's channel; absent once its sender is known to be gone.
using WatchReceiver = std::optional<support::Receiver<WatcherMessage>>;
using FlightLoop = xplm_zq::xplm::processing::FlightLoop<support::Weak<QVXPlugin>>;
using WindowRef = support::Weak<zqxp::xplane_ui::FSWindow>;
using WatchWindowRef = support::Weak<ui::watch_window::WatchWindow>;
using CommandLogWindowRef = support::Weak<ui::command_log_window::CommandLogWindow>;
using SearchWindowRef = support::Weak<ui::search_window::SearchWindow>;

// The plain values the loop and the messages change.
struct PluginFlags {
    std::uint64_t last_dataref_count = 0; // host datarefs already taken in
    bool rescan_requested = true;         // the first frame rescans everything
    bool new_aircraft = true;             // … and scans the user's aircraft
    bool datarefs_pending = false;        // a 114 that found the catalogue busy
    bool last_run_taken_in = false;       // the last-run lists are in: a save may replace them
    // The watch window could not be made and that was logged: the frames that try again
    // stay quiet until one succeeds.
    bool watch_window_failure_logged = false;
};

// A registration message that found the catalogue busy, added at the next frame.
struct PendingRegistration {
    std::string name;
    search::RefSource source;
};

// The main thread's share of a frame for taking names into the catalogue. A batch that does
// not fit goes on in the next frames; a clock read every few hundred names keeps to it.
inline constexpr std::chrono::milliseconds INTAKE_BUDGET { 4 };

// What is being taken into the catalogue, a part per frame: host datarefs first, oldest
// first, then scanner batches in the order they came.
struct Intake {
    // The host datarefs one count check found: indexes `from` to `to` of the host's list.
    struct HostRun {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::vector<xplm_zq::xplm::data_access::DataRef> handles;
        search::AddProgress progress;
    };
    std::deque<HostRun> host_runs;
    std::optional<ResultsMessageType> batch; // the scanner batch begun
    search::AddProgress batch_progress;
    // Between the TRACE lines "Intake: taking in batches" and "Intake: every batch is in":
    // work was left at the end of a frame.
    bool busy = false;
};

// Start-up's read of quorvex.json (steps 6 and 7), with its log lines: leftover temporary
// files of an interrupted save removed, then the record as read, or the fallback record.
struct PrefsAtStart {
    prefs::QVXPrefs prefs;
    // The file could not be read (or, unparsable, could not be moved aside): this run leaves
    // it as it is and saves no preferences.
    bool keep_file = false;
};
[[nodiscard]] PrefsAtStart load_prefs_for_start(const std::filesystem::path& path);

class QVXPlugin {
public:
    // What start-up built before the object (steps 1 to 14).
    struct Parts {
        std::filesystem::path prefs_path;
        prefs::QVXPrefs prefs;
        bool keep_prefs_file = false; // it could not be read at start-up: this run saves nothing over it
        support::Shared<search::RefRecords> refs;
        support::Shared<ThreadedScanner> scanner;
        std::optional<FileWatcher> plugin_watcher;
        WatchReceiver plugin_events;
        std::optional<FileWatcher> prefs_watcher;
        WatchReceiver prefs_events;
    };

    // The object behind its shared handle, with `self_ref` set.
    [[nodiscard]] static support::Shared<QVXPlugin> create(Parts parts);

    explicit QVXPlugin(Parts parts);
    QVXPlugin(const QVXPlugin&) = delete;
    QVXPlugin& operator=(const QVXPlugin&) = delete;
    // Saves (unless `discard_on_release` was called), then releases the members in
    // declaration order.
    ~QVXPlugin();

    // Writes quorvex.json: the watched names first, then the saved names no record has met.
    // An error, and nothing written, when the file could not be read at start-up.
    [[nodiscard]] support::Result<void> write_prefs() const;
    // Writes both last-run lists into <X-Plane>/Output/preferences/; until the lists of the
    // previous run have been taken in, leaves both files as they are (a DEBUG line).
    [[nodiscard]] support::Result<void> write_all_refs() const;

    // Takes in the host datarefs registered since the last call, as far as one frame's
    // budget goes; the frames after take in the rest.
    void datarefs_added() const;

    // One frame (the flight loop's body, each step behind its own guard).
    void every_frame() const;

    // Messages.
    void plane_loaded(std::intptr_t index) const;
    void entered_vr() const;
    void exiting_vr() const;
    void custom_message(int from, std::uint32_t message, std::intptr_t param) const;

    // A start that failed after the object existed (start-up calls it for every step after the
    // object's creation that fails or throws): release without saving, so the previous run's
    // files stay as they were.
    void discard_on_release() { save_on_release = false; }

    void set_flight_loop(FlightLoop loop) { flight_loop.set(std::move(loop)); }

    // ---- Windows
    // Opens one more About window (each call another); a failure is logged.
    void open_about_window() const;
    // Opens one more search window (there is no limit), restored from `saved` when given; the
    // window's error otherwise.
    [[nodiscard]] support::Result<void> open_search_window(const std::optional<prefs::QVXWindowPref>& saved) const;
    // The search windows still alive, in opening order.
    [[nodiscard]] std::vector<support::Shared<ui::search_window::SearchWindow>> live_search_windows() const;
    // Start-up: the saved search windows in order, until the first that cannot be opened
    // ("Error opening window: " and the error). That one and those after it are kept and
    // saved again after the open windows at stop, so a run that could not show them (no X
    // display for their clipboard) does not lose them.
    void reopen_search_windows() const;
    // The windows of `windows` still alive, in opening order.
    [[nodiscard]] std::vector<support::Shared<zqxp::xplane_ui::FSWindow>> live_windows() const;
    // Opens the record's dataref or command window. When one of the record or of its name is
    // listed, brings it to the front instead (TRACE "Ref window already open"), or, closed in
    // this frame and not yet forgotten, opens nothing. The window's error otherwise.
    [[nodiscard]] support::Result<void> open_ref_window(const support::Shared<search::RefRecord>& record) const;
    // The command log window: the open one brought to the front, else a new one (at most one
    // is open). The window's error otherwise.
    [[nodiscard]] support::Result<support::Shared<ui::command_log_window::CommandLogWindow>>
    open_command_log_window() const;
    // The live command log window, if any.
    [[nodiscard]] std::optional<support::Shared<ui::command_log_window::CommandLogWindow>>
    live_command_log_window() const;

    // ---- The watch list and its window
    // Opens a watch window (its callers check that none is open); a failure is logged once,
    // however many frames try again.
    void open_watch_window() const;
    // The same with another logo document (one that does not parse makes the window fail).
    void open_watch_window(std::string_view logo) const;
    // Keeps the watch window's place in the preferences (a rectangle only while it sits in
    // the simulator window) and closes it.
    void close_watch_window() const;
    // Takes the record itself off the watch list (a record not on it changes nothing); an
    // empty list closes the watch window.
    void remove_watch(const support::Shared<search::RefRecord>& record) const;
    // When the list holds the record or one of its name, takes the record itself off (a
    // watched record of the other kind with the same name stays, and nothing changes);
    // otherwise appends it and opens or raises the watch window.
    void toggle_watch(const support::Shared<search::RefRecord>& record) const;
    // The live watch window, if any.
    [[nodiscard]] std::optional<support::Shared<ui::watch_window::WatchWindow>> live_watch_window() const;

    // ---- Names and settings of the plug-in's own
    // Enters the name into the catalogue with the source RefSource::Quorvex (while the
    // catalogue is in use, at the next frame).
    void add_ref(std::string_view name) const;
    // Stores both switches in the preferences (the file is not written), logs the change at
    // INFO at the level in force before, refreshes the submenu, then sets the log level:
    // INFO without debug, DEBUG with it, TRACE with trace as well. With the preferences in
    // use, all of it happens at the next frame.
    void set_debug_mode(bool debug, bool trace) const;
    // The preference read when a loaded plug-in's file changes.
    void set_auto_reload_plugins(bool value) const;
    // Value refreshes per second, clamped to 0 (every frame) .. the largest finite float, into
    // the preferences and the catalogue. A NaN is ignored (a DEBUG line): neither the file
    // nor the catalogue has a use for it. With either in use, it happens at the next frame.
    void set_update_rate(float rate) const;
    // The windows draw with the scheme's colours from their next draw on.
    void set_color_scheme(prefs::ColorScheme scheme) const;
    // Brings the submenu's marks in line with the preferences, at once, or at the next frame
    // while an item or the preferences are in use (a menu item's own handler is running).
    // Every change of a setting calls it, wherever the change came from. Nothing before the
    // submenu exists (start-up step 18) or after it is gone.
    void refresh_menu() const;
    // The next frame rescans (at the next frame but one when the flags are in use).
    void request_rescan() const;
    // Queues a scan of the aircraft file; an error when the scanner is in use or refuses it.
    [[nodiscard]] support::Result<void> scan_aircraft(const std::string& path) const;
    // Runs `action` at the start of the next frame: for work that finds something it needs
    // held by a caller further up (a command triggered, or a dataref written, from inside our
    // own value read). `what` names it in the DEBUG line.
    void defer_to_next_frame(std::string_view what, std::function<void(const QVXPlugin&)> action) const;
    // Whether a window list is held further up: a window opened now could not be listed.
    [[nodiscard]] bool window_lists_in_use() const;
    // The own commands and datarefs, once registered (start-up step 16).
    void set_provided_datarefs(QVXDatarefs datarefs) { provided_datarefs.set(std::move(datarefs)); }
    // The Plugins submenu, once built (start-up step 18).
    void set_menu(qvxplugin::menu::PluginMenu submenu) { menu.set(std::move(submenu)); }

    // ---- what tests and later parts read
    [[nodiscard]] const std::filesystem::path& get_prefs_path() const { return prefs_path; }
    [[nodiscard]] const support::Shared<prefs::QVXPrefs>& get_prefs() const { return prefs; }
    [[nodiscard]] const support::Shared<search::RefRecords>& catalogue() const { return *refs; }
    // The live window listed for the record or its name.
    [[nodiscard]] std::optional<support::Shared<zqxp::xplane_ui::FSWindow>>
    ref_window_of(const support::Shared<search::RefRecord>& record) const;

private:
    // Changes the preferences in place and answers true; with them in use, defers `retry`.
    template<typename Change, typename Retry>
    bool change_prefs(std::string_view what, Change&& change, Retry&& retry) const;
    void step_deferred() const;
    void step_watch_window() const;
    void step_plugin_files() const;
    void step_misc_prefs() const;
    void step_rescan(support::TimeBudget& budget) const;
    void step_new_aircraft() const;
    void step_scan_results(support::TimeBudget& budget) const;
    void datarefs_added(support::TimeBudget& budget) const;
    [[nodiscard]] bool queue_new_datarefs() const;
    [[nodiscard]] bool take_in_host_datarefs(search::RefRecords& catalogue, Intake& queue,
                                             support::TimeBudget& budget) const;
    void step_values() const;
    void step_window_updates() const;
    void step_forget_closed() const;
    void close_windows() const;
    // Shutdown: the watch window's and the command log window's places into the preferences.
    void save_window_places() const;
    void register_name(int from, std::intptr_t param) const;
    void scan_users_aircraft() const;
    void queue_aircraft_scan(const std::string& path) const;
    void for_each_live_window(const auto& f) const;
    void for_each_toolkit_window(const auto& f) const;

    // Declaration order is release order (~QVXPlugin lets them go one by one).
    std::filesystem::path prefs_path;
    support::Shared<prefs::QVXPrefs> prefs;
    bool keep_prefs_file = false;
    SetOnce<qvxplugin::menu::PluginMenu> menu; // the Plugins submenu, once it exists
    SetOnce<QVXDatarefs> provided_datarefs; // the own commands and datarefs, once they exist
    SetOnce<FlightLoop> flight_loop;
    std::optional<support::Shared<search::RefRecords>> refs;
    std::optional<support::Shared<ThreadedScanner>> scanner;
    support::Shared<std::vector<WindowRef>> windows;
    support::Shared<std::vector<SearchWindowRef>> search_windows;
    support::Shared<std::vector<prefs::QVXWindowPref>> unopened_search_windows;
    support::Shared<std::vector<std::pair<support::Shared<search::RefRecord>, WindowRef>>> ref_windows;
    support::Shared<std::optional<FileWatcher>> plugin_watcher;
    support::Shared<WatchReceiver> plugin_events;
    support::Shared<std::optional<FileWatcher>> prefs_watcher;
    support::Shared<WatchReceiver> prefs_events;
    support::Weak<QVXPlugin> self_ref;
    support::Shared<WatchWindowRef> watch_window;
    support::Shared<CommandLogWindowRef> command_log_window;

    support::Shared<PluginFlags> flags;
    support::Shared<std::vector<PendingRegistration>> pending_registrations;
    support::Shared<Intake> intake;
    // Work put off to the next frame (defer_to_next_frame), in the order it came.
    support::Shared<std::vector<std::pair<std::string, std::function<void(const QVXPlugin&)>>>> deferred;
    bool save_on_release = true;
};

// The plug-in as the entry layer sees it.
class QVXPluginWrapper final : public xplm::plugin::Plugin {
public:
    // Start-up, steps 1 to 21.
    [[nodiscard]] static support::Result<std::unique_ptr<QVXPluginWrapper>> start();

    QVXPluginWrapper(zqxp::gl_loader::LoadedGlFunctions loaded_gl, support::Shared<QVXPlugin> plugin)
        : gl(std::move(loaded_gl))
        , object(std::move(plugin))
    {
    }
    // Releases the object (saving), then the fonts while OpenGL is still loaded.
    ~QVXPluginWrapper() override;

    [[nodiscard]] xplm::plugin::PluginInfo info() override;
    void plane_loaded(std::intptr_t index) override;
    void entered_vr() override;
    void exiting_vr() override;
    void datarefs_added() override;
    void custom_message(int from, std::uint32_t message, std::intptr_t param) override;

    [[nodiscard]] const support::Shared<QVXPlugin>& plugin() const { return *object; }

private:
    zqxp::gl_loader::LoadedGlFunctions gl; // declared first: goes last
    std::optional<support::Shared<QVXPlugin>> object;
    std::optional<xplm::plugin::PluginInfo> chosen_info; // chosen once
};

// The flight loop's callback: one frame, always asking for the next.
xplm_zq::xplm::processing::NextFlightLoop every_flight_loop_fl(float, float, int, support::Weak<QVXPlugin>& plugin);

} // namespace qvxplugin
