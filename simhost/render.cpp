/*
 * Sets up one software OpenGL context without a window, and offers offscreen targets, pixel
 * read-back and simple rectangle and text drawing on it. open_context() must succeed first: it
 * creates the context and fills the function table that everything else calls through. Two flags
 * track the state. GL_LOADED is set once and never cleared, and guards targets and drawing;
 * GL_OPEN follows open and close, and decides only what gl() returns. Targets that outlive
 * close_context() can therefore still delete their GL objects.
 */
#include "simhost/render.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace simhost::render {
namespace {

Gl GL_TABLE {};
bool GL_LOADED = false; // the context exists and the table is filled, for good
bool GL_OPEN = false;   // the host is using it

// Fills the table; false (with the first missing name on stderr) when any entry is missing.
bool load_gl(Gl& table)
{
    // Loading goes on after a missing name, but only the first is printed. A member added to Gl
    // needs its own line below: without one it stays null and this check does not notice.
    bool complete = true;
    auto load = [&](auto& slot, const char* name) {
        auto address = eglGetProcAddress(name);
        if (!address) {
            if (complete)
                std::fprintf(stderr, "simhost: OpenGL function %s not found\n", name);
            complete = false;
        }
        // The cast takes its function type from the slot, so each entry gets the signature
        // declared in Gl.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
// Builds the slot and the looked-up name from one word: QVX_GL(Clear) fills table.Clear from
// "glClear".
#define QVX_GL(name) load(table.name, "gl" #name)
    QVX_GL(ActiveTexture);
    QVX_GL(Begin);
    QVX_GL(BindBuffer);
    QVX_GL(BindFramebuffer);
    QVX_GL(BindRenderbuffer);
    QVX_GL(BindTexture);
    QVX_GL(BlendFunc);
    QVX_GL(CheckFramebufferStatus);
    QVX_GL(Clear);
    QVX_GL(ClearColor);
    QVX_GL(Color4ub);
    QVX_GL(DeleteFramebuffers);
    QVX_GL(DeleteRenderbuffers);
    QVX_GL(DepthMask);
    QVX_GL(Disable);
    QVX_GL(DisableClientState);
    QVX_GL(Enable);
    QVX_GL(End);
    QVX_GL(Finish);
    QVX_GL(FramebufferRenderbuffer);
    QVX_GL(GenFramebuffers);
    QVX_GL(GenRenderbuffers);
    QVX_GL(GenTextures);
    QVX_GL(GetError);
    QVX_GL(GetFloatv);
    QVX_GL(GetIntegerv);
    QVX_GL(GetString);
    QVX_GL(IsEnabled);
    QVX_GL(LineWidth);
    QVX_GL(LoadMatrixf);
    QVX_GL(MatrixMode);
    QVX_GL(PixelStorei);
    QVX_GL(ReadPixels);
    QVX_GL(RenderbufferStorage);
    QVX_GL(TexEnvi);
    QVX_GL(Vertex2i);
    QVX_GL(Viewport);
#undef QVX_GL
    return complete;
}

const char* egl_error_text(EGLint code)
{
    switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    default: return "another EGL error";
    }
}

void report_egl(const char* step)
{
    // eglGetError also resets the stored code, so it is read once, before any other EGL call can
    // replace it.
    EGLint code = eglGetError();
    std::fprintf(stderr, "simhost: cannot set up OpenGL: %s failed (%s, 0x%x)\n", step,
                 egl_error_text(code), static_cast<unsigned>(code));
}

// ---- The built-in font ------------------------------------------------------------

// 5x7 glyphs, one byte per row from the top, bit 4 the leftmost column.
struct Glyph {
    char c;
    std::uint8_t rows[7];
};

constexpr Glyph FONT[] = {
    { ' ', { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 } },
    { '!', { 0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04 } },
    { '"', { 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00 } },
    { '#', { 0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A } },
    { '%', { 0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03 } },
    { '&', { 0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D } },
    { '\'', { 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00 } },
    { '(', { 0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02 } },
    { ')', { 0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08 } },
    { '*', { 0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00 } },
    { '+', { 0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00 } },
    { ',', { 0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08 } },
    { '-', { 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00 } },
    { '.', { 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C } },
    { '/', { 0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00 } },
    { '0', { 0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E } },
    { '1', { 0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E } },
    { '2', { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F } },
    { '3', { 0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E } },
    { '4', { 0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02 } },
    { '5', { 0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E } },
    { '6', { 0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E } },
    { '7', { 0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08 } },
    { '8', { 0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E } },
    { '9', { 0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C } },
    { ':', { 0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00 } },
    { ';', { 0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08 } },
    { '<', { 0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02 } },
    { '=', { 0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00 } },
    { '>', { 0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08 } },
    { '?', { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04 } },
    { 'A', { 0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11 } },
    { 'B', { 0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E } },
    { 'C', { 0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E } },
    { 'D', { 0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E } },
    { 'E', { 0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F } },
    { 'F', { 0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10 } },
    { 'G', { 0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F } },
    { 'H', { 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11 } },
    { 'I', { 0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E } },
    { 'J', { 0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C } },
    { 'K', { 0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11 } },
    { 'L', { 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F } },
    { 'M', { 0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11 } },
    { 'N', { 0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11 } },
    { 'O', { 0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E } },
    { 'P', { 0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10 } },
    { 'Q', { 0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D } },
    { 'R', { 0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11 } },
    { 'S', { 0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E } },
    { 'T', { 0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04 } },
    { 'U', { 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E } },
    { 'V', { 0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04 } },
    { 'W', { 0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A } },
    { 'X', { 0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11 } },
    { 'Y', { 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04 } },
    { 'Z', { 0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F } },
    { '[', { 0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E } },
    { ']', { 0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E } },
    { '_', { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F } },
};

constexpr Glyph UNKNOWN_GLYPH { '?', { 0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F } };

// A linear search over FONT, which has no lower-case entries, hence the folding first. It compares
// single bytes, so a two-byte UTF-8 character comes out as two boxes.
const Glyph& glyph_for(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    for (const auto& glyph : FONT)
        if (glyph.c == c)
            return glyph;
    return UNKNOWN_GLYPH;
}

constexpr int GLYPH_ADVANCE = 6; // 5 columns and one of spacing

} // namespace

