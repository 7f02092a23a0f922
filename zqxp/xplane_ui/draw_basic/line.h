// DrawLine: a polyline of a given width (the text field's caret).
#pragma once

#include "zqxp/xplane_ui/draw_basic/shape.h"

#include <cstddef>
#include <span>

namespace zqxp::xplane_ui::draw_basic {

struct Point {
    float x = 0, y = 0;
};

class DrawLine {
public:
    DrawLine(); // the buffer, no points, width 1

    // Uploads the points (x, y floats) and keeps their number.
    void set_points(std::span<const Point> points);
    void set_line_width(float width) { m_line_width = width; }
    void draw(const Rgb& colour) const;

    [[nodiscard]] std::size_t point_count() const { return m_point_count; }
    [[nodiscard]] float line_width() const { return m_line_width; }
    [[nodiscard]] GLuint buffer() const { return m_buffer.id(); }

private:
    gl_objects::Buffer m_buffer;
    std::size_t m_point_count = 0;
    float m_line_width = 1.0f;
};

} // namespace zqxp::xplane_ui::draw_basic
