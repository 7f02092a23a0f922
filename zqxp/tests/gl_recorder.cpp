/*
 * Stands in for the OpenGL entry points with functions that write calls down as text and keep the
 * data tests ask about. The constructor fills a function table with them and installs it; drawing
 * code that calls through the table lands in one of these functions, which finds the live recorder
 * through ACTIVE. Bindings are remembered because a later upload names only a target, and store
 * uses the remembered buffer to file the bytes. Destroying the recorder unloads the table.
 */
#include "zqxp/tests/gl_recorder.h"

#include "zqxp/gl_loader.h"

#include <GL/glext.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdio>
#include <cstdlib>
#include <span>

namespace zqxp::testing {
namespace {

// OpenGL entry points are plain function pointers with no room for a context argument, so they
// reach the recorder through this global.
GlRecorder* ACTIVE = nullptr;

GlRecorder& rec() { return GlRecorder::active(); }

// With a buffer bound, the pointer argument is a byte offset into it, so a pointer made from 8 is
// written as 8.
std::uintptr_t offset(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

void BindBuffer(GLenum target, GLuint buffer)
{
    rec().record(fmt::format("glBindBuffer({}, {})", target, buffer));
    rec().bind(target, buffer);
}
void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    rec().record(fmt::format("glBufferData({}, {}, {})", target, size, usage));
    rec().store(target, data, static_cast<std::size_t>(size));
}
void Color3f(GLfloat r, GLfloat g, GLfloat b) { rec().record(fmt::format("glColor3f({}, {}, {})", r, g, b)); }
void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    rec().record(fmt::format("glColor4f({}, {}, {}, {})", r, g, b, a));
}
void ColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    rec().record(fmt::format("glColorPointer({}, {}, {}, {})", size, type, stride, offset(pointer)));
}
void DeleteBuffers(GLsizei n, const GLuint* buffers)
{
    // One line for each name, whatever n was: deleting 3 and 4 in one call gives
    // "glDeleteBuffers(1, 3)" and "glDeleteBuffers(1, 4)".
    for (GLsizei i = 0; i < n; ++i) {
        rec().record(fmt::format("glDeleteBuffers(1, {})", buffers[i]));
        rec().delete_buffer(buffers[i]);
    }
}
void DeleteTextures(GLsizei n, const GLuint* textures)
{
    for (GLsizei i = 0; i < n; ++i) {
        rec().record(fmt::format("glDeleteTextures(1, {})", textures[i]));
        rec().delete_texture(textures[i]);
    }
}
void Disable(GLenum cap) { rec().record(fmt::format("glDisable({})", cap)); }
void DisableClientState(GLenum array) { rec().record(fmt::format("glDisableClientState({})", array)); }
void DrawArrays(GLenum mode, GLint first, GLsizei count)
{
    rec().record(fmt::format("glDrawArrays({}, {}, {})", mode, first, count));
}
void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    rec().record(fmt::format("glDrawElements({}, {}, {}, {})", mode, count, type, offset(indices)));
}
void Enable(GLenum cap) { rec().record(fmt::format("glEnable({})", cap)); }
void EnableClientState(GLenum array) { rec().record(fmt::format("glEnableClientState({})", array)); }
void GenBuffers(GLsizei n, GLuint* buffers)
{
    for (GLsizei i = 0; i < n; ++i) {
        // The id is made before the line is written, because the line shows it.
        buffers[i] = rec().generate_buffer();
        rec().record(fmt::format("glGenBuffers(1) = {}", buffers[i]));
    }
}
void GenerateMipmap(GLenum target) { rec().record(fmt::format("glGenerateMipmap({})", target)); }
// Left out of the record, so error checks in the drawing code do not show up among its calls.
GLenum GetError() { return GL_NO_ERROR; }
void GetIntegerv(GLenum name, GLint* data)
{
    rec().record(fmt::format("glGetIntegerv({})", name));
    if (name == GL_MAX_TEXTURE_SIZE)
        *data = rec().max_texture_size;
    else if (name == GL_ARRAY_BUFFER_BINDING)
        *data = static_cast<GLint>(rec().bound(GL_ARRAY_BUFFER));
    else if (name == GL_ELEMENT_ARRAY_BUFFER_BINDING)
        *data = static_cast<GLint>(rec().bound(GL_ELEMENT_ARRAY_BUFFER));
    else
        *data = 0;
}
void LineWidth(GLfloat width) { rec().record(fmt::format("glLineWidth({})", width)); }
// The pointer carries no length; glMultMatrixf takes 16 floats, so the span prints exactly those.
void MultMatrixf(const GLfloat* m) { rec().record(fmt::format("glMultMatrixf({})", std::span(m, 16))); }
void PopMatrix() { rec().record("glPopMatrix()"); }
void PushMatrix() { rec().record("glPushMatrix()"); }
void Scissor(GLint x, GLint y, GLsizei w, GLsizei h) { rec().record(fmt::format("glScissor({}, {}, {}, {})", x, y, w, h)); }
void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    rec().record(fmt::format("glTexCoordPointer({}, {}, {}, {})", size, type, stride, offset(pointer)));
}
void TexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels)
{
    rec().record(fmt::format("glTexImage2D({}, {}, {}, {}, {}, {}, {}, {})", target, level, internal, width, height,
                             border, format, type));
    GlRecorder::TextureImage image { width, height, {} };
    // Only RGBA bytes are copied, four to a pixel, so a 2 by 3 image keeps 24; other formats, or
    // null pixels, leave the size with an empty pixel list. The copy is needed because the caller
    // may free its memory after the call.
    if (pixels && format == GL_RGBA && type == GL_UNSIGNED_BYTE) {
        const auto* bytes = static_cast<const std::uint8_t*>(pixels);
        image.pixels.assign(bytes, bytes + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    }
    rec().add_image(std::move(image));
}
void TexParameteri(GLenum target, GLenum name, GLint value)
{
    rec().record(fmt::format("glTexParameteri({}, {}, {})", target, name, value));
}
void Translatef(GLfloat x, GLfloat y, GLfloat z) { rec().record(fmt::format("glTranslatef({}, {}, {})", x, y, z)); }
void VertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    rec().record(fmt::format("glVertexPointer({}, {}, {}, {})", size, type, stride, offset(pointer)));
}

} // namespace

