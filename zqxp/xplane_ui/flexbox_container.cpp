/*
 * Arranges child widgets by flexbox rules and passes drawing, keyboard, cursor and wheel events on
 * to them. Minimum sizes flow up from the children through items() to the size constraints;
 * rectangles flow down from set_bounds through recompute_layout, which places the children before
 * any of them lays itself out. The layout mark connects the two: changes set it, its version tells
 * whether cached minimums still hold, and a finished layout clears it. Where the mark does not
 * cover all children, they are asked directly. Drawing narrows its range by the order that the
 * last layout established.
 */
#include "zqxp/xplane_ui/flexbox_container.h"

#include "zqgeometry/flexbox/layout.h"
#include "zqgeometry/flexbox/min_size.h"

namespace zqxp::xplane_ui {

namespace flexbox = zqgeometry::flexbox;

FlexboxContainer FlexboxContainer::create(FlexboxContainerProps props)
{
    return FlexboxContainer(props);
}

FlexboxContainer FlexboxContainer::create(FlexboxContainerProps props,
                                          std::vector<std::pair<SharedWidget, FlexItemProps>> children)
{
    FlexboxContainer container(props);
    container.m_children.reserve(children.size());
    for (auto& [widget, item_props] : children)
        container.take_in(std::move(widget), item_props);
    return container;
}

void FlexboxContainer::take_in(SharedWidget widget, FlexItemProps props)
{
    LayoutMarkLink mark;
    // A widget that cannot be borrowed leaves the link as it was default-made; the result of adopt
    // is kept with the child either way.
    if (auto c = borrow_widget(widget))
        mark = (*c)->layout_mark();
    const bool linked = m_mark.adopt(mark);
    m_in_order = false; // until it is placed
    // pop() needs both the mark and the linked flag again to undo the adoption.
    m_children.push_back({ .widget = std::move(widget), .props = props, .mark = std::move(mark), .linked = linked });
}

void FlexboxContainer::add_shared(SharedWidget widget, FlexItemProps props)
{
    take_in(std::move(widget), props);
    m_mark.set();
}

void FlexboxContainer::pop()
{
    if (!m_children.empty()) {
        // Released before pop_back, which destroys the child holding the link.
        m_mark.release(m_children.back().mark, m_children.back().linked);
        m_children.pop_back();
    }
    m_in_order = false;
    m_mark.set();
}

// ---- layout ---------------------------------------------------------------------------

void FlexboxContainer::set_bounds(RectI32 bounds)
{
    // A mark set earlier stays: the parent lays us out right after, and only a rectangle that
    // moved is news.
    if (bounds == m_bounds)
        return;
    m_bounds = bounds;
    // Only lines that wrap make the minimum depend on the bounds.
    if (m_props.wrap)
        m_mark.set();
    else
        m_mark.set_moved();
}

// Collects each child's minimum size and flex properties, measuring again just where the cached
// minimum may be stale. The cache is filled from a const method, so asking for constraints also
// prepares the next layout.
std::vector<flexbox::FlexItem> FlexboxContainer::items() const
{
    std::vector<flexbox::FlexItem> out;
    out.reserve(m_children.size());
    for (const auto& child : m_children) {
        const bool trust = trusted(child);
        // A trusted child measured at version 4 is reused while its mark stays at 4 and measured
        // again at 5. An untrusted one is measured on each call.
        if (!trust || child.min_version != LayoutMark::version(child.mark)) {
            // Reset first, so a widget that cannot be borrowed does not keep an outdated minimum.
            child.min = {};
            if (auto c = borrow_widget(child.widget))
                child.min = (*c)->get_size_constraints().min_size;
            child.min_version = trust ? std::optional(LayoutMark::version(child.mark)) : std::nullopt;
        }
        out.push_back({ { static_cast<float>(child.min.width), static_cast<float>(child.min.height) }, child.props });
    }
    return out;
}

SizeConstraints FlexboxContainer::get_size_constraints() const
{
    // Nothing below can have changed without counting up our version while the mark covers
    // them all; the minimum also depends on our own size.
    if (!m_mark.covers())
        return compute_size_constraints();
    // Both must match: with wrapping lines, the same children can need another minimum at another
    // width.
    if (m_constraints && m_constraints->version == m_mark.version() && m_constraints->bounds == m_bounds)
        return m_constraints->value;
    const SizeConstraints value = compute_size_constraints();
    m_constraints = Constraints { .version = m_mark.version(), .bounds = m_bounds, .value = value };
    return value;
}

SizeConstraints FlexboxContainer::compute_size_constraints() const
{
    if (m_children.empty())
        return {};
    // The current size goes in because it decides where lines wrap.
    const auto min = flexbox::flexbox_min_size(m_props, items(), static_cast<float>(m_bounds.width()),
                                               static_cast<float>(m_bounds.height()));
    // Growing acts along the main axis and stretching across it; one child is enough for either.
    bool grows = false, stretches = false;
    for (const auto& child : m_children) {
        grows = grows || child.props.grow > 0.0f;
        // Only an explicit Stretch: Auto never makes the container growable, whatever
        // align_items says.
        stretches = stretches || child.props.align_self == AlignItems::Stretch;
    }
    const bool horizontal = flexbox::is_horizontal(m_props.direction);
    // Rounded up so that content never gets less than it needs: 10.2 becomes 11. In a row, grow
    // answers for the width and stretch for the height; in a column the two swap.
    return { min.ceil(), horizontal ? grows : stretches, horizontal ? stretches : grows };
}

bool FlexboxContainer::has_layout_changed() const
{
    // From cheap to costly: the container's own mark, then the covering mark that speaks for all
    // children, then a question to each child whose mark cannot be relied on.
    if (m_mark.is_set())
        return true;
    if (m_mark.covers())
        return false;
    for (const auto& child : m_children)
        if (!trusted(child))
            if (auto c = borrow_widget(child.widget); c && (*c)->has_layout_changed())
                return true;
    return false;
}

// Computes all rectangles, hands out those that changed, lays out the children that need it and
// finally checks whether they lie in order for drawing.
void FlexboxContainer::recompute_layout()
{
    // Laid out at these bounds already, and nothing below has changed since.
    if (m_mark.covers() && !m_mark.is_set() && m_laid_out == m_bounds)
        return;
    m_laid_out = m_bounds;
    // Dropped while placements change; with no children it stays false and the view range is
    // simply empty.
    m_in_order = false;
    if (m_children.empty()) {
        m_mark.clear();
        return;
    }
    const auto rects = flexbox::flexbox_layout(m_bounds.cast<float>(), m_props, items());
    // Every child gets its rectangle before the first one lays itself out.
    std::vector<bool> lay_out(m_children.size(), false);
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Child& child = m_children[i];
        const bool trust = trusted(child);
        // A child is laid out if its own mark asks for it or cannot be relied on; a new rectangle
        // below adds a further reason.
        lay_out[i] = !trust || LayoutMark::is_set(child.mark);
        if (i >= rects.size())
            continue;
        // Rounded before comparing, so a shift that leaves the whole-pixel rectangle unchanged
        // causes no work.
        const RectI32 rect = rects[i].ceil_to_i32();
        if (trust && child.placed == rect)
            continue;
        if (auto c = borrow_widget_mut(child.widget))
            (*c)->set_bounds(rect);
        child.placed = rect;
        lay_out[i] = true;
    }
    // In a row packed from the left, a wider second child moves the third but leaves the first
    // alone, and the first is then skipped here.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (lay_out[i])
            if (auto c = borrow_widget_mut(m_children[i].widget))
                (*c)->recompute_layout();

