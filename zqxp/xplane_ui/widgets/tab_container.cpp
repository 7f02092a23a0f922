/*
 * Shows one of several pages under a strip of labels and passes layout, keys, pointer events and
 * drawing to the selected page. Label widths are turned into horizontal spans, which then serve
 * the minimum width, the hit test, the selection band and the description. Choosing a tab moves
 * the layout mark's link to the new page and asks for a layout pass: set_bounds gives the page its
 * rectangle, then recompute_layout lays it out and rebuilds the line and band. Font and scale
 * changes reach hidden pages too. At least one tab must be added before use.
 */
#include "zqxp/xplane_ui/widgets/tab_container.h"

#include "support/contract.h"
#include "zqxp/font/fonts.h"
#include "zqxp/xplane_ui/style.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zqxp::xplane_ui::widgets {
namespace {

// Indices into the palette that get_chrome_colors returns.
constexpr std::size_t SEPARATOR_COLOR = 39;
constexpr std::size_t BAND_COLOR = 40;
constexpr std::size_t SELECTED_LABEL_COLOR = 41;
constexpr std::size_t LABEL_COLOR = 42;

// Coordinates are added in 64 bits and brought back here, so extreme bounds stop at the 32-bit
// limits instead of wrapping.
std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::uint32_t ceil_to_u32(float value)
{
    // Written as a negated test so that NaN gives 0 as well.
    if (!(value > 0.0f))
        return 0;
    // Double holds 4294967295 exactly where float does not, so the limit test is exact. 12.1 gives
    // 13, and infinity gives the maximum.
    const double up = std::ceil(double(value));
    return up >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(up);
}

std::vector<TabSpan> tab_spans(std::span<const float> label_widths)
{
    auto held = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xffffffffu)); };
    std::vector<TabSpan> spans;
    spans.reserve(label_widths.size());
    // The running right end, kept in 64 bits and limited only when stored. Widths 30.2 and 40 give
    // spans 5 to 56 and 61 to 121: a 5-pixel gap before each tab, then 10 pixels either side of
    // the label.
    std::uint64_t s = 0;
    for (float width : label_widths) {
        const std::uint32_t start = held(s + 5);
        s += std::uint64_t { ceil_to_u32(width) } + 25;
        spans.push_back({ start, held(s) });
    }
    return spans;
}

// ---- tabs ----------------------------------------------------------------------------------

void TabContainer::add_shared(std::string_view label, SharedWidget content)
{
    Tab tab { .label = std::string(label),
              .label_string = font::with_font(font::FontSize::Main,
                                              [&](const font::ZQXPFont& f) { return f.render_string(label); }),
              .content = std::move(content) };
    m_tabs.push_back(std::move(tab));
    respace_tabs();
    // The first tab brings a page to link; later ones leave the link alone.
    if (m_tabs.size() == 1)
        link_selected_page();
}

void TabContainer::link_selected_page()
{
    // The old page's mark must be released before the new one is adopted, or changes in a page no
    // longer selected would stay tied to this container. Releasing needs the answer adopt gave,
    // which is why PageMark keeps it beside the link.
    if (m_page_mark)
        m_mark.release(m_page_mark->mark, m_page_mark->linked);
    // Stays a default link when the page cannot be borrowed.
    LayoutMarkLink mark;
    if (auto p = borrow_widget(page()))
        mark = (*p)->layout_mark();
    const bool linked = m_mark.adopt(mark);
    m_page_mark = PageMark { std::move(mark), linked };
}

void TabContainer::select(std::size_t index)
{
    // Choosing the same tab again skips the relinking but still asks for a layout. The index is
    // not checked here and must name an existing tab, because label_height and recompute_layout
    // index with it directly.
    if (index != m_selected) {
        m_selected = index;
        link_selected_page();
    }
    m_mark.set();
}

void TabContainer::set_tab_label(std::size_t index, std::string_view label)
{
    if (!QVX_REQUIRE(index < m_tabs.size(), "set_tab_label: no tab {} among {}", index, m_tabs.size()))
        return;
    Tab& tab = m_tabs[index];
    font::with_font(font::FontSize::Main, [&](const font::ZQXPFont& f) { f.render_string_update(label, tab.label_string); });
    tab.label = label;
    // A wider or narrower label moves every tab after it, so all spans are worked out again.
    respace_tabs();
    m_mark.set();
}

void TabContainer::respace_tabs()
{
    std::vector<float> widths;
    widths.reserve(m_tabs.size());
    for (const Tab& tab : m_tabs)
        widths.push_back(tab.label_string.width());
    const std::vector<TabSpan> spans = tab_spans(widths);
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i].start_x = spans[i].start_x;
        m_tabs[i].end_x = spans[i].end_x;
    }
    m_mark.touch(); // the strip's width is part of the minimum
}