GlRecorder::GlRecorder()
{
    // Two recorders would share one ACTIVE, and the first to go would clear it under the other.
    if (ACTIVE) {
        std::fputs("GlRecorder: a second recorder while one is installed\n", stderr);
        std::abort();
    }
    ACTIVE = this;
    gl_loader::GlFunctions table;
    table.glBindBuffer = BindBuffer;
    table.glBufferData = BufferData;
    table.glColor3f = Color3f;
    table.glColor4f = Color4f;
    table.glColorPointer = ColorPointer;
    table.glDeleteBuffers = DeleteBuffers;
    table.glDeleteTextures = DeleteTextures;
    table.glDisable = Disable;
    table.glDisableClientState = DisableClientState;
    table.glDrawArrays = DrawArrays;
    table.glDrawElements = DrawElements;
    table.glEnable = Enable;
    table.glEnableClientState = EnableClientState;
    table.glGenBuffers = GenBuffers;
    table.glGenerateMipmap = GenerateMipmap;
    table.glGetError = GetError;
    table.glGetIntegerv = GetIntegerv;
    table.glLineWidth = LineWidth;
    table.glMultMatrixf = MultMatrixf;
    table.glPopMatrix = PopMatrix;
    table.glPushMatrix = PushMatrix;
    table.glScissor = Scissor;
    table.glTexCoordPointer = TexCoordPointer;
    table.glTexImage2D = TexImage2D;
    table.glTexParameteri = TexParameteri;
    table.glTranslatef = Translatef;
    table.glVertexPointer = VertexPointer;
    gl_loader::install_gl_functions_for_testing(table);
}

GlRecorder::~GlRecorder()
{
    // Unloading comes first, so ACTIVE is still set for as long as the table is installed.
    gl_loader::unload_gl_functions();
    ACTIVE = nullptr;
}

GlRecorder& GlRecorder::active()
{
    if (!ACTIVE) {
        std::fputs("GlRecorder: an OpenGL call with no recorder installed\n", stderr);
        std::abort();
    }
    return *ACTIVE;
}

const std::vector<std::uint8_t>& GlRecorder::bytes(GLuint buffer) const
{
    // A static empty vector, since a reference is returned and there may be no entry to refer to;
    // a deleted buffer and one never filled look the same.
    static const std::vector<std::uint8_t> none;
    auto at = m_bytes.find(buffer);
    return at == m_bytes.end() ? none : at->second;
}

GLuint GlRecorder::bound(GLenum target) const
{
    auto at = m_bindings.find(target);
    return at == m_bindings.end() ? 0 : at->second;
}

GLuint GlRecorder::generate_buffer()
{
    // Ids start at 1, as 0 means no buffer, and are not used again after a delete, so a stale id
    // cannot match a newer buffer.
    GLuint id = m_next_buffer++;
    m_live_buffers.insert(id);
    return id;
}

void GlRecorder::delete_buffer(GLuint buffer)
{
    m_live_buffers.erase(buffer);
    m_bytes.erase(buffer);
}

void GlRecorder::store(GLenum target, const void* data, std::size_t size)
{
    GLuint buffer = bound(target);
    auto& out = m_bytes[buffer];
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // assign replaces both content and size, as glBufferData does. Null data only reserves room in
    // OpenGL; here it becomes zeros, so 12 bytes read back as three floats of 0.
    if (bytes)
        out.assign(bytes, bytes + size);
    else
        out.assign(size, 0);
}

} // namespace zqxp::testing
