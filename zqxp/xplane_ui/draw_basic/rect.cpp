/*
 * Turns a rectangle into a four-vertex strip, uploads it and draws it in one colour.
 */
#include "zqxp/xplane_ui/draw_basic/rect.h"

#include <GL/glext.h>

namespace zqxp::xplane_ui::draw_basic {

DrawRect::DrawRect()
    : m_buffer(gl_objects::Buffer::generate())
{
    // All corners coincide, so both triangles have no area.
    const std::array<float, 12> origin {};
    m_buffer.upload(GL_ARRAY_BUFFER, std::span<const float>(origin));
}

void DrawRect::update(const zqgeometry::geometry::RectGeneric<float>& r)
{
    // The strip's triangles are vertices 0, 1, 2 and 1, 2, 3, which share the diagonal from bottom
    // right to top left.
    const std::array<float, 12> vertices {
        r.right, r.top, 0, r.right, r.bottom, 0, r.left, r.top, 0, r.left, r.bottom, 0,
    };
    m_buffer.upload(GL_ARRAY_BUFFER, std::span<const float>(vertices));
}

void DrawRect::draw4f(const Rgba& colour) const { draw_vertices(m_buffer, GL_TRIANGLE_STRIP, 4, colour); }

} // namespace zqxp::xplane_ui::draw_basic
