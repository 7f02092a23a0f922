// The leaf widgets on the real fonts, with OpenGL recorded: text, buttons, multi-state
// buttons, checkboxes, SVG images, bars and spacers.
#include "simhost/testing/host_test.h"
#include "support/contract.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"
#include "zqxp/xplane_ui/style.h"
#include "zqxp/xplane_ui/widgets/button.h"
#include "zqxp/xplane_ui/widgets/checkbox.h"
#include "zqxp/xplane_ui/widgets/horizontal_bar.h"
#include "zqxp/xplane_ui/widgets/multi_state_button.h"
#include "zqxp/xplane_ui/widgets/spacer.h"
#include "zqxp/xplane_ui/widgets/svg_image.h"
#include "zqxp/xplane_ui/widgets/text.h"

#include <GL/glext.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace zqxp::xplane_ui::widgets {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Kind = UIHandlerResponse::Kind;

// Brings up the host and the real fonts around each test. The recorder is a member, so it exists
// before SetUp loads the fonts and outlives the release of the fonts in TearDown.
class Widgets : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // A fatal assertion: without fonts the widgets have nothing to measure or render with, so
        // the test body must not run.
        ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 1.0f));
        // Drops the calls made while the fonts were loaded. The recorded texture images stay,
        // which is why the image tests count nine textures before their own.
        gl.clear_calls();
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, while the host is still up.
        font::release_fonts();
        HostTest::TearDown();
    }
    // The translation of the n-th string drawn since the calls were cleared.
    std::pair<float, float> drawn_at(std::size_t n = 0) const
    {
        std::size_t seen = 0;
        for (const auto& call : gl.calls()) {
            // The order of the two conditions matters: seen counts only the matrix calls, because
            // the increment is skipped for a call with another name. With n = 1 the first matrix
            // gives 0 != 1 and is passed over, and the second is read.
            if (!call.starts_with("glMultMatrixf(") || seen++ != n)
                continue;
            float m[16];
            std::sscanf(call.c_str(), "glMultMatrixf([%f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %f])",
                        &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12],
                        &m[13], &m[14], &m[15]);
            // OpenGL matrices are stored column by column, so the x and y translation are elements
            // 12 and 13.
            return { m[12], m[13] };
        }
        // ADD_FAILURE rather than FAIL, which returns without a value and so can't be used in a
        // function that returns one. The zero pair then goes to the caller's comparison.
        ADD_FAILURE() << "no string drawn";
        return {};
    }
    const ChromeColors& palette() const { return get_chrome_colors(); }
    testing::GlRecorder gl;
};

// The unrounded width in the Main font. Expectations are built from it, so they follow the loaded
// font, and each test applies the rounding of its own widget: up for texts and checkboxes, to
// nearest for buttons.
float main_width(std::string_view text)
{
    return font::with_font(font::FontSize::Main, [&](const font::ZQXPFont& f) { return f.measure_string(text).width; });
}

TEST_F(Widgets, TextRendersOnlyWhenItsTextOrSizeChanges)
{
    TextWidget text = TextWidget::create();
    EXPECT_EQ(text.get_size_constraints().min_size, (SizeU32 { 0, 0 }));
    EXPECT_TRUE(text.has_layout_changed());
    // Clears the mark that a new widget starts with; otherwise the check after set_text would pass
    // even if set_text marked nothing.
    text.recompute_layout();

    text.set_text("Hello");
    EXPECT_TRUE(text.has_layout_changed());
    EXPECT_EQ(text.get_size_constraints().min_size,
              (SizeU32 { static_cast<std::uint32_t>(std::ceil(main_width("Hello"))), 17 }));
    EXPECT_FALSE(text.get_size_constraints().can_grow_x);
    text.recompute_layout();

    // The same text and the size it already has, Main being the default, must return before
    // rendering: no OpenGL call and no mark.
    gl.clear_calls();
    text.set_text("Hello");
    text.set_font_size(font::FontSize::Main);
    EXPECT_THAT(gl.calls(), IsEmpty());
    EXPECT_FALSE(text.has_layout_changed());

    text.set_font_size(font::FontSize::Large);
    EXPECT_TRUE(text.has_layout_changed());
    EXPECT_THAT(gl.calls(), Contains(HasSubstr("glBufferData")));

    // The minimum counts per axis: 100 is wider than the text, while the height of 0 leaves the
    // text's own.
    text.set_min_size(SizeU32 { 100, 0 });
    EXPECT_EQ(text.get_size_constraints().min_size.width, 100u);
    EXPECT_EQ(text.get_size_constraints().min_size.height, 20u); // 17 px: 1900 + 500 units

    // The string is drawn at the bounds' left and top, so the translation is exactly (10, 50).
    text.set_bounds({ 10, 50, 110, 30 });
    gl.clear_calls();
    text.draw({ 10, 50, 110, 30 });
    EXPECT_EQ(drawn_at(), std::pair(10.0f, 50.0f));
    // An empty text draws nothing at all.
    TextWidget empty = TextWidget::create_with_text("");
    gl.clear_calls();
    empty.draw({ 0, 10, 10, 0 });
    EXPECT_THAT(gl.calls(), IsEmpty());
}

