// DrawCheck: the filled tick of a checkbox, six vertices drawn as a triangle fan.
#pragma once

#include "zqxp/xplane_ui/draw_basic/shape.h"

namespace zqxp::xplane_ui::draw_basic {

class DrawCheck {
public:
    static constexpr int VERTICES = 6;

    DrawCheck(); // the buffer, empty until the first update

    // The tick inside a 16 x 16 box whose lower-left corner is (x0, y0).
    void update(float x0, float y0);
    void draw(const Rgb& colour) const;

    [[nodiscard]] GLuint buffer() const { return m_buffer.id(); }

private:
    gl_objects::Buffer m_buffer;
};

} // namespace zqxp::xplane_ui::draw_basic
