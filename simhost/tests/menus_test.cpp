/*
 * Menus are built here through the XPLM calls a plug-in would make, then read back in three ways:
 * as the host's indented text dump, by clicking a path, and through the refs a click handler
 * receives. A CallingPlugin in scope decides which plug-in each call counts as, and item indexes
 * depend on it. The handler has no access to the fixture, so it records into a file-level list
 * that is emptied before each test.
 */
#include "simhost/testing/host_test.h"

namespace simhost::testing {
namespace {

// One pair per handler call, menu ref first and item ref second, in click order.
std::vector<std::pair<void*, void*>> CLICKS;
void on_click(void* menu_ref, void* item_ref) { CLICKS.emplace_back(menu_ref, item_ref); }

// Makes a recognisable pointer out of a number; it is only compared, never followed.
void* ref(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

class Menus : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The list outlives a single test, so clicks of an earlier one would otherwise still be
        // counted.
        CLICKS.clear();
    }
};

TEST_F(Menus, BuildsATreeThatDumpsAndClicksByPath)
{
    CallingPlugin calling(5);
    auto plugins = XPLMFindPluginsMenu();
    int item = XPLMAppendMenuItem(plugins, "Probe", nullptr, 0);
    EXPECT_EQ(item, 0);
    // The new menu hangs below the parent item whose index is passed, so the index returned by the
    // append has to be kept for this call.
    auto menu = XPLMCreateMenu("Probe", plugins, item, on_click, ref(1));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(XPLMAppendMenuItem(menu, "Say hello", ref(2), 0), 0);
    EXPECT_EQ(XPLMAppendMenuItem(menu, "Checked", ref(3), 0), 1);
    XPLMAppendMenuSeparator(menu);
    // A separator takes up an index as well: "Say hello" is 0, "Checked" 1, the separator 2 and
    // "Off" 3.
    EXPECT_EQ(XPLMAppendMenuItem(menu, "Off", ref(4), 0), 3);
    int sub_item = XPLMAppendMenuItem(menu, "More", ref(5), 0);
    auto sub = XPLMCreateMenu("More", menu, sub_item, on_click, ref(6));
    XPLMAppendMenuItem(sub, "Deep", ref(7), 0);
    // An item whose check state was never set is dumped without a box, as "Off" is; setting it to
    // unchecked is what gives "Say hello" its "[ ]".
    XPLMCheckMenuItem(menu, 1, xplm_Menu_Checked);
    XPLMCheckMenuItem(menu, 0, xplm_Menu_Unchecked);
    XPLMEnableMenuItem(menu, 3, 0);

    EXPECT_EQ(host->dump_menus(), "Plugins\n"
                                  "  Probe\n"
                                  "    [ ] Say hello\n"
                                  "    [x] Checked\n"
                                  "    -\n"
                                  "    Off (disabled)\n"
                                  "    More\n"
                                  "      Deep\n");
    // No check state has the value -1, so the expected answer can only come from the call.
    XPLMMenuCheck check = -1;
    XPLMCheckMenuItemState(menu, 1, &check);
    EXPECT_EQ(check, xplm_Menu_Checked);

    ASSERT_TRUE(host->click_menu("Plugins/Probe/Say hello"));
    ASSERT_TRUE(host->click_menu("Plugins/Probe/More/Deep"));
    // A handler gets the ref of the menu that directly holds the item: "Deep" arrives with 6 from
    // "More", not with 1 from "Probe".
    EXPECT_EQ(CLICKS, (std::vector<std::pair<void*, void*>> { { ref(1), ref(2) }, { ref(6), ref(7) } }));

    struct Row {
        const char* path;
        const char* error;
    };
    const Row failures[] = {
        { "Plugins/Probe/Off", "item \"Off\" is disabled" },
        { "Plugins/Probe/More", "item \"More\" opens a submenu" },
        { "Plugins/Probe", "item \"Probe\" opens a submenu" },
        { "Nowhere/Probe", "no top-level menu \"Nowhere\"" },
        { "Plugins/Probe/Say hello/x", "item \"Say hello\" has no submenu" },
        { "Plugins", "a path names a menu and an item" },
    };
    for (const auto& row : failures) {
        SCOPED_TRACE(row.path);
        auto result = host->click_menu(row.path);
        ASSERT_FALSE(result);
        // The outer message names the whole path, and the last link of the chain gives the reason.
        EXPECT_EQ(result.error().message(), std::string("clicking menu ") + row.path);
        EXPECT_EQ(result.error().chain().back(), row.error);
    }
    // None of the failed clicks reached the handler.
    EXPECT_EQ(CLICKS.size(), 2u);
}

TEST_F(Menus, RemovingMovesLaterItemsUp)
{
    CallingPlugin calling(5);
    auto menu = XPLMCreateMenu("Top", nullptr, 0, on_click, nullptr);
    for (const char* name : { "a", "b", "c", "d" })
        XPLMAppendMenuItem(menu, name, ref(name[0]), 0);
    // Taking out "b" moves "c" from 2 to 1 and "d" from 3 to 2.
    XPLMRemoveMenuItem(menu, 1);
    XPLMCheckMenuItem(menu, 1, xplm_Menu_Checked); // now "c"
    XPLMRemoveMenuItem(menu, 9);                   // out of range: nothing
    EXPECT_EQ(host->dump_menus(), "Plugins\nTop\n  a\n  [x] c\n  d\n");
}

TEST_F(Menus, ThePluginsMenuIndexesEachPluginsOwnItems)
{
    auto plugins = XPLMFindPluginsMenu();
    {
        CallingPlugin a(5);
        EXPECT_EQ(XPLMAppendMenuItem(plugins, "A0", nullptr, 0), 0);
    }
    {
        CallingPlugin b(6);
        EXPECT_EQ(XPLMAppendMenuItem(plugins, "B0", nullptr, 0), 0);
        // B1 is the third item in the shared menu but the second of plug-in 6, hence 1.
        EXPECT_EQ(XPLMAppendMenuItem(plugins, "B1", nullptr, 0), 1);
    }
    {
        CallingPlugin a(5);
        EXPECT_EQ(XPLMAppendMenuItem(plugins, "A1", nullptr, 0), 1);
        // Index 0 means A0 here, the first item of plug-in 5, and B0 stays.
        XPLMRemoveMenuItem(plugins, 0);
        XPLMEnableMenuItem(plugins, 0, 0); // A1, now A's first
    }
    EXPECT_EQ(host->dump_menus(), "Plugins\n  B0\n  B1\n  A1 (disabled)\n");
}

TEST_F(Menus, BadTitlesAndDeadMenusAreRefused)
{
    CallingPlugin calling(5);
    EXPECT_EQ(XPLMCreateMenu("", nullptr, 0, on_click, nullptr), nullptr);
    EXPECT_EQ(XPLMCreateMenu(nullptr, nullptr, 0, on_click, nullptr), nullptr);
    auto menu = XPLMCreateMenu("Gone", nullptr, 0, on_click, nullptr);
    XPLMAppendMenuItem(menu, "item", nullptr, 0);
    EXPECT_EQ(XPLMCreateMenu("Sub", menu, 7, on_click, nullptr), nullptr); // no item 7
    XPLMDestroyMenu(menu);
    // The handle of a destroyed menu and a null one both give a negative index instead of a new
    // item.
    EXPECT_LT(XPLMAppendMenuItem(menu, "late", nullptr, 0), 0);
    EXPECT_LT(XPLMAppendMenuItem(nullptr, "null", nullptr, 0), 0);
    XPLMCheckMenuItem(menu, 0, xplm_Menu_Checked); // ignored
    EXPECT_EQ(host->dump_menus(), "Plugins\n");
}

class RefusingMenus : public Menus {
protected:
    HostConfig config() override
    {
        auto config = test_config();
        config.refused_menus = { "Refused" };
        return config;
    }
};

// Only the listed title is refused, at the top level and below another menu alike.
TEST_F(RefusingMenus, AListedTitleGetsNoMenu)
{
    CallingPlugin calling(5);
    auto plugins = XPLMFindPluginsMenu();
    int item = XPLMAppendMenuItem(plugins, "Refused", nullptr, 0);
    EXPECT_EQ(XPLMCreateMenu("Refused", plugins, item, on_click, nullptr), nullptr);
    EXPECT_EQ(XPLMCreateMenu("Refused", nullptr, 0, on_click, nullptr), nullptr);
    // The whole title has to match, so a longer one that starts with "Refused" still gets its
    // menu.
    EXPECT_NE(XPLMCreateMenu("Refused too", plugins, item, on_click, nullptr), nullptr);
    // The item itself was never refused, and the empty submenu below it adds no line.
    EXPECT_EQ(host->dump_menus(), "Plugins\n  Refused\n");
}

} // namespace
} // namespace simhost::testing