// A text rendered when drawn: sized as one rendered at once, with no buffer until it is drawn,
// and the same string then; a new text or font is measured again and rendered at the next draw.
TEST_F(Widgets, TextRenderedWhenDrawnTouchesOpenGlOnlyThen)
{
    const TextWidget at_once = TextWidget::create_with_text("999:");
    // Counted after the first text was made, so its buffer is included and an equal count later
    // means that the second text added none.
    const std::size_t buffers = gl.live_buffers().size();
    gl.clear_calls();
    TextWidget late = TextWidget::create_with_text("999:", TextWidget::Rendering::WhenDrawn);
    // One size comes from measuring and the other from the rendered string; the two must agree, or
    // a list would shift when its labels are first drawn.
    EXPECT_EQ(late.get_size_constraints(), at_once.get_size_constraints());
    EXPECT_THAT(gl.calls(), IsEmpty());
    EXPECT_EQ(gl.live_buffers().size(), buffers);

    late.set_bounds({ 10, 50, 110, 30 });
    late.draw({ 10, 50, 110, 30 });
    EXPECT_EQ(drawn_at(), std::pair(10.0f, 50.0f));
    EXPECT_EQ(late.font_string().vertex_count(), at_once.font_string().vertex_count());

    // This text has been drawn once and owns a string by now, yet a change must put it back to
    // being measured, with the string rendered again when it is next read.
    late.set_text("1000:");
    late.set_font_size(font::FontSize::Large);
    TextWidget large = TextWidget::create_with_text("1000:");
    large.set_font_size(font::FontSize::Large);
    EXPECT_EQ(late.get_size_constraints(), large.get_size_constraints());
    // Reading the string renders it, just as drawing does; equal vertex counts show that both
    // changes, text and size, reached it.
    EXPECT_EQ(late.font_string().vertex_count(), large.font_string().vertex_count());
}

