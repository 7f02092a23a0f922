// The plug-in's submenu under the host's Plugins menu: it opens the windows, asks for a
// rescan, reloads the user's aircraft, the plug-ins or the scenery, and switches the settings
// that the own commands and datarefs switch too (automatic plug-in reload, the update rate in
// a submenu of its own, reduced colours, debug mode, trace logging).
//
//     Search…
//     -
//     Command history…
//     -
//     Rescan commands and datarefs
//     -
//     Reload aircraft
//     Reload plugins
//     Reload scenery
//     -
//     [ ] Reload plugins on modification
//     Update rate ▸ 1 Hz … 50 Hz, Full
//     [ ] Reduce colors
//     [ ] Enable debug mode
//     [ ] Enable trace log (slow)      enabled only in debug mode
//     -
//     About Quorvex…
//
// Texts in Spanish when the host's language is Spanish, else in English. Every item is made
// and added before the submenu is attached: the host holds the addresses of the entries.
//
// The marks always show the preferences: `update` sets all of them, and the plug-in object
// calls it after every change of a setting, whether it came from here, an own command or an
// own dataref. A handler shows its own item's new mark itself, since the item is held while
// its handler runs.
//
// Everything runs on the host's main thread. Log records carry the target
// qvxplugin::menu::plugin.
#pragma once

#include "qvxplugin/menu/update_rate.h"
#include "support/error.h"
#include "support/shared.h"
#include "xplm/menu.h"

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::menu {

class PluginMenu {
public:
    // Builds the submenu and attaches it under the Plugins menu. An error when a text holds a
    // NUL byte or the host refuses a menu or an item; what the host took is removed again as
    // the unfinished submenu goes.
    [[nodiscard]] static support::Result<PluginMenu> create(const support::Shared<QVXPlugin>& plugin);

    PluginMenu(PluginMenu&&) noexcept = default;
    PluginMenu& operator=(PluginMenu&&) = delete;

    // Brings every mark in line with the preferences: the reload-on-modification, reduced
    // colours and debug marks, the trace item (enabled only in debug mode, marked only with
    // debug and trace both on) and the update rate's marks. False when the object, the
    // preferences or an item were in use, so a mark may be stale and the caller tries again
    // at the next frame.
    [[nodiscard]] bool update() const;

private:
    struct Toggles {
        support::Shared<xplm::menu::CheckItem> reload_on_modification;
        support::Shared<xplm::menu::CheckItem> reduce_colors;
        support::Shared<xplm::menu::CheckItem> debug_mode;
        support::Shared<xplm::menu::CheckItem> trace_mode;
    };

    PluginMenu(support::Weak<QVXPlugin> plugin, Toggles toggles, support::Shared<UpdateRateMenu> update_rate,
               xplm::menu::Menu menu)
        : m_plugin(std::move(plugin))
        , m_toggles(std::move(toggles))
        , m_update_rate(std::move(update_rate))
        , m_menu(std::move(menu))
    {
    }

    support::Weak<QVXPlugin> m_plugin;
    Toggles m_toggles; // also held by the submenu
    support::Shared<UpdateRateMenu> m_update_rate;
    // Released first: the host's menus and items go before the handles above.
    xplm::menu::Menu m_menu;
};

} // namespace qvxplugin::menu
