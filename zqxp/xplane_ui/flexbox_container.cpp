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
        container.m_children.push_back({ std::move(widget), item_props });
    return container;
}

void FlexboxContainer::add_shared(SharedWidget widget, FlexItemProps props)
{
    m_children.push_back({ std::move(widget), props });
    m_layout_changed = true;
}

void FlexboxContainer::pop()
{
    if (!m_children.empty())
        m_children.pop_back();
    m_layout_changed = true;
}

// ---- layout ---------------------------------------------------------------------------

void FlexboxContainer::set_bounds(RectI32 bounds)
{
    // Replaces any earlier mark: the parent calls recompute_layout right after.
    m_layout_changed = bounds != m_bounds;
    m_bounds = bounds;
}

std::vector<flexbox::FlexItem> FlexboxContainer::items() const
{
    std::vector<flexbox::FlexItem> out;
    out.reserve(m_children.size());
    for (const auto& child : m_children) {
        SizeU32 min {};
        if (auto c = borrow_widget(child.widget))
            min = (*c)->get_size_constraints().min_size;
        out.push_back({ { static_cast<float>(min.width), static_cast<float>(min.height) }, child.props });
    }
    return out;
}

SizeConstraints FlexboxContainer::get_size_constraints() const
{
    if (m_children.empty())
        return {};
    const auto min = flexbox::flexbox_min_size(m_props, items(), static_cast<float>(m_bounds.width()),
                                               static_cast<float>(m_bounds.height()));
    bool grows = false, stretches = false;
    for (const auto& child : m_children) {
        grows = grows || child.props.grow > 0.0f;
        // Only an explicit Stretch: Auto never makes the container growable, whatever
        // align_items says.
        stretches = stretches || child.props.align_self == AlignItems::Stretch;
    }
    const bool horizontal = flexbox::is_horizontal(m_props.direction);
    return { min.ceil(), horizontal ? grows : stretches, horizontal ? stretches : grows };
}

bool FlexboxContainer::has_layout_changed() const
{
    if (m_layout_changed)
        return true;
    for (const auto& child : m_children)
        if (auto c = borrow_widget(child.widget); c && (*c)->has_layout_changed())
            return true;
    return false;
}

void FlexboxContainer::recompute_layout()
{
    m_layout_changed = false;
    if (m_children.empty())
        return;
    const auto rects = flexbox::flexbox_layout(m_bounds.cast<float>(), m_props, items());
    // Every child gets its rectangle before the first one lays itself out.
    for (std::size_t i = 0; i < m_children.size() && i < rects.size(); ++i)
        if (auto c = borrow_widget_mut(m_children[i].widget))
            (*c)->set_bounds(rects[i].ceil_to_i32());
    for (const auto& child : m_children)
        if (auto c = borrow_widget_mut(child.widget))
            (*c)->recompute_layout();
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
    if (m_children.empty())
        return false;
    for (std::size_t i = focused_child(true).value_or(m_children.size() - 1) + 1; i-- > 0;)
        if (auto c = borrow_widget_mut(m_children[i].widget); c && (*c)->previous_keyboard_focus())
            return true;
    return false;
}

UIHandlerResponse FlexboxContainer::key_press(char32_t character, int key_flags, std::uint8_t virtual_key)
{
    if (auto i = focused_child(false))
        if (auto c = borrow_widget_mut(m_children[*i].widget))
            return (*c)->key_press(character, key_flags, virtual_key);
    return UIHandlerResponse::not_handled();
}

// ---- cursor, drawing, clicks, wheel ----------------------------------------------------

CursorStatus FlexboxContainer::handle_cursor(std::int32_t x, std::int32_t y, bool)
{
    CursorStatus status = xplm_CursorDefault;
    for (auto& child : m_children) {
        auto c = borrow_widget_mut(child.widget);
        if (!c)
            continue;
        if ((*c)->get_bounds().contains(x, y)) {
            child.cursor_inside = true;
            status = (*c)->handle_cursor(x, y, true);
        } else if (child.cursor_inside) {
            child.cursor_inside = false;
            (void)(*c)->handle_cursor(x, y, false);
        }
    }
    return status;
}

void FlexboxContainer::draw(RectI32 visible) const
{
    for (const auto& child : m_children)
        draw_child(child.widget, visible);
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
        if (c && (*c)->get_bounds().contains(x, y))
            return (*c)->scroll(x, y, clicks);
    }
    return false;
}

void FlexboxContainer::update(RectI32 visible)
{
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