// Presses, drags and releases per kind: the state after each event and what the answer does.
TEST_F(Widgets, ButtonClicksFollowTheirKind)
{
    // One mouse event and what must hold after it. An empty action means that the answer is a
    // plain Handled and the callback isn't run.
    struct Step {
        MouseStatus status;
        std::optional<bool> action; // called with this value, or not called
        bool pressed;
        bool active;
    };
    struct Case {
        const char* name;
        ButtonKind kind;
        bool enabled;
        std::vector<Step> steps;
    };
    using enum MouseStatus;
    // Momentary reports true on the press and false on the release, and is active in between.
    // Toggle flips on the release and reports its new state. Click reports true on the release and
    // doesn't stay active. A disabled button still tracks the press but reports nothing and keeps
    // its state.
    const Case cases[] = {
        { "momentary", ButtonKind::Momentary, true,
          { { Down, true, true, true }, { Drag, {}, true, true }, { Up, false, false, false } } },
        { "toggle", ButtonKind::Toggle, true,
          { { Down, {}, true, false }, { Up, true, false, true }, { Down, {}, true, true }, { Up, false, false, false } } },
        { "click, released after dragging away", ButtonKind::Click, true,
          { { Down, {}, true, false }, { Drag, {}, true, false }, { Up, true, false, false } } },
        { "disabled momentary", ButtonKind::Momentary, false,
          { { Down, {}, true, false }, { Up, {}, false, false } } },
        { "disabled toggle", ButtonKind::Toggle, false, { { Down, {}, true, false }, { Up, {}, false, false } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonWidget button = ButtonWidget::create(c.kind);
        button.set_enabled(c.enabled);
        std::vector<bool> calls;
        // Holds a reference to calls, which is declared after the button but used only while both
        // are in scope.
        button.set_action([&](bool value) {
            calls.push_back(value);
            return UIHandlerResponse::handled();
        });
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            // Emptied before each step, so the comparison below catches a second call as well as a
            // wrong value.
            calls.clear();
            UIHandlerResponse answer = button.left_click(5, 5, step.status);
            EXPECT_TRUE(calls.empty()) << "the action runs only once the window evaluates the answer";
            EXPECT_EQ(answer.kind(), step.action ? Kind::Action : Kind::Handled);
            // Evaluating consumes the answer, hence the move. It is true for both kinds here: a
            // Handled answer needs no callback, and this callback answers handled.
            EXPECT_TRUE(std::move(answer).evaluate());
            EXPECT_EQ(calls, step.action ? std::vector<bool> { *step.action } : std::vector<bool> {});
            EXPECT_EQ(button.is_pressed(), step.pressed);
            EXPECT_EQ(button.is_active(), step.active);
        }
    }
}

TEST_F(Widgets, ButtonFaceColourFollowsItsState)
{
    const ButtonColors a = button_colors(ButtonStyle::Primary, palette());
    const ButtonColors b = button_colors(ButtonStyle::SecondaryOutlined, palette());
    EXPECT_EQ(a.normal, palette()[4]);
    EXPECT_EQ(b.disabled, palette()[11]);

    ButtonWidget toggle = ButtonWidget::create(ButtonKind::Toggle);
    EXPECT_EQ(toggle.face_color(palette()), a.disabled); // a toggle starts off
    (void)toggle.left_click(1, 1, MouseStatus::Down);
    // The press alone changes the colour; the toggle's state doesn't flip until the release.
    EXPECT_EQ(toggle.face_color(palette()), a.pressed);
    (void)toggle.handle_cursor(1, 1, true);
    EXPECT_EQ(toggle.face_color(palette()), a.pressed); // pressed wins over hovered
    (void)toggle.left_click(1, 1, MouseStatus::Up);
    // The release turned the toggle on, but the cursor is still over it, so hovered wins over the
    // normal colour of an active toggle.
    EXPECT_EQ(toggle.face_color(palette()), a.hovered);
    EXPECT_EQ(toggle.handle_cursor(1, 1, false), xplm_CursorArrow);
    EXPECT_FALSE(toggle.is_hovered());
    EXPECT_EQ(toggle.face_color(palette()), a.normal); // on
    // Disabled wins over on: the toggle is still active, yet it shows the same colour as one that
    // is off.
    toggle.set_enabled(false);
    EXPECT_EQ(toggle.face_color(palette()), a.disabled);
}

TEST_F(Widgets, ButtonLaysOutItsShapesAndCentresItsLabel)
{
    ButtonWidget button = ButtonWidget::create(ButtonKind::Click);
    EXPECT_EQ(button.get_size_constraints().min_size, (SizeU32 { 18, 15 }));
    button.set_label("Search");
    const SizeU32 min = button.get_size_constraints().min_size;
    EXPECT_EQ(min.width, round_to_u32(main_width("Search")) + 18);
    EXPECT_EQ(min.height, 31u);
    // Only the width is raised, to 90; the height of 0 leaves the 31 that the label asks for.
    button.set_min_size({ 90, 0 });
    EXPECT_EQ(button.get_size_constraints().min_size, (SizeU32 { 90, 31 }));

    button.set_style(ButtonStyle::PrimaryOutlined);
    // Exactly the minimum size, 90 by 31, with the top at 60 and the bottom at 29, since y grows
    // upwards.
    button.set_bounds({ 100, 60, 190, 29 });
    button.recompute_layout();
    EXPECT_FALSE(button.has_layout_changed());
    // Cleared after the layout, so what follows is drawing alone and not the upload of the shapes.
    gl.clear_calls();
    button.draw({ 100, 60, 190, 29 });
    const auto& c = gl.calls();
    EXPECT_THAT(c, Contains(fmt::format("glDrawElements({}, 54, {}, 0)", GL_TRIANGLES, GL_UNSIGNED_INT)));
    EXPECT_THAT(c, Contains(fmt::format("glDrawArrays({}, 0, 14)", GL_TRIANGLE_FAN)));
    EXPECT_THAT(c, Contains(fmt::format("glDrawArrays({}, 0, 26)", GL_TRIANGLE_STRIP)));
    // The horizontal offset is rounded to a whole pixel: a label 41 wide gives 24.5, which becomes
    // 25. Vertically the label hangs 8 below the top, 60 - 8 = 52.
    const float offset = std::round((90 - button.label_string().width()) * 0.5f);
    EXPECT_EQ(drawn_at(), std::pair(100 + offset, 52.0f));

    // The same button without an outline: the triangle strip must go, which ties that draw call to
    // the outlined style.
    button.set_style(ButtonStyle::Primary);
    gl.clear_calls();
    button.draw({ 100, 60, 190, 29 });
    EXPECT_THAT(gl.calls(), ::testing::Not(Contains(fmt::format("glDrawArrays({}, 0, 26)", GL_TRIANGLE_STRIP))));
}

TEST_F(Widgets, MultiStateButtonStepsOnReleaseAndWraps)
{
    auto button = MultiStateButtonWidget<int>::create();
    // A new button already has one state with an empty label, so it has a selection and a size
    // before any states are set.
    EXPECT_EQ(button.state_count(), 1u);
    EXPECT_EQ(button.get_size_constraints().min_size, (SizeU32 { 18, 15 }));
    std::vector<int> calls;
    button.set_action([&](const int& value) { calls.push_back(value); });
    button.set_states({ { 10, "All", ButtonStyle::Secondary },
                        { 20, "Changed", ButtonStyle::Primary },
                        { 30, "Changed a lot", ButtonStyle::Primary } });
    // The width comes from the widest label of all the states, not the selected one, so stepping
    // doesn't resize the button.
    EXPECT_EQ(button.label_width(), round_to_u32(main_width("Changed a lot")));
    EXPECT_EQ(button.get_size_constraints().min_size.width, button.label_width() + 18);
    // Choosing a state from code doesn't run the action: calls holds just the value of the later
    // release.
    button.set_selected(2);

    EXPECT_EQ(button.left_click(1, 1, MouseStatus::Down).kind(), Kind::Handled);
    EXPECT_TRUE(button.is_pressed());
    EXPECT_EQ(button.left_click(1, 1, MouseStatus::Drag).kind(), Kind::Handled);
    EXPECT_EQ(button.selected(), 2u);
    EXPECT_EQ(button.left_click(1, 1, MouseStatus::Up).kind(), Kind::Handled);
    // The last of three states is followed by the first: 2 + 1 wraps to 0.
    EXPECT_EQ(button.selected(), 0u);
    EXPECT_EQ(button.selected_value(), 10);
    // Unlike ButtonWidget, this one runs its action inside left_click and answers Handled, so the
    // value is here without evaluating anything.
    EXPECT_EQ(calls, std::vector<int> { 10 });
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(button.face_color(palette()), palette()[8]);

    // Disabled: a press does not press it, a release does not step it but clears a press.
    (void)button.left_click(1, 1, MouseStatus::Down);
    // Disabled between the press and the release: the button must not stay pressed for good, nor
    // step on that release.
    button.set_enabled(false);
    EXPECT_EQ(button.left_click(1, 1, MouseStatus::Down).kind(), Kind::Handled);
    EXPECT_EQ(button.left_click(1, 1, MouseStatus::Up).kind(), Kind::Handled);
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(button.selected(), 0u);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(button.face_color(palette()), palette()[11]);
}

TEST_F(Widgets, MultiStateButtonRefusesAnEmptyStateList)
{
    auto button = MultiStateButtonWidget<bool>::create();
    button.set_states({ { true, "Yes" }, { false, "No" } });
    testing::LogCapture log;
    // A broken contract would abort the test process, so breaches are logged for this one call.
    // Abort is put back straight after, because the setting is global and would leak into other
    // tests.
    support::contract::set_on_breach(support::contract::OnBreach::LogError);
    button.set_states({});
    support::contract::set_on_breach(support::contract::OnBreach::Abort);
    EXPECT_EQ(log.count("ERROR - Contract broken: MultiStateButtonWidget::set_states needs at least one state"), 1);
    // The refused call must leave the old states in place; with an empty list there would be no
    // selected value to return.
    EXPECT_EQ(button.state_count(), 2u);
    (void)button.left_click(1, 1, MouseStatus::Up);
    // The button still works after the refusal: the release stepped it from the first state, true,
    // to the second, false.
    EXPECT_FALSE(button.selected_value());
}

TEST_F(Widgets, CheckboxFlipsOnPressAndReportsThroughItsAction)
{
    CheckboxWidget box = CheckboxWidget::create_with_label("Watch");
    EXPECT_EQ(box.get_size_constraints().min_size,
              (SizeU32 { static_cast<std::uint32_t>(std::ceil(main_width("Watch"))) + 31, 26 }));
    // The default action answers NotHandled.
    UIHandlerResponse first = box.left_click(1, 1, MouseStatus::Down);
    EXPECT_EQ(first.kind(), Kind::Action);
    // The box flips at the press itself, before the answer is evaluated, and keeps its new state
    // even though the action then answers NotHandled.
    EXPECT_TRUE(box.is_checked());
    EXPECT_FALSE(std::move(first).evaluate());

    std::vector<bool> calls;
    box.set_action([&](bool checked) {
        calls.push_back(checked);
        return UIHandlerResponse::handled();
    });
    UIHandlerResponse second = box.left_click(1, 1, MouseStatus::Down);
    // A second press flips it back with no release in between, so every press counts by itself.
    EXPECT_FALSE(box.is_checked());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(std::move(second).evaluate());
    EXPECT_EQ(calls, std::vector<bool> { false });
    // Releases and drags are taken, so they don't reach anything else, but they don't flip the box
    // or carry an action.
    for (MouseStatus status : { MouseStatus::Up, MouseStatus::Drag }) {
        EXPECT_EQ(box.left_click(1, 1, status).kind(), Kind::Handled);
        EXPECT_FALSE(box.is_checked());
    }

    box.set_bounds({ 10, 40, 142, 14 });
    box.recompute_layout();
    box.set_checked(true);
    gl.clear_calls();
    box.draw({ 10, 40, 142, 14 });
    EXPECT_THAT(gl.calls(), Contains(fmt::format("glDrawArrays({}, 0, 6)", GL_TRIANGLE_FAN)));
    // The label starts 26 right of the bounds' left edge, 10 + 26 = 36, which is 5 past the 16
    // wide box that starts at 15.
    EXPECT_EQ(drawn_at(), std::pair(36.0f, 35.0f)); // 40 - floor((26 - 16) / 2)
}

const char* const LOGO = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2080" height="256">
    <rect width="2080" height="256" fill="#3080ff"/></svg>)";

