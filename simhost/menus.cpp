// XPLMMenus: the menu tree, clicks by path, and the dump tests compare.
#include "simhost/menus.h"

#include "simhost/context.h"
#include "simhost/registries.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace simhost {
namespace {
// Stands for "no such item". Zero cannot do this, since it is a valid position.
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
}

MenuTree::MenuTree(std::vector<std::string> refused)
    : m_refused(std::move(refused))
{
    // The root goes through the same counter and map as other menus, so a handle is a counter
    // value cast to a pointer, not an address. Being shared changes how its items are numbered,
    // see real_index.
    auto root = std::make_unique<Menu>();
    root->title = "Plugins";
    root->shared = true;
    auto id = m_next++;
    m_menus.emplace(id, std::move(root));
    m_plugins = reinterpret_cast<XPLMMenuID>(id);
}

// Looks the handle up without dereferencing it, so a destroyed or made-up one gives null. The
// returned pointer dies with the menu.
Menu* MenuTree::menu(XPLMMenuID id)
{
    auto it = m_menus.find(reinterpret_cast<std::uintptr_t>(id));
    return it == m_menus.end() ? nullptr : it->second.get();
}

// Turns a plug-in's index into a position in the items. In a shared menu a plug-in counts only its
// own items: with owners A, B, A, index 1 from A is position 2, and index 1 from B is NONE.
std::size_t MenuTree::real_index(const Menu& menu, int index, XPLMPluginID caller) const
{
    if (index < 0)
        return NONE;
    if (!menu.shared)
        return static_cast<std::size_t>(index) < menu.items.size() ? static_cast<std::size_t>(index) : NONE;
    int seen = 0;
    // The order in the condition matters: seen advances only on items of the caller.
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].owner == caller && seen++ == index)
            return i;
    return NONE;
}

// Without a parent the menu is top-level and parent_item is ignored. Every check comes before an
// id is taken, so a refused call leaves the tree as it was.
XPLMMenuID MenuTree::create(std::string_view title, XPLMMenuID parent, int parent_item,
                            XPLMMenuHandler_f handler, void* menu_ref, XPLMPluginID owner)
{
    if (title.empty() || std::find(m_refused.begin(), m_refused.end(), title) != m_refused.end())
        return nullptr;
    MenuItem* anchor = nullptr;
    if (parent) {
        auto* p = menu(parent);
        if (!p)
            return nullptr;
        auto index = real_index(*p, parent_item, owner);
        if (index == NONE || p->items[index].separator)
            return nullptr;
        // This pointer into the parent's items stays good until the link is set below: nothing
        // here changes that vector, and adding to m_menus moves only the owning pointers.
        anchor = &p->items[index];
    }
    auto m = std::make_unique<Menu>();
    m->title = std::string(title);
    m->owner = owner;
    m->parent = parent;
    m->handler = handler;
    m->menu_ref = menu_ref;
    auto id = m_next++;
    m_menus.emplace(id, std::move(m));
    if (anchor)
        anchor->submenu = reinterpret_cast<XPLMMenuID>(id);
    return reinterpret_cast<XPLMMenuID>(id);
}

// Takes the whole subtree along, whoever owns the submenus. Unknown handles and the Plugins menu
// are ignored.
void MenuTree::destroy(XPLMMenuID id)
{
    auto* m = menu(id);
    if (!m || id == m_plugins)
        return;
    // Copied out first, because erasing the menu frees its items.
    std::vector<XPLMMenuID> submenus;
    for (const auto& item : m->items)
        if (item.submenu)
            submenus.push_back(item.submenu);
    // Clears the link in the parent, so no item keeps a dead handle. In the recursive calls the
    // parent is already gone and this is skipped.
    if (auto* parent = menu(m->parent))
        for (auto& item : parent->items)
            if (item.submenu == id)
                item.submenu = nullptr;
    m_menus.erase(reinterpret_cast<std::uintptr_t>(id));
    for (auto sub : submenus)
        destroy(sub);
}

// Returns the new item's index in the numbering real_index uses, or -1 for an unknown menu. If a
// shared menu holds items of A and B and A appends another, A gets 1 although the position is 2.
// Separators count too.
int MenuTree::append(XPLMMenuID id, std::string_view name, void* item_ref, bool separator, XPLMPluginID owner)
{
    auto* m = menu(id);
    if (!m)
        return -1;
    MenuItem item;
    item.name = std::string(name);
    item.item_ref = item_ref;
    item.owner = owner;
    item.separator = separator;
    m->items.push_back(std::move(item));
    if (!m->shared)
        return static_cast<int>(m->items.size() - 1);
    int mine = 0;
    for (const auto& i : m->items)
        mine += i.owner == owner;
    return mine - 1;
}