    // In order along one line: each rectangle at or past the one before on both edges.
    const bool row = m_props.direction == FlexDirection::Row;
    // Other directions and wrapped lines do not give the single ascending order the search needs,
    // so drawing visits all children for them.
    m_in_order = !m_props.wrap && (row || m_props.direction == FlexDirection::Column);
    for (std::size_t i = 0; m_in_order && i < m_children.size(); ++i) {
        const auto& placed = m_children[i].placed;
        // children_in_view dereferences every placement it probes, so one missing placement rules
        // the search out.
        if (!placed) {
            m_in_order = false;
            break;
        }
        if (i == 0)
            continue;
        // y grows upwards, so in a column later children have smaller edges. Equal edges are
        // allowed, which keeps children of zero size in order.
        const RectI32& before = *m_children[i - 1].placed;
        m_in_order = row ? (before.left <= placed->left && before.right <= placed->right)
                         : (before.top >= placed->top && before.bottom >= placed->bottom);
    }
    // Cleared at the end: until then, the early return above does not apply and a repeated call
    // does the whole layout.
    m_mark.clear();
}

// Returns the half-open range of children to draw. For a row of 0-50, 50-100 and 100-150 with
// 60-120 visible, one child ends before 60 and three start before 120, so the range is 1 to 3.
std::pair<std::size_t, std::size_t> FlexboxContainer::children_in_view(RectI32 visible) const
{
    const std::size_t n = m_children.size();
    if (!m_in_order)
        return { 0, n };
    // Binary search for the number of leading children that meet the condition. It needs the
    // condition to hold for a prefix and fail from there on, which the order on both edges
    // guarantees.
    auto index_of = [&](auto before) {
        std::size_t low = 0, high = n;
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (before(*m_children[mid].placed))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    // Children wholly before the band, then those not yet past it: two prefixes.
    if (m_props.direction == FlexDirection::Row)
        return { index_of([&](const RectI32& r) { return r.right <= visible.left; }),
                 index_of([&](const RectI32& r) { return r.left < visible.right; }) };
    // The same with y upwards: for children 100-80, 80-60 and 60-40 and a band from 75 down to 60,
    // the range is 1 to 2.
    return { index_of([&](const RectI32& r) { return r.bottom >= visible.top; }),
             index_of([&](const RectI32& r) { return r.top > visible.bottom; }) };
}

// ---- keyboard -------------------------------------------------------------------------

bool FlexboxContainer::accepts_keyboard_focus() const
{
    for (const auto& child : m_children)
        if (auto c = borrow_widget(child.widget); c && (*c)->accepts_keyboard_focus())
            return true;
    return false;
}

bool FlexboxContainer::has_keyboard_focus() const
{
    return focused_child(false).has_value();
}

// The direction matters if several children report the focus: moving forward starts from the first
// of them, moving back from the last.
std::optional<std::size_t> FlexboxContainer::focused_child(bool from_end) const
{
    const std::size_t n = m_children.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = from_end ? n - 1 - k : k;
        if (auto c = borrow_widget(m_children[i].widget); c && (*c)->has_keyboard_focus())
            return i;
    }
    return std::nullopt;
}