TEST_F(Widgets, SvgImageAsksForItsNaturalSizeUnlessFixed)
{
    auto made = SVGImageWidget::from_svg_text(LOGO);
    ASSERT_TRUE(made) << made.error().full();
    // Moved into an optional so that the test can destroy the widget at a chosen point and look at
    // what it releases.
    std::optional<SVGImageWidget> image(std::move(*made));
    // Overwrites the moved-from widget, so its destructor runs here. If moving left it owning the
    // texture or the buffer, the checks below would work on freed objects.
    made = std::unexpected(support::Error("moved"));
    EXPECT_EQ(image->get_size_constraints().min_size, (SizeU32 { 2080, 256 }));
    image->set_display_size({ 1000, 300 });
    // The larger of the natural and the display size on each axis: 2080 over 1000, and 300 over
    // 256.
    EXPECT_EQ(image->get_size_constraints().min_size, (SizeU32 { 2080, 300 }));
    image->set_fixed_size(SizeU32 { 104, 13 });
    // A fixed size replaces both others instead of competing with them, so it may be smaller than
    // the image.
    EXPECT_EQ(image->get_size_constraints().min_size, (SizeU32 { 104, 13 }));
    ASSERT_EQ(gl.texture_images().size(), 10u); // nine fonts, then the image
    EXPECT_EQ(gl.texture_images().back().width, 2080);
    // The texture keeps its full 2080 pixels however small the image is shown, here 104 wide, so
    // it needs mipmaps and a minifying filter that uses them.
    EXPECT_THAT(gl.calls(), Contains(fmt::format("glGenerateMipmap({})", GL_TEXTURE_2D)));
    EXPECT_THAT(gl.calls(), Contains(fmt::format("glTexParameteri({}, {}, {})", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                                 GL_LINEAR_MIPMAP_LINEAR)));

    image->set_bounds({ 0, 13, 104, 0 });
    EXPECT_TRUE(image->has_layout_changed());
    image->recompute_layout();
    // Four vertices of x, y, z, u, v in strip order: top right, bottom right, top left, bottom
    // left. v is 0 at the top edge, so the image's first row ends up there.
    EXPECT_THAT(gl.floats(image->vertex_buffer()),
                ElementsAre(104, 13, 0, 1, 0, 104, 0, 0, 1, 1, 0, 13, 0, 0, 0, 0, 0, 0, 0, 1));
    image->set_bounds({ 0, 13, 104, 0 });
    EXPECT_FALSE(image->has_layout_changed());

    // Both names are read while the widget still exists; after the reset there is nothing left to
    // ask.
    const auto texture = static_cast<GLuint>(image->texture());
    const GLuint buffer = image->vertex_buffer();
    image.reset();
    EXPECT_THAT(gl.deleted_textures(), Contains(texture));
    EXPECT_FALSE(gl.live_buffers().contains(buffer));
}

