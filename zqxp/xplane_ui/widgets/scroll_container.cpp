#include "zqxp/xplane_ui/widgets/scroll_container.h"

#include "support/contract.h"
#include "zqxp/gl_loader.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/style.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zqxp::xplane_ui::widgets {
namespace {

namespace da = xplm_zq::xplm::data_access;

constexpr std::size_t SCROLL_THUMB_COLOR = 31;

std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// Held to the int range, NaN as 0; the fraction is dropped (toward zero).
std::int32_t truncate_to_i32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

std::int32_t make_even(std::int32_t v) { return (v % 2 != 0 && v < std::numeric_limits<std::int32_t>::max()) ? v + 1 : v; }

support::Result<da::DataRef> find_view_dataref(std::string_view name)
{
    auto found = da::DataRef::find(name);
    if (!found)
        return std::unexpected(support::Error(found.error().message()));
    return *found;
}

} // namespace

std::int32_t max_scroll_offset(std::int64_t content_height, std::int64_t container_height)
{
    const std::int64_t max = std::max<std::int64_t>(content_height - container_height, 0);
    return make_even(saturate(max));
}

WindowPixel project_to_window(const std::array<float, 16>& m, const std::array<float, 16>& p,
                              const std::array<int, 4>& viewport, float x, float y)
{
    const std::array<double, 4> in { x, y, 0.0, 1.0 };
    std::array<double, 4> eye {}, clip {};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            eye[row] += double(m[col * 4 + row]) * in[col];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            clip[row] += double(p[col * 4 + row]) * eye[col];
    const double nx = clip[0] / clip[3];
    const double ny = clip[1] / clip[3];
    // The host gives the viewport as left, bottom, right, top.
    const double left = viewport[0], bottom = viewport[1];
    const double width = double(viewport[2]) - left, height = double(viewport[3]) - bottom;
    // To the nearest pixel: a corner on a pixel edge comes out a hair off it through the
    // float matrices (299.99998 for 300), and dropping the fraction would clip a whole row.
    return { truncate_to_i32(std::round(left + width * (nx * 0.5 + 0.5))),
             truncate_to_i32(std::round(bottom + height * (ny * 0.5 + 0.5))) };
}

ScissorBox scissor_for(const std::array<float, 16>& modelview, const std::array<float, 16>& projection,
                       const std::array<int, 4>& viewport, RectI32 rect)
{
    const WindowPixel lower_left =
        project_to_window(modelview, projection, viewport, float(rect.left), float(rect.bottom));
    const WindowPixel upper_right =
        project_to_window(modelview, projection, viewport, float(rect.right), float(rect.top));
    return { lower_left.x, lower_left.y,
             saturate(std::max<std::int64_t>(std::int64_t { upper_right.x } - lower_left.x, 0)),
             saturate(std::max<std::int64_t>(std::int64_t { upper_right.y } - lower_left.y, 0)) };
}

// ---- VerticalScrollBar ------------------------------------------------------------------

UIHandlerResponse VerticalScrollBar::left_click(std::int32_t, std::int32_t y, MouseStatus) const
{
    const double top = double(m_bounds.top) - 10.0;
    const double range = top - (double(m_bounds.bottom) + 10.0);
    // A strip too short for the margins has no range to move in: the top.
    const float fraction = range > 0.0 ? float(std::clamp((top - y) / range, 0.0, 1.0)) : 0.0f;
    return UIHandlerResponse::action([container = m_container, fraction] {
        if (auto c = container.lock())
            if (auto borrowed = c->try_borrow_mut())
                (*borrowed)->set_scroll_fraction(fraction);
        return UIHandlerResponse::handled();
    });
}

void VerticalScrollBar::place_thumb()
{
    const float top = float(m_bounds.top) - float(std::int64_t { m_bounds.height() } - SCROLL_THUMB_HEIGHT) * m_fraction;
    m_thumb_rect = { float(m_bounds.left), top, float(m_bounds.right), top - float(SCROLL_THUMB_HEIGHT) };
    const RectF32& t = m_thumb_rect;
    m_thumb.update(t);
    m_shadow.update({ t.left + 1, t.top - 1, t.right + 5, t.bottom - 5 });
}

void VerticalScrollBar::draw() const
{
    draw_basic::set_shape_graphics_state();
    m_shadow.draw();
    draw_basic::set_shape_graphics_state();
    m_thumb.draw(get_chrome_colors()[SCROLL_THUMB_COLOR]);
}

// ---- ScrollContainer: creating ----------------------------------------------------------

ScrollContainer::ScrollContainer(Key, DataRef modelview, DataRef viewport, DataRef projection, SharedWidget contents)
    : m_contents(std::move(contents))
    , m_modelview(modelview)
    , m_viewport(viewport)
    , m_projection(projection)
{
}