void TabContainer::render_labels()
{
    font::with_font(font::FontSize::Main, [&](const font::ZQXPFont& f) {
        // The texts stay the same, but a new font or scale changes their widths, hence the new
        // spacing afterwards.
        for (Tab& tab : m_tabs)
            f.render_string_update(tab.label, tab.label_string);
    });
    respace_tabs();
}

// The guard for methods that read the first, last or selected tab, which an empty list does not
// have.
bool TabContainer::usable() const { return QVX_REQUIRE(!m_tabs.empty(), "a tab container is used before it has a tab"); }

std::int32_t TabContainer::label_height() const
{
    // Indexes without a check, so callers go through usable() first.
    return saturate(ceil_to_u32(m_tabs[m_selected].label_string.height()));
}

RectI32 TabContainer::content_rect() const
{
    // With the top at 500 and a label 14 high, the strip ends at 479 and the page starts at 469,
    // 10 pixels below it; y grows upwards.
    return { m_bounds.left, saturate(std::int64_t { m_bounds.top } - label_height() - 17), m_bounds.right,
             m_bounds.bottom };
}

bool TabContainer::in_content_area(std::int32_t x, std::int32_t y) const
{
    // Starts at the strip's bottom, not at the page's top, so the 10-pixel gap between them counts
    // as content. The comparisons are strict: a point on an edge is outside.
    const std::int64_t strip_bottom = std::int64_t { m_bounds.top } - label_height() - 7;
    return m_bounds.left < x && x < m_bounds.right && m_bounds.bottom < y && y < strip_bottom;
}

// ---- layout ----------------------------------------------------------------------------

void TabContainer::set_bounds(RectI32 bounds)
{
    m_bounds = bounds;
    if (!usable())
        return;
    if (auto p = borrow_widget_mut(page()))
        (*p)->set_bounds(content_rect());
}

SizeConstraints TabContainer::get_size_constraints() const
{
    if (!usable())
        return {};
    // A page that cannot be borrowed leaves these at their defaults, and the strip still gets its
    // room.
    SizeConstraints c;
    if (auto p = borrow_widget(page()))
        c = (*p)->get_size_constraints();
    // With a last span ending at 121, a label 14 high and a page minimum of 100x200, the result is
    // 126 wide (121 + 5) and 231 high (14 + 200 + 17).
    const std::uint64_t strip_width = std::uint64_t { m_tabs.back().end_x } + 5;
    const std::uint64_t height =
        std::uint64_t { ceil_to_u32(m_tabs.front().label_string.height()) } + c.min_size.height + 17;
    auto held = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xffffffffu)); };
    return { .min_size = { held(std::max<std::uint64_t>(c.min_size.width, strip_width)), held(height) },
             .can_grow_x = c.can_grow_x,
             .can_grow_y = c.can_grow_y };
}

bool TabContainer::has_layout_changed() const
{
    if (m_mark.is_set())
        return true;
    // When the mark covers the page, a change there would already have shown in the test above, so
    // the page need not be asked.
    if (m_mark.covers())
        return false;
    if (m_tabs.empty())
        return false;
    auto p = borrow_widget(page());
    return p && (*p)->has_layout_changed();
}

void TabContainer::recompute_layout()
{
    if (!usable())
        return;
    // The page is laid out in the rectangle it already has. None is passed here, so after a change
    // of bounds, tab or label, set_bounds has to run first.
    if (auto p = borrow_widget_mut(page()))
        (*p)->recompute_layout();
    const auto left = float(m_bounds.left), right = float(m_bounds.right);
    const float strip_bottom = float(std::int64_t { m_bounds.top } - label_height() - 7);
    // Line and band share the strip's bottom edge: with it at 479 the line reaches up to 481 and
    // the band, across the selected tab's span, to 484.
    m_separator.update({ left, strip_bottom + 2, right, strip_bottom });
    const Tab& tab = m_tabs[m_selected];
    m_band.update({ left + float(tab.start_x), strip_bottom + 5, left + float(tab.end_x), strip_bottom });
    // Cleared last, once page, line and band have all been rebuilt.
    m_mark.clear();
}

// ---- keyboard ------------------------------------------------------------------------------

bool TabContainer::accepts_keyboard_focus() const
{
    if (!usable())
        return false;
    auto p = borrow_widget(page());
    return p && (*p)->accepts_keyboard_focus();
}

