// The text field on the real fonts, with OpenGL recorded and an in-memory clipboard: the key
// tables, caret and selection, the mouse, the blink on a fake clock, the looks, the sizes and
// cut, copy and paste.
#include "simhost/display.h"
#include "simhost/testing/host_test.h"
#include "zqgeometry/ucstring.h"
#include "zqxp/clipboard/memory_clipboard.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"
#include "zqxp/xplane_ui/style.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/text_field.h"
#include "zqxp/xplane_ui/window.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zqxp::xplane_ui::widgets {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Kind = UIHandlerResponse::Kind;
using Ends = std::pair<std::size_t, std::size_t>;
using Selection = std::tuple<std::size_t, std::size_t, std::size_t>; // start, end, anchor

constexpr int DOWN = KEY_FLAG_DOWN;
constexpr int UP = KEY_FLAG_UP;
constexpr int SHIFT = KEY_FLAG_SHIFT;
constexpr int CONTROL = KEY_FLAG_CONTROL;
constexpr int OPTION = KEY_FLAG_OPTION;

// The size, blink and paste rules alone.
TEST(TextFieldRules, MinimumSizeFollowsThePlaceholder)
{
    struct Case {
        const char* name;
        SizeF32 placeholder;
        SizeU32 fixed;
        SizeU32 expected;
    };
    const Case cases[] = {
        { "a rendered placeholder", { 44.3f, 16.4f }, { 0, 0 }, { 61, 30 } },
        { "the search window's fixed width", { 44.3f, 16.4f }, { 80, 0 }, { 80, 30 } },
        { "the editors' fixed minimum, smaller", { 44.3f, 16.4f }, { 90, 2 }, { 90, 30 } },
        { "an empty placeholder is at least 10 wide", { 0.0f, 17.0f }, { 0, 0 }, { 26, 31 } },
        { "a half rounds away from zero", { 9.2f, 16.5f }, { 0, 0 }, { 26, 31 } },
        { "a fixed height above the text's", { 44.3f, 16.4f }, { 0, 40 }, { 61, 40 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_field_min_size(c.placeholder, c.fixed), c.expected);
    }
}

TEST(TextFieldRules, CaretBlinksTwoThirdsOfASecondOnAndOff)
{
    struct Case {
        float since_move;
        bool shown;
    };
    // The caret moved at 10.0 s: shown at 10.5, hidden at 11.0, shown again at 11.4.
    const Case cases[] = {
        { 0.0f, true },  { 0.5f, true },   { 0.66f, true },
        { 1.0f, false }, { 1.3f, false },  { 1.4f, true },
        { 2.0f, false }, { -0.5f, true },  { -1.0f, false },
        { std::numeric_limits<float>::quiet_NaN(), true },
        { 1e30f, false }, // saturates at the largest 32-bit phase, which is odd
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} s after the move", c.since_move));
        EXPECT_EQ(caret_shown(c.since_move), c.shown);
    }
}

TEST(TextFieldRules, AClickTakesTheNearestBoundaryTheFirstOnTies)
{
    const std::vector<float> carets { 0.0f, 10.0f, 20.0f };
    struct Case {
        float offset;
        std::size_t boundary;
    };
    for (const Case c : { Case { -3, 0 }, Case { 5, 0 }, Case { 6, 1 }, Case { 15, 1 }, Case { 16, 2 }, Case { 1000, 2 } }) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(nearest_boundary(carets, c.offset), c.boundary);
    }
}

TEST(TextFieldRules, PastedTextIsMadeValidOneLineAndCutAtACharacterBoundary)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t max_bytes;
        std::string expected;
    };
    const Case cases[] = {
        { "valid text as it is", "ab ç→", 100, "ab ç→" },
        // The field is one line, and a NUL would end a byte value early where it is written.
        { "NULs dropped", std::string("N123\0\0AB", 8), 100, "N123AB" },
        { "line breaks, tabs, other control characters and DEL dropped", "a\r\nb\tc\x01\x1f\x7f" "d\n", 100,
          "abcd" },
        { "dropped characters take no room", "\n\n\nab", 2, "ab" },
        { "an ill-formed byte", "a\xff" "b", 100, "a\xEF\xBF\xBD" "b" },
        { "a sequence cut short", "x\xE2\x86", 100, "x\xEF\xBF\xBD" },
        { "cut before a character that would not fit", "aé", 2, "a" },
        { "cut exactly at the limit", "aé", 3, "aé" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pasted_text(c.text, c.max_bytes), c.expected);
    }
    const std::string huge(200'000, 'q');
    EXPECT_EQ(pasted_text(huge).size(), 64u * 1024u);
}

