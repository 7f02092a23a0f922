// TextFieldWidget: a single-line editable text in a rounded box, with a placeholder, a
// blinking caret, a selection from the keyboard and the mouse, cut, copy and paste through
// the system clipboard, and an error look its owner switches on while the text is invalid.
//
//     auto field = TextFieldWidget::create_with_clipboard(clipboard);
//     if (auto f = field.try_borrow_mut()) {
//         (*f)->set_placeholder("Search");
//         (*f)->set_type_action([weak] { return refresh(weak); });   // after every edit
//     }
//
// The owner hears of edits and of Return through two actions, both returned as deferred
// actions that run once the window has released the field, never from inside `key_press`.
// Positions are character indices (zqgeometry/ucstring.h), never bytes.
//
// Keys: flags & 7 must be none, Shift alone or Control alone (anything else: NotHandled); a
// listed key works on key down and answers Handled on every other event, except the
// NotHandled rows. s and e are the selection's ends, n the number of characters; "finish"
// re-renders, moves the caret and answers the type action; "move" moves the caret, Handled.
//
//   | key                     | none                              | Shift                        |
//   |-------------------------|-----------------------------------|------------------------------|
//   | Backspace               | delete [s, e), else the character before s; both ends to  |
//   |                         | the smaller one; finish (also when nothing was deleted)   |
//   | Delete                  | delete [s, e), else the character at s; both ends to s;   |
//   |                         | finish; with Shift the anchor moves to the caret too       |
//   | Return, Enter, pad Enter| the submit action                 | NotHandled                   |
//   | Escape                  | NotHandled                        | NotHandled                   |
//   | Home, Page Up, Up       | caret and anchor to 0; move       | s := 0; move                 |
//   | End, Page Down, Down    | caret and anchor to n; move       | e := n; move                 |
//   | Left                    | a selection: caret to s; else one | s := s - 1 (not below 0);    |
//   |                         | left; move                        | move                         |
//   | Right                   | a selection: caret to e; else one | e := e + 1 (not past n);     |
//   |                         | right; move                       | move                         |
//   | any other               | [s, e) replaced by the character, caret after it; finish; |
//   |                         | the anchor follows without Shift                           |
//
//   Control alone: A selects all, C copies, X cuts, V pastes (Handled, or the type action
//   after an edit); any other key NotHandled.
//
// Typed characters below U+0020, and U+007F, insert nothing (the key is Handled): the host
// reports 0 or a control code for keys that print nothing, and a NUL in a value's text would
// end it early when it is written to the host. A key byte of 0x80 or more enters as the
// character of that code point, so the contents stay valid UTF-8. Pasted text is read
// lossily (each ill-formed sequence becomes U+FFFD), loses the same control characters, line
// breaks included (the field holds one line, and "N123\0\0AB" must not show as "N123AB" but
// be written as "N123"), and is cut to 64 KiB at a character boundary.
//
// Mouse: a press puts the caret and the anchor at the character boundary nearest to x - left
// - 2 + the scroll offset (the first of two equally near); a drag or release selects from
// the anchor to the boundary under the pointer.
//
// A text wider than the field is clipped to the box less 4 pixels on each side (the scissor,
// within any clip around the field: clip.h) and scrolled sideways: the text is drawn moved
// left by a scroll offset, which every caret update and layout pass sets so that the caret
// (the end of the selection that moved last) lies within the text's room, the box less 8
// pixels on each side, and no room is left empty right of the text while some of it is out
// of sight on the left. After a font change the caret and the selection follow the text.
//
// The caret blinks: shown while (now - the last caret move) x 1.5, cut to a whole number, is
// even, so 2/3 s on and 2/3 s off, starting shown at every move. Its line is rebuilt at every
// caret update and layout pass, shown or not, so it is never left where the text was.
#pragma once

#include "zqxp/clipboard/clipboard.h"
#include "zqxp/font/font_string.h"
#include "zqxp/xplane_ui/draw_basic/line.h"
#include "zqxp/xplane_ui/draw_basic/rect.h"
#include "zqxp/xplane_ui/draw_basic/round_rect.h"
#include "zqxp/xplane_ui/widget.h"
#include "zqxp/xplane_ui/widgets/clip.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zqxp::xplane_ui::widgets {