void FlexboxContainer::remove_keyboard_focus()
{
    if (auto i = focused_child(false))
        if (auto c = borrow_widget_mut(m_children[*i].widget))
            (*c)->remove_keyboard_focus();
}

// The focused child is asked first, since it may hold further stops inside. If it declines, the
// following children are tried in turn.
bool FlexboxContainer::next_keyboard_focus()
{
    if (m_children.empty())
        return false;
    // From the child holding the focus (which hands it on), else from the first.
    for (std::size_t i = focused_child(false).value_or(0); i < m_children.size(); ++i)
        if (auto c = borrow_widget_mut(m_children[i].widget); c && (*c)->next_keyboard_focus())
            return true;
    return false; // the focus ran off the end of this container
}

bool FlexboxContainer::previous_keyboard_focus()
{
    // Also keeps size() - 1 below from wrapping around.
    if (m_children.empty())
        return false;
    // Counts down without an unsigned index passing below zero: with child 2 focused, i starts at
    // 3 and the body sees 2, 1, 0.
    for (std::size_t i = focused_child(true).value_or(m_children.size() - 1) + 1; i-- > 0;)
        if (auto c = borrow_widget_mut(m_children[i].widget); c && (*c)->previous_keyboard_focus())
            return true;
    return false;
}

UIHandlerResponse FlexboxContainer::key_press(char32_t character, int key_flags, std::uint8_t virtual_key)
{
    // With no focused child, or one that cannot be borrowed, the key counts as not handled.
    if (auto i = focused_child(false))
        if (auto c = borrow_widget_mut(m_children[*i].widget))
            return (*c)->key_press(character, key_flags, virtual_key);
    return UIHandlerResponse::not_handled();
}

// ---- cursor, drawing, clicks, wheel ----------------------------------------------------

CursorStatus FlexboxContainer::handle_cursor(std::int32_t x, std::int32_t y, bool)
{
    CursorStatus status = xplm_CursorDefault;
    // The loop does not stop at the first hit, because a child the cursor has just left still has
    // to hear of it. Where children overlap, the last one under the cursor decides the status.
    for (auto& child : m_children) {
        auto c = borrow_widget_mut(child.widget);
        if (!c)
            continue;
        if ((*c)->get_bounds().contains(x, y)) {
            child.cursor_inside = true;
            status = (*c)->handle_cursor(x, y, true);
        } else if (child.cursor_inside) {
            // Clearing the flag limits this to one call per departure. Its result is dropped,
            // since the cursor is no longer over that child.
            child.cursor_inside = false;
            (void)(*c)->handle_cursor(x, y, false);
        }
    }
    return status;
}

void FlexboxContainer::draw(RectI32 visible) const
{
    const auto [first, end] = children_in_view(visible);
    for (std::size_t i = first; i < end; ++i)
        draw_child(m_children[i].widget, visible);
}

void FlexboxContainer::scale_factor_changed()
{
    for (const auto& child : m_children)
        if (auto c = borrow_widget_mut(child.widget))
            (*c)->scale_factor_changed();
}

void FlexboxContainer::font_changed()
{
    for (const auto& child : m_children)
        if (auto c = borrow_widget_mut(child.widget))
            (*c)->font_changed();
}

void FlexboxContainer::find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets)
{
    for (const auto& child : m_children)
        add_child_targets(child.widget, x, y, targets);
}

bool FlexboxContainer::scroll(std::int32_t x, std::int32_t y, std::int32_t clicks)
{
    for (const auto& child : m_children) {
        auto c = borrow_widget_mut(child.widget);
        // The first child under the point decides; if it returns false, no later child is tried.
        if (c && (*c)->get_bounds().contains(x, y))
            return (*c)->scroll(x, y, clicks);
    }
    return false;
}

void FlexboxContainer::update(RectI32 visible)
{
    // Unlike drawing, this reaches children outside the visible part too.
    for (const auto& child : m_children)
        if (auto c = borrow_widget_mut(child.widget))
            (*c)->update(visible);
}

void FlexboxContainer::describe(WidgetDescription& out) const
{
    out.kind = "flexbox";
    for (const auto& child : m_children)
        out.children.push_back(child.widget);
}

} // namespace zqxp::xplane_ui
