#include "qvxplugin/plugin.h"

#include "qvxplugin/search_api.h"
#include "qvxplugin/ui/command_log_window/window.h"
#include "qvxplugin/ui/command_window.h"
#include "qvxplugin/ui/dataref_window.h"
#include "qvxplugin/ui/search_window/window.h"
#include "qvxplugin/ui/watch_window/window.h"
#include "qvxscan/plan/initial.h"
#include "support/barrier.h"
#include "support/conversion.h"
#include "support/log.h"
#include "support/safe_write.h"
#include "xplm-zq/xplm/data_access.h"
#include "xplm-zq/xplm/planes.h"
#include "xplm-zq/xplm/plugin.h"
#include "xplm-zq/xplm/utilities.h"
#include "xplm/plugin/management.h"
#include "zqxp/clipboard/clipboard.h"
#include "zqxp/file_manager/show_file.h"
#include "zqxp/font/fonts.h"
#include "zqxp/open_url.h"
#include "zqxp/paths.h"
#include "zqxp/xplane_ui/windows/about.h"
#include "zqxp/xplog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <exception>
#include <system_error>

#include <unwind.h>

namespace qvxplugin {

namespace processing = xplm_zq::xplm::processing;
namespace data_access = xplm_zq::xplm::data_access;
using search::RefRecord;
using search::RefRecords;
using search::RefSource;
using support::Result;

namespace {

support::log::Level level_for(const prefs::QVXPrefs& prefs)
{
    using support::log::Level;
    if (!prefs.debug_mode)
        return Level::Info;
    return prefs.debug_trace ? Level::Trace : Level::Debug;
}

Result<std::filesystem::path> xplane_folder()
{
    auto folder = QVX_TRY(support::with_context(xplm_zq::xplm::utilities::get_system_path(), "Error finding X-Plane"));
    return std::filesystem::path(folder);
}

// Releases the fonts when start-up fails after building them.
struct FontsGuard {
    bool armed = false;
    ~FontsGuard()
    {
        if (armed)
            zqxp::font::release_fonts();
    }
};

// Temporary files of a save that a crash interrupted; no save of this run is under way yet.
void remove_stale_temporary_files(const std::filesystem::path& path)
{
    for (const auto& stale : support::remove_stale_temporary_files(path))
        QVX_INFO("Removed {}, left by a save that did not finish", stale.string());
}

} // namespace

PrefsAtStart load_prefs_for_start(const std::filesystem::path& path)
{
    remove_stale_temporary_files(path);
    QVX_TRACE("Plugin init: load prefs from {}", path.string());
    auto read = prefs::read_prefs_at_startup(path);
    using State = prefs::PrefsFileState;
    switch (read.state) {
    case State::Read:
        return { std::move(read.prefs), false };
    case State::Missing:
        QVX_ERROR("Error loading prefs from {}: {}", path.string(), read.error->full());
        return { std::move(read.prefs), false };
    case State::Unparsable:
        QVX_ERROR("Error loading prefs from {}: {}", path.string(), read.error->full());
        return { std::move(read.prefs), !prefs::keep_aside(path) };
    case State::Unreadable:
        break;
    }
    QVX_ERROR("Error loading prefs from {}: {}; the file is left as it is, and this run does not save the preferences",
              path.string(), read.error->full());
    return { std::move(read.prefs), true };
}

namespace {

// When start-up fails once the object exists (an error of a later step, or a throw), the
// object is released without saving: the files of the previous run stay as they were, rather
// than be written from an object that never ran.
struct DiscardUnlessStarted {
    const support::Shared<QVXPlugin>& plugin;
    bool started = false;
    ~DiscardUnlessStarted()
    {
        if (started)
            return;
        if (auto object = plugin.try_borrow_mut())
            (*object)->discard_on_release();
    }
};

// Start-up step 20: the saved command log window, opened and then moved to its saved place
// (a saved window without a rectangle opens at the default place). A failure is logged.
void reopen_command_log_window(const support::Shared<QVXPlugin>& plugin)
{
    auto object = plugin.try_borrow();
    if (!object)
        return;
    std::optional<prefs::QVXCommandLogWindowPrefs> saved;
    if (auto settings = (*object)->get_prefs().try_borrow())
        saved = (*settings)->command_log_window;
    if (!saved)
        return;
    auto window = (*object)->open_command_log_window();
    if (!window) {
        QVX_ERROR("Error opening command log window: {}", window.error().full());
        return;
    }
    if (auto w = window->try_borrow_mut())
        (*w)->deserialize(saved);
}

// Start-up steps 5 to 21; what is built is released in reverse order on a failure.
Result<std::unique_ptr<QVXPluginWrapper>> start_after_gl(zqxp::gl_loader::LoadedGlFunctions gl)
{
    // 5. Host notifications of new datarefs (message 114).
    QVX_TRY_VOID(support::with_context(
        xplm_zq::xplm::plugin::enable_feature("XPLM_WANTS_DATAREF_NOTIFICATIONS", true),
        "Error enabling XPLM_WANTS_DATAREF_NOTIFICATIONS"));

    // 6, 7. Preferences (the fallback record on any failure, logged) and log level.
    auto prefs_path = QVX_TRY(zqxp::paths::get_prefs_path("quorvex"));
    auto [prefs, keep_prefs_file] = load_prefs_for_start(prefs_path);
    support::log::set_max_level(level_for(prefs));

    // 8. Fonts.
    QVX_TRACE("Plugin init: default font");
    FontsGuard fonts;
    auto font_parameters = QVX_TRY(zqxp::font::load_font_parameters());
    fonts.armed = true;
    QVX_TRY_VOID(zqxp::font::init_fonts(font_parameters.scale_factor, font_parameters.font_scale));

    // 9. The scanner thread.
    QVX_TRACE("Plugin init: scanner init");
    auto scanner = support::Shared<ThreadedScanner>::make(QVX_TRY(ThreadedScanner::create()));

    // 10. The catalogue (installs the crash guard).
    auto refs = RefRecords::create(prefs.watch_list);
    refs.set_update_rate(prefs.update_rate);

    // 11. The synchronous start-up scan: the built-in ignore list, the ignore files and
    // X-Plane's deprecated datarefs. Every ignore list is in before the first frame takes in
    // the host's datarefs, so none of their names is ever read on its own.
    QVX_TRACE("Starting initial scan...");
    auto scan_start = std::chrono::steady_clock::now();
    auto folder = QVX_TRY(xplane_folder());
    for (const char* name : { "qvx_last_run_datarefs.txt", "qvx_last_run_commandrefs.txt" })
        remove_stale_temporary_files(folder / "Output" / "preferences" / name);
    for (const auto& action : qvxscan::plan::initial::plan_initial_scan(folder)) {
        auto results = action.run();
        if (!results) {
            // The reader's error says what is wrong, not where: the user must learn which
            // of the files to mend.
            const auto* file = action.path();
            QVX_ERROR("Error scanning {}: {}", file ? qvxscan::scan::path_text(*file) : action.description(),
                      results.error().full());
            continue;
        }
        for (auto& result : *results)
            (void)refs.add(result.names, to_ref_source(result.source));
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - scan_start);
    QVX_TRACE("Initial scan completed in {}ms", elapsed.count());

    // 12.
    auto shared_refs = support::Shared<RefRecords>::make(std::move(refs));

    // 13. The plug-in-file watcher; files are added by each rescan. Without a watcher the
    // channel has no sender, which the first frame notices.
    QVX_TRACE("Plugin init: file watcher init");
    std::optional<FileWatcher> plugin_watcher;
    WatchReceiver plugin_events;
    {
        auto [sender, receiver] = support::make_channel<WatcherMessage>();
        plugin_events.emplace(std::move(receiver));
        if (auto created = FileWatcher::create(std::move(sender)))
            plugin_watcher.emplace(std::move(*created));
        else
            QVX_ERROR("Failed to create file watcher: {}", created.error().full());
    }

    // 14. The watcher of the host's Miscellaneous.prf (the font scale).
    QVX_TRACE("Plugin init: prefs watcher init");
    std::optional<FileWatcher> prefs_watcher;
    WatchReceiver prefs_events;
    {
        auto [sender, receiver] = support::make_channel<WatcherMessage>();
        prefs_events.emplace(std::move(receiver));
        if (auto created = FileWatcher::create(std::move(sender)))
            prefs_watcher.emplace(std::move(*created));
        else
            QVX_ERROR("Failed to create file watcher: {}", created.error().full());
    }
    if (prefs_watcher) {
        if (auto misc = zqxp::paths::get_misc_prefs_path(); !misc) {
            QVX_ERROR("Failed to create prefs file watcher: {}", misc.error().full());
            prefs_watcher.reset();
        } else if (std::error_code ec; !std::filesystem::exists(*misc, ec)) {
            QVX_WARN("Misc prefs file {} does not exist", misc->string());
        } else {
            QVX_TRY_VOID(support::with_context(prefs_watcher->watch(*misc), "Error watching " + misc->string()));
        }
    }

    // 15. The object.
    QVX_TRACE("Plugin init: plugin object");
    auto plugin = QVXPlugin::create(QVXPlugin::Parts {
        .prefs_path = std::move(prefs_path),
        .prefs = std::move(prefs),
        .keep_prefs_file = keep_prefs_file,
        .refs = std::move(shared_refs),
        .scanner = std::move(scanner),
        .plugin_watcher = std::move(plugin_watcher),
        .plugin_events = std::move(plugin_events),
        .prefs_watcher = std::move(prefs_watcher),
        .prefs_events = std::move(prefs_events),
    });
    DiscardUnlessStarted discard { plugin };

    // 16. The own commands and datarefs; their names enter the catalogue.
    QVX_TRACE("Plugin init: provided datarefs init");
    {
        auto provided = QVX_TRY(QVXDatarefs::create(plugin));
        auto object = plugin.try_borrow_mut();
        (*object)->set_provided_datarefs(std::move(provided));
    }

    // 17. The per-frame loop, after the flight model, from the next frame on.
    QVX_TRACE("Plugin init: flight loop callback");
    {
        auto loop = FlightLoop::create(processing::Phase::AfterFlightModel, &every_flight_loop_fl, plugin.downgrade());
        loop.schedule(-1.0f, true);
        auto object = plugin.try_borrow_mut();
        (*object)->set_flight_loop(std::move(loop));
    }

    // 18. The Plugins submenu. Its failure is logged here and again as the start error.
    QVX_TRACE("Plugin init: menu");
    {
        auto built = menu::PluginMenu::create(plugin);
        if (!built) {
            auto line = "Error creating menus: " + built.error().full();
            QVX_ERROR("{}", line);
            return support::make_error(std::move(line));
        }
        auto object = plugin.try_borrow_mut();
        (*object)->set_menu(std::move(*built));
    }

    // 19. The saved search windows.
    QVX_TRACE("Plugin init: windows");
    (*plugin.try_borrow())->reopen_search_windows();

    // 20. The command log window the last run left open, at its place.
    reopen_command_log_window(plugin);

    // 21.
    QVX_TRACE("Plugin init: done");
    auto wrapper = std::make_unique<QVXPluginWrapper>(std::move(gl), plugin);
    fonts.armed = false; // the wrapper releases them at stop
    discard.started = true;
    return wrapper;
}

} // namespace

// ---- Start-up ---------------------------------------------------------------------------

Result<std::unique_ptr<QVXPluginWrapper>> QVXPluginWrapper::start()
{
    // The plug-in carries its own copy of the unwinder (libgcc is linked in). That copy fills
    // its register-size table the first time it walks a stack; until then, an exception that
    // another plug-in's code throws (a search callback) and that unwinds into a handler of
    // ours aborts the process inside _Unwind_SetGR. One walk of this stack fills it.
    _Unwind_Backtrace([](_Unwind_Context*, void*) { return _URC_END_OF_STACK; }, nullptr);

    // 1. The host-log logger; TRACE until the preferences say otherwise.
    (void)zqxp::xplog::init_xplog(PLUGIN_NAME);
    support::log::set_max_level(support::log::Level::Trace);

    // 2. OpenGL entry points.
    auto gl = zqxp::gl_loader::LoadedGlFunctions::load();
    if (!gl) {
        QVX_ERROR("{}", gl.error().full());
        return std::unexpected(std::move(gl.error()));
    }

    // 3. Banner.
    QVX_INFO("Quorvex by Tavrenko");
    QVX_INFO("Version {}", VERSION);
    QVX_INFO("{}", WEB_SITE);

    // 4. Clear a stale OpenGL error left by whoever drew before us.
    if (auto get_error = zqxp::gl_loader::gl().glGetError)
        (void)get_error();

    auto started = start_after_gl(std::move(*gl));
    if (!started)
        QVX_ERROR("{}", started.error().full());
    return started;
}

QVXPlugin::QVXPlugin(Parts parts)
    : prefs_path(std::move(parts.prefs_path))
    , prefs(support::Shared<prefs::QVXPrefs>::make(std::move(parts.prefs)))
    , keep_prefs_file(parts.keep_prefs_file)
    , refs(std::move(parts.refs))
    , scanner(std::move(parts.scanner))
    , windows(support::Shared<std::vector<WindowRef>>::make())
    , search_windows(support::Shared<std::vector<SearchWindowRef>>::make())
    , unopened_search_windows(support::Shared<std::vector<prefs::QVXWindowPref>>::make())
    , ref_windows(support::Shared<std::vector<std::pair<support::Shared<search::RefRecord>, WindowRef>>>::make())
    , plugin_watcher(support::Shared<std::optional<FileWatcher>>::make(std::move(parts.plugin_watcher)))
    , plugin_events(support::Shared<WatchReceiver>::make(std::move(parts.plugin_events)))
    , prefs_watcher(support::Shared<std::optional<FileWatcher>>::make(std::move(parts.prefs_watcher)))
    , prefs_events(support::Shared<WatchReceiver>::make(std::move(parts.prefs_events)))
    , watch_window(support::Shared<WatchWindowRef>::make())
    , command_log_window(support::Shared<CommandLogWindowRef>::make())
    , flags(support::Shared<PluginFlags>::make())
    , pending_registrations(support::Shared<std::vector<PendingRegistration>>::make())
    , intake(support::Shared<Intake>::make())
    , deferred(support::Shared<std::vector<std::pair<std::string, std::function<void(const QVXPlugin&)>>>>::make())
{
}

support::Shared<QVXPlugin> QVXPlugin::create(Parts parts)
{
    auto plugin = support::Shared<QVXPlugin>::make(std::move(parts));
    (*plugin.try_borrow_mut())->self_ref = plugin.downgrade();
    return plugin;
}

// ---- Saving and shutdown ----------------------------------------------------------------

Result<void> QVXPlugin::write_prefs() const
{
    auto catalogue = refs->try_borrow();
    auto settings = prefs.try_borrow_mut();
    if (!catalogue || !settings)
        return std::unexpected(support::Error("the preferences or the catalogue are in use"));
    if (keep_prefs_file)
        return std::unexpected(support::Error("the file could not be read at start-up, so this run leaves it as it is"));
    auto& watch_list = (*settings)->watch_list;
    watch_list.clear();
    for (const auto& record : (*catalogue)->watch_list())
        watch_list.push_back(search::record_name(record));
    for (const auto& name : (*catalogue)->watch_pending())
        watch_list.push_back(name);
    return prefs::save_prefs(**settings, prefs_path);
}

Result<void> QVXPlugin::write_all_refs() const
{
    // A catalogue without the previous run's names would write them out of the files for good.
    if (auto state = flags.try_borrow(); !state || !(*state)->last_run_taken_in) {
        QVX_DEBUG("The last-run lists are not all taken in yet; leaving both files as they are");
        return {};
    }
    auto folder = QVX_TRY(xplane_folder()) / "Output" / "preferences";
    auto catalogue = refs->try_borrow();
    if (!catalogue)
        return std::unexpected(support::Error("the catalogue is in use"));
    return (*catalogue)->save_to_file(folder / "qvx_last_run_datarefs.txt", folder / "qvx_last_run_commandrefs.txt");
}

QVXPlugin::~QVXPlugin()
{
    if (save_on_release) {
        QVX_TRACE("Plugin saving windows");
        support::behind_barrier("saving the search windows", [&] {
            std::vector<prefs::QVXWindowPref> saved;
            for (const auto& window : live_search_windows()) {
                if (auto w = window.try_borrow())
                    saved.push_back((*w)->saved_state());
                else
                    QVX_ERROR("Search window busy at stop; its state is not saved");
            }
            if (auto unopened = unopened_search_windows.try_borrow())
                saved.insert(saved.end(), (*unopened)->begin(), (*unopened)->end());
            if (auto settings = prefs.try_borrow_mut())
                (*settings)->windows = std::move(saved);
        });
        support::behind_barrier("saving the window places", [&] { save_window_places(); });
        support::behind_barrier("saving the preferences", [&] {
            QVX_TRACE("Plugin saving preferences file");
            if (auto saved = write_prefs(); !saved)
                QVX_ERROR("Error saving preferences file to {}: {}", prefs_path.string(), saved.error().full());
        });
        support::behind_barrier("saving the last-run files", [&] {
            QVX_TRACE("Plugin saving all refs files");
            if (auto saved = write_all_refs(); !saved)
                QVX_ERROR("Error writing datarefs and commands to their respective files: {}", saved.error().full());
        });
    }
    // A window keeps itself alive until it is closed, and through its widgets the catalogue,
    // whose command handlers and host windows would then outlive the stop; the clipboard
    // service and the fonts the wrapper releases next must find no window using them.
    support::behind_barrier("closing the windows", [&] { close_windows(); });
    QVX_TRACE("Plugin dropping.");
    // In declaration order: registrations with the host go first, then the catalogue, then
    // the scanner (told to stop and joined), the window lists and the watchers.
    prefs_path.clear();
    menu.reset();
    provided_datarefs.reset();
    flight_loop.reset();
    refs.reset();
    scanner.reset();
    if (auto list = windows.try_borrow_mut())
        (*list)->clear();
    if (auto list = search_windows.try_borrow_mut())
        (*list)->clear();
    if (auto list = ref_windows.try_borrow_mut())
        (*list)->clear();
    if (auto watcher = plugin_watcher.try_borrow_mut())
        (*watcher)->reset();
    if (auto events = plugin_events.try_borrow_mut())
        (*events)->reset();
    if (auto watcher = prefs_watcher.try_borrow_mut())
        (*watcher)->reset();
    if (auto events = prefs_events.try_borrow_mut())
        (*events)->reset();
}

std::vector<support::Shared<zqxp::xplane_ui::FSWindow>> QVXPlugin::live_windows() const
{
    std::vector<support::Shared<zqxp::xplane_ui::FSWindow>> live;
    for_each_live_window([&](const support::Shared<zqxp::xplane_ui::FSWindow>& window) { live.push_back(window); });
    return live;
}

void QVXPlugin::close_windows() const
{
    // Strong handles taken first: a window that closes lets go of itself, and it must not go
    // while the list is borrowed or while it is itself borrowed. Each goes when its handle
    // does, its host window with it.
    for (auto& window : live_windows()) {
        if (auto top = window.try_borrow_mut())
            (*top)->close();
        else
            QVX_ERROR("Window busy at stop; it stays open");
    }
}

Result<void> QVXPlugin::open_search_window(const std::optional<prefs::QVXWindowPref>& saved) const
{
    auto self = self_ref.lock();
    if (!self)
        return std::unexpected(support::Error("the plug-in is stopping"));
    auto window = QVX_TRY(ui::search_window::SearchWindow::create(*refs, *self, saved));
    if (auto list = windows.try_borrow_mut())
        (*list)->push_back(support::Shared<zqxp::xplane_ui::FSWindow>(window).downgrade());
    if (auto list = search_windows.try_borrow_mut())
        (*list)->push_back(window.downgrade());
    return {};
}

std::vector<support::Shared<ui::search_window::SearchWindow>> QVXPlugin::live_search_windows() const
{
    std::vector<support::Shared<ui::search_window::SearchWindow>> live;
    if (auto list = search_windows.try_borrow())
        for (const auto& weak : **list)
            if (auto window = weak.lock())
                live.push_back(std::move(*window));
    return live;
}

void QVXPlugin::reopen_search_windows() const
{
    std::vector<prefs::QVXWindowPref> saved;
    if (auto settings = prefs.try_borrow())
        saved = (*settings)->windows;
    for (auto window = saved.begin(); window != saved.end(); ++window) {
        if (auto opened = open_search_window(*window); !opened) {
            QVX_ERROR("Error opening window: {}", opened.error().full());
            if (auto unopened = unopened_search_windows.try_borrow_mut())
                (*unopened)->assign(window, saved.end());
            return;
        }
    }
}

void QVXPlugin::open_about_window() const
{
    namespace about = zqxp::xplane_ui::windows::about;
    static constexpr about::Product PRODUCTS[] { about::Product::Skelvane };
    auto window = about::AboutWindow::create({ PLUGIN_NAME, VERSION, WEB_SITE_LABEL, WEB_SITE, "2014", PRODUCTS });
    if (!window) {
        QVX_ERROR("Error opening about window: {}", window.error().full());
        return;
    }
    if (auto list = windows.try_borrow_mut())
        (*list)->push_back(support::Shared<zqxp::xplane_ui::FSWindow>(*window).downgrade());
}

QVXPluginWrapper::~QVXPluginWrapper()
{
    // The object saves and lets its members go; then the clipboard service's and the URL
    // opener's helper threads are stopped and joined (the windows that used them are gone; no
    // thread may outlive the image it runs in), the session-bus connection of the file
    // manager is closed, and the fonts' textures are deleted while OpenGL is still loaded
    // (gl goes after this body).
    object.reset();
    zqxp::clipboard::release_clipboard_service();
    zqxp::open_url::release_url_opener();
    zqxp::file_manager::release_file_manager();
    zqxp::font::release_fonts();
}

// ---- Windows ----------------------------------------------------------------------------

namespace {

// The entry of `ref_windows` for the record or its name.
template<typename List>
auto find_ref_entry(List& list, const support::Shared<RefRecord>& record)
{
    const std::string name = search::record_name(record);
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) {
        return entry.first.same_as(record) || search::record_name(entry.first) == name;
    });
}

} // namespace

