// DrawBoxShadow: a soft drop shadow, black at alpha 0.1 inside the rectangle shrunk by 3
// pixels, fading linearly to nothing at the rectangle's edge. Callers pass a rectangle
// offset or grown from the widget's bounds.
//
// Geometry: a 4 x 4 grid of vertices (columns left, left + 3, right - 3, right; rows top,
// top - 3, bottom + 3, bottom; row by row from the top, each from the left), seven floats
// each (x, y, z, red, green, blue, alpha), and two triangles per grid cell by index. A
// rectangle 6 pixels wide or narrower crosses the inner columns; nothing checks for it.
#pragma once

#include "zqgeometry/geometry/rect.h"
#include "zqxp/xplane_ui/draw_basic/shape.h"

namespace zqxp::xplane_ui::draw_basic {

class DrawBoxShadow {
public:
    static constexpr int VERTICES = 16;
    static constexpr int INDICES = 54;

    DrawBoxShadow(); // the vertex buffer, then the index buffer

    void update(const zqgeometry::geometry::RectGeneric<float>& rect);
    // Colours come from the vertices.
    void draw() const;

    [[nodiscard]] GLuint vertex_buffer() const { return m_vertices.id(); }
    [[nodiscard]] GLuint index_buffer() const { return m_indices.id(); }

private:
    gl_objects::Buffer m_vertices;
    gl_objects::Buffer m_indices;
};

} // namespace zqxp::xplane_ui::draw_basic