support::Result<support::Shared<ScrollContainer>> ScrollContainer::create()
{
    const DataRef modelview = QVX_TRY(find_view_dataref("sim/graphics/view/modelview_matrix"));
    const DataRef viewport = QVX_TRY(find_view_dataref("sim/graphics/view/viewport"));
    const DataRef projection = QVX_TRY(find_view_dataref("sim/graphics/view/projection_matrix"));
    SharedWidget contents = support::Shared<FlexboxContainer>::make(FlexboxContainer::create({}));
    auto container = support::Shared<ScrollContainer>::make(Key {}, modelview, viewport, projection, std::move(contents));
    (*container.try_borrow_mut())->m_bar.m_container = container.downgrade(); // new: nobody else holds it
    return container;
}

support::Result<support::Shared<ScrollContainer>> ScrollContainer::with_contents(SharedWidget contents)
{
    auto container = QVX_TRY(create());
    (*container.try_borrow_mut())->set_contents(std::move(contents));
    return container;
}

void ScrollContainer::set_contents(SharedWidget contents)
{
    m_contents = std::move(contents);
    m_layout_changed = true;
}

// ---- ScrollContainer: the scroll --------------------------------------------------------

std::uint32_t ScrollContainer::content_min_height() const
{
    if (auto c = borrow_widget(m_contents))
        return (*c)->get_size_constraints().min_size.height;
    return 0;
}

std::int32_t ScrollContainer::max_offset() const { return max_scroll_offset(content_min_height(), m_bounds.height()); }

void ScrollContainer::recompute_scroll()
{
    const std::int64_t ch = content_min_height();
    const std::int64_t h = m_bounds.height();
    const std::int32_t max = max_scroll_offset(ch, h);
    m_scrollable = max > 0;
    m_offset = make_even(std::clamp(m_offset, 0, max));

    const std::int32_t laid_bottom = saturate(std::int64_t { m_bounds.top } - std::max(ch, h));
    RectI32 content { m_bounds.left, m_bounds.top, m_bounds.right, laid_bottom };
    if (m_scrollable) {
        content.right = saturate(std::int64_t { m_bounds.right } - SCROLL_BAR_WIDTH);
        m_bar.m_bounds = { content.right, m_bounds.top, m_bounds.right, m_bounds.bottom };
    }
    if (auto c = borrow_widget_mut(m_contents))
        (*c)->set_bounds(content);
    update_scroll_bar();
}

void ScrollContainer::update_scroll_bar()
{
    const std::int64_t ch = content_min_height();
    const std::int64_t h = m_bounds.height();
    // The unrounded range: with an odd one the fraction can pass 1 slightly at the bottom.
    m_bar.m_fraction = h < ch ? float(m_offset) / float(ch - h) : 0.0f;
    m_bar.place_thumb();
}

void ScrollContainer::scroll_into_view(RectI32 rect)
{
    const std::int64_t top = m_bounds.top, bottom = m_bounds.bottom, d = m_offset;
    if (top >= rect.top + d && rect.bottom + d >= bottom)
        return;
    if (rect.height() < m_bounds.height())
        m_offset = saturate(std::max<std::int64_t>((top - rect.top) + (bottom - rect.bottom), 0) / 2);
    else
        m_offset = saturate(top - rect.top);
    recompute_scroll();
}

void ScrollContainer::set_scroll_fraction(float fraction)
{
    const double wanted = std::round(double(max_offset()) * double(fraction));
    m_offset = truncate_to_i32(wanted);
    recompute_scroll();
}

RectI32 ScrollContainer::get_visible_bounds() const { return to_content(m_bounds); }

RectI32 ScrollContainer::to_content(RectI32 r) const
{
    return { r.left, saturate(std::int64_t { r.top } - m_offset), r.right,
             saturate(std::int64_t { r.bottom } - m_offset) };
}

bool ScrollContainer::scroll(std::int32_t, std::int32_t, std::int32_t clicks)
{
    if (clicks == 0)
        return true;
    const std::int64_t wanted = std::int64_t { m_offset } - std::int64_t { SCROLL_PIXELS_PER_CLICK } * clicks;
    m_offset = saturate(std::clamp<std::int64_t>(wanted, 0, max_offset()));
    update_scroll_bar();
    return true;
}

// ---- ScrollContainer: layout ------------------------------------------------------------

void ScrollContainer::set_bounds(RectI32 bounds)
{
    m_bounds = bounds;
    recompute_scroll();
}

SizeConstraints ScrollContainer::get_size_constraints() const
{
    SizeConstraints c;
    if (auto contents = borrow_widget(m_contents))
        c = (*contents)->get_size_constraints();
    const bool scrolls = max_scroll_offset(c.min_size.height, m_bounds.height()) > 0;
    const auto min_width = static_cast<std::uint32_t>(m_min_width);
    const auto min_height = static_cast<std::uint32_t>(m_min_height);
    const std::uint64_t wanted_width = std::uint64_t { c.min_size.width } + (scrolls ? SCROLL_BAR_WIDTH : 0);
    return { .min_size = { static_cast<std::uint32_t>(std::min<std::uint64_t>(
                               std::max<std::uint64_t>(wanted_width, min_width), 0xffffffffu)),
                           min_height },
             .can_grow_x = c.min_size.width > min_width,
             .can_grow_y = c.min_size.height > min_height };
}