std::optional<support::Shared<zqxp::xplane_ui::FSWindow>>
QVXPlugin::ref_window_of(const support::Shared<RefRecord>& record) const
{
    auto list = ref_windows.try_borrow();
    if (!list)
        return std::nullopt;
    const auto found = find_ref_entry(**list, record);
    return found == (*list)->end() ? std::nullopt : found->second.lock();
}

Result<void> QVXPlugin::open_ref_window(const support::Shared<RefRecord>& record) const
{
    {
        auto list = ref_windows.try_borrow();
        if (!list)
            return std::unexpected(support::Error("the window list is in use"));
        const auto found = find_ref_entry(**list, record);
        if (found != (*list)->end()) {
            QVX_TRACE("Ref window already open");
            // Gone: closed since the last frame, which forgets it; nothing opens till then.
            if (auto window = found->second.lock())
                if (auto top = window->try_borrow())
                    if (auto w = (*top)->get_window().try_borrow_mut())
                        (*w)->bring_to_front();
            return {};
        }
    }
    auto self = self_ref.lock();
    if (!self)
        return std::unexpected(support::Error("the plug-in is stopping"));
    const support::Shared<zqxp::xplane_ui::FSWindow> top
        = (*record.try_borrow())->value.is_command()
        ? support::Shared<zqxp::xplane_ui::FSWindow>(QVX_TRY(ui::CommandWindow::create(*self, *refs, record)))
        : support::Shared<zqxp::xplane_ui::FSWindow>(QVX_TRY(ui::DatarefWindow::create(*self, *refs, record)));
    if (auto list = windows.try_borrow_mut())
        (*list)->push_back(top.downgrade());
    if (auto list = ref_windows.try_borrow_mut())
        (*list)->emplace_back(record, top.downgrade());
    QVX_DEBUG("Ref window opened for {}", search::record_name(record));
    return {};
}