const Gl* gl() { return GL_LOADED && GL_OPEN ? &GL_TABLE : nullptr; }

// ---- Target -----------------------------------------------------------------------

Target::Target(Target&& other) noexcept
    : m_fbo(std::exchange(other.m_fbo, 0))
    , m_colour(std::exchange(other.m_colour, 0))
    , m_depth(std::exchange(other.m_depth, 0))
    , m_width(other.m_width)
    , m_height(other.m_height)
{
}

Target& Target::operator=(Target&& other) noexcept
{
    if (this != &other) {
        // The temporary takes over the old GL objects and deletes them when this block ends.
        // Without it, the assignments below would overwrite the names and leak the objects.
        Target dropped(std::move(*this));
        m_fbo = std::exchange(other.m_fbo, 0);
        m_colour = std::exchange(other.m_colour, 0);
        m_depth = std::exchange(other.m_depth, 0);
        m_width = other.m_width;
        m_height = other.m_height;
    }
    return *this;
}

Target::~Target()
{
    // Moved-from and failed targets have no framebuffer, so they delete nothing.
    if (!m_fbo || !GL_LOADED)
        return;
    // Deleting the bound framebuffer unbinds it; any other binding (a callback may destroy
    // another window while drawing into the desktop) stays as it is.
    GL_TABLE.DeleteFramebuffers(1, &m_fbo);
    GLuint buffers[] = { m_colour, m_depth };
    GL_TABLE.DeleteRenderbuffers(2, buffers);
}

