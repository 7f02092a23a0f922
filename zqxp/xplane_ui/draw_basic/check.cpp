/*
 * Uploads the tick's six corners for a given box position and draws them in an opaque colour.
 */
#include "zqxp/xplane_ui/draw_basic/check.h"

#include <GL/glext.h>

namespace zqxp::xplane_ui::draw_basic {

DrawCheck::DrawCheck()
    : m_buffer(gl_objects::Buffer::generate())
{
}

void DrawCheck::update(float x0, float y0)
{
    // The first vertex is the hub of the fan. With (x0 + 6, y0 + 7) as the shared corner, the
    // vertices before it complete the short arm and those after it the long one.
    const std::array<float, VERTICES * 3> tick {
        x0 + 6, y0 + 3, 0, x0 + 2, y0 + 7, 0, x0 + 4, y0 + 10, 0, //
        x0 + 6, y0 + 7, 0, x0 + 12, y0 + 13, 0, x0 + 14, y0 + 11, 0,
    };
    m_buffer.upload(GL_ARRAY_BUFFER, std::span<const float>(tick));
}

void DrawCheck::draw(const Rgb& colour) const
{
    draw_vertices(m_buffer, GL_TRIANGLE_FAN, VERTICES, opaque(colour));
}

} // namespace zqxp::xplane_ui::draw_basic