std::optional<support::Shared<ui::command_log_window::CommandLogWindow>> QVXPlugin::live_command_log_window() const
{
    auto slot = command_log_window.try_borrow();
    if (!slot)
        return std::nullopt;
    return (*slot)->lock();
}

Result<support::Shared<ui::command_log_window::CommandLogWindow>> QVXPlugin::open_command_log_window() const
{
    if (auto open = live_command_log_window()) {
        if (auto top = open->try_borrow())
            if (auto w = (*top)->get_window().try_borrow_mut())
                (*w)->bring_to_front();
        return *open;
    }
    auto self = self_ref.lock();
    if (!self)
        return std::unexpected(support::Error("the plug-in is stopping"));
    auto log = [&]() -> std::optional<support::Shared<search::CommandLog>> {
        auto catalogue = refs->try_borrow();
        if (!catalogue)
            return std::nullopt;
        return (*catalogue)->command_log();
    }();
    if (!log)
        return std::unexpected(support::Error("the catalogue is in use"));
    auto window = QVX_TRY(ui::command_log_window::CommandLogWindow::create(*self, *log));
    if (auto slot = command_log_window.try_borrow_mut())
        **slot = window.downgrade();
    if (auto list = windows.try_borrow_mut())
        (*list)->push_back(WindowRef(window.downgrade()));
    QVX_DEBUG("Command log window opened");
    return window;
}

