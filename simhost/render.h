// The substitute host's OpenGL side: one EGL surfaceless context (compatibility profile,
// Mesa's llvmpipe), render targets (framebuffer objects), the host's own drawing of window
// decorations, and read-back.
//
// The host resolves every GL function it calls through eglGetProcAddress into the `Gl`
// table, so which library the linker happened to pick never decides where the calls go.
// Plug-ins resolve theirs from libGL.so.1, which libglvnd dispatches into the same context.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace simhost::render {

// The GL entry points the host uses; filled by Context::create. A struct, never globals
// named like the GL functions (those would bind to libGL's symbols).
struct Gl {
    void (*ActiveTexture)(GLenum);
    void (*Begin)(GLenum);
    void (*BindBuffer)(GLenum, GLuint);
    void (*BindFramebuffer)(GLenum, GLuint);
    void (*BindRenderbuffer)(GLenum, GLuint);
    void (*BindTexture)(GLenum, GLuint);
    void (*BlendFunc)(GLenum, GLenum);
    GLenum (*CheckFramebufferStatus)(GLenum);
    void (*Clear)(GLbitfield);
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*Color4ub)(GLubyte, GLubyte, GLubyte, GLubyte);
    void (*DeleteFramebuffers)(GLsizei, const GLuint*);
    void (*DeleteRenderbuffers)(GLsizei, const GLuint*);
    void (*DepthMask)(GLboolean);
    void (*Disable)(GLenum);
    void (*DisableClientState)(GLenum);
    void (*Enable)(GLenum);
    void (*End)();
    void (*Finish)();
    void (*FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    void (*GenFramebuffers)(GLsizei, GLuint*);
    void (*GenRenderbuffers)(GLsizei, GLuint*);
    void (*GenTextures)(GLsizei, GLuint*);
    GLenum (*GetError)();
    void (*GetFloatv)(GLenum, GLfloat*);
    void (*GetIntegerv)(GLenum, GLint*);
    const GLubyte* (*GetString)(GLenum);
    GLboolean (*IsEnabled)(GLenum);
    void (*LineWidth)(GLfloat);
    void (*LoadMatrixf)(const GLfloat*);
    void (*MatrixMode)(GLenum);
    void (*PixelStorei)(GLenum, GLint);
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void (*RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void (*TexEnvi)(GLenum, GLenum, GLint);
    void (*Vertex2i)(GLint, GLint);
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
};

// The table of the open context; null while there is none (OpenGL off or not set up).
const Gl* gl();

// An offscreen framebuffer with RGBA8 colour and depth/stencil renderbuffers.
class Target {
public:
    Target() = default; // empty, size 0 x 0
    Target(Target&& other) noexcept;
    Target& operator=(Target&& other) noexcept;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target();

    // Invalid (but with the size asked for) when the framebuffer cannot be completed; the
    // reason goes to stderr.
    static Target create(int width, int height);

    bool valid() const { return m_fbo != 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void bind() const;
    // Rows bottom-up as GL stores them, 3 bytes per pixel; the region must lie inside.
    std::vector<std::uint8_t> read_rgb(int x, int y, int width, int height) const;

private:
    GLuint m_fbo = 0;
    GLuint m_colour = 0;
    GLuint m_depth = 0;
    int m_width = 0;
    int m_height = 0;
};

// Binds no framebuffer: on a surfaceless context drawing then goes nowhere.
void bind_nothing();

// The process's one context (EGL surfaceless, compatibility profile), made current on the
// calling (main) thread. Opened on first use and kept for the rest of the process: the driver
// is never unloaded under pointers a plug-in saved, and later runs in the same process reuse
// it. False with the reason on stderr when it cannot be set up.
bool open_context();
// Ends the host's use of GL: `gl()` answers null until the next open_context().
void close_context();
// GL_VERSION of the open context.
std::string context_version();

// Column-major 4x4 matrices as GL and the view datarefs hold them.
using Matrix = std::array<float, 16>;
Matrix ortho(float left, float right, float bottom, float top);
Matrix identity();

// Colours of the host's window frame, RGBA.
struct Rgba {
    std::uint8_t r, g, b, a;
};
inline constexpr Rgba WINDOW_BACKGROUND { 54, 62, 74, 255 };
inline constexpr Rgba WINDOW_FRAME { 24, 28, 34, 255 };
inline constexpr Rgba TITLE_BAR { 82, 92, 108, 255 };
inline constexpr Rgba TITLE_TEXT { 236, 238, 242, 255 };
inline constexpr Rgba CLOSE_BOX { 196, 72, 64, 255 };

// The host's drawing, in the current projection (global boxels, y up). Each leaves texturing
// and blending off; they bind nothing the plug-in relies on.
void fill_rect(int left, int top, int right, int bottom, Rgba colour);
// Text in the built-in 5x7 bitmap font, `scale` boxels per font pixel, with its baseline-left
// corner at (x, y). Lower case is drawn in capitals; unknown characters as a box.
void draw_text(int x, int y, std::string_view text, int scale, Rgba colour);
// Width of `text` in boxels at `scale`.
int text_width(std::string_view text, int scale);

} // namespace simhost::render