class TextField : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 1.0f));
        field = TextFieldWidget::create_with_clipboard(clip.handle);
        auto& f = mut();
        f.set_clock([this] { return clock; });
        f.set_type_action([this] {
            ++typed;
            return UIHandlerResponse::handled();
        });
        f.set_submit_action([this] {
            ++submitted;
            return UIHandlerResponse::handled();
        });
        f.set_bounds(BOUNDS);
        f.recompute_layout();
        gl.clear_calls();
    }
    void TearDown() override
    {
        field.reset();
        font::release_fonts();
        HostTest::TearDown();
    }

    // The field, borrowed for the rest of the full expression.
    TextFieldWidget& mut()
    {
        borrowed.reset();
        return *borrowed.emplace(std::move(*field->try_borrow_mut()));
    }

    // Contents with the anchor at `anchor` and the pointer dragged to `other`, as the mouse
    // does it: the selection runs between the two.
    void place(std::string_view contents, std::size_t anchor, std::size_t other)
    {
        auto& f = mut();
        f.set_contents(contents);
        (void)f.left_click(x_of(anchor), 10, MouseStatus::Down);
        if (other != anchor)
            (void)f.left_click(x_of(other), 10, MouseStatus::Drag);
    }
    // The x of a click that lands on boundary k.
    std::int32_t x_of(std::size_t k)
    {
        const float caret = mut().contents_string().caret_position(k) - mut().scroll_offset();
        return BOUNDS.left + 2 + static_cast<std::int32_t>(std::lround(caret));
    }
    static std::size_t uc_length(std::string_view text) { return zqgeometry::ucstring::ucstring_len(text); }
    // Where the caret line is drawn now.
    float caret_x() { return gl.floats(mut().caret().buffer()).at(0); }
    // Sends a key and evaluates the answer; returns its kind.
    Kind key(int flags, std::uint8_t virtual_key, char32_t character = 0)
    {
        UIHandlerResponse response = mut().key_press(character, flags, virtual_key);
        borrowed.reset();
        const Kind kind = response.kind();
        (void)std::move(response).evaluate();
        return kind;
    }
    Kind run(UIHandlerResponse response)
    {
        borrowed.reset();
        const Kind kind = response.kind();
        (void)std::move(response).evaluate();
        return kind;
    }

    // Whether the last draw bound this buffer, and the colour set last before it.
    bool drew(GLuint buffer) const
    {
        return std::ranges::find(gl.calls(), fmt::format("glBindBuffer(34962, {})", buffer)) != gl.calls().end();
    }
    std::string colour_of(GLuint buffer) const
    {
        std::string colour;
        for (const auto& call : gl.calls()) {
            if (call.starts_with("glColor"))
                colour = call;
            if (call == fmt::format("glBindBuffer(34962, {})", buffer))
                return colour;
        }
        return "not drawn";
    }
    static std::string rgba(const ChromeColor& c) { return fmt::format("glColor4f({}, {}, {}, 1)", c[0], c[1], c[2]); }
    static std::string rgb(const ChromeColor& c) { return fmt::format("glColor3f({}, {}, {})", c[0], c[1], c[2]); }
    void draw()
    {
        gl.clear_calls();
        mut().draw(BOUNDS);
    }

    static constexpr RectI32 BOUNDS { 100, 230, 300, 200 };
    testing::GlRecorder gl;
    testing::LogCapture log;
    clipboard::MemoryClipboardHandles clip;
    std::optional<support::Shared<TextFieldWidget>> field;
    std::optional<support::RefMut<TextFieldWidget>> borrowed;
    float clock = 10.0f;
    int typed = 0;
    int submitted = 0;
};