namespace {

// A window's rectangle while it sits in the simulator window; none when it is popped out or
// in VR, whose places the next start cannot restore there.
std::optional<zqxp::xplane_ui::RectI32> simulator_rect(const zqxp::xplane_ui::FSWindow& window)
{
    auto w = window.get_window().try_borrow();
    if (!w)
        return std::nullopt;
    const zqxp::xplane_ui::WindowPosition position = (*w)->get_position();
    const auto* in_sim = std::get_if<zqxp::xplane_ui::WindowPosition::Simulator>(&position.value);
    return in_sim ? std::optional(in_sim->rect) : std::nullopt;
}

// The watch window's place as the preferences keep it: its rectangle while it sits in the
// simulator window, none while it is popped out or in VR.
prefs::QVXWatchWindowPrefs watch_window_place(const zqxp::xplane_ui::FSWindow& window)
{
    prefs::QVXWatchWindowPrefs place;
    if (const auto r = simulator_rect(window))
        place.window = prefs::QVXWatchWindowPosition { r->left, r->top, r->right, r->bottom };
    return place;
}

} // namespace

void QVXPlugin::save_window_places() const
{
    std::optional<prefs::QVXWatchWindowPrefs> watch;
    if (auto window = live_watch_window())
        if (auto w = window->try_borrow())
            watch = watch_window_place(**w);
    std::optional<prefs::QVXCommandLogWindowPrefs> command_log;
    if (auto window = live_command_log_window()) {
        if (auto w = window->try_borrow()) {
            command_log.emplace();
            if (const auto r = simulator_rect(**w))
                command_log->window = prefs::QVXCommandLogWindowPosition { r->left, r->top, r->right, r->bottom };
        }
    }
    auto settings = prefs.try_borrow_mut();
    if (!settings) {
        QVX_ERROR("Preferences in use; the window places are not saved");
        return;
    }
    (*settings)->watch_window = std::move(watch);
    (*settings)->command_log_window = std::move(command_log);
}

