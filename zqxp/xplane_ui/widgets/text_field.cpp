/*
 * Edits one line of text. Mouse and key events change the contents and the selection, counted in
 * characters; finish_edit then renders the contents, places the caret, rebuilds the shapes and
 * answers with the type action, while plain caret moves skip the rendering and the action. The
 * string's caret positions link the two sides: they turn indices into x offsets for drawing and
 * clicks back into indices. m_scroll shifts the text so that the moving end stays visible, and it
 * enters both drawing and click handling. Contents must be rendered before carets are placed, and
 * carets placed before the shapes are updated.
 */
#include "zqxp/xplane_ui/widgets/text_field.h"

#include "support/log.h"
#include "xplm-zq/xplm/processing.h"
#include "zqgeometry/ucstring.h"
#include "zqxp/font/fonts.h"
#include "zqxp/xplane_ui/draw_basic/shape.h"
#include "zqxp/xplane_ui/style.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zqxp::xplane_ui::widgets {
namespace {

namespace uc = zqgeometry::ucstring;

// Palette entries: box and text unfocused (or not editable), focused, the error box, the
// selection.
constexpr std::size_t BOX_COLOR = 15;
// Used for the placeholder as well, which is drawn while the field is unfocused.
constexpr std::size_t TEXT_COLOR = 16;
constexpr std::size_t FOCUSED_BOX_COLOR = 18;
constexpr std::size_t FOCUSED_TEXT_COLOR = 19;
// Replaces the focused colour alone: an invalid field without the focus looks like any other.
constexpr std::size_t INVALID_BOX_COLOR = 20;
constexpr std::size_t SELECTION_COLOR = 21;

// The text's inset from the box's left edge, and from its top and bottom edges.
constexpr float TEXT_LEFT = 8.0f;
constexpr float TEXT_TOP = 7.0f;
// A click is measured from nearer the edge than the text: a click on the box's padding
// still reaches the first character.
constexpr float CLICK_LEFT = 2.0f;
// The text is clipped this far inside the box's left and right edges: within the padding,
// clear of the rounded border.
constexpr std::int32_t CLIP_INSET = 4;

// The caret's half-periods per second: 2/3 s shown, 2/3 s hidden.
constexpr float BLINK_RATE = 1.5f;

// Covers the codes below space and DEL. Both typing and pasting use it, so the two accept the same
// characters.
bool is_control_character(char32_t c) { return c < 0x20 || c == 0x7F; }

// Drops every other flag, such as key down, so the result can be compared with a single modifier;
// two held together match none of them.
int modifiers(int flags) { return flags & (KEY_FLAG_SHIFT | KEY_FLAG_OPTION | KEY_FLAG_CONTROL); }

} // namespace

SizeU32 text_field_min_size(SizeF32 placeholder, SizeU32 fixed)
{
    // The 16 and 14 are the padding on both sides, twice TEXT_LEFT and TEXT_TOP. A placeholder of
    // 40.2 by 16.4 gives 41 + 16 = 57 by 16 + 14 = 30; an empty one still gets 10 + 16 = 26 of
    // width.
    const std::uint32_t width = std::max(placeholder.ceil().width, 10u) + 16;
    const std::uint32_t height = round_to_u32(placeholder.height) + 14;
    return { std::max(width, fixed.width), std::max(height, fixed.height) };
}

bool caret_shown(float elapsed)
{
    // Counts whole half-periods: 0.5 s gives 0.75, so 0 and shown; 0.7 s gives 1.05, so 1 and
    // hidden; 1.4 s gives 2.1, so 2 and shown again. Just below zero it also truncates to 0.
    const float phase = std::trunc(elapsed * BLINK_RATE);
    // NaN must leave here, because clamp doesn't catch it and converting it to an integer is
    // undefined.
    if (std::isnan(phase))
        return true;
    // As a float the largest 32-bit value becomes 2147483648, one too many. So the float clamp
    // just makes the conversion to 64 bits defined, infinities included, and the integer clamp
    // then sets the exact range.
    const float limit = static_cast<float>(std::numeric_limits<std::int32_t>::max());
    const auto whole = static_cast<std::int64_t>(std::clamp(phase, -limit - 1.0f, limit));
    // Saturated at the 32-bit range, whose ends are odd (the top) and even (the bottom).
    const std::int64_t saturated = std::clamp<std::int64_t>(whole, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max());
    return saturated % 2 == 0;
}

