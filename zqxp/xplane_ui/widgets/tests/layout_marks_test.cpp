// Layout marks through the containers: a change deep in a tree reaches the window's root
// without a walk, the sizes kept between changes follow it, a layout pass reaches only what
// changed or moved, and widgets that keep no mark are still asked.
#include "simhost/testing/host_test.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/tests/probe_widget.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/tab_container.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace zqxp::xplane_ui::widgets {
namespace {

using xplane_ui::testing::Events;
using xplane_ui::testing::ProbeWidget;

// A leaf that keeps its mark in a LayoutMark and counts its layout passes and draws.
class Marked final : public Widget {
public:
    explicit Marked(SizeU32 min)
        : min(min)
    {
    }
    // A new size: marked, as a text that changes does.
    void resize(SizeU32 size)
    {
        min = size;
        mark.set();
    }
    // A new size that is no change of layout (a placeholder set before the first layout).
    void resize_quietly(SizeU32 size)
    {
        min = size;
        mark.touch();
    }

    void set_bounds(RectI32 b) override { bounds = b; }
    RectI32 get_bounds() const override { return bounds; }
    SizeConstraints get_size_constraints() const override { return { min }; }
    bool has_layout_changed() const override { return mark.is_set(); }
    void recompute_layout() override
    {
        mark.clear();
        ++layouts;
    }
    LayoutMarkLink layout_mark() const override { return mark.link(); }
    bool accepts_keyboard_focus() const override { return false; }
    void give_keyboard_focus() override {}
    bool has_keyboard_focus() const override { return false; }
    void remove_keyboard_focus() override {}
    UIHandlerResponse key_press(char32_t, int, std::uint8_t) override { return UIHandlerResponse::not_handled(); }
    void draw(RectI32) const override { ++draws; }
    void scale_factor_changed() override {}
    void font_changed() override {}

    SizeU32 min;
    RectI32 bounds {};
    LayoutMark mark;
    int layouts = 0;
    mutable int draws = 0;
};

const FlexboxContainerProps COLUMN { .direction = FlexDirection::Column };
const FlexboxContainerProps ROW { .gap = 10, .direction = FlexDirection::Row };
const FlexItemProps STRETCH { .align_self = AlignItems::Stretch };

// A dataref window's shape: root column > tabs > scroll > column of rows > [label, field],
// with `rows` rows of 20 pixels, laid out in 400 x 300.
struct Tree {
    explicit Tree(std::size_t rows, std::optional<SharedWidget> extra = std::nullopt)
    {
        for (std::size_t i = 0; i < rows; ++i) {
            labels.push_back(support::Shared<Marked>::make(SizeU32 { 30, 20 }));
            fields.push_back(support::Shared<Marked>::make(SizeU32 { 90, 20 }));
            auto row = FlexboxContainer::create(ROW);
            row.add_shared(labels.back(), {});
            row.add_shared(fields.back(), { .grow = 1 });
            (*column.try_borrow_mut())->add(std::move(row), STRETCH);
        }
        if (extra)
            (*column.try_borrow_mut())->add_shared(*extra, {});
        scroll = *ScrollContainer::with_contents(column);
        (*scroll.try_borrow_mut())->set_min_height(130);
        auto tabs = TabContainer::create();
        tabs.add_shared("Value", scroll);
        tabs.add_shared("Sources", support::Shared<Marked>::make(SizeU32 { 10, 10 }));
        root = support::Shared<FlexboxContainer>::make(FlexboxContainer::create(COLUMN));
        (*root.try_borrow_mut())->add(std::move(tabs), { .grow = 1, .align_self = AlignItems::Stretch });
        lay_out({ 0, 300, 400, 0 });
    }
    void lay_out(RectI32 bounds)
    {
        auto r = root.try_borrow_mut();
        (*r)->set_bounds(bounds);
        (*r)->recompute_layout();
    }
    bool changed() const { return (*root.try_borrow())->has_layout_changed(); }
    SizeConstraints constraints() const { return (*root.try_borrow())->get_size_constraints(); }
    int layouts() const
    {
        int n = 0;
        for (const auto& w : fields)
            n += (*w.try_borrow())->layouts;
        return n;
    }

    std::vector<support::Shared<Marked>> labels;
    std::vector<support::Shared<Marked>> fields;
    support::Shared<FlexboxContainer> column = support::Shared<FlexboxContainer>::make(FlexboxContainer::create(COLUMN));
    support::Shared<ScrollContainer> scroll = *ScrollContainer::create();
    support::Shared<FlexboxContainer> root = support::Shared<FlexboxContainer>::make(FlexboxContainer::create(COLUMN));
};

class LayoutMarksTest : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 1.0f)); // the tab labels
    }
    void TearDown() override
    {
        font::release_fonts();
        HostTest::TearDown();
    }
    zqxp::testing::GlRecorder gl;
};

