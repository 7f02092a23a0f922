/*
 * Keeps a list of points in a vertex buffer and draws them as one connected strip. The stored
 * count ties the two steps together, and colour and width are applied at draw time, so changing
 * them needs no new upload.
 */
#include "zqxp/xplane_ui/draw_basic/line.h"

#include "zqxp/gl_loader.h"

#include <GL/glext.h>

namespace zqxp::xplane_ui::draw_basic {

// The points are uploaded as they lie in memory and read back as packed float pairs; padding would
// shift every point after the first.
static_assert(sizeof(Point) == 2 * sizeof(float));

DrawLine::DrawLine()
    : m_buffer(gl_objects::Buffer::generate())
{
}

void DrawLine::set_points(std::span<const Point> points)
{
    m_buffer.upload(GL_ARRAY_BUFFER, points);
    m_point_count = points.size();
}

void DrawLine::draw(const Rgb& colour) const
{
    const auto& g = gl_loader::gl();
    set_shape_graphics_state();
    g.glColor3f(colour[0], colour[1], colour[2]);
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glLineWidth(m_line_width);
    g.glBindBuffer(GL_ARRAY_BUFFER, m_buffer.id());
    g.glVertexPointer(2, GL_FLOAT, 0, nullptr);
    g.glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(m_point_count));
    g.glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace zqxp::xplane_ui::draw_basic