// ---- The watch list -------------------------------------------------------------------

std::optional<support::Shared<ui::watch_window::WatchWindow>> QVXPlugin::live_watch_window() const
{
    auto slot = watch_window.try_borrow();
    if (!slot)
        return std::nullopt;
    return (*slot)->lock();
}

void QVXPlugin::open_watch_window() const { open_watch_window(ui::watch_window::logo_svg()); }

void QVXPlugin::open_watch_window(std::string_view logo) const
{
    std::optional<prefs::QVXWatchWindowPrefs> saved;
    if (auto settings = prefs.try_borrow())
        saved = (*settings)->watch_window;
    auto created = ui::watch_window::WatchWindow::create(self_ref, refs->downgrade(), saved, logo);
    auto state = flags.try_borrow_mut();
    if (!created) {
        // The frames after try again while something is watched; one line says why.
        if (state && (*state)->watch_window_failure_logged)
            return;
        QVX_ERROR("Error creating watch window: {}", created.error().full());
        if (state)
            (*state)->watch_window_failure_logged = true;
        return;
    }
    if (state)
        (*state)->watch_window_failure_logged = false;
    if (auto list = windows.try_borrow_mut())
        (*list)->push_back(WindowRef(created->downgrade()));
    if (auto slot = watch_window.try_borrow_mut())
        **slot = created->downgrade();
    QVX_DEBUG("Watch window opened");
}

void QVXPlugin::close_watch_window() const
{
    auto window = live_watch_window();
    if (auto list = windows.try_borrow_mut()) {
        std::erase_if(**list, [&](const WindowRef& entry) {
            auto live = entry.lock();
            return !live || (window && live->same_as(support::Shared<zqxp::xplane_ui::FSWindow>(*window)));
        });
    }
    if (!window)
        return;
    auto watch = window->try_borrow_mut();
    if (!watch) {
        QVX_ERROR("Watch window in use; it stays open");
        return;
    }
    const prefs::QVXWatchWindowPrefs place = watch_window_place(**watch);
    if (auto settings = prefs.try_borrow_mut())
        (*settings)->watch_window = place;
    (*watch)->close();
}

void QVXPlugin::remove_watch(const support::Shared<RefRecord>& record) const
{
    bool empty = false;
    {
        auto catalogue = refs->try_borrow_mut();
        if (!catalogue) {
            QVX_ERROR("Catalogue busy; watch list left as it was");
            return;
        }
        // By identity only: RefRecords::unwatch would fall back to another record of the name.
        const auto& list = (*catalogue)->watch_list();
        if (std::any_of(list.begin(), list.end(), [&](const auto& watched) { return watched.same_as(record); }))
            (void)(*catalogue)->unwatch(record);
        empty = (*catalogue)->watch_list().empty();
    }
    if (empty)
        close_watch_window();
}

void QVXPlugin::toggle_watch(const support::Shared<RefRecord>& record) const
{
    bool listed = false;
    {
        auto catalogue = refs->try_borrow_mut();
        if (!catalogue) {
            QVX_ERROR("Catalogue busy; watch list left as it was");
            return;
        }
        const std::string name = search::record_name(record);
        const auto& list = (*catalogue)->watch_list();
        listed = std::any_of(list.begin(), list.end(), [&](const auto& watched) {
            return watched.same_as(record) || search::record_name(watched) == name;
        });
        if (!listed)
            (*catalogue)->watch(record);
    }
    if (listed) {
        remove_watch(record);
        return;
    }
    if (!live_watch_window())
        open_watch_window();
    if (auto window = live_watch_window()) {
        if (auto watch = window->try_borrow())
            if (auto w = (*watch)->get_window().try_borrow_mut()) {
                (*w)->bring_to_front();
                (*w)->set_visible(true);
            }
    }
}

// ---- Names and settings of the plug-in's own -------------------------------------------

void QVXPlugin::add_ref(std::string_view name) const
{
    std::string text(name);
    auto catalogue = refs->try_borrow_mut();
    if (!catalogue) {
        QVX_DEBUG("Catalogue busy; adding {} at the next frame", text);
        if (auto pending = pending_registrations.try_borrow_mut())
            (*pending)->push_back(PendingRegistration { std::move(text), RefSource { RefSource::Quorvex {} } });
        return;
    }
    (void)(*catalogue)->add(std::span(&text, 1), RefSource { RefSource::Quorvex {} });
}

template<typename Change, typename Retry>
bool QVXPlugin::change_prefs(std::string_view what, Change&& change, Retry&& retry) const
{
    auto settings = prefs.try_borrow_mut();
    if (!settings) {
        defer_to_next_frame(what, std::forward<Retry>(retry));
        return false;
    }
    change(**settings);
    return true;
}

void QVXPlugin::set_debug_mode(bool debug, bool trace) const
{
    const bool changed = change_prefs(
        "setting the debug mode",
        [&](prefs::QVXPrefs& s) {
            s.debug_mode = debug;
            s.debug_trace = trace;
        },
        [debug, trace](const QVXPlugin& p) { p.set_debug_mode(debug, trace); });
    if (!changed)
        return;
    QVX_INFO("Debug mode set: debug={} trace={}", debug, trace);
    refresh_menu();
    prefs::QVXPrefs levels;
    levels.debug_mode = debug;
    levels.debug_trace = trace;
    support::log::set_max_level(level_for(levels));
}

void QVXPlugin::set_auto_reload_plugins(bool value) const
{
    if (change_prefs("setting the automatic plug-in reload", [&](prefs::QVXPrefs& s) { s.auto_reload_plugins = value; },
                     [value](const QVXPlugin& p) { p.set_auto_reload_plugins(value); }))
        refresh_menu();
}

void QVXPlugin::set_update_rate(float rate) const
{
    if (std::isnan(rate)) {
        QVX_DEBUG("Update rate NaN ignored; the rate stays as it was");
        return;
    }
    // Below 0 (-0 too) every frame; +inf the fastest finite rate.
    const float clamped = !(rate > 0.0f) ? 0.0f : std::min(rate, std::numeric_limits<float>::max());
    {
        auto settings = prefs.try_borrow_mut();
        auto catalogue = refs->try_borrow_mut();
        if (!settings || !catalogue)
            return defer_to_next_frame("setting the update rate",
                                       [clamped](const QVXPlugin& p) { p.set_update_rate(clamped); });
        (*settings)->update_rate = clamped;
        (*catalogue)->set_update_rate(clamped);
    }
    refresh_menu();
}

