// Menus under the host's Plugins menu: clickable items, check items, separators and nested
// submenus, attached to the host in one pass and removed when released.
//
// A menu is built detached, then attached with `add_to_plugins_menu`. Once attached, its
// list of children must not change: the address of each child's entry is the item reference
// the host hands back on a click. Children added later are not shown. Main thread only.
#pragma once

#include "support/conversion.h"
#include "support/error.h"
#include "support/shared.h"
#include "xplm/sdk/xplm_sdk.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace xplm::menu {

class ActionItem;
class CheckItem;
class Menu;

using NulError = support::conversion::NulError;

class MenuClickHandler {
public:
    virtual ~MenuClickHandler() = default;
    virtual void item_clicked(ActionItem& item) = 0;
};

class CheckHandler {
public:
    virtual ~CheckHandler() = default;
    // `checked` is the item's new state, already shown by the host.
    virtual void item_checked(CheckItem& item, bool checked) = 0;
};

struct Separator { };

// One child of a menu.
using Item = std::variant<support::Shared<Menu>, support::Shared<ActionItem>, support::Shared<CheckItem>, Separator>;

// Success, or the NUL error when the text contains a NUL byte.
[[nodiscard]] std::expected<void, NulError> check_c_string(std::string_view text);

// Where an attached item sits in the host.
struct ItemAttachment {
    XPLMMenuID menu = nullptr;
    int index = 0;
};

class ActionItem {
public:
    [[nodiscard]] static std::expected<ActionItem, NulError> create(std::string_view name,
                                                                    std::unique_ptr<MenuClickHandler> handler);
    ActionItem(ActionItem&& other) noexcept;
    ActionItem& operator=(ActionItem&&) = delete;
    ~ActionItem();

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] bool is_attached() const { return m_attachment.has_value(); }
    [[nodiscard]] std::optional<ItemAttachment> attachment() const { return m_attachment; }
    // Only while attached; the value is not remembered otherwise.
    void set_enabled(bool enabled);

private:
    ActionItem(std::string name, std::unique_ptr<MenuClickHandler> handler);
    friend class Menu;
    friend void menu_handler(void*, void*);

    std::unique_ptr<MenuClickHandler> m_handler;
    std::string m_name;
    std::optional<ItemAttachment> m_attachment;
};

class CheckItem {
public:
    [[nodiscard]] static std::expected<CheckItem, NulError> create(std::string_view name, bool checked,
                                                                   std::unique_ptr<CheckHandler> handler);
    CheckItem(CheckItem&& other) noexcept;
    CheckItem& operator=(CheckItem&&) = delete;
    ~CheckItem();

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] bool is_checked() const { return m_checked; }
    [[nodiscard]] bool is_attached() const { return m_attachment.has_value(); }
    [[nodiscard]] std::optional<ItemAttachment> attachment() const { return m_attachment; }
    // Stores the flag, and shows it when attached.
    void set_checked(bool checked);
    void set_enabled(bool enabled);

private:
    CheckItem(std::string name, bool checked, std::unique_ptr<CheckHandler> handler);
    friend class Menu;
    friend void menu_handler(void*, void*);

    std::unique_ptr<CheckHandler> m_handler;
    std::string m_name;
    bool m_checked = false;
    std::optional<ItemAttachment> m_attachment;
};

struct MenuAttachment {
    int index_in_parent = 0;
    XPLMMenuID menu = nullptr;
    XPLMMenuID parent = nullptr;
};

class Menu {
public:
    [[nodiscard]] static std::expected<Menu, NulError> create(std::string_view name);
    Menu(Menu&& other) noexcept;
    Menu& operator=(Menu&&) = delete;
    // Removes the menu, its items and its submenus from the host.
    ~Menu();

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] bool is_attached() const { return m_attachment.has_value(); }
    [[nodiscard]] std::optional<MenuAttachment> attachment() const { return m_attachment; }

    // Appends a child; only while detached (a child added later is not shown).
    void add_child(Item child);
    void add_child(Menu child) { add_child(support::Shared<Menu>::make(std::move(child))); }
    void add_child(ActionItem child) { add_child(support::Shared<ActionItem>::make(std::move(child))); }
    void add_child(CheckItem child) { add_child(support::Shared<CheckItem>::make(std::move(child))); }
    void add_child(Separator) { add_child(Item(Separator {})); }

    // Attaches the menu and all its children as a submenu of the host's Plugins menu; a menu
    // already attached is left alone. An error when the host refused to create a menu or an
    // item; what it did accept stays attached and is removed on release.
    [[nodiscard]] support::Result<void> add_to_plugins_menu();
    [[nodiscard]] support::Result<void> add_to_menu(XPLMMenuID parent);
    // Removes the menu from the host; `index_in_parent` is where its own item sits.
    void remove_from_menu(int index_in_parent);

private:
    explicit Menu(std::string name);

    std::string m_name;
    // Stable entries: the host holds their addresses as item references.
    std::vector<std::unique_ptr<Item>> m_children;
    std::optional<MenuAttachment> m_attachment;
};

// The C callback registered with every menu we create.
void menu_handler(void* menu_ref, void* item_ref);

} // namespace xplm::menu