void TabContainer::give_keyboard_focus()
{
    if (!usable())
        return;
    if (auto p = borrow_widget_mut(page()))
        (*p)->give_keyboard_focus();
}

bool TabContainer::has_keyboard_focus() const
{
    if (!usable())
        return false;
    auto p = borrow_widget(page());
    return p && (*p)->has_keyboard_focus();
}

void TabContainer::remove_keyboard_focus()
{
    if (!usable())
        return;
    if (auto p = borrow_widget_mut(page()))
        (*p)->remove_keyboard_focus();
}

bool TabContainer::next_keyboard_focus()
{
    if (!usable())
        return false;
    auto p = borrow_widget_mut(page());
    // Only the selected page is asked, so stepping the focus does not change tabs.
    return p && (*p)->next_keyboard_focus();
}

bool TabContainer::previous_keyboard_focus()
{
    if (!usable())
        return false;
    auto p = borrow_widget_mut(page());
    return p && (*p)->previous_keyboard_focus();
}

UIHandlerResponse TabContainer::key_press(char32_t character, int key_flags, std::uint8_t virtual_key)
{
    if (!usable())
        return UIHandlerResponse::not_handled();
    if (auto p = borrow_widget_mut(page()))
        return (*p)->key_press(character, key_flags, virtual_key);
    return UIHandlerResponse::not_handled();
}

// ---- cursor, drawing, updates ----------------------------------------------------------

CursorStatus TabContainer::handle_cursor(std::int32_t x, std::int32_t y, bool)
{
    if (!usable())
        return xplm_CursorDefault;
    // Tells a page that the pointer is no longer inside it. m_cursor_tab remembers which page was
    // last told that it was.
    auto tell_left = [&](std::size_t index) {
        if (auto p = borrow_widget_mut(m_tabs[index].content))
            (void)(*p)->handle_cursor(x, y, false);
    };
    if (in_content_area(x, y)) {
        // The tab can change while the pointer stays in the content area; the earlier page then
        // hears of the leaving before the new one hears of the arrival.
        if (m_cursor_tab && *m_cursor_tab != m_selected)
            tell_left(*m_cursor_tab);
        m_cursor_tab = m_selected;
        if (auto p = borrow_widget_mut(page()))
            return (*p)->handle_cursor(x, y, true);
        return xplm_CursorDefault;
    }
    if (m_cursor_tab) {
        const std::size_t left = *m_cursor_tab;
        // Reset before the call, so that a page is told once per departure and not at each later
        // move outside.
        m_cursor_tab.reset();
        tell_left(left);
    }
    return xplm_CursorDefault;
}

void TabContainer::draw(RectI32 visible) const
{
    if (!usable())
        return;
    const ChromeColors& palette = get_chrome_colors();
    m_separator.draw(palette[SEPARATOR_COLOR]);
    m_band.draw(palette[BAND_COLOR]);
    // At the container's own top, where the strip's line and band are: the same as the
    // visible top when the container shows whole, and still right when a scroll container
    // shows only part of it.
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const Tab& tab = m_tabs[i];
        // The 10 pixels match the padding that tab_spans leaves before a label.
        tab.label_string.render(palette[i == m_selected ? SELECTED_LABEL_COLOR : LABEL_COLOR],
                                float(std::int64_t { m_bounds.left } + tab.start_x + 10), float(m_bounds.top));
    }
    const RectI32 content = content_rect();
    // The page is drawn only when part of it shows, and it gets just that part as its visible
    // rectangle.
    if (!content.overlaps(visible))
        return;
    if (auto p = borrow_widget(page()))
        (*p)->draw(content.intersection(visible));
}

void TabContainer::update(RectI32 visible)
{
    if (!usable())
        return;
    if (auto p = borrow_widget_mut(page()))
        (*p)->update(visible);
}

void TabContainer::scale_factor_changed()
{
    render_labels();
    // Hidden pages are told as well; otherwise one selected later would appear at the old scale.
    for (Tab& tab : m_tabs)
        if (auto p = borrow_widget_mut(tab.content))
            (*p)->scale_factor_changed();
}

void TabContainer::font_changed()
{
    render_labels();
    for (Tab& tab : m_tabs)
        if (auto p = borrow_widget_mut(tab.content))
            (*p)->font_changed();
}

// ---- mouse ---------------------------------------------------------------------------------

UIHandlerResponse TabContainer::page_answer(UIHandlerResponse response)
{
    // Actions go up for the caller to carry out. Anything else, including a page's refusal,
    // becomes handled, so a click on the page goes no further.
    if (response.kind() == UIHandlerResponse::Kind::Action)
        return response;
    return UIHandlerResponse::handled();
}