void QVXPlugin::set_color_scheme(prefs::ColorScheme scheme) const
{
    if (change_prefs("setting the colour scheme", [&](prefs::QVXPrefs& s) { s.color_scheme = scheme; },
                     [scheme](const QVXPlugin& p) { p.set_color_scheme(scheme); }))
        refresh_menu();
}

void QVXPlugin::refresh_menu() const
{
    const auto* submenu = menu.get();
    if (!submenu)
        return;
    if (!submenu->update())
        defer_to_next_frame("refreshing the menu", [](const QVXPlugin& p) { p.refresh_menu(); });
}

void QVXPlugin::request_rescan() const
{
    auto state = flags.try_borrow_mut();
    if (!state)
        return defer_to_next_frame("the rescan request", [](const QVXPlugin& p) { p.request_rescan(); });
    (*state)->rescan_requested = true;
}

Result<void> QVXPlugin::scan_aircraft(const std::string& path) const
{
    auto owner = scanner->try_borrow_mut();
    if (!owner)
        return std::unexpected(support::Error("the scanner is in use"));
    return (*owner)->scan_aircraft(path);
}

void QVXPlugin::defer_to_next_frame(std::string_view what, std::function<void(const QVXPlugin&)> action) const
{
    QVX_DEBUG("Busy; {} at the next frame", what);
    auto queue = deferred.try_borrow_mut();
    if (!queue) {
        QVX_ERROR("Deferred work busy; {} is dropped", what);
        return;
    }
    (*queue)->emplace_back(std::string(what), std::move(action));
}

bool QVXPlugin::window_lists_in_use() const
{
    return windows.is_borrowed() || search_windows.is_borrowed() || ref_windows.is_borrowed()
        || watch_window.is_borrowed() || command_log_window.is_borrowed();
}

void QVXPlugin::step_deferred() const
{
    std::vector<std::pair<std::string, std::function<void(const QVXPlugin&)>>> due;
    {
        auto queue = deferred.try_borrow_mut();
        if (!queue || (*queue)->empty())
            return;
        due.swap(**queue);
    }
    for (auto& [what, action] : due)
        support::behind_barrier(what.c_str(), [&] { action(*this); });
}

void QVXPlugin::step_watch_window() const
{
    bool watched = false;
    {
        auto catalogue = refs->try_borrow();
        if (!catalogue)
            return;
        watched = !(*catalogue)->watch_list().empty();
    }
    const bool alive = live_watch_window().has_value();
    if (watched && !alive)
        open_watch_window();
    else if (!watched && alive)
        close_watch_window();
}

// ---- The per-frame loop -----------------------------------------------------------------

processing::NextFlightLoop every_flight_loop_fl(float, float, int, support::Weak<QVXPlugin>& weak)
{
    support::behind_barrier("the flight loop", [&] {
        auto plugin = weak.lock();
        if (!plugin)
            return;
        auto object = plugin->try_borrow();
        if (!object) {
            QVX_DEBUG("Plugin object busy; skipping this frame");
            return;
        }
        (*object)->every_frame();
    });
    support::log::flush();
    return processing::NextFrame {};
}

void QVXPlugin::every_frame() const
{
    // The rescan's host datarefs and the scan results share one frame's budget.
    support::TimeBudget intake_budget(INTAKE_BUDGET);
    support::behind_barrier("the deferred work step", [&] { step_deferred(); });
    support::behind_barrier("the watch window step", [&] { step_watch_window(); });
    support::behind_barrier("the plug-in file step", [&] { step_plugin_files(); });
    support::behind_barrier("the Miscellaneous.prf step", [&] { step_misc_prefs(); });
    support::behind_barrier("the rescan step", [&] { step_rescan(intake_budget); });
    support::behind_barrier("the new aircraft step", [&] { step_new_aircraft(); });
    support::behind_barrier("the scan results step", [&] { step_scan_results(intake_budget); });
    support::behind_barrier("the values step", [&] { step_values(); });
    support::behind_barrier("the window update step", [&] { step_window_updates(); });
    support::behind_barrier("the closed windows step", [&] { step_forget_closed(); });
}

void QVXPlugin::for_each_live_window(const auto& f) const
{
    auto list = windows.try_borrow();
    if (!list)
        return;
    for (const auto& weak : **list)
        if (auto window = weak.lock())
            f(*window);
}

void QVXPlugin::for_each_toolkit_window(const auto& f) const
{
    for_each_live_window([&](const support::Shared<zqxp::xplane_ui::FSWindow>& window) {
        auto top = window.try_borrow();
        if (!top)
            return;
        auto toolkit = (*top)->get_window();
        if (auto w = toolkit.try_borrow_mut())
            f(**w);
    });
}

void QVXPlugin::scan_users_aircraft() const
{
    auto aircraft = xplm_zq::xplm::planes::get_nth_aircraft_model(0);
    if (!aircraft) {
        QVX_ERROR("Error getting current aircraft model: {}", aircraft.error().message());
        return;
    }
    QVX_DEBUG("New aircraft path at {}", aircraft->path);
    queue_aircraft_scan(aircraft->path);
}

namespace {

// Hands every message a watcher has sent so far to `on_message`; once its sender is gone (the
// watcher failed or was released) the receiver and the watcher are let go of, so later frames
// end this step at once.
void drain_watcher(const support::Shared<WatchReceiver>& events,
                   const support::Shared<std::optional<FileWatcher>>& watcher, const auto& on_message)
{
    auto receiver = events.try_borrow_mut();
    if (!receiver || !**receiver)
        return;
    while (true) {
        auto message = (**receiver)->try_recv();
        if (!message) {
            if (message.error() == support::TryRecvError::Disconnected) {
                (*receiver)->reset();
                if (auto w = watcher.try_borrow_mut())
                    (*w)->reset();
            }
            return;
        }
        on_message(*message);
    }
}

} // namespace

void QVXPlugin::queue_aircraft_scan(const std::string& path) const
{
    auto owner = scanner->try_borrow_mut();
    if (!owner)
        return;
    if (auto queued = (*owner)->scan_aircraft(path); !queued)
        QVX_ERROR("Error scanning aircraft: {}", queued.error().full());
}

