// The menu tree: a root "Plugins" menu (X-Plane's, shared by every plug-in) and the menus
// plug-ins create under it or at the top level.
//
// In a shared menu each plug-in sees only its own items: the index it gets from an append
// and passes to check, enable and remove counts its items alone. Removing an item moves the
// later ones up. Destroying a menu destroys its submenus; the item it hung from stays until
// its owner removes it. A title the host was told to refuse gets no menu.
#pragma once

#include "support/error.h"
#include "xplm/sdk/xplm_sdk.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

struct MenuItem {
    std::string name;
    void* item_ref = nullptr;
    XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
    bool separator = false;
    XPLMMenuCheck check = xplm_Menu_NoCheck;
    bool enabled = true;
    XPLMMenuID submenu = nullptr;
};

struct Menu {
    std::string title;
    XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
    bool shared = false;
    XPLMMenuID parent = nullptr;
    XPLMMenuHandler_f handler = nullptr;
    void* menu_ref = nullptr;
    std::vector<MenuItem> items;
};

class MenuTree {
public:
    static constexpr std::uintptr_t HANDLE_BASE = 0x54000000;

    // `refused` are titles `create` refuses.
    explicit MenuTree(std::vector<std::string> refused = {});
    [[nodiscard]] XPLMMenuID plugins_menu() const { return m_plugins; }
    [[nodiscard]] Menu* menu(XPLMMenuID id);

    XPLMMenuID create(std::string_view title, XPLMMenuID parent, int parent_item,
                      XPLMMenuHandler_f handler, void* menu_ref, XPLMPluginID owner);
    void destroy(XPLMMenuID id);
    // The caller's index of the new item, or -1.
    int append(XPLMMenuID id, std::string_view name, void* item_ref, bool separator, XPLMPluginID owner);
    // The item at the caller's index, or null.
    [[nodiscard]] MenuItem* item(XPLMMenuID id, int index, XPLMPluginID caller);
    void remove(XPLMMenuID id, int index, XPLMPluginID caller);

    [[nodiscard]] support::Result<void> click(std::string_view path);
    [[nodiscard]] std::string dump() const;
    std::vector<std::string> drop_all_of(XPLMPluginID owner);

private:
    std::size_t real_index(const Menu& menu, int index, XPLMPluginID caller) const;
    void dump_menu(XPLMMenuID id, int depth, std::string& out) const;
    std::map<std::uintptr_t, std::unique_ptr<Menu>> m_menus;
    std::vector<std::string> m_refused;
    std::uintptr_t m_next = HANDLE_BASE;
    XPLMMenuID m_plugins = nullptr;
};

} // namespace simhost