UIHandlerResponse TabContainer::left_click(std::int32_t x, std::int32_t y, MouseStatus status)
{
    if (!usable())
        return UIHandlerResponse::not_handled();
    // Only Down decides who owns the press, so a drag that leaves the page still reaches it, and
    // so does the release.
    if (status == MouseStatus::Down)
        m_left_press_on_page = in_content_area(x, y);
    if (m_left_press_on_page) {
        // Cleared before the page is called, so the press ends even if the page cannot be
        // borrowed.
        if (status == MouseStatus::Up)
            m_left_press_on_page = false;
        if (auto p = borrow_widget_mut(page()))
            return page_answer((*p)->left_click(x, y, status));
        return UIHandlerResponse::handled();
    }
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const Tab& tab = m_tabs[i];
        const std::int64_t left = m_bounds.left;
        // Both ends count as the tab. Spans lie 5 pixels apart, so one x falls in one tab at most.
        if (x < left + tab.start_x || x > left + tab.end_x)
            continue;
        // This has to come before select, after which page() is the new page.
        if (i != m_selected)
            if (auto old = borrow_widget_mut(page()); old && (*old)->has_keyboard_focus())
                (*old)->remove_keyboard_focus(); // its keys would reach no one, hidden
        select(i);
        // Give the new page its rectangle at once where it fits; the layout pass that
        // follows the click sets it exactly.
        const RectI32 fit { m_bounds.left,
                            saturate(std::int64_t { m_bounds.top } - ceil_to_u32(tab.label_string.height()) - 7),
                            m_bounds.right, m_bounds.bottom };
        // A container lower than its strip gives an inverted rectangle, with no width or height
        // worth comparing.
        if (fit.right < fit.left || fit.top < fit.bottom)
            continue;
        if (auto p = borrow_widget_mut(tab.content)) {
            const SizeU32 minimum = (*p)->get_size_constraints().min_size;
            // A page whose minimum does not fit keeps its previous rectangle until set_bounds
            // runs.
            if (fit.width() >= minimum.width && fit.height() >= minimum.height)
                (*p)->set_bounds(fit);
        }
    }
    return UIHandlerResponse::handled();
}

UIHandlerResponse TabContainer::right_click(std::int32_t x, std::int32_t y, MouseStatus status)
{
    if (!usable())
        return UIHandlerResponse::not_handled();
    // Kept apart from the left button's flag, so the two presses can overlap without redirecting
    // each other.
    if (status == MouseStatus::Down)
        m_right_press_on_page = in_content_area(x, y);
    // Unlike the left click, a right click on the strip is left unhandled.
    if (!m_right_press_on_page)
        return UIHandlerResponse::not_handled();
    if (status == MouseStatus::Up)
        m_right_press_on_page = false;
    if (auto p = borrow_widget_mut(page()))
        return page_answer((*p)->right_click(x, y, status));
    return UIHandlerResponse::handled();
}

void TabContainer::find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets)
{
    // The strip adds no target; only the page can.
    if (!usable() || !in_content_area(x, y))
        return;
    if (auto p = borrow_widget_mut(page()))
        (*p)->find_mouse_targets(x, y, targets);
}

bool TabContainer::scroll(std::int32_t x, std::int32_t y, std::int32_t clicks)
{
    if (!usable() || !in_content_area(x, y))
        return false;
    if (auto p = borrow_widget_mut(page()))
        (void)(*p)->scroll(x, y, clicks);
    return true;
}

void TabContainer::describe(WidgetDescription& out) const
{
    // Every label where it is clicked ("selected tab" for the selected one), and the selected
    // tab's content as the one child laid out.
    out.kind = "tabs";
    const ChromeColors& palette = get_chrome_colors();
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const Tab& tab = m_tabs[i];
        // Runs from the container's top down to the strip's bottom, limited to 32 bits because the
        // span's ends can exceed them.
        const RectI32 span { saturate(std::int64_t { m_bounds.left } + tab.start_x), m_bounds.top,
                             saturate(std::int64_t { m_bounds.left } + tab.end_x),
                             saturate(std::int64_t { m_bounds.top } - ceil_to_u32(tab.label_string.height()) - 7) };
        out.parts.push_back({ .kind = i == m_selected ? "selected tab" : "tab",
                              .bounds = span,
                              .text = tab.label,
                              .color = palette[i == m_selected ? SELECTED_LABEL_COLOR : LABEL_COLOR] });
    }
    // Guards the index for a container with no tabs, since this method does not ask usable().
    if (m_selected < m_tabs.size())
        out.children.push_back(m_tabs[m_selected].content);
}

} // namespace zqxp::xplane_ui::widgets