// The pointer is good only until items are added to or removed from that menu.
MenuItem* MenuTree::item(XPLMMenuID id, int index, XPLMPluginID caller)
{
    auto* m = menu(id);
    if (!m)
        return nullptr;
    auto i = real_index(*m, index, caller);
    return i == NONE ? nullptr : &m->items[i];
}

// Later items move down, so the caller's higher indices drop by one.
void MenuTree::remove(XPLMMenuID id, int index, XPLMPluginID caller)
{
    auto* m = menu(id);
    if (!m)
        return;
    auto i = real_index(*m, index, caller);
    if (i != NONE)
        m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
}

// Follows item names from a top-level menu to one item, then calls the handler of the menu holding
// it. "Plugins/Tools/Reload" needs Tools to have a submenu and Reload to have none. A name
// containing a slash cannot be reached.
support::Result<void> MenuTree::click(std::string_view path)
{
    auto fail = [&](std::string reason) {
        return std::unexpected(support::Error(std::move(reason)).context("clicking menu " + std::string(path)));
    };
    std::vector<std::string_view> parts;
    for (std::string_view rest = path;;) {
        // Empty parts are kept: "A//B" gives three, the middle one empty.
        auto slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    if (parts.size() < 2)
        return fail("a path names a menu and an item");
    XPLMMenuID current = nullptr;
    // With equal titles, the first in map order wins.
    for (const auto& [id, m] : m_menus)
        if (!m->parent && m->title == parts[0]) {
            current = reinterpret_cast<XPLMMenuID>(id);
            break;
        }
    if (!current)
        return fail("no top-level menu \"" + std::string(parts[0]) + "\"");
    for (std::size_t p = 1; p < parts.size(); ++p) {
        // Needs no null check: the handle comes from the map or from a submenu link, and destroy
        // clears such links.
        auto* m = menu(current);
        MenuItem* found = nullptr;
        for (auto& item : m->items)
            if (!item.separator && item.name == parts[p]) {
                found = &item;
                break;
            }
        if (!found)
            return fail("no item \"" + std::string(parts[p]) + "\" in menu \"" + m->title + "\"");
        if (!found->enabled)
            return fail("item \"" + found->name + "\" is disabled");
        if (p + 1 < parts.size()) {
            if (!found->submenu)
                return fail("item \"" + found->name + "\" has no submenu");
            current = found->submenu;
            continue;
        }
        if (found->submenu)
            return fail("item \"" + found->name + "\" opens a submenu");
        if (!m->handler)
            return fail("menu \"" + m->title + "\" has no handler");
        // Copied before the call, since the handler may destroy this menu or change its items.
        // Neither m nor found may be used afterwards.
        auto handler = m->handler;
        auto menu_ref = m->menu_ref;
        auto item_ref = found->item_ref;
        CallingPlugin calling(m->owner);
        handler(menu_ref, item_ref);
        return {};
    }
    // The path has at least two parts, and the pass for the last one always returns.
    return fail("unreachable");
}

void MenuTree::dump_menu(XPLMMenuID id, int depth, std::string& out) const
{
    auto it = m_menus.find(reinterpret_cast<std::uintptr_t>(id));
    if (it == m_menus.end())
        return;
    for (const auto& item : it->second->items) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        if (item.separator) {
            out += "-\n";
            continue;
        }
        // An item in neither check state gets no box. A checked, disabled one at depth 1 reads "
        // [x] Reload (disabled)".
        if (item.check == xplm_Menu_Checked)
            out += "[x] ";
        else if (item.check == xplm_Menu_Unchecked)
            out += "[ ] ";
        out += item.name;
        if (!item.enabled)
            out += " (disabled)";
        out += '\n';
        if (item.submenu)
            dump_menu(item.submenu, depth + 1, out);
    }
}

std::string MenuTree::dump() const
{
    std::string out;
    for (const auto& [id, m] : m_menus) {
        // Submenus are printed under the item that opens them.
        if (m->parent)
            continue;
        out += m->title + '\n';
        dump_menu(reinterpret_cast<XPLMMenuID>(id), 1, out);
    }
    return out;
}