TEST_F(Widgets, MalformedSvgMakesNoTextureOrBuffer)
{
    // A copy, so that it can be compared with the set as it is after the failed parse.
    const auto buffers = gl.live_buffers();
    auto image = SVGImageWidget::from_svg_text("<svg");
    ASSERT_FALSE(image);
    EXPECT_FALSE(image.error().message().empty());
    EXPECT_EQ(gl.live_buffers(), buffers);
    // The nine font textures alone: the parse failed before an image was uploaded.
    EXPECT_EQ(gl.texture_images().size(), 9u);
}

TEST_F(Widgets, BarFillsItsBoundsAndSpacerDrawsNothing)
{
    HorizontalBar bar = HorizontalBar::create();
    EXPECT_EQ(bar.get_size_constraints().min_size, (SizeU32 { 1, 1 }));
    bar.set_bounds({ 0, 11, 300, 10 });
    EXPECT_TRUE(bar.has_layout_changed());
    bar.recompute_layout();
    // Four corners of x, y, z, again right before left and top before bottom; the bar is 300 wide
    // and 1 high.
    EXPECT_THAT(gl.floats(bar.buffer()), ElementsAre(300, 11, 0, 300, 10, 0, 0, 11, 0, 0, 10, 0));
    bar.set_bounds({ 0, 11, 300, 10 });
    EXPECT_FALSE(bar.has_layout_changed());
    gl.clear_calls();
    bar.draw({ 0, 11, 300, 10 });
    const ChromeColor& c = palette()[34];
    EXPECT_THAT(gl.calls(), Contains(fmt::format("glColor4f({}, {}, {}, 1)", c[0], c[1], c[2])));

    SpacerWidget spacer = SpacerWidget::create({ 7, 3 });
    EXPECT_EQ(spacer.get_size_constraints().min_size, (SizeU32 { 7, 3 }));
    spacer.set_bounds({ 0, 50, 70, 0 });
    // A spacer has no geometry to rebuild, so new bounds don't mark it, even when they are far
    // larger than its 7 by 3 minimum.
    EXPECT_FALSE(spacer.has_layout_changed());
    gl.clear_calls();
    spacer.draw({ 0, 50, 70, 0 });
    EXPECT_THAT(gl.calls(), IsEmpty());
}

TEST_F(Widgets, FontRebuildReachesTheWidgetsText)
{
    TextWidget text = TextWidget::create_with_text("Value");
    ButtonWidget button = ButtonWidget::create(ButtonKind::Click);
    button.set_label("Value");
    text.recompute_layout();
    button.recompute_layout();
    // Taken before the rebuild, because the same string object is rendered again below.
    const float before = text.font_string().width();
    ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 2.0f));
    // The test passes the change on by hand. Until then the widgets hold strings laid out for the
    // old fonts.
    text.font_changed();
    button.font_changed();
    EXPECT_TRUE(text.has_layout_changed());
    EXPECT_TRUE(button.has_layout_changed());
    // The tolerance leaves room for glyph widths that don't double exactly at the larger scale.
    EXPECT_NEAR(text.font_string().width(), 2 * before, 2.0f);
    // A string that was not rendered again would still name the texture of the font it was made
    // with.
    EXPECT_EQ(text.font_string().texture(), font::MAIN_FONT.get()->texture());
    EXPECT_EQ(button.label_string().texture(), font::MAIN_FONT.get()->texture());
}

} // namespace
} // namespace zqxp::xplane_ui::widgets