// The host's virtual keys the field answers.
namespace vk {
inline constexpr std::uint8_t BACK = 0x08;
inline constexpr std::uint8_t RETURN = 0x0D;
inline constexpr std::uint8_t ESCAPE = 0x1B;
inline constexpr std::uint8_t PRIOR = 0x21;
inline constexpr std::uint8_t NEXT = 0x22;
inline constexpr std::uint8_t END = 0x23;
inline constexpr std::uint8_t HOME = 0x24;
inline constexpr std::uint8_t LEFT = 0x25;
inline constexpr std::uint8_t UP = 0x26;
inline constexpr std::uint8_t RIGHT = 0x27;
inline constexpr std::uint8_t DOWN = 0x28;
inline constexpr std::uint8_t DELETE = 0x2E;
inline constexpr std::uint8_t A = 0x41;
inline constexpr std::uint8_t C = 0x43;
inline constexpr std::uint8_t V = 0x56;
inline constexpr std::uint8_t X = 0x58;
inline constexpr std::uint8_t ENTER = 0xBB;
inline constexpr std::uint8_t NUMPAD_ENTER = 0xBC;
} // namespace vk

// The field's minimum size for a placeholder rendered this large: width the placeholder's,
// rounded up and at least 10, plus 16; height the placeholder's, rounded half away from zero,
// plus 14; or the fixed minimum where that is larger.
[[nodiscard]] SizeU32 text_field_min_size(SizeF32 placeholder, SizeU32 fixed);

// Whether the caret is shown `elapsed` seconds after it last moved (NaN counts as 0).
[[nodiscard]] bool caret_shown(float elapsed);

// The character boundary whose caret position is nearest to `offset`, the first of equally
// near ones; 0 without positions.
[[nodiscard]] std::size_t nearest_boundary(const std::vector<float>& carets, float offset);

// Pasted text as the field takes it: ill-formed UTF-8 sequences as U+FFFD, control characters
// (U+0000 to U+001F, U+007F) dropped, then cut to at most `max_bytes` bytes at a character
// boundary.
[[nodiscard]] std::string pasted_text(std::string_view text, std::size_t max_bytes = clipboard::MAX_TEXT_BYTES);

class TextFieldWidget final : public Widget {
public:
    using Action = std::function<UIHandlerResponse()>;
    // Seconds of the host's elapsed time; the blink counts in it.
    using Clock = std::function<float()>;

    // A field on a new handle of the process's clipboard; fails, with the context "Error
    // creating clipboard", when there is none (no X display).
    [[nodiscard]] static support::Result<support::Shared<TextFieldWidget>> create();
    // A field on the given clipboard (one window's fields may share one). Needs the Main font.
    [[nodiscard]] static support::Shared<TextFieldWidget> create_with_clipboard(clipboard::SharedClipboard clipboard);

    TextFieldWidget(TextFieldWidget&&) noexcept = default;
    TextFieldWidget& operator=(TextFieldWidget&&) noexcept = default;

    // The hint shown while the field is empty and unfocused. Set it before the first layout:
    // it decides the field's size but marks nothing (the containers above learn that the size
    // changed through the mark's version).
    void set_placeholder(std::string_view text);
    // Replaces the text; caret, selection and anchor go to 0 (their geometry follows at the
    // next caret move).
    void set_contents(std::string_view text);
    void select_all();
    // Clipboard operations, also bound to Control+C, X and V.
    void copy();
    [[nodiscard]] UIHandlerResponse cut();
    [[nodiscard]] UIHandlerResponse paste();

    void set_submit_action(Action action) { m_submit_action = std::make_shared<Action>(std::move(action)); }
    void set_type_action(Action action) { m_type_action = std::make_shared<Action>(std::move(action)); }
    // A field that is not editable takes no focus, answers no key and is drawn disabled; a
    // focus walk that reaches it while it holds the focus takes it away.
    void set_editable(bool editable) { m_editable = editable; }
    // While focused, an invalid field is drawn on the error background.
    void set_invalid(bool invalid) { m_invalid = invalid; }
    void set_min_size(SizeU32 min_size)
    {
        m_min_size = min_size;
        m_mark.touch();
    }
    // The blink's clock; the host's elapsed time unless a test sets another.
    void set_clock(Clock clock) { m_clock = std::move(clock); }

