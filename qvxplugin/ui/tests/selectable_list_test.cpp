// The selectable list over items of the test's own: the key table (the selected item first),
// the selection moves and what they report, clicks, the stacking of items, and the visible
// band as the only items refreshed and drawn.
#include "qvxplugin/ui/selectable_list.h"
#include "zqxp/tests/gl_recorder.h"

#include <gtest/gtest.h>

#include <string>

namespace qvxplugin::ui {
namespace {

using zqxp::xplane_ui::ChromeColor;
using zqxp::xplane_ui::MouseStatus;
using zqxp::xplane_ui::SizeConstraints;

// The tests call a SelectableList directly, without a window, over items that count what is asked
// of them. make builds a list that is laid out, select puts the selection on a starting item, and
// key or a click then feeds in one event whose response is evaluated after the list has been
// released. The outcome is read from the kind of the response, from the ids in reports and from
// the counters in the items. Y grows upwards, so the first item has the highest top.
constexpr int DOWN = 8;
constexpr int UP = 16;
// The flags are separate bits, so a row can combine them: DOWN | CONTROL is 8 | 4 = 12.
constexpr int SHIFT = 1;
constexpr int OPTION = 2;
constexpr int CONTROL = 4;

// An item 10 pixels high that counts what the list asks of it and takes Return.
struct Probe {
    int id = 0;
    int updates = 0;
    // Mutable because drawing is const and the count still has to go up.
    mutable int draws = 0;
    int releases = 0;
    int returns = 0;
    RectI32 bounds {};

    void update() { ++updates; }
    void draw_with_background(RectI32, ChromeColor) const { ++draws; }
    void recompute_layout() {}
    // The width depends on the id, so the width of the list tells which item decided it: ids 0 to
    // 2 need 50, 51 and 52.
    [[nodiscard]] SizeConstraints get_size_constraints() const { return { { 50u + id, 10 } }; }
    void set_bounds(RectI32 b) { bounds = b; }
    [[nodiscard]] RectI32 get_bounds() const { return bounds; }
    void scale_factor_changed() {}
    void font_changed() {}
    // Takes Return whatever the flags and refuses the rest. A refusal matters, since it is what
    // lets the list go on to its own key table.
    UIHandlerResponse key_press(char32_t, int, std::uint8_t vk)
    {
        if (vk != 0x0D)
            return UIHandlerResponse::not_handled();
        ++returns;
        return UIHandlerResponse::handled();
    }
    void release_held() { ++releases; }
};

using List = SelectableList<Probe>;

class ListTest : public ::testing::Test {
protected:
    // A list of n items laid out at (0, 100) - (200, 100 - 10n).
    void make(int n)
    {
        // Clears the results of an earlier list as well, because the key table calls make again
        // for each row.
        reports.clear();
        edit_requests = 0;
        list = List::create();
        // items() hands out the container itself, so the list has to be told of the change with
        // items_changed before it is given bounds and laid out. The callbacks are set last, so
        // nothing done while building is reported.
        auto l = list->try_borrow_mut();
        for (int i = 0; i < n; ++i)
            (*l)->items().push_back(support::Shared<Probe>::make(Probe { .id = i }));
        (*l)->items_changed();
        (*l)->set_bounds({ 0, 100, 200, 100 - 10 * n });
        (*l)->recompute_layout();
        (*l)->set_selection_changed([this](std::optional<List::ItemRef> s) {
            reports.push_back(s ? (*s->try_borrow())->id : -1);
            return UIHandlerResponse::handled();
        });
        (*l)->set_edit_request([this] { ++edit_requests; });
    }
    // Gets there by the list's own moves, one step per index, so the list must have an item. Just
    // the last response is evaluated, and what it reports is cleared, so a test starts with a
    // selection and empty reports.
    void select(int index)
    {
        auto l = list->try_borrow_mut();
        auto response = (*l)->select_first();
        for (int i = 0; i < index; ++i)
            response = (*l)->next_selection();
        // Lets go of the list before the response runs, so that its work could borrow the list.
        l.reset();
        (void)std::move(response).evaluate();
        reports.clear();
    }
    // The key's answer kind, with its actions run after the list is released.
    UIHandlerResponse::Kind key(int flags, std::uint8_t vk)
    {
        auto response = (*list->try_borrow_mut())->key_press(0, flags, vk);
        // Read before the response is moved from in the next statement.
        const auto kind = response.kind();
        (void)std::move(response).evaluate();
        return kind;
    }
    [[nodiscard]] int selected() const
    {
        const auto& s = (*list->try_borrow())->selection();
        return s ? (*s->try_borrow())->id : -1;
    }
    [[nodiscard]] Probe& item(int i) const { return **(*list->try_borrow())->items()[i].try_borrow_mut(); }

