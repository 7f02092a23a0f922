/*
 * Tests three things: how UIHandlerResponse runs its chain of actions, what the Widget base class
 * does when a leaf overrides nothing, and how draw_child() and add_child_targets() treat a child's
 * rectangle. Leaf stands in for a real widget and records its draws. Shared widgets are reached
 * through borrows, so a test that looks into a leaf must let its borrow end before calling a
 * helper on the same leaf.
 */
#include "zqxp/xplane_ui/widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zqxp::xplane_ui;

TEST(UIHandlerResponse, EvaluateRunsTheActionChainInOrder)
{
    std::vector<std::string> ran;
    EXPECT_TRUE(UIHandlerResponse::handled().evaluate());
    EXPECT_FALSE(UIHandlerResponse::not_handled().evaluate());
    EXPECT_TRUE(UIHandlerResponse::action([&] {
        ran.push_back("one");
        return UIHandlerResponse::handled();
    }).evaluate());
    // An action may return another action; evaluation goes on until a plain answer comes back, and
    // that last answer decides the result. Here "second" ends with not_handled, so the whole chain
    // is false.
    EXPECT_FALSE(UIHandlerResponse::action([&] {
        ran.push_back("first");
        return UIHandlerResponse::action([&] {
            ran.push_back("second");
            return UIHandlerResponse::not_handled();
        });
    }).evaluate());
    EXPECT_EQ(ran, (std::vector<std::string> { "one", "first", "second" }));
}

// An action chain has no bound: a long one must not grow the stack with its length.
UIHandlerResponse countdown(int remaining, int& ran)
{
    // Each call returns before the next one is started by evaluate(), so the calls do not nest.
    // countdown(2, ran) counts three times, for 2, 1 and 0. `ran` is held by reference and must
    // outlive the response.
    ++ran;
    if (remaining == 0)
        return UIHandlerResponse::handled();
    return UIHandlerResponse::action([remaining, &ran] { return countdown(remaining - 1, ran); });
}

TEST(UIHandlerResponse, ALongChainRunsAsALoop)
{
    int ran = 0;
    // The first call runs while the argument is built and a million actions follow, hence one more
    // than the starting number.
    EXPECT_TRUE(countdown(1'000'000, ran).evaluate());
    EXPECT_EQ(ran, 1'000'001);
}

TEST(UIHandlerResponse, EachCallbackIsReleasedOnceItHasRun)
{
    auto token = std::make_shared<int>(0);
    std::vector<long> seen;
    // The callback owns the token, and the weak pointer only watches it, so its count tells
    // whether any copy of the callback is still alive.
    auto response = UIHandlerResponse::action([token, &seen, weak = std::weak_ptr<int>(token)] {
        return UIHandlerResponse::action([&seen, weak] {
            seen.push_back(weak.use_count()); // the first callback, and its copy, are gone
            return UIHandlerResponse::handled();
        });
    });
    // Drops the test's own handle; otherwise the count seen by the second callback would be at
    // least 1.
    token.reset();
    EXPECT_TRUE(std::move(response).evaluate());
    EXPECT_EQ(seen, (std::vector<long> { 0 }));
}

// A leaf with the defaults, recording what reaches it.
class Leaf : public Widget {
public:
    // Clicks, cursor, scrolling, updates, mouse targets and focus steps are not overridden, so
    // calling them tests Widget's own versions.
    explicit Leaf(RectI32 bounds = {}, bool focusable = false)
        : bounds(bounds)
        , focusable(focusable)
    {
    }
    void set_bounds(RectI32 b) override { bounds = b; }
    RectI32 get_bounds() const override { return bounds; }
    SizeConstraints get_size_constraints() const override { return {}; }
    bool has_layout_changed() const override { return false; }
    void recompute_layout() override { }
    bool accepts_keyboard_focus() const override { return focusable; }
    void give_keyboard_focus() override { focused = true; }
    bool has_keyboard_focus() const override { return focused; }
    void remove_keyboard_focus() override { focused = false; }
    UIHandlerResponse key_press(char32_t, int, std::uint8_t) override { return UIHandlerResponse::not_handled(); }
    void draw(RectI32 visible) const override { drawn_with.push_back(visible); }
    void scale_factor_changed() override { }
    void font_changed() override { }

    RectI32 bounds;
    bool focusable;
    bool focused = false;
    // Mutable because draw() is const and still has to record its argument.
    mutable std::vector<RectI32> drawn_with;
};