void QVXPlugin::step_plugin_files() const
{
    drain_watcher(plugin_events, plugin_watcher, [&](const WatcherMessage& message) {
        QVX_DEBUG("File changed event: {}", debug_text(message));
        bool reload = false;
        if (auto settings = prefs.try_borrow())
            reload = (*settings)->auto_reload_plugins;
        if (!reload)
            return;
        xplm_zq::xplm::plugin::reload_plugins();
        if (auto aircraft = xplm_zq::xplm::planes::get_nth_aircraft_model(0); !aircraft)
            QVX_ERROR("Error getting current aircraft model: {}", aircraft.error().message());
        else
            queue_aircraft_scan(aircraft->path);
    });
}

void QVXPlugin::step_misc_prefs() const
{
    drain_watcher(prefs_events, prefs_watcher, [&](const WatcherMessage& message) {
        QVX_DEBUG("Prefs file changed: {}", debug_text(message));
        QVX_TRACE("Reloading fonts");
        if (auto parameters = zqxp::font::load_font_parameters(); !parameters)
            QVX_ERROR("Failed to load font parameters: {}", parameters.error().full());
        else if (auto built = zqxp::font::init_fonts(parameters->scale_factor, parameters->font_scale); !built)
            QVX_ERROR("Failed to reload fonts (init_fonts()): {}", built.error().full());
        QVX_TRACE("Redrawing windows");
        for_each_toolkit_window([](zqxp::xplane_ui::window::Window& w) { w.font_changed(); });
    });
}

void QVXPlugin::step_rescan(support::TimeBudget& budget) const
{
    {
        auto state = flags.try_borrow_mut();
        if (!state || !(*state)->rescan_requested)
            return;
        (*state)->rescan_requested = false;
    }
    if (auto watcher = plugin_watcher.try_borrow_mut(); watcher && **watcher) {
        auto plugins = xplm::plugin::management::all_plugins();
        while (auto plugin = plugins.next()) {
            auto path = plugin->path();
            if (auto watched = (**watcher)->watch(path); !watched)
                QVX_ERROR("Failed to watch file {}: {}", path.string(), watched.error().full());
        }
    }
    if (auto owner = scanner->try_borrow_mut()) {
        if (auto queued = (*owner)->scan_initial(); !queued) {
            QVX_ERROR("Error scanning initial:");
            for (const auto& cause : queued.error().chain())
                QVX_ERROR("because: {}", cause);
        }
    }
    datarefs_added(budget);
}

void QVXPlugin::step_new_aircraft() const
{
    {
        auto state = flags.try_borrow_mut();
        if (!state || !(*state)->new_aircraft)
            return;
        (*state)->new_aircraft = false;
    }
    QVX_TRACE("New aircraft");
    scan_users_aircraft();
}

void QVXPlugin::step_scan_results(support::TimeBudget& budget) const
{
    bool datarefs_pending = false;
    if (auto state = flags.try_borrow_mut()) {
        datarefs_pending = (*state)->datarefs_pending;
        (*state)->datarefs_pending = false;
    }
    if (datarefs_pending)
        (void)queue_new_datarefs();
    auto catalogue = refs->try_borrow_mut();
    if (!catalogue)
        return;
    // Registrations that arrived while the catalogue was busy.
    if (auto pending = pending_registrations.try_borrow_mut(); pending && !(*pending)->empty()) {
        auto taken = std::move(**pending);
        (*pending)->clear();
        pending.reset(); // a value read inside add may queue more
        for (auto& registration : taken)
            (void)(*catalogue)->add(std::span(&registration.name, 1), registration.source);
    }
    auto queue = intake.try_borrow_mut();
    if (!queue)
        return;
    auto& in = **queue;
    // The two lines mark when frames begin to carry work over and when all of it is in.
    const auto work_left = [&](bool left) {
        if (left == in.busy)
            return;
        in.busy = left;
        QVX_TRACE("{}", left ? "Intake: taking in batches" : "Intake: every batch is in");
    };
    if (!take_in_host_datarefs(**catalogue, in, budget))
        return work_left(true);
    // Batch after batch until the scanner has none or the budget is spent; a batch begun
    // goes on where it stopped in the next frame.
    while (true) {
        if (!in.batch) {
            if (budget.spent())
                return work_left(true);
            auto owner = scanner->try_borrow_mut();
            if (!owner)
                return;
            auto next = (*owner)->get_results();
            if (!next)
                return work_left(false);
            if (next->last_run_done) {
                // Every batch before it is in: the last-run lists may be written from now on.
                if (auto state = flags.try_borrow_mut())
                    (*state)->last_run_taken_in = true;
                continue;
            }
            in.batch.emplace(std::move(*next));
            in.batch_progress = {};
        }
        if (!(*catalogue)->add_part(in.batch->names, in.batch->source, in.batch_progress, budget))
            return work_left(true);
        in.batch.reset();
    }
}

void QVXPlugin::step_values() const
{
    bool needed = live_watch_window().has_value();
    if (auto list = search_windows.try_borrow(); list && !(*list)->empty())
        needed = true;
    if (auto list = ref_windows.try_borrow(); list && !(*list)->empty())
        needed = true;
    if (!needed)
        return;
    std::vector<support::Shared<search::RefRecord>> changed;
    {
        auto catalogue = refs->try_borrow();
        if (!catalogue)
            return;
        changed = (*catalogue)->update_values();
    }
    if (auto catalogue = refs->try_borrow_mut())
        (*catalogue)->update_search(changed);
}

void QVXPlugin::step_window_updates() const
{
    for_each_live_window([](const support::Shared<zqxp::xplane_ui::FSWindow>& window) {
        if (auto top = window.try_borrow_mut())
            (*top)->update_every_frame();
    });
}

void QVXPlugin::step_forget_closed() const
{
    if (auto list = windows.try_borrow_mut())
        std::erase_if(**list, [](const WindowRef& w) { return w.expired(); });
    if (auto list = search_windows.try_borrow_mut())
        std::erase_if(**list, [](const SearchWindowRef& w) { return w.expired(); });
    if (auto list = ref_windows.try_borrow_mut())
        std::erase_if(**list, [](const auto& entry) { return entry.second.expired(); });
}

void QVXPlugin::datarefs_added() const
{
    support::TimeBudget budget(INTAKE_BUDGET);
    datarefs_added(budget);
}

void QVXPlugin::datarefs_added(support::TimeBudget& budget) const
{
    if (!queue_new_datarefs())
        return;
    auto catalogue = refs->try_borrow_mut();
    auto queue = intake.try_borrow_mut();
    if (!catalogue || !queue) {
        // Sent from inside our own use of the catalogue: the next frame takes them in.
        QVX_DEBUG("Catalogue busy; taking in new datarefs at the next frame");
        return;
    }
    (void)take_in_host_datarefs(**catalogue, **queue, budget);
}

