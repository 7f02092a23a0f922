// Rendering through the host's EGL context: what plug-in drawing ends up where, the host's
// decoration, the GL state and view datarefs each draw callback starts from, screenshots.
//
// The draw callbacks call GL the way a plug-in does: through pointers looked up in
// libGL.so.1, which libglvnd dispatches into the host's context.
#include "simhost/tests/display_fixture.h"

#include "simhost/render.h"
#include "simhost/testing/host_test.h"

#include <dlfcn.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace simhost::display::testing {
namespace {

// A plug-in's view of GL.
struct PluginGl {
    void (*Begin)(GLenum);
    void (*End)();
    void (*Vertex2i)(GLint, GLint);
    void (*Color4f)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*Enable)(GLenum);
    void (*BlendFunc)(GLenum, GLenum);
    void (*MatrixMode)(GLenum);
    void (*Translatef)(GLfloat, GLfloat, GLfloat);
    void (*TexEnvi)(GLenum, GLenum, GLint);
    void (*GetFloatv)(GLenum, GLfloat*);
    void (*GetIntegerv)(GLenum, GLint*);
    void (*GetTexEnviv)(GLenum, GLenum, GLint*);
    GLboolean (*IsEnabled)(GLenum);
    void (*ActiveTexture)(GLenum);
    void (*GetBooleanv)(GLenum, GLboolean*);
    void (*Disable)(GLenum);
    void (*Scissor)(GLint, GLint, GLsizei, GLsizei);

    // The table is filled once, on the first call, and shared afterwards. The library handle stays
    // open, so the pointers remain valid for the rest of the run.
    static const PluginGl& get()
    {
        static PluginGl table = [] {
            PluginGl t {};
            void* lib = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
            // Without the library each pointer stays null. RenderTest::SetUp looks for that before
            // a test can call through the table.
            if (!lib)
                return t;
            auto load = [&](auto& slot, const char* name) {
                // The cast takes its type from the slot itself, so one lambda serves each
                // signature in the table. The field's declaration must therefore match the GL
                // function named beside it, since nothing else checks the pair. A symbol that
                // isn't found leaves a null slot.
                slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
            };
            load(t.Begin, "glBegin");
            load(t.End, "glEnd");
            load(t.Vertex2i, "glVertex2i");
            load(t.Color4f, "glColor4f");
            load(t.Enable, "glEnable");
            load(t.BlendFunc, "glBlendFunc");
            load(t.MatrixMode, "glMatrixMode");
            load(t.Translatef, "glTranslatef");
            load(t.TexEnvi, "glTexEnvi");
            load(t.GetFloatv, "glGetFloatv");
            load(t.GetIntegerv, "glGetIntegerv");
            load(t.GetTexEnviv, "glGetTexEnviv");
            load(t.IsEnabled, "glIsEnabled");
            load(t.ActiveTexture, "glActiveTexture");
            load(t.GetBooleanv, "glGetBooleanv");
            load(t.Disable, "glDisable");
            load(t.Scissor, "glScissor");
            return t;
        }();
        return table;
    }
};

// The rectangle is left, top, right, bottom in global boxels, not relative to the window. Right
// and top are exclusive: { 150, 250, 250, 150 } fills columns 150 to 249 and rows 150 to 249. Call
// it inside a draw callback, because it uses whatever matrices and framebuffer are current.
void quad(Rect r, float red, float green, float blue, float alpha = 1.0f)
{
    const auto& gl = PluginGl::get();
    gl.Color4f(red, green, blue, alpha);
    gl.Begin(GL_QUADS);
    gl.Vertex2i(r.left, r.bottom);
    gl.Vertex2i(r.right, r.bottom);
    gl.Vertex2i(r.right, r.top);
    gl.Vertex2i(r.left, r.top);
    gl.End();
}

using Rgb = std::array<unsigned char, 3>;