bool ScrollContainer::has_layout_changed() const
{
    if (m_layout_changed)
        return true;
    auto c = borrow_widget(m_contents);
    return c && (*c)->has_layout_changed();
}

void ScrollContainer::recompute_layout()
{
    auto lay_out_contents = [&] {
        if (auto c = borrow_widget_mut(m_contents))
            (*c)->recompute_layout();
    };
    lay_out_contents();
    const bool was_scrollable = m_scrollable;
    recompute_scroll();
    // The bar came or went: the content is 10 pixels wider or narrower now.
    if (m_scrollable != was_scrollable) {
        lay_out_contents();
        recompute_scroll();
    }
    m_bar.place_thumb();
    m_layout_changed = false;
}

// ---- ScrollContainer: forwarding --------------------------------------------------------

bool ScrollContainer::accepts_keyboard_focus() const
{
    auto c = borrow_widget(m_contents);
    return c && (*c)->accepts_keyboard_focus();
}

void ScrollContainer::give_keyboard_focus()
{
    if (auto c = borrow_widget_mut(m_contents))
        (*c)->give_keyboard_focus();
}

bool ScrollContainer::has_keyboard_focus() const
{
    auto c = borrow_widget(m_contents);
    return c && (*c)->has_keyboard_focus();
}

void ScrollContainer::remove_keyboard_focus()
{
    if (auto c = borrow_widget_mut(m_contents))
        (*c)->remove_keyboard_focus();
}

bool ScrollContainer::next_keyboard_focus()
{
    auto c = borrow_widget_mut(m_contents);
    return c && (*c)->next_keyboard_focus();
}

bool ScrollContainer::previous_keyboard_focus()
{
    auto c = borrow_widget_mut(m_contents);
    return c && (*c)->previous_keyboard_focus();
}

UIHandlerResponse ScrollContainer::key_press(char32_t character, int key_flags, std::uint8_t virtual_key)
{
    if (auto c = borrow_widget_mut(m_contents))
        return (*c)->key_press(character, key_flags, virtual_key);
    return UIHandlerResponse::not_handled();
}

void ScrollContainer::scale_factor_changed()
{
    if (auto c = borrow_widget_mut(m_contents))
        (*c)->scale_factor_changed();
}

void ScrollContainer::font_changed()
{
    if (auto c = borrow_widget_mut(m_contents))
        (*c)->font_changed();
}

void ScrollContainer::update(RectI32 visible)
{
    if (auto c = borrow_widget_mut(m_contents))
        (*c)->update(to_content(visible));
}

// ---- ScrollContainer: drawing and clicks ------------------------------------------------

void ScrollContainer::draw(RectI32 visible) const
{
    RectI32 clip = m_bounds;
    if (m_scrollable)
        clip.right = saturate(std::int64_t { clip.right } - SCROLL_BAR_WIDTH);

    std::array<float, 16> modelview {}, projection {};
    std::array<int, 4> viewport {};
    da::DataRef::get_data_vf(m_modelview, 0, modelview);
    da::DataRef::get_data_vf(m_projection, 0, projection);
    da::DataRef::get_data_vi(m_viewport, 0, viewport);
    const ScissorBox box = scissor_for(modelview, projection, viewport, clip);

    const auto& gl = gl_loader::gl();
    const float d = float(m_offset);
    gl.glScissor(box.x, box.y, box.width, box.height);
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glTranslatef(0.0f, d, 0.0f);
    draw_child(m_contents, to_content(visible));
    gl.glTranslatef(0.0f, -d, 0.0f);
    gl.glDisable(GL_SCISSOR_TEST);

    if (m_scrollable)
        m_bar.draw();
}

UIHandlerResponse ScrollContainer::left_click(std::int32_t x, std::int32_t y, MouseStatus status)
{
    if (status == MouseStatus::Down)
        m_bar_pressed = m_scrollable && m_bar.bounds().contains(x, y);
    if (m_bar_pressed) {
        if (status == MouseStatus::Up)
            m_bar_pressed = false;
        return m_bar.left_click(x, y, status);
    }
    if (auto c = borrow_widget_mut(m_contents))
        return (*c)->left_click(x, saturate(std::int64_t { y } - m_offset), status);
    return UIHandlerResponse::not_handled();
}

void ScrollContainer::find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets)
{
    if (m_scrollable && m_bar.bounds().contains(x, y))
        return; // the bar is the container's own
    if (auto c = borrow_widget_mut(m_contents))
        (*c)->find_mouse_targets(x, saturate(std::int64_t { y } - m_offset), targets);
}

} // namespace zqxp::xplane_ui::widgets
