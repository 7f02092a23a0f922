/*
 * Shows contents that may be taller than their container by laying them out at full height and
 * drawing them moved up by an offset, inside a clip. recompute_scroll brings the offset, the
 * contents' bounds and the bar into line after a change of layout, bounds or bar position; the
 * wheel changes the offset and the bar alone. Points and rectangles passed to the contents have
 * the offset subtracted, so the contents work in unscrolled coordinates. The contents are borrowed
 * anew for each call, and a failed borrow skips the call or gives a default answer.
 */
#include "zqxp/xplane_ui/widgets/scroll_container.h"

#include "support/contract.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/style.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zqxp::xplane_ui::widgets {
namespace {

constexpr std::size_t SCROLL_THUMB_COLOR = 31;

std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// Rounds an odd value up, 7 to 8, except the largest int32, which has no room above it.
std::int32_t make_even(std::int32_t v) { return (v % 2 != 0 && v < std::numeric_limits<std::int32_t>::max()) ? v + 1 : v; }

} // namespace

// Content of 505 in a container of 300 hides 205, so the offset may reach 206; content that fits
// gives 0.
std::int32_t max_scroll_offset(std::int64_t content_height, std::int64_t container_height)
{
    const std::int64_t max = std::max<std::int64_t>(content_height - container_height, 0);
    return make_even(saturate(max));
}

// ---- VerticalScrollBar ------------------------------------------------------------------

UIHandlerResponse VerticalScrollBar::left_click(std::int32_t, std::int32_t y, MouseStatus) const
{
    // The strip's ends are cut by 10 on each side. With bounds from 300 down to 100, the range
    // runs from 290 to 110, and a click at y = 200 gives 90 / 180 = 0.5.
    const double top = double(m_bounds.top) - 10.0;
    const double range = top - (double(m_bounds.bottom) + 10.0);
    // A strip too short for the margins has no range to move in: the top.
    const float fraction = range > 0.0 ? float(std::clamp((top - y) / range, 0.0, 1.0)) : 0.0f;
    // The scroll is returned as an action to be run later. It holds the container weakly and does
    // nothing if the container is gone or cannot be borrowed at that time.
    return UIHandlerResponse::action([container = m_container, fraction] {
        if (auto c = container.lock())
            if (auto borrowed = c->try_borrow_mut())
                (*borrowed)->set_scroll_fraction(fraction);
        return UIHandlerResponse::handled();
    });
}

void VerticalScrollBar::place_thumb()
{
    // The thumb travels the bar's height less its own: fraction 0 puts its top at the bar's top,
    // fraction 1 its bottom at the bar's bottom.
    const float top = float(m_bounds.top) - float(std::int64_t { m_bounds.height() } - SCROLL_THUMB_HEIGHT) * m_fraction;
    m_thumb_rect = { float(m_bounds.left), top, float(m_bounds.right), top - float(SCROLL_THUMB_HEIGHT) };
    const RectF32& t = m_thumb_rect;
    m_thumb.update(t);
    m_shadow.update({ t.left + 1, t.top - 1, t.right + 5, t.bottom - 5 });
}

void VerticalScrollBar::draw() const
{
    draw_basic::set_shape_graphics_state();
    // The shadow goes first so that the thumb is painted over it.
    m_shadow.draw();
    draw_basic::set_shape_graphics_state();
    m_thumb.draw(get_chrome_colors()[SCROLL_THUMB_COLOR]);
}

// ---- ScrollContainer: creating ----------------------------------------------------------

ScrollContainer::ScrollContainer(Key, HostView view, SharedWidget contents)
    : m_contents(std::move(contents))
    , m_view(view)
{
    link_contents();
}

void ScrollContainer::link_contents()
{
    // m_contents_mark still belongs to the previous contents here, so it must be released before
    // it is overwritten. The first call, from the constructor, has nothing to release.
    if (m_contents_adopted)
        m_mark.release(m_contents_mark, m_contents_linked);
    // Reset first, so that contents that cannot be borrowed do not leave the old contents' mark in
    // place.
    m_contents_mark = {};
    if (auto c = borrow_widget(m_contents))
        m_contents_mark = (*c)->layout_mark();
    m_contents_linked = m_mark.adopt(m_contents_mark);
    m_contents_adopted = true;
}