// Allows 2 steps per channel, because float colours and blending round differently from the
// integer arithmetic behind the expected values. The ASSERT leaves only this helper when there is
// no pixel, so the calling test goes on to its next probe.
void expect_near(std::optional<Rgb> actual, Rgb expected, const char* where)
{
    SCOPED_TRACE(where);
    ASSERT_TRUE(actual.has_value());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((*actual)[i], expected[i], 2) << "channel " << i;
}

Rgb rgb(render::Rgba c) { return { c.r, c.g, c.b }; }

constexpr Rgb BLACK { 0, 0, 0 };
// The colour the tests draw as 0.9, 0.1, 0.1: 0.9 * 255 = 229.5 and 0.1 * 255 = 25.5, each rounded
// up.
constexpr Rgb RED { 230, 26, 26 };

class RenderTest : public DisplayTest {
protected:
    // OpenGL is forced on whatever m_config says. Derived fixtures call this first and then add
    // their own layout, so they must not build a Config from scratch.
    Config config() override
    {
        Config c = m_config;
        c.opengl = true;
        return c;
    }
    void SetUp() override
    {
        // This has to come before the base SetUp and before the test body. A fatal failure in
        // SetUp keeps the body from running, which would otherwise call through null pointers.
        ASSERT_NE(PluginGl::get().Begin, nullptr) << "libGL.so.1 not usable";
        DisplayTest::SetUp();
    }
    Config m_config;
};

TEST_F(RenderTest, PluginQuadLandsOnItsBoxels)
{
    Probe& w = make_window({ 100, 300, 300, 100 });
    w.on_draw = [](Probe&) { quad({ 150, 250, 250, 150 }, 0.9f, 0.1f, 0.1f); };
    draw_frame();
    ASSERT_EQ(w.count("draw"), 1);
    // The host runs the callback in the name of the plug-in that created the window.
    EXPECT_EQ(w.events[0].caller, PLUGIN);
    struct Row {
        const char* name;
        int x, y;
        Rgb expected;
    };
    // Each edge is probed by a pair, the last boxel inside and the first one outside, so a shift
    // of a single boxel in either direction fails. The last row lies inside the window but outside
    // the quad.
    const Row rows[] = {
        { "centre", 200, 200, RED },
        { "first column", 150, 200, RED },
        { "last column", 249, 200, RED },
        { "left of it", 149, 200, BLACK },
        { "right of it", 250, 200, BLACK },
        { "bottom row", 200, 150, RED },
        { "below it", 200, 149, BLACK },
        { "top row", 200, 249, RED },
        { "above it", 200, 250, BLACK },
        { "self-decorated: no background", 120, 120, BLACK },
    };
    for (const auto& row : rows)
        expect_near(pixel(row.x, row.y), row.expected, row.name);
    // The desktop is 1280 boxels wide, so its last column is 1279 and x = 1280 has no pixel to
    // return.
    EXPECT_FALSE(pixel(1280, 10).has_value());
}

