/*
 * Sets up the host's graphics state and draws one vertex buffer in one colour, the common path of
 * the single-coloured filled shapes and the outline.
 */
#include "zqxp/xplane_ui/draw_basic/shape.h"

#include "xplm-zq/xplm/graphics.h"
#include "zqxp/gl_loader.h"

#include <GL/glext.h>

namespace zqxp::xplane_ui::draw_basic {

// The single 1 switches on alpha blending, which translucent colours need.
void set_shape_graphics_state() { xplm_zq::xplm::graphics::set_graphics_state(0, 0, 0, 0, 1, 0, false); }

void draw_vertices(const gl_objects::Buffer& buffer, GLenum mode, GLsizei count, const Rgba& colour,
                   GLint components)
{
    const auto& g = gl_loader::gl();
    set_shape_graphics_state();
    g.glColor4f(colour[0], colour[1], colour[2], colour[3]);
    g.glEnableClientState(GL_VERTEX_ARRAY);
    // Bound before glVertexPointer, whose null pointer then means the start of this buffer; stride
    // 0 means packed vertices.
    g.glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    g.glVertexPointer(components, GL_FLOAT, 0, nullptr);
    g.glDrawArrays(mode, 0, count);
    g.glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace zqxp::xplane_ui::draw_basic