TEST(Widget, DefaultsAnswerNeutrally)
{
    // The point 5, 5 used below is inside these bounds, so the neutral answers do not come from
    // missing the leaf.
    Leaf leaf({ 0, 10, 10, 0 });
    std::vector<SharedWidget> targets;
    EXPECT_EQ(leaf.left_click(5, 5, MouseStatus::Down).kind(), UIHandlerResponse::Kind::NotHandled);
    EXPECT_EQ(leaf.right_click(5, 5, MouseStatus::Up).kind(), UIHandlerResponse::Kind::NotHandled);
    EXPECT_EQ(leaf.handle_cursor(5, 5, true), xplm_CursorDefault);
    EXPECT_FALSE(leaf.scroll(5, 5, 1));
    // A leaf does not list itself; add_child_targets() is what adds a child, as a later test
    // shows.
    leaf.find_mouse_targets(5, 5, targets);
    EXPECT_TRUE(targets.empty());
    leaf.update({ 0, 10, 10, 0 });
}

TEST(Widget, DefaultFocusStepTakesAndHandsOnTheFocus)
{
    Leaf unfocusable;
    EXPECT_FALSE(unfocusable.next_keyboard_focus());
    EXPECT_FALSE(unfocusable.previous_keyboard_focus());
    EXPECT_FALSE(unfocusable.focused) << "nothing changes";

    Leaf leaf({}, true);
    struct Step {
        bool forward;
        bool answer, focused_after;
    };
    // The steps share one leaf, so each starts from the state the row before it left; their order
    // matters.
    const Step steps[] = {
        { true, true, true },   // takes it
        { true, false, false }, // holding it, hands it on
        { false, true, true },  // backwards the same
        { false, false, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << (step.forward ? "next" : "previous") << " from " << leaf.focused);
        EXPECT_EQ(step.forward ? leaf.next_keyboard_focus() : leaf.previous_keyboard_focus(), step.answer);
        EXPECT_EQ(leaf.focused, step.focused_after);
    }
}

TEST(Widget, ChildrenAreDrawnAndHitOnlyThroughTheirInterior)
{
    // Covers x from 10 to 20 and y from 20 to 30, as top is the larger y.
    auto leaf = support::Shared<Leaf>::make(RectI32 { 10, 30, 20, 20 });
    const SharedWidget child = leaf;
    struct Row {
        const char* name;
        RectI32 visible;
        std::vector<RectI32> drawn_with;
    };
    // The leaf is drawn with the overlap of its bounds and the visible part: from x 15 and y 25
    // upwards, 15..20 by 25..30 is left. When the visible part starts at x 20 the overlap has no
    // width, and draw() is not called.
    const Row rows[] = {
        { "inside", { 0, 100, 100, 0 }, { { 10, 30, 20, 20 } } },
        { "cut to the visible part", { 15, 100, 100, 25 }, { { 15, 30, 20, 25 } } },
        { "touching along an edge", { 20, 100, 100, 0 }, {} },
        { "apart", { 50, 100, 100, 50 }, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The leaf collects draws over all rows, so the list is emptied first. This borrow ends
        // with the statement, before draw_child() needs the leaf.
        leaf.try_borrow_mut().value()->drawn_with.clear();
        draw_child(child, row.visible);
        EXPECT_EQ(leaf.try_borrow().value()->drawn_with, row.drawn_with);
    }

    std::vector<SharedWidget> targets;
    // Edges do not count as hits: x 10 and y 30 are the leaf's own limits, while 15, 25 lies
    // strictly inside.
    EXPECT_FALSE(add_child_targets(child, 10, 25, targets)) << "on the left edge";
    EXPECT_FALSE(add_child_targets(child, 15, 30, targets)) << "on the top edge";
    EXPECT_TRUE(targets.empty());
    EXPECT_TRUE(add_child_targets(child, 15, 25, targets));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].same_as(child));
}

TEST(WidgetDeathTest, ReachingAWidgetInUseIsACallerDefect)
{
    auto leaf = support::Shared<Leaf>::make(RectI32 { 0, 10, 10, 0 });
    // Kept in a variable so that the borrow is still active on the next line; a temporary would
    // already have ended.
    auto held = leaf.try_borrow_mut();
    EXPECT_DEATH(draw_child(leaf, { 0, 10, 10, 0 }), "is already borrowed");
}

} // namespace