// Removes what a plug-in still has in the tree and returns a description of each leftover. Items
// inside its own menus go with those menus and are not listed.
std::vector<std::string> MenuTree::drop_all_of(XPLMPluginID owner)
{
    std::vector<std::string> leftovers;
    std::vector<XPLMMenuID> owned;
    // Collected first, because destroy erases from the map being walked.
    for (const auto& [id, m] : m_menus)
        if (m->owner == owner && reinterpret_cast<XPLMMenuID>(id) != m_plugins) {
            owned.push_back(reinterpret_cast<XPLMMenuID>(id));
            leftovers.push_back("menu \"" + m->title + "\"");
        }
    // A submenu in the list may already have gone with its parent; destroy then does nothing.
    for (auto id : owned)
        destroy(id);
    for (auto& [id, m] : m_menus) {
        for (const auto& item : m->items)
            if (item.owner == owner)
                leftovers.push_back("menu item \"" + (item.separator ? std::string("-") : item.name)
                                    + "\" in \"" + m->title + "\"");
        // In a shared menu, the other plug-ins' indices stay the same, as they count only their
        // own items.
        std::erase_if(m->items, [&](const auto& item) { return item.owner == owner; });
    }
    return leftovers;
}

} // namespace simhost

using simhost::note_api_call;

extern "C" {

XPLM_API XPLMMenuID XPLMFindPluginsMenu(void)
{
    note_api_call(__func__);
    auto* menus = simhost::menus_for(__func__);
    return menus ? menus->plugins_menu() : nullptr;
}

XPLM_API XPLMMenuID XPLMCreateMenu(const char* name, XPLMMenuID parentMenu, int parentItem,
                                   XPLMMenuHandler_f handler, void* menuRef)
{
    note_api_call(__func__);
    auto* menus = simhost::menus_for(__func__);
    // A null name must stop here, before it is turned into a string_view.
    if (!menus || !name)
        return nullptr;
    return menus->create(name, parentMenu, parentItem, handler, menuRef, simhost::current_plugin());
}

XPLM_API void XPLMDestroyMenu(XPLMMenuID menu)
{
    note_api_call(__func__);
    if (auto* menus = simhost::menus_for(__func__))
        menus->destroy(menu);
}

// The last argument is ignored.
XPLM_API int XPLMAppendMenuItem(XPLMMenuID menu, const char* itemName, void* itemRef, int)
{
    note_api_call(__func__);
    auto* menus = simhost::menus_for(__func__);
    if (!menus || !itemName)
        return -1;
    return menus->append(menu, itemName, itemRef, false, simhost::current_plugin());
}

XPLM_API void XPLMAppendMenuSeparator(XPLMMenuID menu)
{
    note_api_call(__func__);
    if (auto* menus = simhost::menus_for(__func__))
        menus->append(menu, "", nullptr, true, simhost::current_plugin());
}

XPLM_API void XPLMCheckMenuItem(XPLMMenuID menu, int index, XPLMMenuCheck check)
{
    note_api_call(__func__);
    auto* menus = simhost::menus_for(__func__);
    if (auto* item = menus ? menus->item(menu, index, simhost::current_plugin()) : nullptr)
        item->check = check;
}

XPLM_API void XPLMCheckMenuItemState(XPLMMenuID menu, int index, XPLMMenuCheck* outCheck)
{
    note_api_call(__func__);
    auto* menus = simhost::menus_for(__func__);
    auto* item = menus ? menus->item(menu, index, simhost::current_plugin()) : nullptr;
    // When there is no such item, outCheck keeps the value the caller put there.
    if (item && outCheck)
        *outCheck = item->check;
}

XPLM_API void XPLMEnableMenuItem(XPLMMenuID menu, int index, int enabled)
{
    note_api_call(__func__);
    auto* menus = simhost::menus_for(__func__);
    if (auto* item = menus ? menus->item(menu, index, simhost::current_plugin()) : nullptr)
        item->enabled = enabled != 0;
}

XPLM_API void XPLMRemoveMenuItem(XPLMMenuID menu, int index)
{
    note_api_call(__func__);
    if (auto* menus = simhost::menus_for(__func__))
        menus->remove(menu, index, simhost::current_plugin());
}

} // extern "C"