// Gives an empty 0 x 0 target when there is no context or a size is not positive. On success the
// new framebuffer is left bound, so a caller that was drawing elsewhere must bind its own target
// again.
Target Target::create(int width, int height)
{
    Target target;
    if (!GL_LOADED || width <= 0 || height <= 0)
        return target;
    const Gl& g = GL_TABLE;
    target.m_width = width;
    target.m_height = height;
    g.GenFramebuffers(1, &target.m_fbo);
    g.BindFramebuffer(GL_FRAMEBUFFER, target.m_fbo);
    g.GenRenderbuffers(1, &target.m_colour);
    g.BindRenderbuffer(GL_RENDERBUFFER, target.m_colour);
    // Storage is given to whichever renderbuffer is bound, so each one is bound before it is sized
    // and attached.
    g.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              target.m_colour);
    g.GenRenderbuffers(1, &target.m_depth);
    g.BindRenderbuffer(GL_RENDERBUFFER, target.m_depth);
    // One packed buffer serves both depth and stencil, which is why it goes on the combined
    // attachment point.
    g.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              target.m_depth);
    g.BindRenderbuffer(GL_RENDERBUFFER, 0);
    GLenum status = g.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "simhost: framebuffer %dx%d incomplete (0x%x)\n", width, height,
                     static_cast<unsigned>(status));
        // Sized but empty, so a caller that compares sizes does not retry every frame;
        // `target` deletes what was made.
        Target failed;
        failed.m_width = width;
        failed.m_height = height;
        // As `target` goes out of scope its destructor deletes the bound framebuffer, which leaves
        // binding 0 current.
        return failed;
    }
    return target;
}

