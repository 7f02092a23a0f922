/*
 * Drives FlexboxContainer with Probe leaves that write what reaches them into one list owned by
 * the fixture, so a test can check the order of events across children. taken() empties that list,
 * which limits each expectation to the events since the last call. Rectangles are given as left,
 * top, right, bottom with y growing upwards, so top is the larger number. The tests go through
 * size constraints, layout, keyboard focus, event routing and the ownership of children.
 */
#include "zqxp/xplane_ui/flexbox_container.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zqxp::xplane_ui;

using Events = std::vector<std::string>;

// A leaf of a fixed minimum size that writes what reaches it into a shared list.
class Probe : public Widget {
public:
    // The minimum size is what the probe reports to its container, and focusable decides whether
    // Tab stops at it.
    Probe(std::string name, std::shared_ptr<Events> events, SizeU32 min = { 10, 10 }, bool focusable = false)
        : name(std::move(name))
        , events(std::move(events))
        , min(min)
        , focusable(focusable)
    {
    }
    void set_bounds(RectI32 b) override
    {
        // Storing a rectangle leaves `changed` alone, so a probe reports a changed layout only
        // when a test sets that field.
        bounds = b;
        log("bounds");
    }
    RectI32 get_bounds() const override { return bounds; }
    // Only the minimum is given; the two flags that follow it keep their defaults.
    SizeConstraints get_size_constraints() const override { return { min }; }
    bool has_layout_changed() const override { return changed; }
    void recompute_layout() override
    {
        changed = false;
        log("layout");
    }
    bool accepts_keyboard_focus() const override { return focusable; }
    // Focus changes are not logged, so a test reads them from `focused` and the list stays free
    // for other events.
    void give_keyboard_focus() override { focused = true; }
    bool has_keyboard_focus() const override { return focused; }
    void remove_keyboard_focus() override { focused = false; }
    UIHandlerResponse key_press(char32_t, int, std::uint8_t) override
    {
        log("key");
        return UIHandlerResponse::handled();
    }
    CursorStatus handle_cursor(std::int32_t, std::int32_t, bool inside) override
    {
        log(inside ? "cursor in" : "cursor out");
        // Differs from the default cursor, so the container's answer shows whether a child was
        // asked.
        return xplm_CursorArrow;
    }
    void draw(RectI32 visible) const override
    {
        // Logs the horizontal extent only, which is enough to see a clip in a row.
        log("draw " + std::to_string(visible.left) + ".." + std::to_string(visible.right));
    }
    void scale_factor_changed() override { }
    void font_changed() override { log("font"); }
    bool scroll(std::int32_t, std::int32_t, std::int32_t) override
    {
        log("scroll");
        return true;
    }

    // Const because draw() const logs too; the list behind the pointer can still be changed.
    void log(const std::string& what) const { events->push_back(name + " " + what); }

    std::string name;
    std::shared_ptr<Events> events;
    SizeU32 min;
    bool focusable;
    bool focused = false;
    bool changed = false;
    RectI32 bounds {};
};

class FlexboxContainerTest : public ::testing::Test {
protected:
    support::Shared<Probe> probe(const std::string& name, SizeU32 min = { 10, 10 }, bool focusable = false)
    {
        return support::Shared<Probe>::make(name, events, min, focusable);
    }
    // The events since the last call.
    Events taken() { return std::exchange(*events, {}); }

    // taken() swaps out the contents and keeps the vector itself, so probes made earlier go on
    // writing to the list the test reads.
    std::shared_ptr<Events> events = std::make_shared<Events>();
};

const FlexboxContainerProps ROW { .gap = 10, .direction = FlexDirection::Row };
const FlexboxContainerProps COLUMN { .gap = 10, .direction = FlexDirection::Column };

TEST_F(FlexboxContainerTest, WithoutChildrenItAnswersNeutrally)
{
    auto container = FlexboxContainer::create(ROW);
    EXPECT_TRUE(container.has_layout_changed()) << "at creation";
    EXPECT_EQ(container.get_size_constraints(), (SizeConstraints {}));
    container.recompute_layout();
    EXPECT_FALSE(container.has_layout_changed());

    std::vector<SharedWidget> targets;
    container.find_mouse_targets(5, 5, targets);
    EXPECT_TRUE(targets.empty());
    EXPECT_FALSE(container.scroll(5, 5, 1));
    EXPECT_EQ(container.key_press(U'a', KEY_FLAG_DOWN, 'A').kind(), UIHandlerResponse::Kind::NotHandled);
    EXPECT_FALSE(container.next_keyboard_focus());
    EXPECT_FALSE(container.previous_keyboard_focus());
    EXPECT_EQ(container.left_click(5, 5, MouseStatus::Down).kind(), UIHandlerResponse::Kind::NotHandled);

    container.pop();
    EXPECT_TRUE(container.has_layout_changed()) << "pop marks the layout even with no child";
}

