/*
 * Keeps laid-out text as triangles in a vertex buffer and draws it with fixed-function OpenGL.
 * Both create and update end in update_with_size, which replaces vertices, texture, carets and
 * size together so that they describe the same text. render only reads that state, and its early
 * return for zero vertices relies on the count stored there.
 */
#include "zqxp/font/font_string.h"

#include "xplm-zq/xplm/graphics.h"
#include "zqxp/gl_loader.h"

#include <GL/glext.h>

namespace zqxp::font {

namespace graphics = xplm_zq::xplm::graphics;
using gl_loader::gl;

ZQXPFontString::ZQXPFontString()
    : m_buffer(gl_objects::Buffer::generate())
{
}

ZQXPFontString ZQXPFontString::create(std::shared_ptr<const gl_objects::Texture> texture,
                                      std::span<const TextVertex> vertices, std::vector<float> carets,
                                      zqgeometry::geometry::RectGeneric<float> bounds)
{
    ZQXPFontString string;
    string.update(std::move(texture), vertices, std::move(carets), bounds);
    return string;
}

void ZQXPFontString::update(std::shared_ptr<const gl_objects::Texture> texture,
                            std::span<const TextVertex> vertices, std::vector<float> carets,
                            zqgeometry::geometry::RectGeneric<float> bounds)
{
    update_with_size(std::move(texture), vertices, std::move(carets), bounds.right - bounds.left,
                     bounds.top - bounds.bottom);
}

void ZQXPFontString::update_with_size(std::shared_ptr<const gl_objects::Texture> texture,
                                      std::span<const TextVertex> vertices, std::vector<float> carets,
                                      float width, float height)
{
    m_buffer.upload(GL_ARRAY_BUFFER, vertices);
    m_texture = std::move(texture);
    m_carets = std::move(carets);
    // Text without characters still needs a place for the caret, so the list is never left empty.
    if (m_carets.empty())
        m_carets.push_back(0.0f);
    m_vertex_count = static_cast<std::uint32_t>(vertices.size());
    m_width = width;
    m_height = height;
}

void ZQXPFontString::render(const Rgb& colour, float x, float y) const
{
    if (m_vertex_count == 0)
        return;
    const auto& g = gl();
    // One texture unit and alpha blending on; fog, lighting, alpha test, depth test and depth
    // writes off.
    graphics::set_graphics_state(0, 1, 0, 0, 1, 0, false);
    graphics::bind_texture_2d(texture(), 0);
    g.glColor3f(colour[0], colour[1], colour[2]);
    g.glPushMatrix();
    // OpenGL reads matrices column by column, so x and y sit in the last four: with (10, 20), a
    // vertex at (3, -5) lands at (13, 15).
    const GLfloat translation[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1 };
    g.glMultMatrixf(translation);
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    g.glBindBuffer(GL_ARRAY_BUFFER, m_buffer.id());
    g.glVertexPointer(3, GL_FLOAT, sizeof(TextVertex), reinterpret_cast<const void*>(0));
    // With a buffer bound, these pointers are byte offsets into it, so the bind must come first;
    // 12 skips the three position floats.
    g.glTexCoordPointer(2, GL_FLOAT, sizeof(TextVertex), reinterpret_cast<const void*>(12));
    g.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertex_count));
    g.glDisableClientState(GL_VERTEX_ARRAY);
    g.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    g.glPopMatrix();
}

} // namespace zqxp::font