support::Result<support::Shared<ScrollContainer>> ScrollContainer::create()
{
    const HostView view = QVX_TRY(HostView::find());
    SharedWidget contents = support::Shared<FlexboxContainer>::make(FlexboxContainer::create({}));
    // The bar's handle to its container can be made only once the shared object exists, so it is
    // filled in after construction.
    auto container = support::Shared<ScrollContainer>::make(Key {}, view, std::move(contents));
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
    link_contents();
    // The new contents have no bounds or layout from this container yet.
    m_mark.set();
}

// ---- ScrollContainer: the scroll --------------------------------------------------------

std::uint32_t ScrollContainer::content_min_height() const
{
    // Contents that cannot be borrowed count as 0 high, which leaves nothing to scroll.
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
    // An offset left over from taller contents is pulled back: 206 with a new maximum of 100
    // becomes 100. Rounding cannot pass the maximum, which went through the same rounding.
    m_offset = make_even(std::clamp(m_offset, 0, max));

    // Short contents are stretched to the container's height, and tall ones run on below it: a top
    // of 300 with 500 of content in a height of 200 gives a bottom of -200.
    const std::int32_t laid_bottom = saturate(std::int64_t { m_bounds.top } - std::max(ch, h));
    RectI32 content { m_bounds.left, m_bounds.top, m_bounds.right, laid_bottom };
    // The bar takes its strip from the contents' right side. Its bounds keep their old values
    // while it is hidden, so m_scrollable must be checked before they are used.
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
    // The rectangle is in content coordinates and appears `d` higher on screen; if it is already
    // wholly inside, the offset stays.
    if (top >= rect.top + d && rect.bottom + d >= bottom)
        return;
    // A rectangle shorter than the container is centred by averaging the offsets that would align
    // the tops and the bottoms. For a container from 300 to 100 and a rectangle from 50 to 30,
    // (250 + 70) / 2 = 160 shows it from 210 to 190. A taller one is aligned at its top.
    // recompute_scroll then holds the offset to its range.
    if (rect.height() < m_bounds.height())
        m_offset = saturate(std::max<std::int64_t>((top - rect.top) + (bottom - rect.bottom), 0) / 2);
    else
        m_offset = saturate(top - rect.top);
    recompute_scroll();
}

void ScrollContainer::set_scroll_fraction(float fraction)
{
    // Half of a maximum of 206 is 103, which recompute_scroll makes 104.
    const double wanted = std::round(double(max_offset()) * double(fraction));
    m_offset = truncate_to_i32(wanted);
    recompute_scroll();
}

RectI32 ScrollContainer::get_visible_bounds() const { return to_content(m_bounds); }

RectI32 ScrollContainer::to_content(RectI32 r) const
{
    // Contents are drawn higher by the offset, so going back subtracts it: y = 250 under an offset
    // of 40 is 210 in the contents.
    return { r.left, saturate(std::int64_t { r.top } - m_offset), r.right,
             saturate(std::int64_t { r.bottom } - m_offset) };
}

bool ScrollContainer::scroll(std::int32_t, std::int32_t, std::int32_t clicks)
{
    if (clicks == 0)
        return true;
    // Positive clicks lower the offset, toward the top of the contents. The product is taken in 64
    // bits so that a large click count cannot overflow before the clamp.
    const std::int64_t wanted = std::int64_t { m_offset } - std::int64_t { SCROLL_PIXELS_PER_CLICK } * clicks;
    m_offset = saturate(std::clamp<std::int64_t>(wanted, 0, max_offset()));
    // The contents' bounds do not depend on the offset, so placing the thumb again is enough.
    update_scroll_bar();
    return true;
}

// ---- ScrollContainer: layout ------------------------------------------------------------

