/*
 * Builds a tree of entries detached, then mirrors it into the host: add_to_menu walks the children
 * in order, records where each item landed and gives the host the address of its entry, which
 * menu_handler casts back on a click. A held attachment means the host has the entry, so it
 * decides whether setters call the host and whether destructors remove anything. Shared children
 * are borrowed before use, and a busy one is skipped, not waited for. Removal runs front to back,
 * in the order of attaching.
 */
#include "xplm/menu.h"

#include "support/barrier.h"
#include "support/log.h"

#include <type_traits>
#include <utility>

namespace xplm::menu {

std::expected<void, NulError> check_c_string(std::string_view text)
{
    return support::conversion::check_c_string(text);
}

// ---- Items -------------------------------------------------------------------------

ActionItem::ActionItem(std::string name, std::unique_ptr<MenuClickHandler> handler)
    : m_handler(std::move(handler))
    , m_name(std::move(name))
{
}

std::expected<ActionItem, NulError> ActionItem::create(std::string_view name, std::unique_ptr<MenuClickHandler> handler)
{
    // The host later gets the name through c_str(), which a NUL would cut short; checking here
    // lets add_to_menu pass it on unchecked.
    if (auto ok = check_c_string(name); !ok)
        return std::unexpected(ok.error());
    return ActionItem(std::string(name), std::move(handler));
}

// Moving an optional leaves the source engaged, so exchange empties it; otherwise the source's
// destructor would remove the host item that the new object now stands for.
ActionItem::ActionItem(ActionItem&& other) noexcept
    : m_handler(std::move(other.m_handler))
    , m_name(std::move(other.m_name))
    , m_attachment(std::exchange(other.m_attachment, std::nullopt))
{
}

ActionItem::~ActionItem()
{
    // Still attached means its menu lives on: take the item out of it.
    if (m_attachment)
        XPLMRemoveMenuItem(m_attachment->menu, m_attachment->index);
}

void ActionItem::set_enabled(bool enabled)
{
    if (m_attachment)
        XPLMEnableMenuItem(m_attachment->menu, m_attachment->index, enabled ? 1 : 0);
}

CheckItem::CheckItem(std::string name, bool checked, std::unique_ptr<CheckHandler> handler)
    : m_handler(std::move(handler))
    , m_name(std::move(name))
    , m_checked(checked)
{
}

std::expected<CheckItem, NulError> CheckItem::create(std::string_view name, bool checked,
                                                     std::unique_ptr<CheckHandler> handler)
{
    if (auto ok = check_c_string(name); !ok)
        return std::unexpected(ok.error());
    return CheckItem(std::string(name), checked, std::move(handler));
}

CheckItem::CheckItem(CheckItem&& other) noexcept
    : m_handler(std::move(other.m_handler))
    , m_name(std::move(other.m_name))
    , m_checked(other.m_checked)
    , m_attachment(std::exchange(other.m_attachment, std::nullopt))
{
}

CheckItem::~CheckItem()
{
    if (m_attachment)
        XPLMRemoveMenuItem(m_attachment->menu, m_attachment->index);
}

void CheckItem::set_checked(bool checked)
{
    // Stored even while detached, because add_to_menu reads the flag to choose the first check
    // mark.
    m_checked = checked;
    if (m_attachment)
        XPLMCheckMenuItem(m_attachment->menu, m_attachment->index, checked ? xplm_Menu_Checked : xplm_Menu_Unchecked);
}

// While detached this does nothing, and attaching later does not make up for it.
void CheckItem::set_enabled(bool enabled)
{
    if (m_attachment)
        XPLMEnableMenuItem(m_attachment->menu, m_attachment->index, enabled ? 1 : 0);
}

// ---- Menus -------------------------------------------------------------------------

Menu::Menu(std::string name)
    : m_name(std::move(name))
{
}

std::expected<Menu, NulError> Menu::create(std::string_view name)
{
    if (auto ok = check_c_string(name); !ok)
        return std::unexpected(ok.error());
    return Menu(std::string(name));
}

// Moving the vector leaves the Item entries at their heap addresses, so the references the host
// holds stay valid.
Menu::Menu(Menu&& other) noexcept
    : m_name(std::move(other.m_name))
    , m_children(std::move(other.m_children))
    , m_attachment(std::exchange(other.m_attachment, std::nullopt))
{
}

Menu::~Menu()
{
    // Runs before the members are destroyed: children detached here hold no attachment, so their
    // own destructors do not remove them a second time.
    if (m_attachment)
        remove_from_menu(m_attachment->index_in_parent);
}

void Menu::add_child(Item child)
{
    if (m_attachment)
        QVX_WARN("Menu {} is already attached; the child added now is not shown", m_name);
    // Each entry has its own allocation, so growth of the vector moves pointers and not the Items.
    m_children.push_back(std::make_unique<Item>(std::move(child)));
}

support::Result<void> Menu::add_to_plugins_menu() { return add_to_menu(XPLMFindPluginsMenu()); }

support::Result<void> Menu::add_to_menu(XPLMMenuID parent)
{
    if (m_attachment)
        return {};
    // The item that opens this menu carries a null reference, which menu_handler ignores.
    int index = XPLMAppendMenuItem(parent, m_name.c_str(), nullptr, 0);
    if (index < 0)
        return support::make_error("X-Plane refused menu item " + m_name);
    XPLMMenuID id = XPLMCreateMenu(m_name.c_str(), parent, index, &menu_handler, nullptr);
    if (!id) {
        // No attachment is recorded yet, so the destructor would not take this item back out; it
        // has to go here.
        XPLMRemoveMenuItem(parent, index);
        return support::make_error("X-Plane could not create menu " + m_name);
    }
    // Set before the children are added, so that a partly filled menu is still removed on release.
    m_attachment = MenuAttachment { index, id, parent };

    support::Result<void> result;
    // One failing child does not stop the others: if the second and fourth fail, the rest are
    // attached and the second's error is returned.
    const auto keep_first_error = [&](support::Result<void> r) {
        if (!r && result)
            result = std::move(r);
    };
    for (auto& entry : m_children) {
        Item* item_ref = entry.get();
        std::visit(
            [&](auto& child) {
                using T = std::decay_t<decltype(child)>;
                if constexpr (std::is_same_v<T, support::Shared<Menu>>) {
                    auto menu = child.try_borrow_mut();
                    if (!menu)
                        return keep_first_error(support::make_error("Submenu busy while attaching " + m_name));
                    keep_first_error((*menu)->add_to_menu(id));
                } else if constexpr (std::is_same_v<T, Separator>) {
                    XPLMAppendMenuSeparator(id);
                } else {
                    auto item = child.try_borrow_mut();
                    if (!item)
                        return keep_first_error(support::make_error("Menu item busy while attaching " + m_name));
                    XPLMMenuCheck check = xplm_Menu_NoCheck;
                    if constexpr (std::is_same_v<T, support::Shared<CheckItem>>)
                        check = (*item)->m_checked ? xplm_Menu_Checked : xplm_Menu_Unchecked;
                    int item_index = XPLMAppendMenuItem(id, (*item)->m_name.c_str(), item_ref, 0);
                    // Returning before the attachment is set keeps a refused item detached, and
                    // removal then passes over it.
                    if (item_index < 0)
                        return keep_first_error(support::make_error("X-Plane refused menu item " + (*item)->m_name));
                    XPLMCheckMenuItem(id, item_index, check);
                    (*item)->m_attachment = ItemAttachment { id, item_index };
                }
            },
            *entry);
    }
    return result;
}

void Menu::remove_from_menu(int index_in_parent)
{
    if (!m_attachment)
        return;
    XPLMMenuID id = m_attachment->menu;
    // The host moves the remaining items up, so each child is at index 0 when its turn comes.
    for (auto& entry : m_children) {
        std::visit(
            [&](auto& child) {
                using T = std::decay_t<decltype(child)>;
                if constexpr (std::is_same_v<T, Separator>) {
                    XPLMRemoveMenuItem(id, 0);
                } else {
                    auto borrowed = child.try_borrow_mut();
                    if (!borrowed) {
                        // Only a handler running right now can hold it; its entry stays in the
                        // host until that menu is destroyed below.
                        QVX_DEBUG("Menu child busy while removing {}", m_name);
                        return;
                    }
                    if constexpr (std::is_same_v<T, support::Shared<Menu>>) {
                        Menu& menu = **borrowed;
                        if (!menu.m_attachment)
                            return;
                        // The recorded index dates from attaching; the siblings before this one
                        // have since gone, so it is now 0.
                        menu.m_attachment->index_in_parent = 0;
                        menu.remove_from_menu(0);
                    } else {
                        // A refused item has no host entry, and removing index 0 for it would take
                        // its next sibling. With A, refused B and C, A goes at 0, B is skipped,
                        // then C goes at 0.
                        if (!(*borrowed)->m_attachment)
                            return;
                        XPLMRemoveMenuItem(id, 0);
                        (*borrowed)->m_attachment.reset();
                    }
                }
            },
            *entry);
    }
    // The reverse of add_to_menu: children first, then the menu, then the parent's item that
    // opened it.
    XPLMDestroyMenu(id);
    XPLMRemoveMenuItem(m_attachment->parent, index_in_parent);
    m_attachment.reset();
}

// ---- Clicks ------------------------------------------------------------------------

void menu_handler(void*, void* item_ref)
{
    support::behind_barrier("menu handler", [&] {
        auto* entry = static_cast<Item*>(item_ref);
        if (!entry)
            return;
        if (auto* action = std::get_if<support::Shared<ActionItem>>(entry)) {
            // The borrow lasts while the handler runs, so the handler should use the reference it
            // receives; borrowing the same item again would find it busy.
            auto item = action->try_borrow_mut();
            if (!item) {
                QVX_DEBUG("Menu item busy; click ignored");
                return;
            }
            if ((*item)->m_handler)
                (*item)->m_handler->item_clicked(**item);
        } else if (auto* check = std::get_if<support::Shared<CheckItem>>(entry)) {
            auto item = check->try_borrow_mut();
            if (!item) {
                QVX_DEBUG("Menu item busy; click ignored");
                return;
            }
            CheckItem& c = **item;
            // This flip of the stored flag counts only while detached. Once attached, the host's
            // mark decides: checked gives false, unchecked or no mark gives true.
            bool checked = !c.m_checked;
            if (c.m_attachment) {
                XPLMMenuCheck state = xplm_Menu_NoCheck;
                XPLMCheckMenuItemState(c.m_attachment->menu, c.m_attachment->index, &state);
                checked = state != xplm_Menu_Checked;
            }
            // Done before the handler is called, so is_checked() and the host's mark already agree
            // with the value it is given.
            c.set_checked(checked);
            if (c.m_handler)
                c.m_handler->item_checked(c, checked);
        }
    });
}

} // namespace xplm::menu