bool QVXPlugin::queue_new_datarefs() const
{
    auto state = flags.try_borrow_mut();
    auto queue = intake.try_borrow_mut();
    if (!state || !queue) {
        QVX_DEBUG("Catalogue busy; taking in new datarefs at the next frame");
        if (state)
            (*state)->datarefs_pending = true;
        return false;
    }
    const auto count = static_cast<std::uint64_t>(std::max(0, data_access::DataRef::count_datarefs()));
    auto& last = (*state)->last_dataref_count;
    if (count <= last) {
        // Nothing new; with runs still going in, their own lines come when they are in.
        if ((*queue)->host_runs.empty())
            QVX_TRACE("Datarefs added: {} -> {}", last, count);
        return true;
    }
    // The handles are fetched now, so every index is taken in once, whatever fails later.
    auto raw = data_access::DataRef::get_datarefs_by_index(static_cast<int>(last), static_cast<int>(count - last));
    Intake::HostRun run { .from = last, .to = last + raw.size(), .handles = {}, .progress = {} };
    last += raw.size();
    run.handles.reserve(raw.size());
    for (auto handle : raw)
        if (handle)
            run.handles.emplace_back(handle);
    (*queue)->host_runs.push_back(std::move(run));
    return true;
}

// The host's runs, oldest first; false when the budget ran out before the last was in.
bool QVXPlugin::take_in_host_datarefs(RefRecords& catalogue, Intake& queue, support::TimeBudget& budget) const
{
    while (!queue.host_runs.empty()) {
        auto& run = queue.host_runs.front();
        if (!catalogue.add_datarefs_part(run.handles, RefSource::XplaneNotification {}, run.progress, budget))
            return false;
        QVX_TRACE("Datarefs added: {} -> {}", run.from, run.to);
        queue.host_runs.pop_front();
    }
    return true;
}

// ---- Messages ---------------------------------------------------------------------------

void QVXPlugin::plane_loaded(std::intptr_t index) const
{
    auto plane = static_cast<std::int32_t>(index);
    QVX_TRACE("Plugin message: plane {} loaded", plane);
    if (plane != 0)
        return;
    if (auto state = flags.try_borrow_mut())
        (*state)->new_aircraft = true;
}

void QVXPlugin::entered_vr() const
{
    QVX_TRACE("Plugin message: entering VR");
    for_each_toolkit_window([](zqxp::xplane_ui::window::Window& w) { w.enter_vr(); });
}

void QVXPlugin::exiting_vr() const
{
    QVX_TRACE("Plugin message: exiting VR");
    for_each_toolkit_window([](zqxp::xplane_ui::window::Window& w) { w.exit_vr(); });
}

void QVXPlugin::register_name(int from, std::intptr_t param) const
{
    const auto* text = reinterpret_cast<const char*>(param);
    if (!text)
        return;
    auto name = support::conversion::string_from_cstr(text);
    if (!name) {
        QVX_DEBUG("Error interpreting dataref from message: {}", name.error().message());
        return;
    }
    QVX_TRACE("Got message about a dataref or command: {}", *name);
    RefSource source { RefSource::UserMessage { RefSource::Plugin(from) } };
    auto catalogue = refs->try_borrow_mut();
    if (!catalogue) {
        // Another plug-in's accessor, run by our own value read, sent it: add it next frame.
        QVX_DEBUG("Catalogue busy; registering {} at the next frame", *name);
        if (auto pending = pending_registrations.try_borrow_mut())
            (*pending)->push_back(PendingRegistration { std::move(*name), std::move(source) });
        return;
    }
    (void)(*catalogue)->add(std::span(&*name, 1), source);
}

void QVXPlugin::custom_message(int from, std::uint32_t message, std::intptr_t param) const
{
    if (message == MSG_ADD_DATAREF || message == MSG_ADD_DATAREF_ALT) {
        register_name(from, param);
        return;
    }
    if (message == MSG_SEARCH) {
        // The handle goes along by value: a callback cannot take the catalogue away mid-answer.
        search_api::perform_search_from_message(param, *refs);
        return;
    }
    std::string name;
    if (auto info = xplm_zq::xplm::plugin::Plugin(from).get_info(); !info) {
        QVX_DEBUG("Error getting plugin info: {}", info.error().message());
    } else {
        name = std::move(info->name);
    }
    // The host names no plug-in it does not know.
    if (name.empty())
        name = "Unknown (" + std::to_string(from) + ")";
    QVX_DEBUG("Received unexpected message from plugin: {} message {} param {:x}", name, message,
              static_cast<std::uintptr_t>(param));
}

// ---- The wrapper's operations -----------------------------------------------------------

xplm::plugin::PluginInfo QVXPluginWrapper::info()
{
    if (chosen_info)
        return *chosen_info;
    bool impersonate = false;
    if (auto settings = object->try_borrow())
        if (auto p = (*settings)->get_prefs().try_borrow())
            impersonate = (*p)->impersonate_dre;
    if (impersonate && !xplm::plugin::management::plugin_with_signature(DRE_SIGNATURE)) {
        QVX_INFO("Impersonating DataRefEditor");
        chosen_info = xplm::plugin::PluginInfo { DRE_NAME, DRE_SIGNATURE, DRE_DESCRIPTION };
    } else {
        chosen_info = xplm::plugin::PluginInfo { PLUGIN_NAME, PLUGIN_SIGNATURE, PLUGIN_DESCRIPTION };
    }
    return *chosen_info;
}

namespace {

// A strong handle is held for the call: another plug-in's code that runs inside it (a search
// callback, a dataref accessor) may end up releasing the wrapper's own.
template<typename F>
void with_object(const std::optional<support::Shared<QVXPlugin>>& handle, const char* what, F&& f)
{
    support::behind_barrier(what, [&] {
        if (!handle)
            return;
        auto plugin = *handle;
        auto object = plugin.try_borrow();
        if (!object) {
            QVX_DEBUG("Plugin object busy; ignoring {}", what);
            return;
        }
        f(**object);
    });
}

} // namespace

void QVXPluginWrapper::plane_loaded(std::intptr_t index)
{
    with_object(object, "the plane loaded message", [&](const QVXPlugin& p) { p.plane_loaded(index); });
}

void QVXPluginWrapper::entered_vr()
{
    with_object(object, "the entering VR message", [](const QVXPlugin& p) { p.entered_vr(); });
}

void QVXPluginWrapper::exiting_vr()
{
    with_object(object, "the exiting VR message", [](const QVXPlugin& p) { p.exiting_vr(); });
}

void QVXPluginWrapper::datarefs_added()
{
    with_object(object, "the datarefs added message", [](const QVXPlugin& p) {
        QVX_TRACE("Plugin message: datarefs added");
        p.datarefs_added();
    });
}

void QVXPluginWrapper::custom_message(int from, std::uint32_t message, std::intptr_t param)
{
    with_object(object, "a plug-in message", [&](const QVXPlugin& p) { p.custom_message(from, message, param); });
}

} // namespace qvxplugin