TEST_F(TextField, KeyTables)
{
    struct Key {
        int flags;
        std::uint8_t virtual_key;
        char32_t character = 0;
    };
    struct Case {
        const char* name;
        std::string contents;
        std::size_t anchor, other; // the selection the mouse made
        std::vector<Key> keys;
        Kind last_answer;
        std::string expected;
        std::size_t start, end, anchor_after;
        int typed = 0, submitted = 0;
    };
    const Case cases[] = {
        { "Backspace", "abc", 3, 3, { { DOWN, vk::BACK } }, Kind::Action, "ab", 2, 2, 3, 1 },
        { "Backspace at 0 still answers the type action", "ab", 0, 0, { { DOWN, vk::BACK } }, Kind::Action, "ab", 0,
          0, 0, 1 },
        { "Backspace deletes the selection", "abcdef", 1, 4, { { DOWN, vk::BACK } }, Kind::Action, "aef", 1, 1, 1, 1 },
        { "typing replaces the selection", "abcdef", 1, 4, { { DOWN, 0x58, U'x' } }, Kind::Action, "axef", 2, 2, 2,
          1 },
        { "Left ends a selection at its start", "abcdef", 1, 4, { { DOWN, vk::LEFT } }, Kind::Handled, "abcdef", 1, 1,
          1 },
        { "Right ends it at its end", "abcdef", 1, 4, { { DOWN, vk::RIGHT } }, Kind::Handled, "abcdef", 4, 4, 1 },
        { "Left and Right stop at the ends", "ab", 0, 0, { { DOWN, vk::LEFT }, { DOWN, vk::END }, { DOWN, vk::RIGHT } },
          Kind::Handled, "ab", 2, 2, 2 },
        { "Shift+Left twice, Shift+End, Home", "abcdef", 2, 2,
          { { DOWN | SHIFT, vk::LEFT }, { DOWN | SHIFT, vk::LEFT } }, Kind::Handled, "abcdef", 0, 2, 2 },
        { "... then Shift+End selects to the end", "abcdef", 2, 2,
          { { DOWN | SHIFT, vk::LEFT }, { DOWN | SHIFT, vk::LEFT }, { DOWN | SHIFT, vk::END } }, Kind::Handled,
          "abcdef", 0, 6, 2 },
        { "... and Home drops the selection", "abcdef", 2, 2,
          { { DOWN | SHIFT, vk::LEFT }, { DOWN | SHIFT, vk::END }, { DOWN, vk::HOME } }, Kind::Handled, "abcdef", 0,
          0, 0 },
        { "Page Down and Down go to the end too", "abc", 0, 0, { { DOWN, vk::NEXT } }, Kind::Handled, "abc", 3, 3, 3 },
        { "Shift+Page Up keeps the end", "abcd", 1, 3, { { DOWN | SHIFT, vk::PRIOR } }, Kind::Handled, "abcd", 0, 3,
          1 },
        { "Delete removes the character at the caret", "abc", 1, 1, { { DOWN, vk::DELETE } }, Kind::Action, "ac", 1, 1,
          1, 1 },
        { "Delete at the end changes nothing but answers", "abc", 3, 3, { { DOWN, vk::DELETE } }, Kind::Action, "abc",
          3, 3, 3, 1 },
        { "Shift+Delete moves the anchor to the caret", "abcdef", 1, 4, { { DOWN | SHIFT, vk::DELETE } }, Kind::Action,
          "aef", 1, 1, 1, 1 },
        { "Shift+letter types without moving the anchor", "ab", 1, 1, { { DOWN | SHIFT, 0x51, U'Q' } }, Kind::Action,
          "aQb", 2, 2, 1, 1 },
        { "Return submits", "ab", 1, 1, { { DOWN, vk::RETURN, 13 } }, Kind::Action, "ab", 1, 1, 1, 0, 1 },
        { "Enter and numpad Enter submit", "ab", 1, 1, { { DOWN, vk::ENTER }, { DOWN, vk::NUMPAD_ENTER } },
          Kind::Action, "ab", 1, 1, 1, 0, 2 },
        { "Shift+Return is not the field's", "ab", 1, 1, { { DOWN | SHIFT, vk::RETURN, 13 } }, Kind::NotHandled, "ab",
          1, 1, 1 },
        { "Escape is not the field's", "ab", 1, 1, { { DOWN, vk::ESCAPE, 27 } }, Kind::NotHandled, "ab", 1, 1, 1 },
        { "a key up does nothing", "ab", 1, 1, { { UP, vk::BACK, 8 } }, Kind::Handled, "ab", 1, 1, 1 },
        { "a typed key's up does nothing", "ab", 1, 1, { { UP, 0x58, U'x' } }, Kind::Handled, "ab", 1, 1, 1 },
        { "Control+Shift+C is not the field's", "ab", 0, 2, { { DOWN | CONTROL | SHIFT, vk::C } }, Kind::NotHandled,
          "ab", 0, 2, 0 },
        { "Option+A is not the field's", "ab", 1, 1, { { DOWN | OPTION, vk::A, U'a' } }, Kind::NotHandled, "ab", 1, 1,
          1 },
        { "Control with another key is not the field's", "ab", 1, 1, { { DOWN | CONTROL, 0x5A, U'z' } },
          Kind::NotHandled, "ab", 1, 1, 1 },
        { "Control+A selects all", "abc", 1, 1, { { DOWN | CONTROL, vk::A, 1 } }, Kind::Handled, "abc", 0, 3, 1 },
        // Characters that print nothing: the host reports 0 or a control code for them.
        { "a NUL key inserts nothing", "ab", 1, 1, { { DOWN, 0x70, 0 } }, Kind::Handled, "ab", 1, 1, 1 },
        { "a control code inserts nothing, even over a selection", "abc", 0, 2, { { DOWN, 0x30, 0x1F } },
          Kind::Handled, "abc", 0, 2, 0 },
        { "DEL inserts nothing", "ab", 1, 1, { { DOWN, 0x2F, 0x7F } }, Kind::Handled, "ab", 1, 1, 1 },
        { "a key byte of 0x80 or more enters as that code point", "ab", 1, 1, { { DOWN, 0x45, 0xE9 } }, Kind::Action,
          "a\xC3\xA9" "b", 2, 2, 2, 1 },
        { "editing counts characters, not bytes", "é→z", 2, 2, { { DOWN, vk::BACK } }, Kind::Action, "éz", 1, 1, 2,
          1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.contents, c.anchor, c.other);
        typed = submitted = 0;
        Kind answer = Kind::Handled;
        for (const Key& k : c.keys)
            answer = key(k.flags, k.virtual_key, k.character);
        EXPECT_EQ(answer, c.last_answer);
        auto& f = mut();
        EXPECT_EQ(f.contents(), c.expected);
        EXPECT_EQ(f.selection_start(), c.start);
        EXPECT_EQ(f.selection_end(), c.end);
        EXPECT_EQ(f.anchor(), c.anchor_after);
        EXPECT_EQ(typed, c.typed);
        EXPECT_EQ(submitted, c.submitted);
        EXPECT_EQ(f.caret_start_x(), f.contents_string().caret_position(c.start));
        EXPECT_EQ(f.caret_end_x(), f.contents_string().caret_position(c.end));
        borrowed.reset();
    }
}

