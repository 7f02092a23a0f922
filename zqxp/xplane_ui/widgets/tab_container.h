// TabContainer: a strip of text labels along the top and, 10 pixels below it, the page of the
// selected tab. Only the selected page is laid out, drawn, updated and given input; the
// others keep their state until selected again, except that font and scale changes reach
// every page.
//
//     auto tabs = TabContainer::create();
//     tabs.add("Value", value_page);          // a widget by value, or a shared handle
//     tabs.add_shared("Sources", sources);
//
// Geometry, with h the selected label's height rounded up:
//   - each tab spans ceil(label width) + 20 pixels, the first starting 5 pixels in and the
//     next 5 pixels after the previous one; the label is drawn 10 pixels in;
//   - the strip runs from the top down to top - h - 7, with a 2-pixel line across its bottom
//     and a 5-pixel band under the selected tab;
//   - the page is laid out and drawn in (left, top - h - 17, right, bottom);
//   - the page takes input strictly inside (left, top - h - 7, right, bottom).
//
// Clicks, by where the press (Down) began:
//
//   | press on          | Down, Drag and Up of that press                               |
//   |-------------------|---------------------------------------------------------------|
//   | the page's area   | go to the page; an action it answers is passed on (so a      |
//   |                   | scroll container's bar works), anything else becomes Handled |
//   | the strip         | select every tab whose span holds x (y is not looked at);    |
//   |                   | Handled, also when no tab was hit                            |
//
// A container must hold a tab before it is used for anything but `add`; an empty one, or a
// label set on a tab that does not exist, breaks the caller's contract and the call does
// nothing.
#pragma once

#include "zqxp/font/font_string.h"
#include "zqxp/xplane_ui/draw_basic/rect.h"
#include "zqxp/xplane_ui/widget.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zqxp::xplane_ui::widgets {

// A label's width or height as whole pixels: rounded up, held to the unsigned range,
// negative and NaN as 0.
[[nodiscard]] std::uint32_t ceil_to_u32(float value);

// Where tabs with labels of these widths lie in the strip, from the container's left: each
// spans ceil(width) + 20, the first from 5, each next 5 after the previous one's end.
struct TabSpan {
    std::uint32_t start_x = 0;
    std::uint32_t end_x = 0;
    bool operator==(const TabSpan&) const = default;
};
[[nodiscard]] std::vector<TabSpan> tab_spans(std::span<const float> label_widths);

class TabContainer final : public Widget {
public:
    struct Tab {
        std::string label;
        font::ZQXPFontString label_string; // rendered with the Main font
        SharedWidget content;
        std::uint32_t start_x = 0; // the tab's span in the strip, from the container's left
        std::uint32_t end_x = 0;
    };

    // No tabs, the first selected, layout changed; both strip buffers made.
    [[nodiscard]] static TabContainer create() { return TabContainer(); }

    // Appends a tab; the selection and the layout mark stay as they are.
    template<std::derived_from<Widget> W>
    void add(std::string_view label, W content)
    {
        add_shared(label, support::Shared<W>::make(std::move(content)));
    }
    void add_shared(std::string_view label, SharedWidget content);
    // Renders the new label into the tab's string and marks the layout changed.
    void set_tab_label(std::size_t index, std::string_view label);
    // Every tab's span from its label's width.
    void respace_tabs();
    // Every label again with the current Main font, then respaced.
    void render_labels();

    [[nodiscard]] const std::vector<Tab>& tabs() const { return m_tabs; }
    [[nodiscard]] std::size_t selected() const { return m_selected; }
    [[nodiscard]] GLuint separator_buffer() const { return m_separator.buffer(); }
    [[nodiscard]] GLuint band_buffer() const { return m_band.buffer(); }

    // LayoutObject
    void set_bounds(RectI32 bounds) override;
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    void describe(WidgetDescription& out) const override;
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override;
    void recompute_layout() override;
    [[nodiscard]] LayoutMarkLink layout_mark() const override { return m_mark.link(); }

    // KeyboardHandlingObject: the selected page's. A focus walk goes through the page's own
    // widgets in its order (the strip takes no focus), then on past the container; a page
    // switched away from gives up the focus it held.
    [[nodiscard]] bool accepts_keyboard_focus() const override;
    void give_keyboard_focus() override;
    [[nodiscard]] bool has_keyboard_focus() const override;
    void remove_keyboard_focus() override;
    bool next_keyboard_focus() override;
    bool previous_keyboard_focus() override;
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override;

    // CursorHandlingObject: the page is told when the cursor leaves its area, and a page
    // switched away from while the cursor was inside is told before the new one hears.
    CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside) override;

    // RenderObject
    void draw(RectI32 visible) const override;
    void scale_factor_changed() override;
    void font_changed() override;

    // MouseClickHandlingObject
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override;
    UIHandlerResponse right_click(std::int32_t x, std::int32_t y, MouseStatus status) override;
    void find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets) override;

    // ScrollActionHandler: over the page, consumed whatever the page does; else not.
    bool scroll(std::int32_t x, std::int32_t y, std::int32_t clicks) override;

    void update(RectI32 visible) override;

private:
    TabContainer() = default;

    // Whether there is a tab; an empty container breaks the caller's contract.
    [[nodiscard]] bool usable() const;
    [[nodiscard]] const SharedWidget& page() const { return m_tabs[m_selected].content; }
    // The selected label's height, rounded up.
    [[nodiscard]] std::int32_t label_height() const;
    [[nodiscard]] RectI32 content_rect() const;
    [[nodiscard]] bool in_content_area(std::int32_t x, std::int32_t y) const;
    // A page's click answer: an action goes on to the window, anything else is Handled.
    static UIHandlerResponse page_answer(UIHandlerResponse response);
    // Selects the tab and marks the layout changed; its page's mark replaces the old page's
    // under ours.
    void select(std::size_t index);
    void link_selected_page();

    std::optional<std::size_t> m_cursor_tab;
    std::vector<Tab> m_tabs;
    RectI32 m_bounds {};
    std::size_t m_selected = 0;
    draw_basic::DrawRect m_band;
    draw_basic::DrawRect m_separator;
    LayoutMark m_mark;
    // The selected page's mark, as linked under ours (`linked`: adopt's answer).
    struct PageMark {
        LayoutMarkLink mark;
        bool linked = false;
    };
    std::optional<PageMark> m_page_mark;
    // The current press of each button began on the page.
    bool m_left_press_on_page = false;
    bool m_right_press_on_page = false;
};

} // namespace zqxp::xplane_ui::widgets
