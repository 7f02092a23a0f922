// DrawRoundRect, a filled rectangle with cut corners, and DrawRoundRectLine, its outline.
//
// Each corner is cut by two short segments through a point one pixel in from both edges,
// four pixels from the corner along each edge. A rectangle smaller than 8 x 8 pixels gives
// overlapping corners; nothing checks for it.
#pragma once

#include "zqgeometry/geometry/rect.h"
#include "zqxp/xplane_ui/draw_basic/shape.h"

namespace zqxp::xplane_ui::draw_basic {

class DrawRoundRect {
public:
    static constexpr int VERTICES = 14;

    DrawRoundRect(); // the buffer, empty until the first update

    // A triangle fan: the centre, then the outline from (right - 4, top) clockwise, closed by
    // repeating its first point.
    void update(const zqgeometry::geometry::RectGeneric<float>& rect);
    void draw(const Rgb& colour) const { draw4f(opaque(colour)); }
    void draw4f(const Rgba& colour) const;

    // The fan's buffer, for an owner that draws the same fan itself.
    [[nodiscard]] GLuint buffer() const { return m_buffer.id(); }

private:
    gl_objects::Buffer m_buffer;
};

class DrawRoundRectLine {
public:
    static constexpr int VERTICES = 26;

    DrawRoundRectLine();

    // A triangle strip alternating between the inner and the outer edge of a `line_width`
    // band, clockwise from the top-right corner.
    void update(const zqgeometry::geometry::RectGeneric<float>& rect, float line_width);
    void draw(const Rgb& colour) const;

    [[nodiscard]] GLuint buffer() const { return m_buffer.id(); }

private:
    gl_objects::Buffer m_buffer;
};

} // namespace zqxp::xplane_ui::draw_basic