    zqxp::testing::GlRecorder gl;
    std::optional<support::Shared<List>> list;
    std::vector<int> reports; // the ids reported, -1 for none
    int edit_requests = 0;
};

TEST_F(ListTest, KeyTable)
{
    using K = UIHandlerResponse::Kind;
    constexpr std::uint8_t VK_DOWN = 0x28, VK_UP = 0x26, VK_HOME = 0x24, VK_END = 0x23, VK_ESC = 0x1B;
    // The three fields after vk are the expected outcome; those before it set up the list and the
    // key.
    struct Row {
        const char* what;
        int items;
        int selected_before; // -1 none
        int flags;
        std::uint8_t vk;
        K kind;
        int selected_after;
        std::vector<int> reports;
    };
    // In this table Action goes with a report and the other kinds with none. Two rows look alike
    // and differ: Down on the last item stays at 2 and reports nothing, while Home on the selected
    // first item stays at 0 and reports 0 again.
    const Row rows[] = {
        { "Down without a selection selects the first", 3, -1, DOWN, VK_DOWN, K::Action, 0, { 0 } },
        { "Down on the last changes nothing and reports nothing", 3, 2, DOWN, VK_DOWN, K::Handled, 2, {} },
        { "K moves down", 3, 0, DOWN, 0x4B, K::Action, 1, { 1 } },
        { "J moves up", 3, 2, DOWN, 0x4A, K::Action, 1, { 1 } },
        { "Up on the first changes nothing", 3, 0, DOWN, VK_UP, K::Handled, 0, {} },
        { "Up without a selection selects the last", 3, -1, DOWN, VK_UP, K::Action, 2, { 2 } },
        { "Home on an empty list reports no selection", 0, -1, DOWN, VK_HOME, K::Action, -1, { -1 } },
        { "Home on the selected first reports it again", 3, 0, DOWN, VK_HOME, K::Action, 0, { 0 } },
        { "End selects the last", 3, 0, DOWN, VK_END, K::Action, 2, { 2 } },
        { "Escape without a selection still reports none", 3, -1, DOWN, VK_ESC, K::Action, -1, { -1 } },
        { "Escape clears the selection", 3, 1, DOWN, VK_ESC, K::Action, -1, { -1 } },
        { "Control+Up goes to the first", 3, 2, DOWN | CONTROL, VK_UP, K::Action, 0, { 0 } },
        { "Control+Down goes to the last", 3, 0, DOWN | CONTROL, VK_DOWN, K::Action, 2, { 2 } },
        { "Control+Down's key up is consumed", 3, 0, UP | CONTROL, VK_DOWN, K::Handled, 0, {} },
        { "Shift+Down is not the list's", 3, 0, DOWN | SHIFT, VK_DOWN, K::NotHandled, 0, {} },
        { "Option+Down is not the list's", 3, 0, DOWN | OPTION, VK_DOWN, K::NotHandled, 0, {} },
        { "Control+Home is not the list's", 3, 1, DOWN | CONTROL, VK_HOME, K::NotHandled, 1, {} },
        { "a key up of Down is consumed without effect", 3, 0, UP, VK_DOWN, K::Handled, 0, {} },
        { "a key up of Escape is consumed without effect", 3, 1, UP, VK_ESC, K::Handled, 1, {} },
        { "an unknown key is not handled", 3, 1, DOWN, 0x41, K::NotHandled, 1, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        make(row.items);
        // With -1 the list stays as make built it, with nothing selected.
        if (row.selected_before >= 0)
            select(row.selected_before);
        EXPECT_EQ(key(row.flags, row.vk), row.kind);
        EXPECT_EQ(selected(), row.selected_after);
        EXPECT_EQ(reports, row.reports);
    }
}

TEST_F(ListTest, EditKeysRequestEditingOncePerKeyDownAndAreNotPassedOn)
{
    make(2);
    select(0);
    // The first four codes are the ends of two ranges, 0x30 to 0x39 and 0x60 to 0x69, so a range
    // check that is one short would show. The selected item sees these keys first and refuses
    // them.
    for (std::uint8_t vk : { 0x30, 0x39, 0x60, 0x69, 0x6E, 0xB9 }) {
        SCOPED_TRACE(vk);
        // The list is kept from key to key, so the counter has to start again here.
        edit_requests = 0;
        EXPECT_EQ(key(DOWN, vk), UIHandlerResponse::Kind::Action) << "consumed, nothing inserted";
        EXPECT_EQ(edit_requests, 1);
        EXPECT_EQ(key(UP, vk), UIHandlerResponse::Kind::Handled);
        EXPECT_EQ(edit_requests, 1) << "the key up does nothing";
    }
    // Asking for editing has left the selection where it was.
    EXPECT_EQ(selected(), 0);
}

TEST_F(ListTest, TheSelectedItemHasTheKeyFirst)
{
    make(2);
    // No item is there to be offered the key, and Return is not a key of the list itself.
    EXPECT_EQ(key(DOWN, 0x0D), UIHandlerResponse::Kind::NotHandled) << "Return without a selection";
    select(1);
    EXPECT_EQ(key(DOWN, 0x0D), UIHandlerResponse::Kind::Handled);
    EXPECT_EQ(item(1).returns, 1);
    // Shows that the key went to the selected item alone and was not offered down the list.
    EXPECT_EQ(item(0).returns, 0);
}

// With three items, 85 lies in item 1 (90 to 80), and 75 and 72 in item 2 (80 to 70). 80 is the
// edge shared by both and belongs to neither; 60 is under the last bottom, 70.
TEST_F(ListTest, ClicksSelectTheItemUnderThePointInAnyPhase)
{
    make(3); // items at tops 100, 90, 80
    auto click = [&](int y, MouseStatus phase) {
        auto response = (*list->try_borrow_mut())->left_click(50, y, phase);
        const auto kind = response.kind();
        (void)std::move(response).evaluate();
        return kind;
    };
    EXPECT_EQ(click(85, MouseStatus::Down), UIHandlerResponse::Kind::Handled);
    EXPECT_EQ(selected(), 1);
    // The answer is Handled and not Action, so the report was made inside left_click while the
    // list was still borrowed. A callback therefore cannot borrow the list again for changes.
    EXPECT_EQ(reports, std::vector<int> { 1 }) << "the callback is called at once";
    EXPECT_EQ(click(75, MouseStatus::Drag), UIHandlerResponse::Kind::Handled);
    EXPECT_EQ(selected(), 2);
    reports.clear();
    // Unlike Home on the selected first item, a click on the selected item is not reported again.
    EXPECT_EQ(click(72, MouseStatus::Up), UIHandlerResponse::Kind::Handled) << "the selected item again";
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(click(80, MouseStatus::Down), UIHandlerResponse::Kind::NotHandled) << "on the edge between two items";
    EXPECT_EQ(click(60, MouseStatus::Down), UIHandlerResponse::Kind::NotHandled) << "below the last item";
    EXPECT_EQ(selected(), 2);
}

TEST_F(ListTest, ItemsStackAtTheirMinimumHeightAndTheSizeFollowsTheItems)
{
    make(3);
    EXPECT_EQ(item(0).bounds, (RectI32 { 0, 100, 200, 90 }));
    EXPECT_EQ(item(2).bounds, (RectI32 { 0, 80, 200, 70 }));
    // The width is the largest minimum of the items, 50 + 2 = 52, and the height is the sum, 3
    // times 10.
    EXPECT_EQ((*list->try_borrow())->get_size_constraints(), (SizeConstraints { { 52, 30 }, true, false }));
    // make has laid the list out, which lowers the flag that items_changed raises.
    EXPECT_FALSE((*list->try_borrow())->has_layout_changed());
    {
        auto l = list->try_borrow_mut();
        (*l)->items().push_back(support::Shared<Probe>::make(Probe { .id = 9 }));
        (*l)->items_changed();
    }
    EXPECT_TRUE((*list->try_borrow())->has_layout_changed());
    // Computed from the items and not from the last layout: id 9 gives 59 and four items give 40.
    EXPECT_EQ((*list->try_borrow())->get_size_constraints(), (SizeConstraints { { 59, 40 }, true, false }))
        << "asked before the next layout";
    (*list->try_borrow_mut())->items().clear();
    (*list->try_borrow_mut())->items_changed();
    EXPECT_EQ((*list->try_borrow())->get_size_constraints(), SizeConstraints {});
}

TEST_F(ListTest, OnlyItemsOverlappingTheVisibleBandAreRefreshedAndDrawn)
{
    make(1000); // item i spans 100 - 10i down to 90 - 10i
    // The band from 50 down to 20: item 4 (60..50) ends on its top edge and item 8 (20..10)
    // begins on its bottom edge; items 5 to 7 overlap it.
    const RectI32 band { 0, 50, 200, 20 };
    (*list->try_borrow_mut())->update(band);
    (*list->try_borrow())->draw(band);
    // Goes through the whole list, so that a refresh far from the band is found too; ASSERT stops
    // at the first wrong item and keeps the output short.
    for (int i = 0; i < 1000; ++i) {
        const bool shown = i >= 5 && i <= 7;
        SCOPED_TRACE(i);
        ASSERT_EQ(item(i).updates, shown ? 1 : 0);
        ASSERT_EQ(item(i).draws, shown ? 1 : 0);
    }
    // Not laid out since the items changed: the stale bounds are each asked.
    {
        // Erasing shifts the indexes by one but leaves the bounds alone. Index 5 now holds id 6,
        // which still spans 40 to 30, inside the band, and was refreshed once before: 1 + 1 = 2.
        auto l = list->try_borrow_mut();
        (*l)->items().erase((*l)->items().begin());
        (*l)->items_changed();
    }
    (*list->try_borrow_mut())->update(band);
    EXPECT_EQ(item(5).updates, 2) << "item 6, now at index 5, still at its old place";
}

TEST_F(ListTest, TheSelectedItemLetsGoWhenTheSelectionMovesOffItOrTheListLosesTheFocus)
{
    make(3);
    (*list->try_borrow_mut())->give_keyboard_focus();
    select(0);
    (void)key(DOWN, 0x28);
    // The item is told once per move, and the item moved to is not told at all.
    EXPECT_EQ(item(0).releases, 1) << "moved off";
    EXPECT_EQ(item(1).releases, 0);
    (*list->try_borrow_mut())->remove_keyboard_focus();
    EXPECT_EQ(item(1).releases, 1) << "focus lost";
    (*list->try_borrow_mut())->give_keyboard_focus();
    // Item 1 stayed selected while the focus was away, so it is released a second time here. The
    // list does this in next_keyboard_focus itself, without a call to remove_keyboard_focus.
    EXPECT_FALSE((*list->try_borrow_mut())->next_keyboard_focus()) << "Tab out gives the focus up";
    EXPECT_EQ(item(1).releases, 2);
}

} // namespace
} // namespace qvxplugin::ui