TEST_F(RenderTest, HostDrawsTheDecorationUnderThePluginsDrawing)
{
    Probe& framed = make_window({ 400, 600, 700, 400 }, xplm_WindowDecorationRoundRectangle);
    XPLMSetWindowTitle(framed.id, "Search");
    // Half-transparent white: blended over the host's background with SRC_ALPHA.
    framed.on_draw = [](Probe&) {
        XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
        // Covers only the lower right part of the client area, x 600 to 699 and y 400 to 499. That
        // leaves (450, 450) as plain background and puts (650, 450) under the blend.
        quad({ 600, 500, 700, 400 }, 1.0f, 1.0f, 1.0f, 0.5f);
    };
    Probe& bare = make_window({ 800, 600, 1000, 400 }, xplm_WindowDecorationNone);
    draw_frame();
    EXPECT_EQ(framed.count("draw"), 1);
    EXPECT_EQ(bare.count("draw"), 1);

    auto bg = render::WINDOW_BACKGROUND;
    // With alpha 0.5 over white, each channel becomes 0.5 * 255 + 0.5 * background, the mean of
    // the two. A background channel of 40 would give (40 + 255) / 2 = 147. The sum is done in int,
    // so it can't overflow a byte, and the truncated half is within expect_near's tolerance.
    Rgb blended { static_cast<unsigned char>((bg.r + 255) / 2), static_cast<unsigned char>((bg.g + 255) / 2),
                  static_cast<unsigned char>((bg.b + 255) / 2) };
    expect_near(pixel(450, 450), rgb(render::WINDOW_BACKGROUND), "client background");
    expect_near(pixel(650, 450), blended, "plug-in drawing blended over it");
    // The decoration lies outside the client rectangle: x = 397 is left of the window's left edge
    // at 400, and the title bar probe at y = 610 is above its top edge at 600.
    expect_near(pixel(397, 450), rgb(render::WINDOW_FRAME), "frame");
    expect_near(pixel(401, 610), rgb(render::TITLE_BAR), "title bar");
    auto box = close_box(framed.id);
    ASSERT_TRUE(box);
    expect_near(pixel(box->left, box->bottom), rgb(render::CLOSE_BOX), "close box");
    expect_near(pixel(900, 500), BLACK, "undecorated window: nothing drawn");

    // The title's glyphs: some title-text pixels inside the text band, none without a title.
    auto count_text = [] {
        // Counts only exact matches with the title colour, so glyph edges mixed with the bar's
        // colour are left out. The area is 76 by 14 boxels, 1064 in all, which makes more than 50
        // a low bar for a six-letter title.
        int n = 0;
        for (int y = 603; y < 617; ++y)
            for (int x = 404; x < 480; ++x)
                if (auto p = pixel(x, y); p && *p == rgb(render::TITLE_TEXT))
                    ++n;
        return n;
    };
    EXPECT_GT(count_text(), 50);
    XPLMSetWindowTitle(framed.id, "");
    // pixel() sees what the last frame drew, so the cleared title needs a new frame before the
    // recount.
    draw_frame();
    EXPECT_EQ(count_text(), 0);
}

// Where the desktop sits in the framebuffer, and the UI scale.
struct Layout {
    int x, y;
    float pixels_per_boxel;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter with it
// instead of as raw bytes.
void PrintTo(const Layout& l, std::ostream* os)
{
    *os << "origin (" << l.x << ", " << l.y << "), " << l.pixels_per_boxel << " pixels per boxel";
}

// Converts a length in boxels to whole pixels, with halves rounded away from zero. The product is
// taken in double: 1280 boxels at 1.5 give 1920 and 800 give 1200.
int pixels(int boxels, float scale) { return static_cast<int>(std::lround(boxels * static_cast<double>(scale))); }

// Each draw callback starts from the same state, whatever the one before left behind, and
// the view datarefs equal GL's matrices and viewport while it runs.
class ViewTest : public RenderTest, public ::testing::WithParamInterface<Layout> {
protected:
    // Builds on RenderTest::config() so that OpenGL stays on, then moves and scales the desktop by
    // the test's parameter.
    Config config() override
    {
        Config c = RenderTest::config();
        c.viewport_x = GetParam().x;
        c.viewport_y = GetParam().y;
        c.pixels_per_boxel = GetParam().pixels_per_boxel;
        return c;
    }
};

// What one draw callback saw, copied out so that the test can check it after the frame. The
// defaults are values the test rejects, such as scissor = true and a matrix mode of 0, so a
// callback that never ran can't pass by accident.
struct Seen {
    View published;
    std::array<float, 16> modelview {}, projection {};
    std::array<int, 4> viewport {};
    bool scissor = true;
    int matrix_mode = 0, blend_src = 0, blend_dst = 0, tex_env = 0;
    bool datarefs = false;
    std::array<float, 16> dataref_modelview {}, dataref_projection {};
    std::array<int, 4> dataref_viewport {};
    int dataref_length = 0;
};

// Has to run inside the draw callback, because GL's state and the published view are read as they
// stand at that moment. It changes no state, so the caller can draw straight afterwards.
Seen look_at_state()
{
    const auto& gl = PluginGl::get();
    Seen s;
    s.published = published_view();
    gl.GetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
    gl.GetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    gl.GetIntegerv(GL_VIEWPORT, s.viewport.data());
    s.scissor = gl.IsEnabled(GL_SCISSOR_TEST);
    gl.GetIntegerv(GL_MATRIX_MODE, &s.matrix_mode);
    gl.GetIntegerv(GL_BLEND_SRC, &s.blend_src);
    gl.GetIntegerv(GL_BLEND_DST, &s.blend_dst);
    gl.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.tex_env);
    XPLMDataRef mv = XPLMFindDataRef("sim/graphics/view/modelview_matrix");
    XPLMDataRef pr = XPLMFindDataRef("sim/graphics/view/projection_matrix");
    XPLMDataRef vp = XPLMFindDataRef("sim/graphics/view/viewport");
    // If one of the three datarefs is missing, none is read and the flag stays false. The test
    // asserts the flag before it compares the arrays.
    s.datarefs = mv && pr && vp;
    if (s.datarefs) {
        XPLMGetDatavf(mv, s.dataref_modelview.data(), 0, 16);
        XPLMGetDatavf(pr, s.dataref_projection.data(), 0, 16);
        XPLMGetDatavi(vp, s.dataref_viewport.data(), 0, 4);
        // A null buffer asks for the array's length instead of its contents.
        s.dataref_length = XPLMGetDatavf(mv, nullptr, 0, 0);
    }
    return s;
}

