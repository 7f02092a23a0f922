/*
 * Computes the outlines of a filled shape and of a band along its edge, both from the same twelve
 * corner points, so that the two fit over each other for the same rectangle. Each update uploads a
 * complete vertex list and each draw hands the buffer to the shared drawing function with the
 * matching primitive and count.
 */
#include "zqxp/xplane_ui/draw_basic/round_rect.h"

#include <GL/glext.h>

namespace zqxp::xplane_ui::draw_basic {

DrawRoundRect::DrawRoundRect()
    : m_buffer(gl_objects::Buffer::generate())
{
}

void DrawRoundRect::update(const zqgeometry::geometry::RectGeneric<float>& r)
{
    const float L = r.left, T = r.top, R = r.right, B = r.bottom;
    // One centre, three points for each of four corners and the repeated first point make 14.
    // Without the repeat the wedge between the last and the first outline point would stay open.
    const std::array<float, VERTICES * 3> fan {
        (L + R) / 2, (T + B) / 2, 0, //
        R - 4, T, 0,     R - 1, T - 1, 0, R, T - 4, 0, //
        R, B + 4, 0,     R - 1, B + 1, 0, R - 4, B, 0, //
        L + 4, B, 0,     L + 1, B + 1, 0, L, B + 4, 0, //
        L, T - 4, 0,     L + 1, T - 1, 0, L + 4, T, 0, //
        R - 4, T, 0,
    };
    m_buffer.upload(GL_ARRAY_BUFFER, std::span<const float>(fan));
}

void DrawRoundRect::draw4f(const Rgba& colour) const { draw_vertices(m_buffer, GL_TRIANGLE_FAN, VERTICES, colour); }

DrawRoundRectLine::DrawRoundRectLine()
    : m_buffer(gl_objects::Buffer::generate())
{
}

void DrawRoundRectLine::update(const zqgeometry::geometry::RectGeneric<float>& r, float w)
{
    const float L = r.left, T = r.top, R = r.right, B = r.bottom;
    // Moving by d in both x and y covers the distance w along the diagonal. With w = 2, d is about
    // 1.414, so the outer point (99, 19) gets the inner point (97.59, 17.59).
    const float d = w / 1.4142135f; // the inward offset of the diagonal corner points
    // Twelve inner and outer pairs, then the first pair again to close the band: 26 vertices.
    // Swapping the two points within one pair would twist the strip there.
    const std::array<float, VERTICES * 3> strip {
        R - 1 - d, T - 1 - d, 0, R - 1, T - 1, 0, //
        R - w, T - 4, 0,         R, T - 4, 0, //
        R - w, B + 4, 0,         R, B + 4, 0, //
        R - 1 - d, B + 1 + d, 0, R - 1, B + 1, 0, //
        R - 4, B + w, 0,         R - 4, B, 0, //
        L + 4, B + w, 0,         L + 4, B, 0, //
        L + 1 + d, B + 1 + d, 0, L + 1, B + 1, 0, //
        L + w, B + 4, 0,         L, B + 4, 0, //
        L + w, T - 4, 0,         L, T - 4, 0, //
        L + 1 + d, T - 1 - d, 0, L + 1, T - 1, 0, //
        L + 4, T - w, 0,         L + 4, T, 0, //
        R - 4, T - w, 0,         R - 4, T, 0, //
        R - 1 - d, T - 1 - d, 0, R - 1, T - 1, 0,
    };
    m_buffer.upload(GL_ARRAY_BUFFER, std::span<const float>(strip));
}

void DrawRoundRectLine::draw(const Rgb& colour) const
{
    draw_vertices(m_buffer, GL_TRIANGLE_STRIP, VERTICES, opaque(colour));
}

} // namespace zqxp::xplane_ui::draw_basic