TEST_F(TextField, TheActionsRunOnlyOnceTheFieldIsReleased)
{
    mut().set_type_action([this] {
        EXPECT_TRUE(field->try_borrow_mut().has_value()) << "the type action can take the field";
        return UIHandlerResponse::handled();
    });
    EXPECT_EQ(key(DOWN, 0x41, U'a'), Kind::Action);
    EXPECT_EQ(mut().contents(), "a");
}

TEST_F(TextField, AFieldThatIsNotEditableTakesNoKeyAndNoFocus)
{
    auto& f = mut();
    f.set_contents("abc");
    f.set_editable(false);
    EXPECT_FALSE(f.accepts_keyboard_focus());
    EXPECT_FALSE(f.next_keyboard_focus());
    EXPECT_FALSE(f.previous_keyboard_focus());
    EXPECT_FALSE(f.has_keyboard_focus());
    for (const int flags : { DOWN, UP, DOWN | CONTROL })
        EXPECT_EQ(f.key_press(U'x', flags, vk::A).kind(), Kind::NotHandled);
    // Given the focus anyway, it holds it, but still answers no key.
    f.give_keyboard_focus();
    EXPECT_TRUE(f.has_keyboard_focus());
    EXPECT_EQ(f.key_press(U'x', DOWN, 0x58).kind(), Kind::NotHandled);
    EXPECT_EQ(f.contents(), "abc");
    // A click still moves the selection; it is simply not drawn.
    (void)f.left_click(x_of(1), 10, MouseStatus::Down);
    EXPECT_EQ(f.selection_start(), 1u);
    draw();
    EXPECT_EQ(colour_of(f.background().buffer()), rgba(get_chrome_colors()[15]));
    EXPECT_FALSE(drew(f.caret().buffer()));
    EXPECT_EQ(colour_of(f.contents_string().vertex_buffer()), rgb(get_chrome_colors()[16]));
    // A focus walk passes on from it, and takes the focus it was left holding: the keys then
    // reach the widget the walk goes to, not this one.
    EXPECT_FALSE(f.next_keyboard_focus());
    EXPECT_FALSE(f.has_keyboard_focus());

    // An editable field: a focus walk enters it on one step and leaves it on the next.
    f.set_editable(true);
    f.remove_keyboard_focus();
    EXPECT_TRUE(f.next_keyboard_focus());
    EXPECT_FALSE(f.previous_keyboard_focus());
    EXPECT_FALSE(f.has_keyboard_focus());
}