TEST_P(ViewTest, DrawCallbacksStartFromTheHostsState)
{
    auto [ox, oy, scale] = GetParam();
    // This window has to be drawn before checker, or there would be no leftover state for the host
    // to undo and the checks would prove nothing.
    Probe& messy = make_window({ 0, 100, 100, 0 });
    messy.on_draw = [](Probe&) {
        const auto& gl = PluginGl::get();
        gl.Enable(GL_SCISSOR_TEST);
        gl.BlendFunc(GL_ONE, GL_ONE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        // The translation comes before the switch of matrix mode, so it spoils the modelview
        // matrix. The next line then also leaves the wrong matrix selected.
        gl.Translatef(5, 5, 0);
        gl.MatrixMode(GL_PROJECTION);
    };
    Probe& checker = make_window({ 10, 30, 30, 10 });
    Seen seen;
    checker.on_draw = [&](Probe&) {
        seen = look_at_state();
        quad({ 10, 30, 30, 10 }, 0.9f, 0.1f, 0.1f);
    };
    draw_frame();
    ASSERT_EQ(checker.count("draw"), 1);

    EXPECT_FALSE(seen.scissor);
    EXPECT_EQ(seen.matrix_mode, GL_MODELVIEW);
    EXPECT_EQ(seen.blend_src, GL_SRC_ALPHA);
    EXPECT_EQ(seen.blend_dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(seen.tex_env, GL_MODULATE);
    // Compared without a tolerance: the published matrices must be the same floats that GL holds,
    // not merely close to them.
    EXPECT_EQ(seen.published.modelview, seen.modelview);
    EXPECT_EQ(seen.published.projection, seen.projection);
    // GL's viewport is (x, y, width, height); the dataref's is (left, bottom, right, top).
    const auto& v = seen.published.viewport;
    // With the layout at (30, 20) and scale 1.5 this is { 30, 20, 30 + 1920, 20 + 1200 } = { 30,
    // 20, 1950, 1220 }, and GL's own viewport below is { 30, 20, 1920, 1200 }.
    EXPECT_EQ(v, (std::array { ox, oy, ox + pixels(1280, scale), oy + pixels(800, scale) }));
    EXPECT_EQ(seen.viewport, (std::array { v[0], v[1], v[2] - v[0], v[3] - v[1] }));
    ASSERT_TRUE(seen.datarefs);
    EXPECT_EQ(seen.dataref_modelview, seen.modelview);
    EXPECT_EQ(seen.dataref_projection, seen.projection);
    EXPECT_EQ(seen.dataref_viewport, v);
    EXPECT_EQ(seen.dataref_length, 16);
    // Between frames the datarefs describe the desktop again.
    EXPECT_EQ(published_view().viewport, v);
    EXPECT_EQ(published_view().projection, seen.published.projection);

    // With the framebuffer origin moved, boxels still land where pixel() looks.
    expect_near(pixel(20, 20), RED, "quad under the moved viewport");
    expect_near(pixel(20, 31), BLACK, "above the quad");
}

// The scissor box of a boxel rectangle as a plug-in computes it from the view datarefs: its
// corners through the modelview, the projection and the viewport; (x, y, width, height).
std::array<int, 4> scissor_from_datarefs(Rect r)
{
    std::array<float, 16> mv {}, pr {};
    std::array<int, 4> vp {};
    XPLMGetDatavf(XPLMFindDataRef("sim/graphics/view/modelview_matrix"), mv.data(), 0, 16);
    XPLMGetDatavf(XPLMFindDataRef("sim/graphics/view/projection_matrix"), pr.data(), 0, 16);
    XPLMGetDatavi(XPLMFindDataRef("sim/graphics/view/viewport"), vp.data(), 0, 4);
    // Takes a boxel corner with z = 0 and w = 1 through both matrices. The order matters:
    // modelview gives eye coordinates, and projection then gives clip coordinates.
    auto project = [&](int x, int y) {
        std::array<double, 4> in { static_cast<double>(x), static_cast<double>(y), 0, 1 }, eye {}, clip {};
        // GL stores matrices by column, so the element at (row, col) is at col * 4 + row. Swapping
        // the two would apply the transposed matrix and lose the translation.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                eye[row] += mv[col * 4 + row] * in[col];
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                clip[row] += pr[col * 4 + row] * eye[col];
        // Dividing by w gives -1 to 1, which is moved to 0 to 1 and stretched over the viewport.
        // With boxels 0 to 1280 spread over a viewport from 30 to 1950, x = 150 becomes -0.765625,
        // then 0.1171875, then 30 + 225 = 255.
        return std::pair { vp[0] + (clip[0] / clip[3] + 1) / 2 * (vp[2] - vp[0]),
                           vp[1] + (clip[1] / clip[3] + 1) / 2 * (vp[3] - vp[1]) };
    };
    auto [left, bottom] = project(r.left, r.bottom);
    auto [right, top] = project(r.right, r.top);
    auto round = [](double v) { return static_cast<int>(std::lround(v)); };
    // Width and height are differences of rounded edges, not rounded lengths, so the far edge also
    // lands on the pixel its own corner rounds to. Edges 255 and 405 give a width of 150.
    return { round(left), round(bottom), round(right) - round(left), round(top) - round(bottom) };
}

TEST_P(ViewTest, ScissorFromTheViewDatarefsClipsTheBoxelsAskedFor)
{
    Probe& w = make_window({ 100, 300, 300, 100 });
    w.on_draw = [](Probe&) {
        const auto& gl = PluginGl::get();
        auto box = scissor_from_datarefs({ 150, 250, 250, 150 });
        gl.Scissor(box[0], box[1], box[2], box[3]);
        gl.Enable(GL_SCISSOR_TEST);
        // The quad fills the whole window, so the black boxels around 150 to 249 can only come
        // from the scissor.
        quad({ 100, 300, 300, 100 }, 0.9f, 0.1f, 0.1f);
        gl.Disable(GL_SCISSOR_TEST);
    };
    draw_frame();
    struct Row {
        const char* name;
        int x, y;
        Rgb expected;
    };
    const Row rows[] = {
        { "bottom-left boxel", 150, 150, RED }, { "top-right boxel", 249, 249, RED },
        { "left of it", 149, 200, BLACK },      { "right of it", 250, 200, BLACK },
        { "below it", 200, 149, BLACK },        { "above it", 200, 250, BLACK },
    };
    for (const auto& row : rows)
        expect_near(pixel(row.x, row.y), row.expected, row.name);

    // The mouse stays in boxels: a click on the clipped area's corner reaches it there.
    click(150, 150);
    // A click reaches the window as two events, the press and the release.
    ASSERT_EQ(w.count("click"), 2);
    EXPECT_EQ(w.events.back().x, 150);
    EXPECT_EQ(w.events.back().y, 150);

    // A screenshot holds the desktop's pixels.
    auto path = simhost::testing::test_folder() / "scaled.png";
    ASSERT_TRUE(save_screenshot(path));
    png_image image {};
    // libpng's simplified API requires the version to be set in an otherwise zeroed struct before
    // reading begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Only the header is needed, so the read is dropped here instead of finished. Width and height
    // are plain fields and stay readable.
    png_image_free(&image);
    // The viewport's offset isn't part of the image: at origin (30, 20) and scale 1.5 it is 1920
    // by 1200.
    EXPECT_EQ(image.width, static_cast<unsigned>(pixels(1280, GetParam().pixels_per_boxel)));
    EXPECT_EQ(image.height, static_cast<unsigned>(pixels(800, GetParam().pixels_per_boxel)));
}

// Starts from the plain case, then moves the origin alone, scales alone, and finally does both
// with a fractional scale, where a mix-up of boxels and pixels can't cancel out.
INSTANTIATE_TEST_SUITE_P(Layouts, ViewTest,
                         ::testing::Values(Layout { 0, 0, 1.0f }, Layout { 30, 20, 1.0f }, Layout { 0, 0, 2.0f },
                                           Layout { 30, 20, 1.5f }));

TEST_F(RenderTest, VrFlagDataref)
{
    XPLMDataRef vr = XPLMFindDataRef("sim/graphics/VR/enabled");
    ASSERT_NE(vr, nullptr);
    EXPECT_EQ(XPLMGetDatai(vr), 0);
    // The dataref handle found earlier is read again, so the flag must be live and not a copy from
    // the time of the lookup.
    set_vr_enabled(true);
    EXPECT_EQ(XPLMGetDatai(vr), 1);
}

TEST_F(RenderTest, ScreenshotIsTheDesktopTopRowFirst)
{
    Probe& w = make_window({ 0, 800, 1280, 0 }, xplm_WindowDecorationNone);
    // Marks only the top left 20 by 20 boxels, so an image stored bottom row first would show the
    // red in the wrong corner.
    w.on_draw = [](Probe&) { quad({ 0, 800, 20, 780 }, 0.9f, 0.1f, 0.1f); };
    draw_frame();
    auto path = simhost::testing::test_folder() / "screenshot.png";
    ASSERT_TRUE(save_screenshot(path));

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Checked before the buffer is sized, because the indexing below counts on three bytes per
    // pixel.
    EXPECT_EQ(image.format, PNG_FORMAT_RGB);
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 800u);
    std::vector<unsigned char> data(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows with the top one first. The background colour
    // may be null because the image has no alpha to remove.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, data.data(), 0, nullptr));
    std::filesystem::remove(path);
    auto at = [&](int x, int row) {
        // The row counts down from the top. For x = 10 and row 789 the offset is (789 * 1280 + 10)
        // * 3 = 3029790.
        const unsigned char* p = data.data() + (static_cast<std::size_t>(row) * 1280 + x) * 3;
        return std::optional<Rgb>(Rgb { p[0], p[1], p[2] });
    };
    expect_near(at(10, 10), RED, "top-left corner of the image");
    expect_near(at(10, 789), BLACK, "bottom-left corner of the image");

    // A file that can't be written is reported through the return value.
    EXPECT_FALSE(save_screenshot("/nonexistent-directory/shot.png"));
}

// A popped-out window draws into a framebuffer of its own, sized in OS pixels.
class PopOutTest : public RenderTest, public ::testing::WithParamInterface<float> {
protected:
    // The desktop's scale is also the scale of the popped-out window, so the test needs only this
    // one setting.
    Config config() override
    {
        Config c = RenderTest::config();
        c.pixels_per_boxel = GetParam();
        return c;
    }
};

TEST_P(PopOutTest, PoppedOutWindowDrawsIntoItsOwnFramebuffer)
{
    const float scale = GetParam();
    Probe& w = make_window({ 100, 300, 300, 100 }, xplm_WindowDecorationRoundRectangle);
    Seen seen;
    w.on_draw = [&](Probe&) {
        seen = look_at_state();
        quad({ 100, 300, 200, 100 }, 0.9f, 0.1f, 0.1f);
    };
    user_pop_out(w.id);
    Rect os;
    XPLMGetWindowGeometryOS(w.id, &os.left, &os.top, &os.right, &os.bottom);
    // Popping out keeps the rectangle and converts each edge to pixels. At scale 2 it becomes {
    // 200, 600, 600, 200 }.
    EXPECT_EQ(os, (Rect { pixels(100, scale), pixels(300, scale), pixels(300, scale), pixels(100, scale) }));
    XPLMSetWindowGeometryOS(w.id, 50, 650, 650, 50); // 600 x 600 pixels
    // The way back from pixels to boxels: 600 pixels are 600 boxels at scale 1 and 300 at scale 2.
    int side = pixels(600, 1 / scale);
    // Left and top stay put while the window grows to the right and downwards. At scale 2 the
    // result is { 100, 300, 400, 0 }. The new OS position doesn't show up in the boxel rectangle.
    EXPECT_EQ(window_geometry(w.id), (Rect { 100, 300, 100 + side, 300 - side }));
    draw_frame();
    ASSERT_EQ(w.count("draw"), 1);
    // The window's framebuffer starts at (0, 0) and has the OS window's size in pixels, wherever
    // either rectangle lies.
    EXPECT_EQ(seen.published.viewport, (std::array { 0, 0, 600, 600 }));
    EXPECT_EQ(seen.published.projection, seen.projection);
    // window_pixel() takes the same global boxels the plug-in draws with. The quad still ends at x
    // = 200 and y = 100, so those edges now fall inside the enlarged window.
    expect_near(window_pixel(w.id, 199, 100), RED, "plug-in drawing, its bottom-right boxel");
    expect_near(window_pixel(w.id, 200, 100), rgb(render::WINDOW_BACKGROUND), "beside it");
    expect_near(window_pixel(w.id, 199, 99), rgb(render::WINDOW_BACKGROUND), "below it");
    expect_near(window_pixel(w.id, 99 + side, 299), rgb(render::WINDOW_BACKGROUND), "top-right boxel");
    expect_near(pixel(150, 150), BLACK, "not on the desktop");
    // One column past the window's right edge there is no pixel, just as at the edge of the
    // desktop.
    EXPECT_FALSE(window_pixel(w.id, 100 + side, 299).has_value());
    // The plug-in's own resize moves the OS window's size along.
    XPLMSetWindowGeometry(w.id, 100, 300, 200, 200);
    XPLMGetWindowGeometryOS(w.id, &os.left, &os.top, &os.right, &os.bottom);
    // The OS window keeps its own left and top, 50 and 650. Its new size is 100 boxels, which at
    // scale 2 gives { 50, 650, 250, 450 }.
    EXPECT_EQ(os, (Rect { 50, 650, 50 + pixels(100, scale), 650 - pixels(100, scale) }));
}

INSTANTIATE_TEST_SUITE_P(Scales, PopOutTest, ::testing::Values(1.0f, 2.0f));

TEST_F(RenderTest, DestroyingAnotherWindowWhileDrawingKeepsTheFramebuffer)
{
    Probe& popped = make_window({ 500, 300, 700, 100 });
    user_pop_out(popped.id);
    Probe& drawer = make_window({ 100, 300, 300, 100 });
    drawer.on_draw = [&](Probe&) {
        // Clearing the id makes the destroy happen once, however often the callback runs.
        if (popped.id) {
            XPLMDestroyWindow(popped.id);
            popped.id = nullptr;
        }
        // Drawn after the destroy on purpose: removing the other window's framebuffer must leave
        // this window's target bound, or the quad would miss the desktop.
        quad({ 150, 250, 250, 150 }, 0.9f, 0.1f, 0.1f);
    };
    // Drawn first, the popped-out window gets its framebuffer; then it loses it inside the
    // other window's callback.
    draw_frame();
    EXPECT_EQ(windows().size(), 1u);
    expect_near(pixel(200, 200), RED, "drawing after the destroy");
}

TEST_F(RenderTest, OversizedOsWindowIsCappedAndStaysOffTheDesktop)
{
    Probe& w = make_window({ 0, 800, 100, 700 }, xplm_WindowDecorationRoundRectangle);
    w.on_draw = [](Probe&) { quad({ 0, 800, 100, 700 }, 0.9f, 0.1f, 0.1f); };
    user_pop_out(w.id);
    // Asks for a million pixels each way. The window must still get a framebuffer and its draw
    // callback.
    XPLMSetWindowGeometryOS(w.id, 0, 1000000, 1000000, 0);
    draw_frame();
    EXPECT_EQ(w.count("draw"), 1);
    // Both probes look at the same boxel inside the quad, so they differ only in the framebuffer
    // they read.
    expect_near(window_pixel(w.id, 50, 750), RED, "drawn into its own framebuffer");
    expect_near(pixel(50, 750), BLACK, "nothing on the desktop");
}

TEST_F(RenderTest, GraphicsStateAndTextures)
{
    // GL is called straight from the test here, outside a draw callback, so the host's context has
    // to be current between frames as well.
    const auto& gl = PluginGl::get();
    XPLMSetGraphicsState(0, 1, 0, 0, 1, 0, 0);
    EXPECT_TRUE(gl.IsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(gl.IsEnabled(GL_BLEND));
    EXPECT_FALSE(gl.IsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(gl.IsEnabled(GL_FOG));
    // Starts as GL_TRUE, so a query that writes nothing fails the check.
    GLboolean depth_write = GL_TRUE;
    gl.GetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
    EXPECT_EQ(depth_write, GL_FALSE);
    // Flips each argument of the first call, so a state that the host sets but never clears, or
    // the reverse, shows up.
    XPLMSetGraphicsState(1, 0, 1, 1, 0, 1, 1);
    EXPECT_FALSE(gl.IsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(gl.IsEnabled(GL_FOG));
    EXPECT_TRUE(gl.IsEnabled(GL_LIGHTING));
    EXPECT_TRUE(gl.IsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(gl.IsEnabled(GL_DEPTH_TEST));

    int ids[3] {};
    XPLMGenerateTextureNumbers(ids, 3);
    EXPECT_NE(ids[0], 0);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    // Binding to unit 1 must leave unit 0 active, since a plug-in's next texture call goes to the
    // active unit.
    XPLMBindTexture2d(ids[1], 1);
    int active = 0, bound = 0;
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    // The 2D binding belongs to the active unit, so unit 1 is selected to read it and unit 0 is
    // put back right after.
    gl.ActiveTexture(GL_TEXTURE1);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl.ActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bound, ids[1]);
    XPLMSetGraphicsState(0, 0, 0, 0, 0, 0, 0);
}

class NoOpenGlTest : public DisplayTest {};

TEST_F(NoOpenGlTest, DrawCallbacksRunWithoutPixels)
{
    Probe& w = make_window({ 0, 100, 100, 0 }, xplm_WindowDecorationRoundRectangle);
    draw_frame();
    draw_frame();
    EXPECT_EQ(w.count("draw"), 2);
    EXPECT_FALSE(pixel(10, 10).has_value());
    EXPECT_FALSE(save_screenshot(simhost::testing::test_folder() / "none.png"));
    int ids[2] {};
    XPLMGenerateTextureNumbers(ids, 2);
    // Without OpenGL the texture numbers are still distinct, so a plug-in that uses them as keys
    // keeps working.
    EXPECT_NE(ids[0], ids[1]);
    XPLMSetGraphicsState(0, 1, 0, 0, 1, 0, 0); // nothing to set, and no crash
}

} // namespace
} // namespace simhost::display::testing
