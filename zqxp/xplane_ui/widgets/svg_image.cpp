/*
 * Uploads an SVG's pixels once as a mipmapped GL texture and draws it as a single textured quad.
 * set_bounds only stores the rectangle and sets the layout flag; recompute_layout turns the
 * rectangle into vertices in the widget's buffer, and draw plays that buffer back. A new rectangle
 * therefore shows only after a layout pass.
 */
#include "zqxp/xplane_ui/widgets/svg_image.h"

#include "xplm-zq/xplm/graphics.h"
#include "zqxp/gl_loader.h"

#include <GL/glext.h>

#include <algorithm>
#include <array>

namespace zqxp::xplane_ui::widgets {

namespace graphics = xplm_zq::xplm::graphics;
using gl_loader::gl;

support::Result<SVGImageWidget> SVGImageWidget::from_svg_text(std::string_view svg)
{
    RgbaImage image = QVX_TRY(rasterise_svg(svg));
    const auto& g = gl();
    gl_objects::Texture texture = gl_objects::Texture::generate();
    graphics::bind_texture_2d(texture.id(), 0);
    // Pixels are four bytes each with no row padding, so rows meet GL's default 4-byte unpack
    // alignment at any width.
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // The minifying filter set next reads the smaller levels; without them the texture would be
    // incomplete.
    g.glGenerateMipmap(GL_TEXTURE_2D);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return SVGImageWidget(std::move(texture), { image.width, image.height });
}

SVGImageWidget::SVGImageWidget(gl_objects::Texture texture, SizeU32 size)
    : m_texture(std::move(texture))
    , m_natural_size(size)
    , m_display_size(size)
    , m_vertex_buffer(gl_objects::Buffer::generate())
{
}

void SVGImageWidget::set_bounds(RectI32 bounds)
{
    m_layout_changed = bounds != m_bounds;
    m_bounds = bounds;
}

SizeConstraints SVGImageWidget::get_size_constraints() const
{
    if (m_fixed_size)
        return { .min_size = *m_fixed_size };
    // A natural size of 64x32 with a display size of 32x48 asks for 64x48.
    return { .min_size = { std::max(m_natural_size.width, m_display_size.width),
                           std::max(m_natural_size.height, m_display_size.height) } };
}

void SVGImageWidget::recompute_layout()
{
    m_layout_changed = false;
    upload_quad();
}

// x, y, z, u, v from the top right; texture row 0, the image's top, is v = 0.
void SVGImageWidget::upload_quad() const
{
    const RectF32 b = m_bounds.cast<float>();
    const std::array<float, 20> quad {
        b.right, b.top, 0, 1, 0, b.right, b.bottom, 0, 1, 1, b.left, b.top, 0, 0, 0, b.left, b.bottom, 0, 0, 1,
    };
    m_vertex_buffer.upload(GL_ARRAY_BUFFER, std::span<const float>(quad));
}

void SVGImageWidget::draw(RectI32) const
{
    const auto& g = gl();
    graphics::set_graphics_state(0, 1, 0, 0, 1, 0, false);
    graphics::bind_texture_2d(m_texture.id(), 0);
    // White leaves the texture's colours as they are under GL's default modulate mode.
    g.glColor4f(1, 1, 1, 1);
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    g.glBindBuffer(GL_ARRAY_BUFFER, m_vertex_buffer.id());
    // Five floats a vertex make a 20-byte stride, and u, v follow the three position floats at
    // byte 12. Both pointers are offsets into the bound buffer, so the bind must come first.
    g.glVertexPointer(3, GL_FLOAT, 20, nullptr);
    g.glTexCoordPointer(2, GL_FLOAT, 20, reinterpret_cast<const void*>(12));
    g.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g.glDisableClientState(GL_VERTEX_ARRAY);
    g.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

} // namespace zqxp::xplane_ui::widgets