TEST_F(TextField, MouseSelectsFromTheAnchor)
{
    auto& f = mut();
    f.set_contents("abcdefgh");
    (void)f.left_click(x_of(5), 10, MouseStatus::Down);
    (void)f.left_click(x_of(2), 10, MouseStatus::Drag);
    EXPECT_EQ(Selection(f.selection_start(), f.selection_end(), f.anchor()), Selection(2, 5, 5));
    (void)f.left_click(x_of(7), 10, MouseStatus::Up);
    EXPECT_EQ(Selection(f.selection_start(), f.selection_end(), f.anchor()), Selection(5, 7, 5));

    // Left of the text, the first boundary; past it, the last.
    (void)f.left_click(BOUNDS.left - 50, 10, MouseStatus::Down);
    EXPECT_EQ(f.selection_start(), 0u);
    EXPECT_EQ(f.left_click(BOUNDS.right + 50, 10, MouseStatus::Down).kind(), Kind::Handled);
    EXPECT_EQ(f.selection_start(), 8u);
}

TEST_F(TextField, CaretAndSelectionGeometry)
{
    auto& f = mut();
    f.set_placeholder("Search");
    f.set_contents("abcdef");
    (void)f.left_click(x_of(2), 10, MouseStatus::Down);
    const float h = std::round(f.placeholder_string().height());
    const float x2 = f.contents_string().caret_position(2);
    // The caret one pixel right of the boundary, the line's height above the bottom inset.
    EXPECT_EQ(gl.floats(f.caret().buffer()),
              (std::vector<float> { 100 + 8 + x2 + 1, 200 + 7 + h, 100 + 8 + x2 + 1, 200 + 7 }));
    EXPECT_EQ(f.caret().point_count(), 2u);

    (void)f.left_click(x_of(4), 10, MouseStatus::Drag);
    const float x4 = f.contents_string().caret_position(4);
    const float top = 200 + 7 + h;
    EXPECT_EQ(gl.floats(f.selection().buffer()),
              (std::vector<float> { 108 + x4 + 1, top, 0, 108 + x4 + 1, 207, 0, 108 + x2, top, 0, 108 + x2, 207, 0 }));
    EXPECT_EQ(gl.floats(f.background().buffer()).size(), 14u * 3u);
}

TEST_F(TextField, CaretBlinksOnTheFieldsClock)
{
    auto& f = mut();
    f.give_keyboard_focus();
    f.set_contents("abc");
    (void)f.left_click(x_of(1), 10, MouseStatus::Down); // moves the caret at 10.0 s
    EXPECT_EQ(f.blink_start(), 10.0f);
    const GLuint caret = f.caret().buffer();
    struct Frame {
        float at;
        bool shown;
    };
    for (const Frame frame : { Frame { 10.5f, true }, Frame { 11.0f, false }, Frame { 11.4f, true } }) {
        SCOPED_TRACE(frame.at);
        clock = frame.at;
        draw();
        EXPECT_EQ(drew(caret), frame.shown);
    }

    // A layout pass in the hidden half moves the caret with the field, still hidden; the next
    // move rebuilds it and shows it at once.
    clock = 11.0f;
    const std::vector<float> before = gl.floats(caret);
    f.set_bounds({ 0, 130, 200, 100 });
    f.recompute_layout();
    EXPECT_FLOAT_EQ(gl.floats(caret).at(0), before.at(0) - 100);
    draw();
    EXPECT_FALSE(drew(caret));
    EXPECT_EQ(key(DOWN, vk::RIGHT), Kind::Handled);
    auto& g = mut();
    EXPECT_EQ(g.blink_start(), 11.0f);
    EXPECT_NE(gl.floats(caret).at(0), before.at(0) - 100);
    draw();
    EXPECT_TRUE(drew(caret));
}

