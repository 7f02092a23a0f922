// Menus against the substitute host's menu tree: build order, check marks, clicks, removal
// at index 0 and items that outlive their menu.
#include "simhost/testing/host_test.h"

#include "xplm/menu.h"

#include <vector>

namespace binding_testing {
namespace {

using namespace xplm::menu;

// One log shared by the handlers of a test, so it also shows the order of events across items.
struct Events {
    std::vector<std::string> seen;
};

// Logs the click before running the optional extra step, so a click made from within that step
// would be logged after its cause.
class Record final : public MenuClickHandler {
public:
    Record(Events& events, std::function<void()> also = {})
        : m_events(events)
        , m_also(std::move(also))
    {
    }
    void item_clicked(ActionItem& item) override
    {
        m_events.seen.push_back("clicked " + item.name());
        if (m_also)
            m_also();
    }

private:
    Events& m_events;
    std::function<void()> m_also;
};

class RecordCheck final : public CheckHandler {
public:
    explicit RecordCheck(Events& events)
        : m_events(events)
    {
    }
    // The flag is the state after the click: clicking a checked item logs false.
    void item_checked(CheckItem& item, bool checked) override
    {
        m_events.seen.push_back("checked " + item.name() + " " + (checked ? "true" : "false"));
    }

private:
    Events& m_events;
};

class MenuTest : public simhost::testing::HostTest {
protected:
    // [action, separator, check (checked), submenu with one action]
    Menu build()
    {
        Menu menu = Menu::create("Test menu").value();
        action = support::Shared<ActionItem>::make(ActionItem::create("Action", std::make_unique<Record>(events)).value());
        // The menu gets the shared handle, not a separate item, so the test can later inspect the
        // very item that was attached.
        menu.add_child(*action);
        menu.add_child(Separator {});
        check = support::Shared<CheckItem>::make(
            CheckItem::create("Check", true, std::make_unique<RecordCheck>(events)).value());
        menu.add_child(*check);
        Menu inner = Menu::create("Inner").value();
        inner.add_child(ActionItem::create("Inner action", std::make_unique<Record>(events)).value());
        menu.add_child(std::move(inner));
        return menu;
    }

