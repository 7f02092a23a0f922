// DrawRect: a filled rectangle, four vertices drawn as a triangle strip.
#pragma once

#include "zqgeometry/geometry/rect.h"
#include "zqxp/xplane_ui/draw_basic/shape.h"

namespace zqxp::xplane_ui::draw_basic {

class DrawRect {
public:
    // A buffer holding four vertices at the origin: drawn before its first update, it shows
    // nothing.
    DrawRect();

    // (right, top), (right, bottom), (left, top), (left, bottom), z = 0.
    void update(const zqgeometry::geometry::RectGeneric<float>& rect);
    void draw(const Rgb& colour) const { draw4f(opaque(colour)); }
    void draw4f(const Rgba& colour) const;

    [[nodiscard]] GLuint buffer() const { return m_buffer.id(); }

private:
    gl_objects::Buffer m_buffer;
};

} // namespace zqxp::xplane_ui::draw_basic