TEST_F(FlexboxContainerTest, ConstraintsFollowTheChildren)
{
    struct Row {
        const char* name;
        FlexboxContainerProps props;
        FlexItemProps child;
        SizeConstraints expected; // with a second, fixed child of 20 x 30
    };
    // Child a is 10 x 10 and b is 20 x 30. In a row with gap 10 that makes 10 + 10 + 20 = 40 wide
    // and 30 high; in a column, 20 wide and 10 + 10 + 30 = 50 high. The shrinking child counts as
    // 0 but its gap remains: 0 + 10 + 30 = 40. The auto row sets no gap, so it also comes to 10 +
    // 30 = 40. The flags stand for horizontal, then vertical growth.
    const Row rows[] = {
        { "row", ROW, {}, { { 40, 30 }, false, false } },
        { "column", COLUMN, {}, { { 20, 50 }, false, false } },
        { "column, a child grows", COLUMN, { .grow = 1 }, { { 20, 50 }, false, true } },
        { "column, a child stretches", COLUMN, { .align_self = AlignItems::Stretch }, { { 20, 50 }, true, false } },
        { "column, auto under stretch does not", { .align_items = AlignItems::Stretch, .direction = FlexDirection::Column },
          { .align_self = AlignItems::Auto }, { { 20, 40 }, false, false } },
        { "row, a child grows", ROW, { .grow = 1 }, { { 40, 30 }, true, false } },
        { "column, a shrinking child adds no height", COLUMN, { .shrink = 1 }, { { 20, 40 }, false, false } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto container = FlexboxContainer::create(row.props, { { probe("a"), row.child }, { probe("b", { 20, 30 }), {} } });
        EXPECT_EQ(container.child_count(), 2u);
        EXPECT_EQ(container.get_size_constraints(), row.expected);
    }
}

TEST_F(FlexboxContainerTest, LayoutHandsOutEveryRectangleBeforeAnyChildLaysOut)
{
    auto a = probe("a", { 50, 20 });
    auto b = probe("b", { 50, 20 });
    // A centred row 101 wide: 1 pixel free, so the first item starts 0.5 in.
    auto container = FlexboxContainer::create({ .justify_content = JustifyContent::Center, .direction = FlexDirection::Row },
                                              { { a, {} }, { b, {} } });
    container.set_bounds({ 0, 40, 101, 0 });
    EXPECT_TRUE(container.has_layout_changed());
    container.recompute_layout();
    EXPECT_EQ(taken(), (Events { "a bounds", "b bounds", "a layout", "b layout" }));
    // Every edge rounded up on its own.
    EXPECT_EQ(a.try_borrow().value()->bounds, (RectI32 { 1, 40, 51, 20 }));
    // The children meet at 50.5, which rounds to 51 for both, so they still share an edge; 100.5
    // becomes 101. Each is 20 high and hangs from the top at 40, so it ends at 20.
    EXPECT_EQ(b.try_borrow().value()->bounds, (RectI32 { 51, 40, 101, 20 }));
    EXPECT_FALSE(container.has_layout_changed());

    container.set_bounds({ 0, 40, 101, 0 });
    EXPECT_FALSE(container.has_layout_changed()) << "the same rectangle again";
    // The borrow is a temporary that ends with this statement, which leaves b free for the
    // container to reach on the next line.
    b.try_borrow_mut().value()->changed = true;
    EXPECT_TRUE(container.has_layout_changed()) << "a child's mark counts";
    container.recompute_layout();
    // The recompute before this cleared the marks, so the true below comes from the rectangle
    // alone. Only the top edge differs, by one.
    container.set_bounds({ 0, 41, 101, 0 });
    EXPECT_TRUE(container.has_layout_changed());
}

TEST_F(FlexboxContainerTest, TabVisitsNestedChildrenInTheOrderAdded)
{
    // A row: a field, a column of two fields, a last field.
    auto f1 = probe("f1", {}, true), f2 = probe("f2", {}, true), f3 = probe("f3", {}, true), f4 = probe("f4", {}, true);
    auto column = support::Shared<FlexboxContainer>::make(FlexboxContainer::create(COLUMN, { { f2, {} }, { f3, {} } }));
    // The label between the column and f4 is not focusable, so the focus has to step over it.
    auto root = FlexboxContainer::create(ROW, { { f1, {} }, { column, {} }, { probe("label"), {} }, { f4, {} } });
    const std::vector<support::Shared<Probe>> fields { f1, f2, f3, f4 };
    // Joins the names of all focused fields: two holders at once would read "f1f2" and fail the
    // comparison, and no holder gives an empty string.
    const auto holder = [&] {
        std::string who;
        for (const auto& f : fields)
            if (f.try_borrow().value()->focused)
                who += f.try_borrow().value()->name;
        return who;
    };
    // The window's Tab: a step, and a second one when the focus fell off the end.
    const auto tab = [&](bool forward) {
        // A false answer means that the focus left the last field and nobody holds it. The second
        // step then enters from the other end: forwards from f4 the first call clears the focus
        // and the second gives it to f1.
        if (!(forward ? root.next_keyboard_focus() : root.previous_keyboard_focus()))
            (void)(forward ? root.next_keyboard_focus() : root.previous_keyboard_focus());
        return holder();
    };
    ASSERT_TRUE(root.accepts_keyboard_focus());
    std::vector<std::string> forward, backward;
    // Five steps over four fields include the wrap, so this loop ends on f1. The backward loop
    // starts there, and its first step wraps to f4.
    for (int i = 0; i < 5; ++i)
        forward.push_back(tab(true));
    for (int i = 0; i < 5; ++i)
        backward.push_back(tab(false));
    EXPECT_EQ(forward, (std::vector<std::string> { "f1", "f2", "f3", "f4", "f1" }));
    EXPECT_EQ(backward, (std::vector<std::string> { "f4", "f3", "f2", "f1", "f4" }));

    EXPECT_TRUE(root.has_keyboard_focus());
    EXPECT_EQ(root.key_press(U'x', KEY_FLAG_DOWN, 'X').kind(), UIHandlerResponse::Kind::Handled);
    // The ten focus moves left no entries, and the key reached only the holder.
    EXPECT_EQ(taken(), (Events { "f4 key" }));
    root.remove_keyboard_focus();
    EXPECT_EQ(holder(), "");
    EXPECT_FALSE(root.has_keyboard_focus());
}

TEST_F(FlexboxContainerTest, EventsReachTheChildUnderThePoint)
{
    auto a = probe("a", { 50, 20 }), b = probe("b", { 50, 20 }), inner = probe("inner", { 30, 10 });
    auto nested = support::Shared<FlexboxContainer>::make(FlexboxContainer::create(ROW, { { inner, {} } }));
    auto container = FlexboxContainer::create({ .direction = FlexDirection::Row }, { { a, {} }, { b, {} }, { nested, {} } });
    container.set_bounds({ 0, 20, 200, 0 });
    container.recompute_layout(); // a 0..50, b 50..100, nested and inner 100..130 by 10..20
    // Drops the entries written by the layout, so the expectations below start from an empty list.
    taken();

    // The cursor moves from a into b: a told once it left, then b that it is inside.
    EXPECT_EQ(container.handle_cursor(25, 10, true), xplm_CursorArrow);
    EXPECT_EQ(container.handle_cursor(30, 10, true), xplm_CursorArrow);
    EXPECT_EQ(container.handle_cursor(75, 10, true), xplm_CursorArrow);
    // 50 is the right edge of a and the left edge of b and is inside neither. So b hears that the
    // cursor left, and with no child to ask the answer is the default cursor.
    EXPECT_EQ(container.handle_cursor(50, 10, true), xplm_CursorDefault) << "on the shared edge";
    EXPECT_EQ(taken(), (Events { "a cursor in", "a cursor in", "a cursor out", "b cursor in", "b cursor out" }));

    std::vector<SharedWidget> targets;
    // The point lies inside both inner and nested, which cover the same rectangle; a and b end at
    // 100 and are not listed.
    container.find_mouse_targets(110, 15, targets);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_TRUE(targets[0].same_as(inner)) << "deepest first";
    EXPECT_TRUE(targets[1].same_as(nested));
    targets.clear();
    container.find_mouse_targets(50, 10, targets);
    EXPECT_TRUE(targets.empty()) << "an edge reaches no child";

    EXPECT_TRUE(container.scroll(60, 10, 1));
    // nested ends at 130, so 150 is in the free part of the row.
    EXPECT_FALSE(container.scroll(150, 10, 1)) << "no child there";
    EXPECT_EQ(taken(), (Events { "b scroll" }));

    // The visible strip 40..60 is cut to each child: a keeps its last 10 pixels and b its first
    // 10. nested starts at 100 and is not drawn.
    container.draw({ 40, 20, 60, 0 });
    EXPECT_EQ(taken(), (Events { "a draw 40..50", "b draw 50..60" }));
    // Goes to the children whatever their position, and through nested to inner.
    container.font_changed();
    EXPECT_EQ(taken(), (Events { "a font", "b font", "inner font" }));
}

TEST_F(FlexboxContainerTest, AddedAndPoppedChildrenMarkTheLayout)
{
    auto container = FlexboxContainer::create(COLUMN);
    // add() is handed the widget itself, while add_shared() below takes a handle to one that the
    // test goes on using.
    container.add(Probe("owned", events), {});
    auto kept = probe("kept");
    container.add_shared(kept, { .grow = 1 });
    EXPECT_EQ(kept.use_count(), 2) << "the caller keeps its own handle";
    // Clears the mark left by creating and filling the container, so the mark checked after pop()
    // can only come from pop().
    container.recompute_layout();
    EXPECT_FALSE(container.has_layout_changed());

    // Removes the child added last, which is `kept`; its count falls from 2 to 1 and the first
    // child stays.
    container.pop();
    EXPECT_EQ(kept.use_count(), 1) << "released by the container";
    EXPECT_EQ(container.child_count(), 1u);
    EXPECT_TRUE(container.has_layout_changed());
}

} // namespace