TEST_F(TextField, LooksFollowFocusValidityAndContents)
{
    const ChromeColors& p = get_chrome_colors();
    auto& f = mut();
    f.set_placeholder("Search");
    // New: the placeholder in 16 on 15.
    draw();
    EXPECT_EQ(colour_of(f.background().buffer()), rgba(p[15]));
    EXPECT_EQ(colour_of(f.placeholder_string().vertex_buffer()), rgb(p[16]));
    EXPECT_FALSE(drew(f.caret().buffer()));

    // Focused: invalid from the start, so the error box; the placeholder goes. (The caret has
    // not moved since 0 s: its blink is in a shown half at 0.5 s.)
    f.give_keyboard_focus();
    clock = 0.5f;
    draw();
    EXPECT_EQ(colour_of(f.background().buffer()), rgba(p[20]));
    EXPECT_FALSE(drew(f.placeholder_string().vertex_buffer()));
    EXPECT_EQ(colour_of(f.caret().buffer()), "glColor3f(0, 0, 0)");

    f.set_invalid(false);
    f.set_contents("abc");
    f.select_all();
    draw();
    EXPECT_EQ(colour_of(f.background().buffer()), rgba(p[18]));
    EXPECT_EQ(colour_of(f.selection().buffer()), rgba(p[21]));
    EXPECT_FALSE(drew(f.caret().buffer()));
    EXPECT_EQ(colour_of(f.contents_string().vertex_buffer()), rgb(p[19]));
    // Drawing uploads nothing.
    EXPECT_THAT(gl.calls(), Not(Contains(HasSubstr("glBufferData"))));
}

// 70 "W"s once ran 540 pixels past a 300-pixel field, over its neighbours.
TEST_F(TextField, ALongTextScrollsToKeepTheCaretInView)
{
    auto& f = mut();
    f.give_keyboard_focus();
    f.set_contents(std::string(70, 'W'));
    const float room = float(BOUNDS.right - BOUNDS.left) - 16; // the box less 8 on each side
    ASSERT_GT(f.contents_string().caret_position(70), 2 * room);
    // The text's end at the room's right edge.
    auto at_end = [&] {
        auto& g = mut();
        return g.contents_string().caret_position(uc_length(g.contents())) - room;
    };
    enum class Scroll { AtEnd, Same, Zero };
    struct Step {
        const char* name;
        int flags;
        std::uint8_t key;
        Scroll scroll;
    };
    const Step steps[] = {
        { "End", DOWN, vk::END, Scroll::AtEnd },
        { "Left, still in view", DOWN, vk::LEFT, Scroll::Same },
        { "Backspace: no room left empty on the right", DOWN, vk::BACK, Scroll::AtEnd },
        { "Home", DOWN, vk::HOME, Scroll::Zero },
        { "Shift+End: the end moved, and shows", DOWN | SHIFT, vk::END, Scroll::AtEnd },
        { "End", DOWN, vk::END, Scroll::AtEnd },
    };
    float scroll = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (void)key(step.flags, step.key);
        const float expected = step.scroll == Scroll::AtEnd ? at_end() : step.scroll == Scroll::Same ? scroll : 0.0f;
        auto& g = mut();
        EXPECT_FLOAT_EQ(g.scroll_offset(), expected);
        scroll = g.scroll_offset();
        if (g.selection_start() != g.selection_end())
            continue;
        const float x = float(BOUNDS.left) + 8 + g.contents_string().caret_position(g.selection_start()) - scroll + 1;
        EXPECT_FLOAT_EQ(caret_x(), x);
        EXPECT_GE(x, float(BOUNDS.left) + 8);
        EXPECT_LE(x, float(BOUNDS.right) - 8 + 1);
    }
    // Shift+Left moves the selection's start, which the view follows to the left; clicks land
    // on the text where it is drawn, and a drag past the left edge scrolls to where it is.
    for (int i = 0; i < 20; ++i)
        (void)key(DOWN | SHIFT, vk::LEFT);
    EXPECT_FLOAT_EQ(mut().scroll_offset(), mut().contents_string().caret_position(49));
    (void)mut().left_click(x_of(60), 10, MouseStatus::Down);
    EXPECT_EQ(mut().selection_start(), 60u);
    (void)mut().left_click(x_of(30), 10, MouseStatus::Drag);
    EXPECT_EQ(Ends(mut().selection_start(), mut().selection_end()), Ends(30, 60));
    EXPECT_FLOAT_EQ(mut().scroll_offset(), mut().contents_string().caret_position(30));

    // In a field wide enough for all of it the text shows from its start again, the caret
    // line with it.
    (void)key(DOWN, vk::END);
    mut().set_bounds({ 100, 230, 1300, 200 });
    mut().recompute_layout();
    EXPECT_FLOAT_EQ(mut().scroll_offset(), 0.0f);
    EXPECT_FLOAT_EQ(caret_x(), 108 + mut().contents_string().caret_position(69) + 1);
}

