#include "qvxplugin/qvx_datarefs.h"

#include "qvxplugin/actions.h"
#include "qvxplugin/plugin.h"
#include "support/log.h"
#include "xplm-zq/xplm/planes.h"
#include "xplm-zq/xplm/plugin.h"
#include "xplm-zq/xplm/utilities.h"

#include <xplm/sdk/xplm_sdk.h>

#include <array>
#include <limits>
#include <utility>

namespace qvxplugin {

namespace command = xplm_zq::xplm::command;
namespace data_access = xplm_zq::xplm::data_access;
using support::Result;

namespace {

// ---- The actions ---------------------------------------------------------------------------

// Takes what `read` gives of the preferences and, once they are let go, hands it to `act`
// (which changes them); with the preferences in use, runs `retry` at the next frame instead.
template<typename Read, typename Act>
void with_settings(const QVXPlugin& plugin, std::string_view what, void (*retry)(const QVXPlugin&), Read&& read,
                   Act&& act)
{
    auto settings = plugin.get_prefs().try_borrow();
    if (!settings) {
        plugin.defer_to_next_frame(what, retry);
        return;
    }
    const auto value = read(**settings);
    settings.reset();
    act(value);
}

// The catalogue, a window list or the preferences are held further up (a command triggered
// from inside our own value read): a window built now would find them in use.
bool window_lists_in_use(const QVXPlugin& plugin)
{
    return plugin.catalogue().is_borrowed() || plugin.get_prefs().is_borrowed() || plugin.window_lists_in_use();
}

void new_search_window(const QVXPlugin& plugin)
{
    if (window_lists_in_use(plugin))
        return plugin.defer_to_next_frame("opening a search window", &new_search_window);
    if (auto opened = plugin.open_search_window(std::nullopt); !opened)
        QVX_ERROR("Error opening search window: {}", opened.error().full());
}

void new_command_log(const QVXPlugin& plugin)
{
    if (window_lists_in_use(plugin))
        return plugin.defer_to_next_frame("opening the command log window", &new_command_log);
    if (auto opened = plugin.open_command_log_window(); !opened)
        QVX_ERROR("Error opening command log window: {}", opened.error().full());
}

void reload_aircraft(const QVXPlugin&) { actions::reload_current_aircraft(); }

void reload_scenery(const QVXPlugin&) { xplm_zq::xplm::utilities::reload_scenery(); }

void reload_plugins(const QVXPlugin& plugin)
{
    xplm_zq::xplm::plugin::reload_plugins();
    QVX_INFO("Reloading plugins");
    auto aircraft = xplm_zq::xplm::planes::get_nth_aircraft_model(0);
    if (!aircraft) {
        QVX_ERROR("Error getting current aircraft model: {}", aircraft.error().message());
        return;
    }
    QVX_INFO("Re-Scanning aircraft from path {}", aircraft->path);
    if (auto queued = plugin.scan_aircraft(aircraft->path); !queued)
        QVX_ERROR("Error scanning aircraft: {}", queued.error().full());
}

void debug_toggle(const QVXPlugin& plugin)
{
    with_settings(
        plugin, "switching debug mode", &debug_toggle,
        [](const prefs::QVXPrefs& s) { return std::pair(!s.debug_mode, s.debug_trace); },
        [&](std::pair<bool, bool> modes) { plugin.set_debug_mode(modes.first, modes.second); });
}

void trace_toggle(const QVXPlugin& plugin)
{
    with_settings(
        plugin, "switching trace mode", &trace_toggle,
        [](const prefs::QVXPrefs& s) { return std::pair(s.debug_mode, !s.debug_trace); },
        [&](std::pair<bool, bool> modes) { plugin.set_debug_mode(modes.first, modes.second); });
}

void auto_reload_toggle(const QVXPlugin& plugin)
{
    with_settings(
        plugin, "switching the automatic plug-in reload", &auto_reload_toggle,
        [](const prefs::QVXPrefs& s) { return !s.auto_reload_plugins; },
        [&](bool value) { plugin.set_auto_reload_plugins(value); });
}

void write_prefs(const QVXPlugin& plugin)
{
    if (auto written = plugin.write_prefs(); !written)
        QVX_ERROR("Error saving preferences file to {}: {}", plugin.get_prefs_path().string(), written.error().full());
}

void write_last_run_files(const QVXPlugin& plugin)
{
    if (auto written = plugin.write_all_refs(); !written)
        QVX_ERROR("Error writing last run files: {}", written.error().full());
}

void rescan(const QVXPlugin& plugin) { plugin.request_rescan(); }

void watch_clear(const QVXPlugin& plugin)
{
    // Each removal changes the catalogue: held further up even for reading (our value read),
    // it could be read but not changed.
    if (plugin.catalogue().is_borrowed())
        return plugin.defer_to_next_frame("clearing the watch list", &watch_clear);
    // A copy, so that the catalogue is free while each removal changes it.
    std::vector<support::Shared<search::RefRecord>> watched;
    if (auto catalogue = plugin.catalogue().try_borrow())
        watched = (*catalogue)->watch_list();
    for (const auto& record : watched)
        plugin.remove_watch(record);
}

struct OwnCommand {
    std::string_view name;
    std::string_view description;
    CommandAction action;
};

constexpr std::string_view WATCH_CLEAR = "tavrenko/quorvex/watch_clear";

// Commands 1 to 11; watch_clear comes after the four settings datarefs.
constexpr std::array<OwnCommand, 11> COMMANDS { {
    { "tavrenko/quorvex/new_search_window", "Open a new search window", &new_search_window },
    { "tavrenko/quorvex/new_command_log", "Open a new command log window", &new_command_log },
    { "tavrenko/quorvex/reload_aircraft", "Reload the current aircraft", &reload_aircraft },
    { "tavrenko/quorvex/reload_scenery", "Reload scenery", &reload_scenery },
    { "tavrenko/quorvex/reload_plugins", "Reload plugins", &reload_plugins },
    { "tavrenko/quorvex/debug_toggle", "Debug mode (toggle)", &debug_toggle },
    { "tavrenko/quorvex/trace_toggle", "Debug trace mode (toggle)", &trace_toggle },
    { "tavrenko/quorvex/auto_reload_plugins_toggle", "Auto reload plugins (toggle)", &auto_reload_toggle },
    { "tavrenko/quorvex/write_prefs", "Write preferences to disk", &write_prefs },
    { "tavrenko/quorvex/write_last_run_files", "Write the last run files to disk", &write_last_run_files },
    { "tavrenko/quorvex/rescan", "Re-scan files for datarefs and commands", &rescan },
} };

// The handler's callback: a weak reference, the flag held (borrowed) while the action runs,
// the action, and the name for the log.
struct CommandCallback {
    support::Weak<QVXPlugin> plugin;
    support::Shared<bool> running;
    std::string name;
    CommandAction action;

