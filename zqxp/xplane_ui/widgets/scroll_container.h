// ScrollContainer: one content widget, taller than the space it is given, shown through a
// vertical window onto it, with a wheel and a scroll bar (a 20-pixel thumb in a 10-pixel strip
// at the right edge).
//
//     auto list = QVX_TRY(ScrollContainer::with_contents(rows));
//     (*list.try_borrow_mut())->scroll_into_view(row_rect);
//
// Scrolling is an offset d >= 0 in pixels. The content is laid out as if not scrolled, its
// top at the container's top, at the larger of its minimum height and the container's height,
// and drawn moved up by d: a content point at height y shows at y + d. "Content coordinates"
// are the ones it was laid out in; the band of it that shows is (left, top - d, right,
// bottom - d). The largest offset is the content's minimum height less the container's, at
// least 0, raised to the next even number; d stays even and within 0 and that maximum.
//
// Drawing is clipped to the container with the scissor test, from the view the host draws
// with, within any clip around the container (clip.h); the content's own clips move with it.
//
// Clicks, by where the press began:
//
//   | press (Down) on | Down, Drag and Up of that press go to                          |
//   |-----------------|----------------------------------------------------------------|
//   | the scroll bar  | the bar, wherever the pointer goes: it answers an action that |
//   |                 | scrolls so the thumb's centre follows the pointer             |
//   | anything else   | the content, at (x, y - d)                                    |
//
// The wheel scrolls 8 pixels a click (positive clicks, wheel up, show earlier content).
// Focus, keys, font and scale changes go to the content unchanged. The content's layout mark is
// linked under the container's (layout_mark.h).
#pragma once

#include "support/error.h"
#include "support/shared.h"
#include "xplm-zq/xplm/data_access.h"
#include "zqxp/xplane_ui/draw_basic/box_shadow.h"
#include "zqxp/xplane_ui/draw_basic/round_rect.h"
#include "zqxp/xplane_ui/widget.h"
#include "zqxp/xplane_ui/widgets/clip.h"

#include <array>
#include <cstdint>

namespace zqxp::xplane_ui::widgets {

inline constexpr std::int32_t SCROLL_BAR_WIDTH = 10;
inline constexpr std::int32_t SCROLL_THUMB_HEIGHT = 20;
inline constexpr std::int32_t SCROLL_PIXELS_PER_CLICK = 8;

// The largest offset for a content of this minimum height in a container this high.
[[nodiscard]] std::int32_t max_scroll_offset(std::int64_t content_height, std::int64_t container_height);

class ScrollContainer;

// The bar of one container: it keeps a weak reference back, so a click that comes after the
// container went does nothing.
class VerticalScrollBar {
public:
    VerticalScrollBar() = default;

    // The fraction of the range the pointer stands for (the thumb's centre following it with
    // a 10-pixel margin at both ends, 0 to 1), answered as an action that scrolls there.
    [[nodiscard]] UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) const;

    [[nodiscard]] RectI32 bounds() const { return m_bounds; }
    [[nodiscard]] float fraction() const { return m_fraction; }
    [[nodiscard]] RectF32 thumb() const { return m_thumb_rect; }
    [[nodiscard]] GLuint thumb_buffer() const { return m_thumb.buffer(); }

private:
    friend class ScrollContainer;
    void place_thumb();
    void draw() const;

    support::Weak<ScrollContainer> m_container;
    RectI32 m_bounds {};
    float m_fraction = 0.0f;
    RectF32 m_thumb_rect {};
    draw_basic::DrawBoxShadow m_shadow;
    draw_basic::DrawRoundRect m_thumb;
};

class ScrollContainer final : public Widget {
    struct Key {};

public:
    using DataRef = xplm_zq::xplm::data_access::DataRef;

    // Finds the three view datarefs (a missing one is the lookup's error) and starts with an
    // empty default flexbox container as its content.
    [[nodiscard]] static support::Result<support::Shared<ScrollContainer>> create();
    [[nodiscard]] static support::Result<support::Shared<ScrollContainer>> with_contents(SharedWidget contents);

    ScrollContainer(Key, HostView view, SharedWidget contents);

    // Lets go of the old content; the layout is marked changed.
    void set_contents(SharedWidget contents);
    [[nodiscard]] const SharedWidget& contents() const { return m_contents; }

    // Brings a rectangle in content coordinates into view: nothing when it shows whole; a
    // rectangle less high than the container is centred, a taller one has its top at the
    // container's top.
    void scroll_into_view(RectI32 rect);
    // d := the largest offset times the fraction, to the nearest pixel; then limited again.
    void set_scroll_fraction(float fraction);
    // The band of the content that shows, in content coordinates.
    [[nodiscard]] RectI32 get_visible_bounds() const;

    // The container's own minimum size (0 x 100 at first), compared as unsigned.
    void set_min_width(std::int32_t width)
    {
        m_min_width = width;
        m_mark.touch();
    }
    void set_min_height(std::int32_t height)
    {
        m_min_height = height;
        m_mark.touch();
    }

    [[nodiscard]] std::int32_t scroll_offset() const { return m_offset; }
    [[nodiscard]] std::int32_t max_offset() const;
    [[nodiscard]] bool is_scrollable() const { return m_scrollable; }
    [[nodiscard]] const VerticalScrollBar& scroll_bar() const { return m_bar; }

    // LayoutObject
    void set_bounds(RectI32 bounds) override;
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    void describe(WidgetDescription& out) const override;
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override;
    void recompute_layout() override;
    [[nodiscard]] LayoutMarkLink layout_mark() const override { return m_mark.link(); }

    // KeyboardHandlingObject: all to the content.
    [[nodiscard]] bool accepts_keyboard_focus() const override;
    void give_keyboard_focus() override;
    [[nodiscard]] bool has_keyboard_focus() const override;
    void remove_keyboard_focus() override;
    bool next_keyboard_focus() override;
    bool previous_keyboard_focus() override;
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override;

    // RenderObject
    void draw(RectI32 visible) const override;
    void scale_factor_changed() override;
    void font_changed() override;

    // MouseClickHandlingObject; the right click and the cursor keep the defaults.
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override;
    void find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets) override;

    // ScrollActionHandler: always consumed.
    bool scroll(std::int32_t x, std::int32_t y, std::int32_t clicks) override;

    void update(RectI32 visible) override;

private:
    // Limits d, decides whether the bar shows, hands the content and the bar their
    // rectangles and places the thumb. The content is not laid out here.
    void recompute_scroll();
    void update_scroll_bar();
    [[nodiscard]] std::uint32_t content_min_height() const;
    [[nodiscard]] RectI32 to_content(RectI32 visible) const;
    // Links the content's mark under ours, in place of the old content's.
    void link_contents();

    RectI32 m_bounds {};
    SharedWidget m_contents;
    VerticalScrollBar m_bar;
    std::int32_t m_min_width = 0;
    std::int32_t m_min_height = 100;
    HostView m_view;
    std::int32_t m_offset = 0;
    bool m_scrollable = true;
    LayoutMark m_mark;
    LayoutMarkLink m_contents_mark;
    bool m_contents_linked = false;
    bool m_contents_adopted = false;
    // The current press began on the bar: its drag and release stay with the bar.
    bool m_bar_pressed = false;
};

} // namespace zqxp::xplane_ui::widgets