    [[nodiscard]] const std::string& contents() const { return m_contents; }
    [[nodiscard]] const std::string& placeholder() const { return m_placeholder; }
    [[nodiscard]] std::size_t selection_start() const { return m_selection_start; }
    [[nodiscard]] std::size_t selection_end() const { return m_selection_end; }
    [[nodiscard]] std::size_t anchor() const { return m_anchor; }
    [[nodiscard]] float caret_start_x() const { return m_caret_start_x; }
    [[nodiscard]] float caret_end_x() const { return m_caret_end_x; }
    [[nodiscard]] float blink_start() const { return m_blink_start; }
    // How far the text is drawn moved left, in pixels (0 while it fits).
    [[nodiscard]] float scroll_offset() const { return m_scroll; }
    [[nodiscard]] bool is_editable() const { return m_editable; }
    [[nodiscard]] bool is_invalid() const { return m_invalid; }
    [[nodiscard]] const font::ZQXPFontString& contents_string() const { return m_contents_string; }
    [[nodiscard]] const font::ZQXPFontString& placeholder_string() const { return m_placeholder_string; }
    [[nodiscard]] const draw_basic::DrawLine& caret() const { return m_caret; }
    [[nodiscard]] const draw_basic::DrawRect& selection() const { return m_selection; }
    [[nodiscard]] const draw_basic::DrawRoundRect& background() const { return m_background; }
    // Whether `draw` would show the caret now.
    [[nodiscard]] bool is_caret_shown() const;

    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    void describe(WidgetDescription& out) const override;
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override { return m_mark.is_set(); }
    void recompute_layout() override;
    [[nodiscard]] LayoutMarkLink layout_mark() const override { return m_mark.link(); }

    [[nodiscard]] bool accepts_keyboard_focus() const override { return m_editable; }
    void give_keyboard_focus() override { m_focused = true; }
    [[nodiscard]] bool has_keyboard_focus() const override { return m_focused; }
    void remove_keyboard_focus() override { m_focused = false; }
    bool next_keyboard_focus() override { return focus_step(); }
    bool previous_keyboard_focus() override { return focus_step(); }
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override;

    void draw(RectI32 visible) const override;
    void scale_factor_changed() override { fonts_changed(); }
    void font_changed() override { fonts_changed(); }
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override;

private:
    explicit TextFieldWidget(clipboard::SharedClipboard clipboard);

    bool focus_step();
    void fonts_changed();
    void render_contents();
    void render_placeholder();
    // Caret positions of both ends, the blink restarted, the geometry rebuilt.
    void recompute_cursor();
    // The caret positions of both ends from the rendered contents; notes which end moved.
    void place_carets();
    // The scroll offset that shows the caret (see the header comment).
    void keep_caret_in_view();
    void update_draw();
    [[nodiscard]] float now() const;
    [[nodiscard]] std::size_t length() const;
    [[nodiscard]] bool has_selection() const { return m_selection_start < m_selection_end; }
    void set_caret(std::size_t index) { m_selection_start = m_selection_end = index; }
    // Replaces the selection by `text` and puts the caret after it.
    void replace_selection(std::string_view text, std::size_t text_length);
    [[nodiscard]] UIHandlerResponse finish_edit();
    [[nodiscard]] UIHandlerResponse move_caret();
    [[nodiscard]] UIHandlerResponse make_type_action_ui_handler_response() const;
    [[nodiscard]] UIHandlerResponse make_submit_action_ui_handler_response() const;

    UIHandlerResponse key_without_modifier(char32_t character, std::uint8_t virtual_key);
    UIHandlerResponse key_with_shift(char32_t character, std::uint8_t virtual_key);
    UIHandlerResponse key_with_control(std::uint8_t virtual_key);
    UIHandlerResponse backspace();
    UIHandlerResponse delete_forward();
    UIHandlerResponse type_character(char32_t character, bool move_anchor);

    std::string m_placeholder;
    std::string m_contents;
    font::ZQXPFontString m_placeholder_string;
    font::ZQXPFontString m_contents_string;
    std::shared_ptr<Action> m_submit_action;
    std::shared_ptr<Action> m_type_action;
    clipboard::SharedClipboard m_clipboard;
    Clock m_clock;
    SizeU32 m_min_size;
    RectI32 m_bounds;
    draw_basic::DrawLine m_caret;
    draw_basic::DrawRect m_selection;
    draw_basic::DrawRoundRect m_background;
    std::size_t m_selection_start = 0;
    std::size_t m_selection_end = 0;
    std::size_t m_anchor = 0;
    float m_caret_start_x = 0;
    float m_caret_end_x = 0;
    float m_scroll = 0;
    // The ends the caret positions were taken for, and whether the start alone moved then
    // (the caret then follows the start: Shift+Left, a drag to the left).
    std::size_t m_placed_start = 0;
    std::size_t m_placed_end = 0;
    bool m_caret_at_start = false;
    std::optional<HostView> m_view; // none: drawn unclipped
    float m_blink_start = 0;
    LayoutMark m_mark;
    bool m_editable = true;
    bool m_invalid = true;
    bool m_focused = false;
};

} // namespace zqxp::xplane_ui::widgets