    // False always: the host goes on to the other handlers and its own handling.
    bool operator()(command::CommandPhase phase) const
    {
        auto strong = plugin.lock();
        if (!strong)
            return false;
        auto flag = running.try_borrow_mut();
        if (!flag) {
            QVX_DEBUG("Command {} is still running; this call does nothing", name);
            return false;
        }
        if (phase != xplm_CommandBegin)
            return false;
        auto object = strong->try_borrow();
        if (!object) {
            QVX_DEBUG("Plugin object busy; command {} does nothing", name);
            return false;
        }
        action(**object);
        return false;
    }
};

// ---- The datarefs --------------------------------------------------------------------------

// What an accessor holds of the object: a weak reference, and for reads the addresses of the
// object and of the two values reads look at, the preferences and the catalogue.
struct Owner {
    support::Weak<QVXPlugin> weak;
    const QVXPlugin* object = nullptr;
    const prefs::QVXPrefs* settings = nullptr;
    const search::RefRecords* records = nullptr;

    // A write: `f` with the object, held for the call (a write may run anything), or nothing
    // once the object is gone.
    template<typename F>
    void when_alive(F&& f) const
    {
        auto strong = weak.lock();
        if (!strong)
            return;
        if (auto held = strong->try_borrow())
            f(**held);
    }