    // Declared before the two items and so destroyed after them: their handlers hold a reference
    // to it.
    Events events;
    std::optional<support::Shared<ActionItem>> action;
    std::optional<support::Shared<CheckItem>> check;
};

// Runs `f` with exclusive access to a shared item.
template<typename T, typename F>
auto with(const std::optional<support::Shared<T>>& shared, F f)
{
    // The item stays borrowed until f has returned, so f should not trigger a click on that same
    // item.
    auto access = shared->try_borrow_mut();
    EXPECT_TRUE(access.has_value());
    return f(**access);
}

int check_state(XPLMMenuID menu, int index)
{
    // -1 is none of the three states, so a host call that wrote nothing cannot pass for NoCheck,
    // which is 0.
    XPLMMenuCheck state = -1;
    XPLMCheckMenuItemState(menu, index, &state);
    return state;
}

TEST_F(MenuTest, AttachesInOneOrderedPass)
{
    Menu menu = build();
    ASSERT_TRUE(menu.add_to_plugins_menu().has_value());
    EXPECT_EQ(host->dump_menus(),
              "Plugins\n"
              "  Test menu\n"
              "    Action\n"
              "    -\n"
              "    [x] Check\n"
              "    Inner\n"
              "      Inner action\n");
    auto attachment = menu.attachment().value();
    EXPECT_EQ(attachment.index_in_parent, 0);
    EXPECT_EQ(attachment.parent, XPLMFindPluginsMenu());
    EXPECT_EQ(check_state(attachment.menu, 0), xplm_Menu_NoCheck);
    // The separator occupies index 1, which puts the third child at 2. The item's own attachment
    // must agree with the host on that.
    EXPECT_EQ(check_state(attachment.menu, 2), xplm_Menu_Checked);
    EXPECT_EQ(with(action, [](ActionItem& a) { return a.attachment()->index; }), 0);
    EXPECT_EQ(with(check, [](CheckItem& c) { return c.attachment()->index; }), 2);
    EXPECT_TRUE(menu.add_to_plugins_menu().has_value()) << "attaching twice is left alone";
    // A successful result alone would not reveal a second copy in the host's menu.
    EXPECT_EQ(simhost::testing::count_of(host->dump_menus(), "Test menu"), 1);
}

TEST_F(MenuTest, ClicksReachHandlersAndToggleChecks)
{
    Menu menu = build();
    ASSERT_TRUE(menu.add_to_plugins_menu().has_value());
    struct Row {
        const char* path;
        const char* seen;
        const char* shown;
    };
    // The rows build on each other: Check starts out checked, so its first click clears it and its
    // second sets it again. Their order must stay as it is.
    const Row rows[] = {
        { "Plugins/Test menu/Action", "clicked Action", "    Action\n" },
        { "Plugins/Test menu/Check", "checked Check false", "    [ ] Check\n" },
        { "Plugins/Test menu/Check", "checked Check true", "    [x] Check\n" },
        { "Plugins/Test menu/Inner/Inner action", "clicked Inner action", "      Inner action\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // Each row compares the whole log, so events of the previous row have to go first.
        events.seen.clear();
        ASSERT_TRUE(host->click_menu(row.path).has_value());
        EXPECT_EQ(events.seen, std::vector<std::string> { row.seen });
        EXPECT_NE(host->dump_menus().find(row.shown), std::string::npos) << host->dump_menus();
    }
    EXPECT_TRUE(with(check, [](CheckItem& c) { return c.is_checked(); }));

    with(action, [](ActionItem& a) { a.set_enabled(false); });
    EXPECT_NE(host->dump_menus().find("    Action (disabled)\n"), std::string::npos);
}

TEST_F(MenuTest, DetachedItemsRememberTheCheckButNotTheEnabledState)
{
    Menu menu = build();
    // A detached item has no host item to act on. The check is kept in the item and applied on
    // attaching, while the enabled state is lost.
    with(check, [](CheckItem& c) {
        c.set_checked(false);
        c.set_enabled(false); // detached: not remembered
        EXPECT_FALSE(c.is_checked());
        // Ends on true so that the dump has to show a mark that was set while detached.
        c.set_checked(true);
    });
    ASSERT_TRUE(menu.add_to_plugins_menu().has_value());
    EXPECT_NE(host->dump_menus().find("    [x] Check\n"), std::string::npos) << host->dump_menus();
    EXPECT_EQ(host->dump_menus().find("(disabled)"), std::string::npos);
}

TEST_F(MenuTest, ReleaseRemovesEverythingAtIndexZero)
{
    {
        // The inner scope destroys the menu while the fixture still holds two of its items, the
        // case in which an item outlives its menu.
        Menu menu = build();
        ASSERT_TRUE(menu.add_to_plugins_menu().has_value());
    }
    EXPECT_EQ(host->dump_menus(), "Plugins\n");
    // The items we still hold were detached by the removal; their release calls nothing.
    EXPECT_FALSE(with(action, [](ActionItem& a) { return a.is_attached(); }));
    action.reset();
    check.reset();
    EXPECT_EQ(host->dump_menus(), "Plugins\n");

    // Everything of ours is gone from the Plugins menu: a new menu takes index 0 again.
    Menu again = Menu::create("Again").value();
    ASSERT_TRUE(again.add_to_plugins_menu().has_value());
    // Had the first menu left its item behind, this index would be 1.
    EXPECT_EQ(again.attachment()->index_in_parent, 0);
}

// The handler clicks its own item while the outer click is still being handled. The inner click
// must be dropped, or the two would recurse without end.
TEST_F(MenuTest, ClickThatReentersItsOwnItemIsRefused)
{
    Menu menu = Menu::create("Loop").value();
    menu.add_child(ActionItem::create("Again", std::make_unique<Record>(events, [&] {
        (void)host->click_menu("Plugins/Loop/Again");
    })).value());
    ASSERT_TRUE(menu.add_to_plugins_menu().has_value());
    ASSERT_TRUE(host->click_menu("Plugins/Loop/Again").has_value());
    // Record logs before it clicks again, so an accepted inner click would show up as a second
    // entry.
    EXPECT_EQ(events.seen, std::vector<std::string> { "clicked Again" });
}

TEST_F(MenuTest, NamesWithNulBytesAreRefused)
{
    // The explicit length keeps the bytes after the NUL; a view made from the bare literal would
    // stop at the first letter and be accepted. Positions count from 0, so the NUL after one
    // letter is at 1.
    EXPECT_EQ(Menu::create(std::string_view("a\0b", 3)).error().position, 1u);
    EXPECT_FALSE(ActionItem::create(std::string_view("\0", 1), nullptr).has_value());
    EXPECT_FALSE(CheckItem::create(std::string_view("x\0", 2), false, nullptr).has_value());
    EXPECT_FALSE(check_c_string(std::string_view("\0", 1)).has_value());
}

// create() accepts the title; the refusal comes from the host on attaching and must leave neither
// an attachment nor a menu item behind.
TEST_F(MenuTest, EmptyTitleTheHostRefusesIsReported)
{
    Menu menu = Menu::create("").value();
    auto attached = menu.add_to_plugins_menu();
    ASSERT_FALSE(attached.has_value());
    EXPECT_EQ(attached.error().message(), "X-Plane could not create menu ");
    EXPECT_FALSE(menu.is_attached());
    EXPECT_EQ(host->dump_menus(), "Plugins\n");
}

// A host that refuses the nested submenu: the error names it, what was attached stays until
// the release, which leaves nothing of ours behind.
class RefusingHost : public MenuTest {
protected:
    simhost::HostConfig config() override
    {
        // Starts from the usual test configuration, so the refused name is the only difference
        // from the other menu tests.
        auto config = simhost::testing::test_config();
        config.refused_menus = { "Inner" };
        return config;
    }
};

TEST_F(RefusingHost, ARefusedSubmenuIsReportedAndTheReleaseRemovesTheRest)
{
    {
        Menu menu = build();
        auto attached = menu.add_to_plugins_menu();
        ASSERT_FALSE(attached.has_value());
        EXPECT_EQ(attached.error().message(), "X-Plane could not create menu Inner");
        // Children attach in order, so the three before Inner are in place when the refusal comes,
        // and no item for Inner itself remains.
        EXPECT_EQ(host->dump_menus(), "Plugins\n"
                                      "  Test menu\n"
                                      "    Action\n"
                                      "    -\n"
                                      "    [x] Check\n");
    }
    // The release has to cope with a half-attached tree, in which the last child never got its
    // place.
    EXPECT_EQ(host->dump_menus(), "Plugins\n");
    // Check was attached before the failure, so this shows that the release detached it and not
    // that it never was attached.
    EXPECT_FALSE(with(check, [](CheckItem& c) { return c.is_attached(); }));
}

} // namespace
} // namespace binding_testing