void Target::bind() const
{
    // An invalid target leaves the previous binding in place, so drawing that follows would land
    // there.
    if (!m_fbo || !GL_LOADED)
        return;
    GL_TABLE.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

void bind_nothing()
{
    if (GL_LOADED)
        GL_TABLE.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns an empty vector for an invalid target or a region that is not fully inside; nothing is
// clipped. In a target 100 wide, x 90 with width 10 is accepted and width 11 is not. The target
// stays bound afterwards. The bottom row comes first, while write_png_rgb takes the top row first,
// so the rows must be reversed in between.
std::vector<std::uint8_t> Target::read_rgb(int x, int y, int width, int height) const
{
    std::vector<std::uint8_t> rgb;
    if (!m_fbo || !GL_LOADED || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        x + width > m_width || y + height > m_height)
        return rgb;
    // There is no room for row padding, so the pack alignment below has to be 1. With GL's default
    // of 4, a 5 x 2 region would pad its first 15-byte row to 16 and write 31 bytes into 30.
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    bind();
    // The plug-in may have changed the pack state; rows are tightly packed here.
    GL_TABLE.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pixel pack buffer bound, ReadPixels would take the pointer as an offset into that
    // buffer and leave the vector unfilled.
    GL_TABLE.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    GL_TABLE.ReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// ---- Context ----------------------------------------------------------------------

bool open_context()
{
    // Reopening only raises the flag again; the context and the table are still there from the
    // first time.
    if (GL_LOADED) {
        GL_OPEN = true;
        return true;
    }
    // Reproducible pixels: never a hardware driver, whatever the machine has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // These are set ahead of the EGL calls because Mesa reads them while choosing its driver. The
    // final 0 keeps a value already in the environment.
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);

    // The surfaceless platform needs no X or Wayland server, so this can run on a machine without
    // a display.
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                               nullptr);
    if (display == EGL_NO_DISPLAY) {
        report_egl("eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA)");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        report_egl("eglInitialize");
        return false;
    }
    // Reports before terminating, because eglTerminate would replace the error code being
    // reported.
    auto fail = [&](const char* step) {
        report_egl(step);
        eglTerminate(display);
        return false;
    };
    // EGL's default API is OpenGL ES, so desktop OpenGL has to be selected before the context is
    // created.
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("eglBindAPI(EGL_OPENGL_API)");
    // Surface type 0 asks for no surface support. Left out, it would default to window support,
    // which a surfaceless display need not offer. The sizes are minimums, not exact matches.
    const EGLint config_attributes[] = {
        EGL_SURFACE_TYPE, 0,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed with no matching config, so the count is tested as well.
    if (!eglChooseConfig(display, config_attributes, &config, 1, &count) || count < 1)
        return fail("eglChooseConfig (RGBA8, depth 24, stencil 8, OpenGL)");
    // The drawing below uses Begin, End and Color4ub, which a core profile does not have.
    const EGLint context_attributes[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT)
        return fail("eglCreateContext (compatibility profile)");
    // No surface is attached, so drawing needs a bound framebuffer object to have anywhere to go.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        return fail("eglMakeCurrent (surfaceless)");
    }
    if (!load_gl(GL_TABLE)) {
        std::fprintf(stderr, "simhost: cannot set up OpenGL: the context lacks a function\n");
        // Undone in reverse: release the context, destroy it, then end the display. GL_LOADED is
        // still false, so the partly filled table is not used.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    GL_LOADED = true;
    GL_OPEN = true;
    return true;
}

// Releases nothing; the context stays current and the table stays filled.
void close_context() { GL_OPEN = false; }

std::string context_version()
{
    const GLubyte* version = GL_LOADED ? GL_TABLE.GetString(GL_VERSION) : nullptr;
    return version ? reinterpret_cast<const char*>(version) : "";
}

// ---- Matrices and drawing ---------------------------------------------------------

Matrix ortho(float left, float right, float bottom, float top)
{
    // glOrtho with near -1 and far 1.
    Matrix m {};
    // Maps left..right to -1..1, so the two must differ, as must top and bottom. For left 0 and
    // right 200 the scale is 0.01 and the shift in m[12] is -1: x 0 lands on -1 and x 200 on 1.
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    // This is -2 / (far - near) with a depth range of 2. The z shift in m[14] is 0 for this
    // symmetric range and stays as initialised.
    m[10] = -1.0f;
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[15] = 1.0f;
    return m;
}

Matrix identity()
{
    Matrix m {};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

void fill_rect(int left, int top, int right, int bottom, Rgba colour)
{
    // With y up, top must be the larger value; an empty or inverted rectangle draws nothing.
    if (!GL_LOADED || right <= left || top <= bottom)
        return;
    const Gl& g = GL_TABLE;
    // State changes must come before Begin, since GL rejects Disable between Begin and End. The
    // colour set here stays current afterwards.
    g.Disable(GL_TEXTURE_2D);
    g.Disable(GL_BLEND);
    g.Color4ub(colour.r, colour.g, colour.b, colour.a);
    g.Begin(GL_QUADS);
    g.Vertex2i(left, bottom);
    g.Vertex2i(right, bottom);
    g.Vertex2i(right, top);
    g.Vertex2i(left, top);
    g.End();
}

void draw_text(int x, int y, std::string_view text, int scale, Rgba colour)
{
    if (!GL_LOADED || scale <= 0)
        return;
    const Gl& g = GL_TABLE;
    g.Disable(GL_TEXTURE_2D);
    g.Disable(GL_BLEND);
    g.Color4ub(colour.r, colour.g, colour.b, colour.a);
    // One Begin/End pair covers the whole text, with four vertices for every lit font pixel.
    g.Begin(GL_QUADS);
    for (char c : text) {
        const Glyph& glyph = glyph_for(c);
        for (int row = 0; row < 7; ++row) {
            // Row 0 is the top of the glyph but y grows upwards, so the rows are flipped. With y
            // 100 and scale 2, row 0 starts at 112 and row 6 at 100.
            int bottom = y + (6 - row) * scale;
            for (int column = 0; column < 5; ++column) {
                // Column 0 tests 0x10 and column 4 tests 0x01, so columns run from left to right.
                if (!(glyph.rows[row] & (0x10 >> column)))
                    continue;
                int left = x + column * scale;
                g.Vertex2i(left, bottom);
                g.Vertex2i(left + scale, bottom);
                g.Vertex2i(left + scale, bottom + scale);
                g.Vertex2i(left, bottom + scale);
            }
        }
        x += GLYPH_ADVANCE * scale;
    }
    g.End();
}

int text_width(std::string_view text, int scale)
{
    // Counts bytes as draw_text does and includes the spacing column after the last character: two
    // characters at scale 2 give 24, though their pixels end by 22.
    return static_cast<int>(text.size()) * GLYPH_ADVANCE * scale;
}

} // namespace simhost::render