    // Reads are the host's most frequent calls into us (each value refresh reads all five),
    // so they count no reference: everything runs on the main thread, where the object is
    // released, and nothing a read does can release it, so alive at the check means alive
    // to the end of the read; and a value no one is using is read in place.

    // `f` with the preferences, or `neutral` once the object is gone or while they are being
    // changed.
    template<typename R, typename F>
    R read_settings(R neutral, F&& f) const
    {
        if (weak.expired())
            return neutral;
        return read_cell(object->get_prefs(), settings, neutral, std::forward<F>(f));
    }
    // The same with the catalogue.
    template<typename R, typename F>
    R read_records(R neutral, F&& f) const
    {
        if (weak.expired())
            return neutral;
        return read_cell(object->catalogue(), records, neutral, std::forward<F>(f));
    }

private:
    template<typename T, typename R, typename F>
    static R read_cell(const support::Shared<T>& cell, const T* value, R neutral, F&& f)
    {
        if (!cell.is_borrowed())
            return f(*value);
        if (auto held = cell.try_borrow())
            return f(**held);
        return neutral;
    }
};

// The two logging switches: a write sets one, the other stays as the preferences hold it.
enum class Switch { Debug, Trace };

void write_switch(const QVXPlugin& plugin, Switch which, bool on)
{
    auto settings = plugin.get_prefs().try_borrow();
    if (!settings) {
        plugin.defer_to_next_frame("writing a logging switch",
                                   [which, on](const QVXPlugin& p) { write_switch(p, which, on); });
        return;
    }
    bool debug = (*settings)->debug_mode;
    bool trace = (*settings)->debug_trace;
    settings.reset();
    (which == Switch::Debug ? debug : trace) = on;
    plugin.set_debug_mode(debug, trace);
}

constexpr int TYPE_INT = 1;
constexpr int TYPE_FLOAT = 2;

struct OwnDataref {
    std::string_view name;
    int type;
    bool writable;
    data_access::OwnedDataRefData (*accessors)(const Owner& plugin);
};

data_access::OwnedDataRefData update_rate_accessors(const Owner& plugin)
{
    data_access::OwnedDataRefData d;
    d.read_f = [plugin] {
        return plugin.read_settings(0.0f, [](const prefs::QVXPrefs& s) { return s.update_rate; });
    };
    d.write_f = [plugin](float rate) {
        plugin.when_alive([&](const QVXPlugin& p) { p.set_update_rate(rate); });
    };
    return d;
}

data_access::OwnedDataRefData switch_accessors(const Owner& plugin, Switch which)
{
    data_access::OwnedDataRefData d;
    d.read_i = [plugin, which] {
        return plugin.read_settings(0, [&](const prefs::QVXPrefs& s) {
            return (which == Switch::Debug ? s.debug_mode : s.debug_trace) ? 1 : 0;
        });
    };
    d.write_i = [plugin, which](int value) {
        plugin.when_alive([&](const QVXPlugin& p) { write_switch(p, which, value != 0); });
    };
    return d;
}

data_access::OwnedDataRefData color_scheme_accessors(const Owner& plugin)
{
    data_access::OwnedDataRefData d;
    d.read_i = [plugin] {
        return plugin.read_settings(0, [](const prefs::QVXPrefs& s) { return static_cast<int>(s.color_scheme); });
    };
    d.write_i = [plugin](int value) {
        plugin.when_alive([&](const QVXPlugin& p) {
            p.set_color_scheme(value == 1 ? prefs::ColorScheme::Colorblind : prefs::ColorScheme::Default);
        });
    };
    return d;
}

data_access::OwnedDataRefData watch_count_accessors(const Owner& plugin)
{
    data_access::OwnedDataRefData d;
    // The catalogue reads a new dataref's value while it adds the record, that is while it is
    // held for changing, which is how this name itself enters it: then the count last read
    // (0 before the first) is the answer.
    d.read_i = [plugin, last = 0]() mutable {
        last = plugin.read_records(last, [](const search::RefRecords& c) { return static_cast<int>(c.watch_list().size()); });
        return last;
    };
    return d;
}

constexpr std::array<OwnDataref, 4> SETTINGS { {
    { "tavrenko/quorvex/update_rate", TYPE_FLOAT, true, &update_rate_accessors },
    { "tavrenko/quorvex/debug", TYPE_INT, true,
      [](const Owner& p) { return switch_accessors(p, Switch::Debug); } },
    { "tavrenko/quorvex/trace", TYPE_INT, true,
      [](const Owner& p) { return switch_accessors(p, Switch::Trace); } },
    { "tavrenko/quorvex/color_scheme", TYPE_INT, true, &color_scheme_accessors },
} };

constexpr OwnDataref WATCH_COUNT { "tavrenko/quorvex/watch_count", TYPE_INT, false, &watch_count_accessors };

Result<data_access::OwnedDataRef> register_dataref(const OwnDataref& own, const support::Shared<QVXPlugin>& plugin)
{
    auto object = plugin.try_borrow();
    auto settings = object ? (*object)->get_prefs().try_borrow() : std::nullopt;
    auto records = object ? (*object)->catalogue().try_borrow() : std::nullopt;
    if (!settings || !records)
        return std::unexpected(support::Error("the plug-in object is in use"));
    Owner owner { plugin.downgrade(), &**object, &**settings, &**records };
    settings.reset();
    records.reset();
    auto registered = data_access::OwnedDataRef::register_data_accessor(own.name, own.type, own.writable,
                                                                        own.accessors(owner));
    if (!registered)
        return std::unexpected(support::Error::from(registered.error()));
    (*object)->add_ref(own.name);
    return std::move(*registered);
}

} // namespace

Result<command::CommandHandler> make_command(std::string_view name, std::string_view description,
                                             const support::Shared<QVXPlugin>& plugin, CommandAction action)
{
    auto created = command::CommandRef::create(name, description);
    if (!created)
        return std::unexpected(support::Error::from(created.error()));
    if (auto object = plugin.try_borrow())
        (*object)->add_ref(name);
    return command::CommandHandler::create(*created, /*before=*/true,
                                           CommandCallback { plugin.downgrade(), support::Shared<bool>::make(false),
                                                             std::string(name), action });
}

Result<QVXDatarefs> QVXDatarefs::create(const support::Shared<QVXPlugin>& plugin)
{
    QVXDatarefs own; // what is registered so far goes with it on a failure
    own.m_registrations.reserve(COMMANDS.size() + SETTINGS.size() + 2);
    for (const auto& c : COMMANDS)
        own.m_registrations.emplace_back(QVX_TRY(make_command(c.name, c.description, plugin, c.action)));
    for (const auto& d : SETTINGS)
        own.m_registrations.emplace_back(QVX_TRY(register_dataref(d, plugin)));
    own.m_registrations.emplace_back(QVX_TRY(make_command(WATCH_CLEAR, "Clear the watch list", plugin, &watch_clear)));
    own.m_registrations.emplace_back(QVX_TRY(register_dataref(WATCH_COUNT, plugin)));
    return own;
}

QVXDatarefs& QVXDatarefs::operator=(QVXDatarefs&& other) noexcept
{
    if (this != &other) {
        release();
        m_registrations = std::move(other.m_registrations);
    }
    return *this;
}

QVXDatarefs::~QVXDatarefs() { release(); }

void QVXDatarefs::release()
{
    while (!m_registrations.empty())
        m_registrations.pop_back();
}

} // namespace qvxplugin
