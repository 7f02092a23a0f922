// The general row or column container: lays its children out with the flexbox rules
// (zqgeometry/flexbox/), computes its own minimum size from theirs, and routes drawing,
// the cursor, the wheel and the keyboard to them by the container rules of widget.h.
//
// Clicks reach children only through the window's walk of `find_mouse_targets`: the
// container itself keeps the default `left_click` and `right_click` (NotHandled).
//
// Focus travels depth first through nested containers in the order the children were added;
// the window wraps it around at the end.
//
// The container keeps a LayoutMark (layout_mark.h) with its children's marks linked under it.
// While the mark covers everything below it, the container answers `has_layout_changed` from
// its mark alone, keeps its size constraints between changes, and at a layout pass hands a
// rectangle only to the children whose rectangle moved and lays out again only those and the
// ones marked; children that keep no mark are handed theirs and laid out every time. A row or
// column that does not wrap draws only the children in view, found by bisection over the
// rectangles it handed out.
#pragma once

#include "zqgeometry/flexbox/props.h"
#include "zqxp/xplane_ui/widget.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zqxp::xplane_ui {

using zqgeometry::flexbox::AlignContent;
using zqgeometry::flexbox::AlignItems;
using zqgeometry::flexbox::FlexboxContainerProps;
using zqgeometry::flexbox::FlexDirection;
using zqgeometry::flexbox::FlexItemProps;
using zqgeometry::flexbox::JustifyContent;

class FlexboxContainer final : public Widget {
public:
    // No children, bounds (0, 0, 0, 0), layout changed.
    [[nodiscard]] static FlexboxContainer create(FlexboxContainerProps props);
    // The same with these children, in order.
    [[nodiscard]] static FlexboxContainer create(FlexboxContainerProps props,
                                                 std::vector<std::pair<SharedWidget, FlexItemProps>> children);

    // Takes the widget itself into a new shared handle. A caller that must reach the child
    // later keeps a handle of its own and uses `add_shared`.
    template<std::derived_from<Widget> W>
    void add(W widget, FlexItemProps props)
    {
        add_shared(support::Shared<W>::make(std::move(widget)), props);
    }
    void add_shared(SharedWidget widget, FlexItemProps props);
    // Releases the last child; marks the layout changed even when there was none.
    void pop();
    [[nodiscard]] std::size_t child_count() const { return m_children.size(); }
    // The child at `index` (below child_count()), in the order added.
    [[nodiscard]] const SharedWidget& child(std::size_t index) const { return m_children.at(index).widget; }
    [[nodiscard]] const FlexboxContainerProps& props() const { return m_props; }

    // LayoutObject
    void set_bounds(RectI32 bounds) override;
    RectI32 get_bounds() const override { return m_bounds; }
    SizeConstraints get_size_constraints() const override;
    bool has_layout_changed() const override;
    void recompute_layout() override;
    LayoutMarkLink layout_mark() const override { return m_mark.link(); }

    // KeyboardHandlingObject
    bool accepts_keyboard_focus() const override;
    void give_keyboard_focus() override { }
    bool has_keyboard_focus() const override;
    void remove_keyboard_focus() override;
    bool next_keyboard_focus() override;
    bool previous_keyboard_focus() override;
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override;

    // CursorHandlingObject: each child is told whether the cursor is inside it, and one the
    // cursor has left is told so once. The answer is the status of the last child holding
    // the point, else the default.
    CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside) override;

    // RenderObject
    void draw(RectI32 visible) const override;
    void scale_factor_changed() override;
    void font_changed() override;

    // MouseClickHandlingObject
    void find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets) override;
    void describe(WidgetDescription& out) const override;

    // ScrollActionHandler: the first child holding the point takes the wheel.
    bool scroll(std::int32_t x, std::int32_t y, std::int32_t clicks) override;

    // Widget: every child, with the same rectangle.
    void update(RectI32 visible) override;

private:
    struct Child {
        SharedWidget widget;
        FlexItemProps props;
        LayoutMarkLink mark;           // the child's own, when it keeps one
        bool linked = false;           // its mark is linked under ours
        std::optional<RectI32> placed; // the rectangle it was last handed
        // Its minimum size at a version of its mark, while the mark covers it.
        mutable std::optional<std::uint64_t> min_version;
        mutable SizeU32 min {};
        bool cursor_inside = false;
    };
    // The constraints worked out at a version of the mark, for these bounds.
    struct Constraints {
        std::uint64_t version = 0;
        RectI32 bounds {};
        SizeConstraints value;
    };

    explicit FlexboxContainer(FlexboxContainerProps props)
        : m_props(props)
    {
    }
    void take_in(SharedWidget widget, FlexItemProps props);
    // The child's mark answers for all of it: it need not be asked.
    [[nodiscard]] static bool trusted(const Child& child)
    {
        return child.linked && LayoutMark::covers(child.mark);
    }
    [[nodiscard]] SizeConstraints compute_size_constraints() const;
    // The children whose rectangles may overlap `visible`: all of them unless the last layout
    // placed them in order along one line.
    [[nodiscard]] std::pair<std::size_t, std::size_t> children_in_view(RectI32 visible) const;
    // One layout input per child, in one allocation; a child whose mark covers it and has not
    // counted up since is not asked again.
    [[nodiscard]] std::vector<zqgeometry::flexbox::FlexItem> items() const;
    // The index of the first child (or, from the end, the last) holding the focus.
    [[nodiscard]] std::optional<std::size_t> focused_child(bool from_end) const;

    std::vector<Child> m_children;
    RectI32 m_bounds {};
    FlexboxContainerProps m_props;
    LayoutMark m_mark;
    mutable std::optional<Constraints> m_constraints;
    // The bounds of the last layout pass.
    std::optional<RectI32> m_laid_out;
    // The last layout placed every child, in order along one line (no wrap, not reversed).
    bool m_in_order = false;
};

} // namespace zqxp::xplane_ui
