/*
 * Draws a shadow as one indexed mesh whose fade comes from OpenGL interpolating the alpha between
 * vertices. An update turns the rectangle into sixteen coloured vertices and uploads them with a
 * fixed index pattern; a draw binds both buffers and issues a single call. The constructor just
 * generates the buffers, so an update has to come before the first draw.
 */
#include "zqxp/xplane_ui/draw_basic/box_shadow.h"

#include "zqxp/gl_loader.h"

#include <GL/glext.h>

#include <cstdint>

namespace zqxp::xplane_ui::draw_basic {
namespace {

constexpr float SOFT_EDGE = 3.0f;
constexpr float INNER_ALPHA = 0.1f;
// Three position and four colour floats, 28 bytes from one vertex to the next.
constexpr int STRIDE = 7 * sizeof(float);

// For each of the nine cells, with k its upper-left vertex: (k, k + 1, k + 4) and
// (k + 4, k + 1, k + 5).
constexpr std::array<std::uint32_t, DrawBoxShadow::INDICES> cell_indices()
{
    std::array<std::uint32_t, DrawBoxShadow::INDICES> out {};
    std::size_t n = 0;
    for (std::uint32_t row = 0; row < 3; ++row) {
        for (std::uint32_t column = 0; column < 3; ++column) {
            // A grid row holds four vertices, hence the factor 4. Row 1, column 2 gives k = 6 and
            // the triangles (6, 7, 10) and (10, 7, 11).
            const std::uint32_t k = 4 * row + column;
            for (std::uint32_t i : { k, k + 1, k + 4, k + 4, k + 1, k + 5 })
                out[n++] = i;
        }
    }
    return out;
}

constexpr auto INDEX_PATTERN = cell_indices();

} // namespace

DrawBoxShadow::DrawBoxShadow()
    : m_vertices(gl_objects::Buffer::generate())
    , m_indices(gl_objects::Buffer::generate())
{
}

void DrawBoxShadow::update(const zqgeometry::geometry::RectGeneric<float>& r)
{
    const float columns[4] = { r.left, r.left + SOFT_EDGE, r.right - SOFT_EDGE, r.right };
    // y grows upwards, so moving inwards subtracts at the top and adds at the bottom: top 20 and
    // bottom 0 give 20, 17, 3, 0.
    const float rows[4] = { r.top, r.top - SOFT_EDGE, r.bottom + SOFT_EDGE, r.bottom };
    std::array<float, VERTICES * 7> vertices {};
    std::size_t n = 0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // True for vertices 5, 6, 9 and 10; the other twelve lie on the border and get alpha
            // 0.
            const bool inner = (row == 1 || row == 2) && (column == 1 || column == 2);
            for (float value : { columns[column], rows[row], 0.0f, 0.0f, 0.0f, 0.0f, inner ? INNER_ALPHA : 0.0f })
                vertices[n++] = value;
        }
    }
    m_vertices.upload(GL_ARRAY_BUFFER, std::span<const float>(vertices));
    m_indices.upload(GL_ELEMENT_ARRAY_BUFFER, std::span<const std::uint32_t>(INDEX_PATTERN));
}

void DrawBoxShadow::draw() const
{
    const auto& g = gl_loader::gl();
    set_shape_graphics_state();
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glEnableClientState(GL_COLOR_ARRAY);
    // The buffer must be bound before the two pointer calls, which take their last argument as a
    // byte offset into it.
    g.glBindBuffer(GL_ARRAY_BUFFER, m_vertices.id());
    g.glVertexPointer(3, GL_FLOAT, STRIDE, nullptr);
    g.glColorPointer(4, GL_FLOAT, STRIDE, reinterpret_cast<const void*>(3 * sizeof(float)));
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices.id());
    g.glDrawElements(GL_TRIANGLES, INDICES, GL_UNSIGNED_INT, nullptr);
    g.glDisableClientState(GL_VERTEX_ARRAY);
    // Left enabled, the colour array would also feed the next shape, which sets a single colour.
    g.glDisableClientState(GL_COLOR_ARRAY);
}

} // namespace zqxp::xplane_ui::draw_basic