std::size_t nearest_boundary(const std::vector<float>& carets, float offset)
{
    // With no positions at all the answer is 0, a valid index for an empty text.
    std::size_t nearest = 0;
    float best = 100'000'000.0f;
    for (std::size_t k = 0; k < carets.size(); ++k) {
        const float distance = std::abs(offset - carets[k]);
        // With boundaries at 0, 10 and 20, an offset of 5 is equally far from the first two and
        // gives 0, while 6 gives 1. Offsets beyond either end give the first or last boundary.
        if (distance < best) { // strictly nearer: the first of equal distances stays
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

std::string pasted_text(std::string_view text, std::size_t max_bytes)
{
    std::string out;
    out.reserve(std::min(text.size(), max_bytes));
    std::string encoded;
    for (std::size_t pos = 0; pos < text.size();) {
        const uc::Decoded d = uc::decode_at(text, pos);
        pos += d.length;
        // Line breaks and tabs go too, so "a\nb" is pasted as "ab" on the one line.
        if (is_control_character(d.value))
            continue; // as when typed: a NUL would cut the value short where it is written
        encoded.clear();
        uc::append_utf8(encoded, d.value);
        // Stops before the first character that doesn't fit, so none is cut in half: with 4 bytes
        // allowed, "abc" and a two-byte character give "abc". Stopping rather than skipping keeps
        // the result a prefix of the accepted characters.
        if (out.size() + encoded.size() > max_bytes)
            break;
        out += encoded;
    }
    return out;
}

support::Result<support::Shared<TextFieldWidget>> TextFieldWidget::create()
{
    // A clipboard that can't be opened ends creation here, with the error passed on under this
    // context.
    auto clipboard = QVX_TRY(support::with_context(clipboard::open_clipboard(), "Error creating clipboard"));
    return create_with_clipboard(std::move(clipboard));
}

support::Shared<TextFieldWidget> TextFieldWidget::create_with_clipboard(clipboard::SharedClipboard clipboard)
{
    return support::Shared<TextFieldWidget>::make(TextFieldWidget(std::move(clipboard)));
}

// Both actions start as callbacks that answer handled, so the answers built from them can run them
// without a check for null. The strings get a default rendering because layout and clicks read
// them before any text is set.
TextFieldWidget::TextFieldWidget(clipboard::SharedClipboard clipboard)
    : m_submit_action(std::make_shared<Action>([] { return UIHandlerResponse::handled(); }))
    , m_type_action(std::make_shared<Action>([] { return UIHandlerResponse::handled(); }))
    , m_clipboard(std::move(clipboard))
    , m_clock([] { return xplm_zq::xplm::processing::get_elapsed_time(); })
{
    font::with_font(font::FontSize::Main, [&](const font::ZQXPFont& f) {
        m_placeholder_string = f.render_default();
        m_contents_string = f.render_default();
    });
    m_mark.clear(); // nothing to lay out until its container places it
    // Failing to find the view isn't fatal: m_view stays empty, and draw then leaves out the
    // clipping.
    if (auto view = HostView::find())
        m_view = *view;
    else
        QVX_WARN("A text field is drawn unclipped: {}", view.error().full());
}

// --- owner operations ---------------------------------------------------------------------

void TextFieldWidget::set_placeholder(std::string_view text)
{
    m_placeholder = text;
    render_placeholder();
    m_mark.touch();
}

void TextFieldWidget::set_contents(std::string_view text)
{
    m_contents = text;
    render_contents();
    // Old indices could lie past the end of the new text, so everything returns to the start.
    // Boundary 0 sits at x 0, hence the plain zeros, and the placed indices are reset too so that
    // the next place_carets compares with these. The type action isn't involved: it reports the
    // user's edits.
    m_selection_start = m_selection_end = m_anchor = 0;
    m_caret_start_x = m_caret_end_x = 0;
    m_placed_start = m_placed_end = 0;
    m_caret_at_start = false;
    m_scroll = 0;
}

void TextFieldWidget::select_all()
{
    m_selection_start = 0;
    // In an empty field both ends are 0, which is no selection, so the caret goes on being drawn.
    m_selection_end = length();
    recompute_cursor();
}

void TextFieldWidget::copy()
{
    // Leaves the clipboard as it is instead of overwriting it with an empty text.
    if (!has_selection())
        return;
    const std::string text = uc::ucstring_substr(m_contents, m_selection_start, m_selection_end);
    // The borrow fails while someone else holds the clipboard; that becomes an ordinary error and
    // is logged like a failed write.
    auto c = m_clipboard.try_borrow_mut();
    auto written = c ? (*c)->set_text(text) : support::make_error("the clipboard is in use");
    if (!written)
        QVX_ERROR("Failed to set clipboard contents: {}", written.error().full());
}

UIHandlerResponse TextFieldWidget::cut()
{
    if (!has_selection())
        return UIHandlerResponse::handled();
    const std::string text = uc::ucstring_substr(m_contents, m_selection_start, m_selection_end);
    {
        // Written before anything is deleted: if the clipboard refuses, the text stays in the
        // field. The enclosing block ends the borrow before the edit goes on.
        auto c = m_clipboard.try_borrow_mut();
        auto written = c ? (*c)->set_text(text) : support::make_error("the clipboard is in use");
        if (!written) {
            QVX_ERROR("Failed to set clipboard contents: {}", written.error().full());
            return UIHandlerResponse::handled();
        }
    }
    replace_selection("", 0);
    return finish_edit();
}

UIHandlerResponse TextFieldWidget::paste()
{
    support::Result<std::string> read = support::make_error("the clipboard is in use");
    if (auto c = m_clipboard.try_borrow_mut())
        read = (*c)->get_text();
    // A failed read changes nothing, and the selection is kept. A successful read of an empty
    // text, by contrast, still replaces the selection and reports an edit.
    if (!read) {
        QVX_ERROR("Error accessing clipboard contents: {}", read.error().full());
        return UIHandlerResponse::handled();
    }
    const std::string text = pasted_text(*read);
    // The length is that of the filtered text and in characters, since the caret moves by it:
    // pasting "abc" at 2 puts the caret at 5.
    replace_selection(text, uc::ucstring_len(text));
    return finish_edit();
}

bool TextFieldWidget::is_caret_shown() const { return caret_shown(now() - m_blink_start); }

// --- layout and drawing -------------------------------------------------------------------

SizeConstraints TextFieldWidget::get_size_constraints() const
{
    return { .min_size = text_field_min_size({ m_placeholder_string.width(), m_placeholder_string.height() },
                                             m_min_size) };
}

void TextFieldWidget::recompute_layout()
{
    update_draw();
    m_mark.clear();
}

void TextFieldWidget::keep_caret_in_view()
{
    // The width between the paddings, at least 0 for a field narrower than both. A field 116 wide
    // has room for 100.
    const float room = std::max(0.0f, static_cast<float>(m_bounds.width()) - 2.0f * TEXT_LEFT);
    // A selection has two ends but the view can follow just one: the end that moved last.
    const float caret = m_caret_at_start ? m_caret_start_x : m_caret_end_x;
    const float text_width = m_contents_string.caret_position(length());
    float scroll = m_scroll;
    // With room for 100, a caret at 130 and no scroll, the text shifts by 30. Moving the caret
    // back to 20 then sets the scroll to 20.
    if (caret - scroll > room)
        scroll = caret - room;
    if (caret < scroll)
        scroll = caret;
    // Pulls the text back when it has become shorter, so no gap is left at the right. The outer
    // max comes last because a text narrower than the room makes the inner limit negative: 80 -
    // 100 = -20 becomes 0.
    m_scroll = std::max(0.0f, std::min(scroll, text_width - room));
}

void TextFieldWidget::update_draw()
{
    // Must come first: the origin below depends on the scroll it sets.
    keep_caret_in_view();
    const RectF32 b = m_bounds.cast<float>();
    m_background.update(b);
    // Taken from the placeholder, as in the minimum size, so the caret's height doesn't change
    // with the contents.
    const auto h = static_cast<float>(round_to_u32(m_placeholder_string.height()));
    const float bottom = b.bottom + TEXT_TOP;
    // Caret positions count from the start of the text; this turns them into window coordinates.
    const float origin = b.left + TEXT_LEFT - m_scroll;
    // Just one of the two shapes is brought up to date. draw chooses by the same test, so a change
    // of the selection has to pass through here before it is drawn.
    if (!has_selection()) {
        const float x = origin + m_caret_start_x + 1.0f;
        const std::array<draw_basic::Point, 2> points { { { x, bottom + h }, { x, bottom } } };
        m_caret.set_points(points);
        return;
    }
    const float x0 = origin + m_caret_start_x;
    const float x1 = origin + m_caret_end_x + 1.0f;
    m_selection.update({ x0, bottom + h, x1, bottom });
}

void TextFieldWidget::draw(RectI32) const
{
    const ChromeColors& palette = get_chrome_colors();
    // A focused field that isn't editable is drawn like an unfocused one and shows no caret.
    const bool active = m_editable && m_focused;
    const ChromeColor& box = !active ? palette[BOX_COLOR] : palette[m_invalid ? INVALID_BOX_COLOR : FOCUSED_BOX_COLOR];
    const ChromeColor& text = palette[active ? FOCUSED_TEXT_COLOR : TEXT_COLOR];

    draw_basic::set_shape_graphics_state();
    m_background.draw(box);
    // Set up after the box is drawn, so the border isn't cut, and held in a local so that it
    // covers everything drawn below and ends with the function.
    std::optional<ClipScope> clip;
    if (m_view)
        clip.emplace(*m_view, RectI32 { m_bounds.left + CLIP_INSET, m_bounds.top, m_bounds.right - CLIP_INSET,
                                        m_bounds.bottom });
    if (active) {
        if (!has_selection()) {
            // Worked out from the clock at each draw, so blinking needs no timer and no new
            // geometry.
            if (is_caret_shown())
                m_caret.draw({ 0.0f, 0.0f, 0.0f });
        } else {
            m_selection.draw(palette[SELECTION_COLOR]);
        }
    }
    // The same origin as in update_draw, scroll included; if the two differed, the caret would
    // stand beside its character.
    const float x = static_cast<float>(m_bounds.left) + TEXT_LEFT - m_scroll;
    const float y = static_cast<float>(m_bounds.top) - TEXT_TOP;
    // The text comes after the selection, so that it lies on top. The placeholder vanishes as soon
    // as the field has the focus, even while it is empty.
    if (!m_contents.empty())
        m_contents_string.render(text, x, y);
    else if (!m_focused && !m_placeholder.empty())
        m_placeholder_string.render(text, x, y);
}

void TextFieldWidget::fonts_changed()
{
    // Rendered before the carets are placed, since their x offsets are read from this string.
    render_contents();
    render_placeholder();
    // The glyphs moved: the caret and the selection go with them at the layout pass.
    place_carets();
    m_mark.set();
}

void TextFieldWidget::render_contents()
{
    font::with_font(font::FontSize::Main,
                    [&](const font::ZQXPFont& f) { f.render_string_update(m_contents, m_contents_string); });
}

void TextFieldWidget::render_placeholder()
{
    font::with_font(font::FontSize::Main,
                    [&](const font::ZQXPFont& f) { f.render_string_update(m_placeholder, m_placeholder_string); });
}

void TextFieldWidget::place_carets()
{
    const bool start_moved = m_selection_start != m_placed_start;
    const bool end_moved = m_selection_end != m_placed_end;
    // Remembers which end the view follows. Shift+Left from 5..5 to 4..5 moves the start alone, so
    // the start is followed; typing moves both, so the end is. When neither index moved, as after
    // a font change, the earlier choice stands.
    if (start_moved || end_moved)
        m_caret_at_start = start_moved && !end_moved;
    m_placed_start = m_selection_start;
    m_placed_end = m_selection_end;
    m_caret_start_x = m_contents_string.caret_position(m_selection_start);
    m_caret_end_x = m_contents_string.caret_position(m_selection_end);
}

void TextFieldWidget::recompute_cursor()
{
    place_carets();
    // Restarts the blink at phase 0, so the caret is visible right after each move or edit.
    m_blink_start = now();
    update_draw();
}

// Without a clock, time stands still at 0.
float TextFieldWidget::now() const { return m_clock ? m_clock() : 0.0f; }

// In characters, not bytes, as are the selection ends and the anchor.
std::size_t TextFieldWidget::length() const { return uc::ucstring_len(m_contents); }

// --- focus and mouse ----------------------------------------------------------------------

bool TextFieldWidget::focus_step()
{
    if (!m_editable) {
        // Made read-only while focused: a walk moves on, and this field must not keep
        // answering the keys of the widget the walk gives the focus to.
        m_focused = false;
        return false;
    }
    // The first step of a walk enters the field and returns true; the next finds it focused,
    // leaves it and returns false, so the walk goes on.
    m_focused = !m_focused;
    return m_focused;
}

UIHandlerResponse TextFieldWidget::left_click(std::int32_t x, std::int32_t, MouseStatus status)
{
    // Undoes the shift that drawing applies. With the left edge at 100 and a scroll of 30, a click
    // at x 120 gives 120 - 100 - 2 + 30 = 48.
    const float offset = static_cast<float>(x) - static_cast<float>(m_bounds.left) - CLICK_LEFT + m_scroll;
    const std::size_t nearest = nearest_boundary(m_contents_string.caret_positions(), offset);
    if (status == MouseStatus::Down) {
        // The press fixes the anchor and collapses the selection onto it.
        m_anchor = m_selection_start = m_selection_end = nearest;
    } else {
        // Drags and the release select from the anchor to the pointer, in order: with the anchor
        // at 5, going to 2 gives 2..5 and going on to 8 gives 5..8. A release where the press was
        // leaves just the caret.
        m_selection_start = std::min(m_anchor, nearest);
        m_selection_end = std::max(m_anchor, nearest);
    }
    recompute_cursor();
    return UIHandlerResponse::handled();
}

// --- keys ---------------------------------------------------------------------------------

UIHandlerResponse TextFieldWidget::key_press(char32_t character, int key_flags, std::uint8_t virtual_key)
{
    // Before any key is looked at, so a read-only field doesn't answer Ctrl+C either.
    if (!m_editable)
        return UIHandlerResponse::not_handled();
    // Keys act when pressed, or held and repeated. The release of a key the field takes is still
    // answered as handled, so it doesn't go on to others without its press.
    const bool down = (key_flags & KEY_FLAG_DOWN) != 0;
    switch (modifiers(key_flags)) {
    case 0:
        if (virtual_key == vk::ESCAPE)
            return UIHandlerResponse::not_handled();
        return down ? key_without_modifier(character, virtual_key) : UIHandlerResponse::handled();
    case KEY_FLAG_SHIFT:
        switch (virtual_key) {
        case vk::RETURN:
        case vk::ESCAPE:
        case vk::ENTER:
        case vk::NUMPAD_ENTER:
            return UIHandlerResponse::not_handled();
        default:
            return down ? key_with_shift(character, virtual_key) : UIHandlerResponse::handled();
        }
    case KEY_FLAG_CONTROL:
        // Just these four are taken with Control; other shortcuts go on to whoever is asked next.
        switch (virtual_key) {
        case vk::A:
        case vk::C:
        case vk::V:
        case vk::X:
            return down ? key_with_control(virtual_key) : UIHandlerResponse::handled();
        default:
            return UIHandlerResponse::not_handled();
        }
    default:
        return UIHandlerResponse::not_handled();
    }
}

UIHandlerResponse TextFieldWidget::key_without_modifier(char32_t character, std::uint8_t virtual_key)
{
    // Both ends as they were when the key came, before any of the cases moves them.
    const std::size_t s = m_selection_start;
    const std::size_t e = m_selection_end;
    switch (virtual_key) {
    case vk::BACK:
        return backspace();
    case vk::RETURN:
    case vk::ENTER:
    case vk::NUMPAD_ENTER:
        return make_submit_action_ui_handler_response();
    case vk::PRIOR:
    case vk::HOME:
    case vk::UP:
        set_caret(0);
        m_anchor = 0;
        return move_caret();
    case vk::NEXT:
    case vk::END:
    case vk::DOWN:
        set_caret(length());
        m_anchor = m_selection_end;
        return move_caret();
    case vk::LEFT:
        // With a selection the arrow doesn't step but collapses it to its side: from 2..5, Left
        // goes to 2 and Right to 5.
        if (has_selection())
            set_caret(s);
        else if (s > 0)
            set_caret(s - 1);
        return move_caret();
    case vk::RIGHT:
        if (has_selection())
            set_caret(e);
        else if (s < length())
            set_caret(s + 1);
        return move_caret();
    case vk::DELETE:
        return delete_forward();
    default:
        // Keys that produce no character end up here too; a zero character counts as a control
        // character and is taken without an edit.
        return type_character(character, true);
    }
}

UIHandlerResponse TextFieldWidget::key_with_shift(char32_t character, std::uint8_t virtual_key)
{
    // The keys to the left move the start and those to the right move the end, so the two keep
    // their order without a swap: from 3..3, Left gives 2..3 and Right then gives 2..4.
    switch (virtual_key) {
    case vk::BACK:
        return backspace();
    case vk::PRIOR:
    case vk::HOME:
    case vk::UP:
        m_selection_start = 0;
        return move_caret();
    case vk::NEXT:
    case vk::END:
    case vk::DOWN:
        m_selection_end = length();
        return move_caret();
    case vk::LEFT:
        if (m_selection_start > 0)
            --m_selection_start;
        return move_caret();
    case vk::RIGHT:
        if (m_selection_end < length())
            ++m_selection_end;
        return move_caret();
    case vk::DELETE: {
        UIHandlerResponse response = delete_forward();
        // The action inside the response hasn't run yet, so it will find the anchor already moved.
        m_anchor = m_selection_start;
        return response;
    }
    default:
        return type_character(character, false);
    }
}

UIHandlerResponse TextFieldWidget::key_with_control(std::uint8_t virtual_key)
{
    switch (virtual_key) {
    case vk::A:
        select_all();
        return UIHandlerResponse::handled();
    case vk::C:
        copy();
        return UIHandlerResponse::handled();
    case vk::V:
        return paste();
    case vk::X:
        return cut();
    default:
        return UIHandlerResponse::not_handled();
    }
}

UIHandlerResponse TextFieldWidget::backspace()
{
    if (has_selection()) {
        m_contents = uc::ucstring_range_delete(m_contents, m_selection_start, m_selection_end);
    } else if (m_selection_start > 0) {
        m_contents = uc::ucstring_backspace(m_contents, m_selection_start);
        // Only the start steps back, and the min below picks it: in "abc" with the caret at 2, the
        // text becomes "ac", the ends are 1 and 2, and the caret goes to 1. At position 0 nothing
        // changes, but the type action is still returned.
        --m_selection_start;
    }
    set_caret(std::min(m_selection_start, m_selection_end));
    return finish_edit();
}

UIHandlerResponse TextFieldWidget::delete_forward()
{
    if (has_selection())
        m_contents = uc::ucstring_range_delete(m_contents, m_selection_start, m_selection_end);
    else
        m_contents = uc::ucstring_delete(m_contents, m_selection_start);
    // After deleting a selection the caret belongs at its start; deleting a single character ahead
    // leaves the caret where it was.
    set_caret(std::min(m_selection_start, m_selection_end));
    return finish_edit();
}

UIHandlerResponse TextFieldWidget::type_character(char32_t character, bool move_anchor)
{
    // Taken but not an edit: the contents stay and the type action isn't returned.
    if (is_control_character(character))
        return UIHandlerResponse::handled();
    const std::size_t s = m_selection_start;
    // An empty selection makes this a plain insertion at s; otherwise the character takes the
    // place of the selected ones.
    m_contents = uc::ucstring_range_replace_char(m_contents, s, m_selection_end, character);
    set_caret(s + 1);
    if (move_anchor)
        m_anchor = s + 1;
    return finish_edit();
}

void TextFieldWidget::replace_selection(std::string_view text, std::size_t text_length)
{
    const std::size_t s = m_selection_start;
    m_contents = uc::ucstring_range_replace(m_contents, s, m_selection_end, text);
    set_caret(s + text_length);
}

UIHandlerResponse TextFieldWidget::finish_edit()
{
    // Rendered first because recompute_cursor reads the caret positions from this string; the
    // other way round, the caret would be placed by the old glyphs. Callers must have set the
    // selection for the new contents already.
    render_contents();
    recompute_cursor();
    return make_type_action_ui_handler_response();
}

UIHandlerResponse TextFieldWidget::move_caret()
{
    recompute_cursor();
    return UIHandlerResponse::handled();
}

UIHandlerResponse TextFieldWidget::make_type_action_ui_handler_response() const
{
    // Runs when the answer is evaluated, not here. The lambda shares ownership of the action, so
    // it stays alive until then even if the field lets go of it.
    return UIHandlerResponse::action([action = m_type_action] { return (*action)(); });
}

UIHandlerResponse TextFieldWidget::make_submit_action_ui_handler_response() const
{
    return UIHandlerResponse::action([action = m_submit_action] { return (*action)(); });
}

void TextFieldWidget::describe(WidgetDescription& out) const
{
    // The box colour, as drawn: it tells a focused field from an invalid one.
    const ChromeColors& palette = get_chrome_colors();
    // The same conditions as in draw; the two must change together for the description to match
    // the screen.
    const bool active = m_editable && m_focused;
    out.kind = m_editable ? "text field" : "text field read-only";
    out.text = m_contents;
    out.color = !active ? palette[BOX_COLOR] : palette[m_invalid ? INVALID_BOX_COLOR : FOCUSED_BOX_COLOR];
}

} // namespace zqxp::xplane_ui::widgets