void ScrollContainer::set_bounds(RectI32 bounds)
{
    if (bounds != m_bounds)
        m_mark.touch(); // whether the bar shows, so the minimum width, follows the height
    m_bounds = bounds;
    // Runs for equal bounds too, as the contents' height may have changed since the last call.
    recompute_scroll();
}

SizeConstraints ScrollContainer::get_size_constraints() const
{
    SizeConstraints c;
    if (auto contents = borrow_widget(m_contents))
        c = (*contents)->get_size_constraints();
    // Worked out afresh because m_scrollable dates from the last recompute_scroll and may lag
    // behind the contents' size.
    const bool scrolls = max_scroll_offset(c.min_size.height, m_bounds.height()) > 0;
    const auto min_width = static_cast<std::uint32_t>(m_min_width);
    const auto min_height = static_cast<std::uint32_t>(m_min_height);
    // The bar's width is added in 64 bits and the sum held to the uint32 range. The height asked
    // for is the fixed minimum, since taller contents can scroll.
    const std::uint64_t wanted_width = std::uint64_t { c.min_size.width } + (scrolls ? SCROLL_BAR_WIDTH : 0);
    return { .min_size = { static_cast<std::uint32_t>(std::min<std::uint64_t>(
                               std::max<std::uint64_t>(wanted_width, min_width), 0xffffffffu)),
                           min_height },
             .can_grow_x = c.min_size.width > min_width,
             .can_grow_y = c.min_size.height > min_height };
}

bool ScrollContainer::has_layout_changed() const
{
    if (m_mark.is_set())
        return true;
    // When the mark covers the contents, its being unset is the answer; otherwise they are asked
    // directly.
    if (m_mark.covers())
        return false;
    auto c = borrow_widget(m_contents);
    return c && (*c)->has_layout_changed();
}

void ScrollContainer::recompute_layout()
{
    auto lay_out_contents = [&] {
        if (auto c = borrow_widget_mut(m_contents))
            (*c)->recompute_layout();
    };
    // Laid out before the scroll is computed, because the contents' minimum height may follow from
    // their layout and decides whether the bar shows.
    lay_out_contents();
    const bool was_scrollable = m_scrollable;
    recompute_scroll();
    // The bar came or went: the content is 10 pixels wider or narrower now.
    if (m_scrollable != was_scrollable) {
        // The new width may change the contents' height, so the scroll is computed again after
        // this layout. There is just one repeat, so contents whose height keeps flipping with the
        // bar cannot loop here.
        lay_out_contents();
        recompute_scroll();
    }
    m_bar.place_thumb();
    // Cleared last, since giving the contents bounds above may mark a change, as this class's own
    // set_bounds does.
    m_mark.clear();
}

// ---- ScrollContainer: forwarding --------------------------------------------------------

bool ScrollContainer::accepts_keyboard_focus() const
{
    // Contents that cannot be borrowed answer false to the focus questions, and the focus changes
    // are then skipped.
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

    {
        // The clip must begin before the translation, or it would move up with the contents. Both
        // end with this block, so the bar below is neither held to the contents' clip nor shifted.
        const ClipScope clipped(m_view, clip);
        const TranslateScope moved(m_offset);
        draw_child(m_contents, to_content(visible));
    }

    if (m_scrollable)
        m_bar.draw();
}

UIHandlerResponse ScrollContainer::left_click(std::int32_t x, std::int32_t y, MouseStatus status)
{
    // The press decides who gets the rest of the gesture. A drag begun on the bar keeps scrolling
    // when the pointer leaves the strip, and one begun on the contents does not pick up the bar on
    // the way.
    if (status == MouseStatus::Down)
        m_bar_pressed = m_scrollable && m_bar.bounds().contains(x, y);
    if (m_bar_pressed) {
        // The release ends the hold but is still passed to the bar, so the final position counts.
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

void ScrollContainer::describe(WidgetDescription& out) const
{
    // The contents are passed on as a child handle; the offset and the bar are not described.
    out.kind = "scroll";
    out.children.push_back(m_contents);
}

} // namespace zqxp::xplane_ui::widgets