TEST_F(TextField, TheTextIsClippedToTheBoxWithinAClipAroundIt)
{
    auto& f = mut();
    f.set_contents(std::string(70, 'W'));
    draw();
    const auto& calls = gl.calls();
    auto at = [&](std::string_view call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    // The published view of a host without OpenGL is the desktop's, origin 0: the box less 4
    // on each side, the text between the clip's start and its end.
    const auto text = at(fmt::format("glBindBuffer(34962, {})", f.contents_string().vertex_buffer()));
    ASSERT_LT(at("glScissor(104, 200, 192, 30)"), text) << ::testing::PrintToString(calls);
    EXPECT_LT(at("glEnable(3089)"), text);
    EXPECT_LT(text, at("glDisable(3089)"));
    ASSERT_LT(at("glDisable(3089)"), calls.size());
    EXPECT_LT(at(fmt::format("glBindBuffer(34962, {})", f.background().buffer())), at("glEnable(3089)"))
        << "the box itself is not clipped";

    // In a scroll container scrolled by 8: the field's clip moves with the content, is held
    // within the container's, and the container's clip is in force again after it.
    borrowed.reset();
    auto scroll = ScrollContainer::with_contents(*field);
    ASSERT_TRUE(scroll) << scroll.error().full();
    auto c = *scroll->try_borrow_mut();
    c->set_bounds({ 100, 230, 300, 210 });
    c->recompute_layout();
    (void)c->scroll(150, 220, -1);
    ASSERT_EQ(c->scroll_offset(), 8);
    gl.clear_calls();
    c->draw({ 100, 230, 300, 210 });
    const auto field_clip = at("glScissor(104, 210, 182, 20)");
    ASSERT_LT(field_clip, calls.size()) << ::testing::PrintToString(calls);
    EXPECT_LT(at("glScissor(100, 210, 190, 20)"), field_clip);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glScissor(100, 210, 190, 20)"), 2) << "put back";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glEnable(3089)"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDisable(3089)"), 1);
}

TEST_F(TextField, TheSelectionFollowsTheTextAfterAFontChange)
{
    place("abcdef", 1, 4);
    ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 2.0f));
    auto& f = mut();
    f.font_changed();
    f.recompute_layout();
    const float x1 = f.contents_string().caret_position(1);
    const float x4 = f.contents_string().caret_position(4);
    EXPECT_FLOAT_EQ(f.caret_start_x(), x1);
    EXPECT_FLOAT_EQ(f.caret_end_x(), x4);
    const std::vector<float> rect = gl.floats(f.selection().buffer());
    ASSERT_EQ(rect.size(), 12u);
    EXPECT_FLOAT_EQ(rect[0], 108 + x4 + 1);
    EXPECT_FLOAT_EQ(rect[6], 108 + x1);
}

TEST_F(TextField, SizesComeFromThePlaceholderNotTheContents)
{
    auto& f = mut();
    const float line = font::with_font(font::FontSize::Main, [](const font::ZQXPFont& font) {
        return font.single_line_height();
    });
    const auto line_px = static_cast<std::uint32_t>(std::lround(line));
    // Empty, the placeholder is one line high.
    EXPECT_EQ(f.get_size_constraints().min_size, (SizeU32 { 26, line_px + 14 }));
    f.set_contents("a long text that does not widen the field");
    EXPECT_EQ(f.get_size_constraints().min_size, (SizeU32 { 26, line_px + 14 }));
    f.set_placeholder("Search");
    EXPECT_EQ(f.get_size_constraints().min_size.width,
              static_cast<std::uint32_t>(std::ceil(f.placeholder_string().width())) + 16);
    EXPECT_FALSE(f.has_layout_changed()) << "owners set the placeholder before the first layout";
    f.set_min_size({ 400, 0 });
    EXPECT_EQ(f.get_size_constraints(), (SizeConstraints { .min_size = { 400, line_px + 14 } }));
    f.font_changed();
    EXPECT_TRUE(f.has_layout_changed());
}