TEST_F(LayoutMarksTest, AChangeDeepInAScrollAreaReLaysOutItsParents)
{
    Tree tree(50);
    ASSERT_FALSE(tree.changed());
    const SizeConstraints before = tree.constraints();
    EXPECT_EQ(tree.constraints(), before) << "asked again, nothing changed";
    const int layouts = tree.layouts();
    tree.lay_out({ 0, 300, 400, 0 });
    EXPECT_EQ(tree.layouts(), layouts) << "laid out again with nothing changed: no field is reached";

    // Row 7's field grows wider than the window's content: every container above it hears.
    (*tree.fields[7].try_borrow_mut())->resize({ 500, 20 });
    EXPECT_TRUE(tree.changed());
    EXPECT_NE(before.min_size.width, 540u + SCROLL_BAR_WIDTH);
    EXPECT_EQ(tree.constraints().min_size.width, 540u + SCROLL_BAR_WIDTH) << "the kept size follows";
    tree.lay_out({ 0, 300, 600, 0 });
    EXPECT_FALSE(tree.changed());
    EXPECT_EQ((*tree.fields[7].try_borrow())->bounds.width(), 550);
    // The window grew, so every row moved: each field once more; a change that moves nothing
    // reaches only its own widget.
    EXPECT_EQ(tree.layouts(), layouts + 50);
    (*tree.labels[3].try_borrow_mut())->resize({ 30, 20 });
    EXPECT_TRUE(tree.changed());
    tree.lay_out({ 0, 300, 600, 0 });
    EXPECT_EQ(tree.layouts(), layouts + 50);
    EXPECT_EQ((*tree.labels[3].try_borrow())->layouts, 2) << "once at first, once for its own change";
    EXPECT_FALSE(tree.changed());

    // A size that changes without a change of layout still reaches the kept sizes.
    (*tree.labels[0].try_borrow_mut())->resize_quietly({ 700, 20 });
    EXPECT_FALSE(tree.changed());
    EXPECT_EQ(tree.constraints().min_size.width, 700u + 10 + 90 + SCROLL_BAR_WIDTH);
}

TEST_F(LayoutMarksTest, OnlyTheRowsInViewAreDrawn)
{
    Tree tree(500);
    auto drawn = [&] {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < tree.fields.size(); ++i)
            if (std::exchange((*tree.fields[i].try_borrow_mut())->draws, 0) > 0)
                rows.push_back(i);
        return rows;
    };
    (*tree.root.try_borrow())->draw({ 0, 300, 400, 0 });
    const auto top = drawn();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front(), 0u);
    EXPECT_LT(top.size(), 20u);

    (*tree.scroll.try_borrow_mut())->set_scroll_fraction(1.0f);
    (*tree.root.try_borrow())->draw({ 0, 300, 400, 0 });
    const auto bottom = drawn();
    ASSERT_FALSE(bottom.empty());
    EXPECT_EQ(bottom.back(), 499u);
    EXPECT_EQ(bottom.size(), top.size());
}

TEST_F(LayoutMarksTest, AWidgetWithoutAMarkIsStillAsked)
{
    auto events = std::make_shared<Events>();
    auto probe = support::Shared<ProbeWidget>::make("probe", events, SizeConstraints { { 20, 20 } });
    Tree tree(20, probe);
    ASSERT_FALSE(tree.changed());
    (*probe.try_borrow_mut())->layout_changed = true;
    EXPECT_TRUE(tree.changed());
    (*probe.try_borrow_mut())->constraints = { { 450, 20 } };
    EXPECT_EQ(tree.constraints().min_size.width, 450u + SCROLL_BAR_WIDTH) << "no size is kept above it";
    tree.lay_out({ 0, 300, 460, 0 });
    EXPECT_FALSE(tree.changed());

    // Once it is gone the marks answer alone again, and still hear the others.
    (*tree.column.try_borrow_mut())->pop();
    tree.lay_out({ 0, 300, 460, 0 });
    (*probe.try_borrow_mut())->layout_changed = true;
    EXPECT_FALSE(tree.changed());
    (*tree.fields[19].try_borrow_mut())->resize({ 90, 20 });
    EXPECT_TRUE(tree.changed());
}

} // namespace
} // namespace zqxp::xplane_ui::widgets
