#include "qvxplugin/menu/plugin.h"

#include "qvxplugin/actions.h"
#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"
#include "support/log.h"
#include "xplm-zq/xplm/planes.h"
#include "xplm-zq/xplm/plugin.h"
#include "xplm-zq/xplm/utilities.h"

#include <optional>
#include <string>
#include <utility>

namespace qvxplugin::menu {

using support::Result;
using xplm::menu::ActionItem;
using xplm::menu::CheckItem;
using xplm::menu::Menu;

namespace {

// Runs `f` with the plug-in object; nothing once it is gone, or while start-up or the stop
// hold it.
template<typename F>
void with_object(const support::Weak<QVXPlugin>& weak, F&& f)
{
    auto plugin = weak.lock();
    if (!plugin)
        return;
    auto object = plugin->try_borrow();
    if (!object) {
        QVX_DEBUG("Plugin object busy; menu item ignored");
        return;
    }
    f(**object);
}

// A copy of the preferences' switches, taken while the preferences are held for reading
// alone; nothing while they are being changed.
std::optional<prefs::QVXPrefs> settings_of(const QVXPlugin& plugin)
{
    auto settings = plugin.get_prefs().try_borrow();
    if (!settings)
        return std::nullopt;
    prefs::QVXPrefs copy;
    copy.auto_reload_plugins = (*settings)->auto_reload_plugins;
    copy.color_scheme = (*settings)->color_scheme;
    copy.debug_mode = (*settings)->debug_mode;
    copy.debug_trace = (*settings)->debug_trace;
    copy.update_rate = (*settings)->update_rate;
    return copy;
}

// What each check item shows for the preferences.
bool reload_on_modification_mark(const prefs::QVXPrefs& p) { return p.auto_reload_plugins; }
bool reduce_colors_mark(const prefs::QVXPrefs& p) { return p.color_scheme == prefs::ColorScheme::Colorblind; }
bool debug_mode_mark(const prefs::QVXPrefs& p) { return p.debug_mode; }
bool trace_mode_mark(const prefs::QVXPrefs& p) { return p.debug_mode && p.debug_trace; }

// ---- Action items

// An action item whose action needs the plug-in object.
class ObjectAction final : public xplm::menu::MenuClickHandler {
public:
    using Action = void (*)(const QVXPlugin&);
    ObjectAction(support::Weak<QVXPlugin> plugin, Action action)
        : m_plugin(std::move(plugin))
        , m_action(action)
    {
    }
    void item_clicked(ActionItem&) override { with_object(m_plugin, m_action); }

private:
    support::Weak<QVXPlugin> m_plugin;
    Action m_action;
};

void open_search_window(const QVXPlugin& plugin)
{
    if (auto opened = plugin.open_search_window(std::nullopt); !opened)
        QVX_ERROR("Error opening search window: {}", opened.error().full());
}

void open_command_log_window(const QVXPlugin& plugin)
{
    if (auto opened = plugin.open_command_log_window(); !opened)
        QVX_ERROR("Error opening command log window: {}", opened.error().full());
}

void request_rescan(const QVXPlugin& plugin) { plugin.request_rescan(); }
void open_about_window(const QVXPlugin& plugin) { plugin.open_about_window(); }

// An action item that needs no plug-in object.
class FreeAction final : public xplm::menu::MenuClickHandler {
public:
    using Action = void (*)();
    explicit FreeAction(Action action)
        : m_action(action)
    {
    }
    void item_clicked(ActionItem&) override { m_action(); }

private:
    Action m_action;
};

// Asks the host to reload every plug-in, then queues a scan of the user's aircraft; without
// the object (gone by now), the reload and the aircraft's read still happen. Unlike the own
// command, no INFO lines.
class ReloadPluginsAction final : public xplm::menu::MenuClickHandler {
public:
    explicit ReloadPluginsAction(support::Weak<QVXPlugin> plugin)
        : m_plugin(std::move(plugin))
    {
    }
    void item_clicked(ActionItem&) override
    {
        xplm_zq::xplm::plugin::reload_plugins();
        auto aircraft = xplm_zq::xplm::planes::get_nth_aircraft_model(0);
        if (!aircraft) {
            QVX_ERROR("Error getting current aircraft model: {}", aircraft.error().message());
            return;
        }
        with_object(m_plugin, [&](const QVXPlugin& plugin) {
            if (auto queued = plugin.scan_aircraft(aircraft->path); !queued)
                QVX_ERROR("Error scanning aircraft: {}", queued.error().full());
        });
    }

private:
    support::Weak<QVXPlugin> m_plugin;
};

// ---- Check items

// A check item that switches one setting: the new state goes to the object, then the item
// shows what the preferences hold (the object may have put the change off to the next frame,
// whose refresh moves the mark then).
class SettingToggle final : public xplm::menu::CheckHandler {
public:
    using Apply = void (*)(const QVXPlugin&, const prefs::QVXPrefs& before, bool checked);
    using Mark = bool (*)(const prefs::QVXPrefs&);
    SettingToggle(support::Weak<QVXPlugin> plugin, Apply apply, Mark mark)
        : m_plugin(std::move(plugin))
        , m_apply(apply)
        , m_mark(mark)
    {
    }
    void item_checked(CheckItem& item, bool checked) override
    {
        with_object(m_plugin, [&](const QVXPlugin& plugin) {
            auto before = settings_of(plugin);
            if (!before) {
                QVX_DEBUG("Preferences busy; menu item ignored");
                item.set_checked(!checked);
                return;
            }
            // The preferences are not held while the object changes them.
            m_apply(plugin, *before, checked);
            if (auto after = settings_of(plugin))
                item.set_checked(m_mark(*after));
        });
    }

private:
    support::Weak<QVXPlugin> m_plugin;
    Apply m_apply;
    Mark m_mark;
};

void apply_reload_on_modification(const QVXPlugin& plugin, const prefs::QVXPrefs&, bool checked)
{
    plugin.set_auto_reload_plugins(checked);
}

void apply_reduce_colors(const QVXPlugin& plugin, const prefs::QVXPrefs&, bool checked)
{
    plugin.set_color_scheme(checked ? prefs::ColorScheme::Colorblind : prefs::ColorScheme::Default);
}

void apply_debug_mode(const QVXPlugin& plugin, const prefs::QVXPrefs& before, bool checked)
{
    plugin.set_debug_mode(checked, before.debug_trace);
}

void apply_trace_mode(const QVXPlugin& plugin, const prefs::QVXPrefs& before, bool checked)
{
    plugin.set_debug_mode(before.debug_mode, checked);
}

// ---- Building

// An item's text, checked for NUL bytes (the built-in texts hold none).
template<typename T>
Result<T> made(std::expected<T, xplm::menu::NulError> item, const std::string& text)
{
    return support::with_context(std::move(item), "Error creating menu item " + text);
}

Result<void> add_action(Menu& menu, const std::string& text, std::unique_ptr<xplm::menu::MenuClickHandler> handler)
{
    menu.add_child(QVX_TRY(made(ActionItem::create(text, std::move(handler)), text)));
    return {};
}

Result<support::Shared<CheckItem>> add_toggle(Menu& menu, const std::string& text, const prefs::QVXPrefs& settings,
                                               const support::Weak<QVXPlugin>& plugin, SettingToggle::Apply apply,
                                               SettingToggle::Mark mark)
{
    auto item = support::Shared<CheckItem>::make(QVX_TRY(
        made(CheckItem::create(text, mark(settings), std::make_unique<SettingToggle>(plugin, apply, mark)), text)));
    menu.add_child(item);
    return item;
}

} // namespace

Result<PluginMenu> PluginMenu::create(const support::Shared<QVXPlugin>& plugin)
{
    namespace qvx = l10n::qvx;
    using xplm::menu::Separator;
    QVX_TRACE("Building menus");
    const auto lang = l10n::current_language_tag();
    const auto weak = plugin.downgrade();
    prefs::QVXPrefs settings;
    if (auto object = plugin.try_borrow())
        settings = settings_of(**object).value_or(prefs::QVXPrefs {});
    const auto object_action = [&](ObjectAction::Action action) { return std::make_unique<ObjectAction>(weak, action); };

    const std::string title = qvx::menu_name(lang);
    Menu menu = QVX_TRY(support::with_context(Menu::create(title), "Error creating menu " + title));
    QVX_TRY_VOID(add_action(menu, qvx::menu_open_search(lang), object_action(&open_search_window)));
    menu.add_child(Separator {});
    QVX_TRY_VOID(add_action(menu, qvx::menu_open_command_history(lang), object_action(&open_command_log_window)));
    menu.add_child(Separator {});
    QVX_TRY_VOID(add_action(menu, qvx::menu_rescan(lang), object_action(&request_rescan)));
    menu.add_child(Separator {});
    QVX_TRY_VOID(add_action(menu, qvx::menu_reload_aircraft(lang),
                            std::make_unique<FreeAction>(&actions::reload_current_aircraft)));
    QVX_TRY_VOID(add_action(menu, qvx::menu_reload_plugins(lang), std::make_unique<ReloadPluginsAction>(weak)));
    QVX_TRY_VOID(add_action(menu, qvx::menu_reload_scenery(lang),
                            std::make_unique<FreeAction>(&xplm_zq::xplm::utilities::reload_scenery)));
    menu.add_child(Separator {});
    auto reload_on_modification = QVX_TRY(add_toggle(menu, qvx::menu_reload_on_modification_toggle(lang), settings,
                                                     weak, &apply_reload_on_modification,
                                                     &reload_on_modification_mark));
    auto update_rate = QVX_TRY(UpdateRateMenu::create(weak, menu));
    auto reduce_colors = QVX_TRY(
        add_toggle(menu, qvx::menu_reduce_colors(lang), settings, weak, &apply_reduce_colors, &reduce_colors_mark));
    auto debug_mode = QVX_TRY(
        add_toggle(menu, qvx::menu_debug_mode_toggle(lang), settings, weak, &apply_debug_mode, &debug_mode_mark));
    auto trace_mode = QVX_TRY(
        add_toggle(menu, qvx::menu_trace_mode_toggle(lang), settings, weak, &apply_trace_mode, &trace_mode_mark));
    menu.add_child(Separator {});
    QVX_TRY_VOID(add_action(menu, qvx::menu_open_about(lang), object_action(&open_about_window)));

    // Only now does the host see the items.
    QVX_TRY_VOID(menu.add_to_plugins_menu());
    PluginMenu built(weak, Toggles { std::move(reload_on_modification), std::move(reduce_colors), std::move(debug_mode),
                                     std::move(trace_mode) },
                     std::move(update_rate), std::move(menu));
    // The trace item is enabled only in debug mode, which only an attached item can show.
    (void)built.update();
    QVX_TRACE("Building menus done");
    return built;
}

bool PluginMenu::update() const
{
    auto plugin = m_plugin.lock();
    if (!plugin)
        return true;
    bool all = true;
    if (auto rates = m_update_rate.try_borrow())
        all = (*rates)->update();
    else
        all = false;
    auto object = plugin->try_borrow();
    if (!object)
        return false;
    const auto settings = settings_of(**object);
    if (!settings)
        return false;
    const auto set = [&](const support::Shared<CheckItem>& item, bool checked) {
        auto check = item.try_borrow_mut();
        if (!check) {
            all = false; // its handler is running and shows the mark itself
            return std::optional<support::RefMut<CheckItem>> {};
        }
        (*check)->set_checked(checked);
        return check;
    };
    (void)set(m_toggles.reload_on_modification, reload_on_modification_mark(*settings));
    (void)set(m_toggles.reduce_colors, reduce_colors_mark(*settings));
    (void)set(m_toggles.debug_mode, debug_mode_mark(*settings));
    if (auto trace = set(m_toggles.trace_mode, trace_mode_mark(*settings)))
        (**trace).set_enabled(settings->debug_mode);
    return all;
}

} // namespace qvxplugin::menu