TEST_F(TextField, CutCopyAndPaste)
{
    auto& fake = **clip.fake.try_borrow_mut();
    place("abcdef", 1, 4);
    mut().copy();
    EXPECT_EQ(fake.text, "bcd");

    // Cut with nothing selected leaves the clipboard alone.
    place("xyz", 1, 1);
    EXPECT_EQ(run(mut().cut()), Kind::Handled);
    EXPECT_EQ(fake.writes, 1);
    mut().copy();
    EXPECT_EQ(fake.writes, 1);

    place("abcdef", 1, 4);
    EXPECT_EQ(key(DOWN | CONTROL, vk::X), Kind::Action);
    EXPECT_EQ(fake.text, "bcd");
    EXPECT_EQ(mut().contents(), "aef");
    EXPECT_EQ(mut().selection_end(), 1u);
    EXPECT_EQ(typed, 1);

    fake.text = "ab";
    place("xyz", 1, 2);
    EXPECT_EQ(key(DOWN | CONTROL, vk::V), Kind::Action);
    EXPECT_EQ(mut().contents(), "xabz");
    EXPECT_EQ(Ends(mut().selection_start(), mut().selection_end()), Ends(3, 3));

    // An empty text deletes the selection; a long one is cut to 64 KiB, ill-formed bytes
    // read as U+FFFD.
    fake.text = "";
    place("xyz", 0, 2);
    EXPECT_EQ(key(DOWN | CONTROL, vk::V), Kind::Action);
    EXPECT_EQ(mut().contents(), "z");
    fake.text = std::string(100'000, 'w') + "\xff";
    place("", 0, 0);
    EXPECT_EQ(key(DOWN | CONTROL, vk::V), Kind::Action);
    EXPECT_EQ(mut().contents().size(), 64u * 1024u);
    fake.text = "a\xff";
    place("", 0, 0);
    (void)key(DOWN | CONTROL, vk::V);
    EXPECT_EQ(mut().contents(), "a\xEF\xBF\xBD");
    EXPECT_EQ(mut().selection_start(), 2u);
    // Control characters go before the caret is counted.
    fake.text = std::string("N1\0\r\n2", 6);
    place("xy", 1, 1);
    (void)key(DOWN | CONTROL, vk::V);
    EXPECT_EQ(mut().contents(), "xN12y");
    EXPECT_EQ(mut().selection_start(), 4u);
}

TEST_F(TextField, ClipboardFailuresChangeNothing)
{
    auto& fake = **clip.fake.try_borrow_mut();
    fake.read_error = "the owner did not answer";
    fake.write_error = "no connection";
    fake.text = "kept";
    place("abcdef", 1, 4);
    typed = 0;
    EXPECT_EQ(key(DOWN | CONTROL, vk::V), Kind::Handled);
    EXPECT_TRUE(log.contains("ERROR - Error accessing clipboard contents: the owner did not answer"));
    EXPECT_EQ(key(DOWN | CONTROL, vk::X), Kind::Handled);
    EXPECT_EQ(key(DOWN | CONTROL, vk::C), Kind::Handled);
    EXPECT_EQ(log.count("ERROR - Failed to set clipboard contents: no connection"), 2);
    auto& f = mut();
    EXPECT_EQ(f.contents(), "abcdef");
    EXPECT_EQ(Ends(f.selection_start(), f.selection_end()), Ends(1, 4));
    EXPECT_EQ(typed, 0);
    EXPECT_EQ(fake.text, "kept");

    // A clipboard already in use is a failure like any other.
    fake.read_error.reset();
    auto in_use = clip.handle.try_borrow_mut();
    EXPECT_EQ(run(mut().paste()), Kind::Handled);
    EXPECT_TRUE(log.contains("ERROR - Error accessing clipboard contents: the clipboard is in use"));
}

// Keys as the host sends them, through a toolkit window: a NUL and a byte above 0x7F.
TEST_F(TextField, HostKeysThroughAWindow)
{
    borrowed.reset();
    SharedWidget root = *field;
    auto window = window::Window::create_with_decoration_and_layer(1, 1, root);
    window.set_keyboard_focus_to_widget(root);
    simhost::display::press_key(0, 0x70);          // F1: no character
    simhost::display::press_key('a', 0x41);
    simhost::display::press_key(0xE9, 0x45);        // é in Latin-1
    auto& f = mut();
    EXPECT_EQ(f.contents(), "a\xC3\xA9");
    EXPECT_EQ(typed, 2);
}

} // namespace
} // namespace zqxp::xplane_ui::widgets
