// SVGImageWidget: an SVG document rasterised once, at its natural size, into a texture and
// stretched over the widget's bounds (the watch window's logo).
//
// Its minimum size is the fixed size when the owner set one, else per side the larger of
// the natural and the display size; it never grows.
#pragma once

#include "support/error.h"
#include "zqxp/gl_objects.h"
#include "zqxp/xplane_ui/widgets/leaf.h"
#include "zqxp/xplane_ui/widgets/svg_raster.h"

#include <optional>
#include <string_view>

namespace zqxp::xplane_ui::widgets {

class SVGImageWidget final : public LeafWidget {
public:
    // Rasterises the document and uploads it (with mipmaps); a document that does not parse
    // is the parser's error, and then no texture or buffer is made.
    [[nodiscard]] static support::Result<SVGImageWidget> from_svg_text(std::string_view svg);

    void set_fixed_size(std::optional<SizeU32> size) { m_fixed_size = size; }
    void set_display_size(SizeU32 size) { m_display_size = size; }
    [[nodiscard]] SizeU32 natural_size() const { return m_natural_size; }
    [[nodiscard]] int texture() const { return m_texture.id(); }
    [[nodiscard]] GLuint vertex_buffer() const { return m_vertex_buffer.id(); }

    // Marks the layout changed exactly when the rectangle differs from the stored one.
    void set_bounds(RectI32 bounds) override;
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override { return m_layout_changed; }
    void recompute_layout() override;
    void draw(RectI32 visible) const override;
    // The image is only stretched again, not rasterised anew.
    void scale_factor_changed() override { upload_quad(); }
    void font_changed() override {}

private:
    SVGImageWidget(gl_objects::Texture texture, SizeU32 size);
    void upload_quad() const;

    std::optional<SizeU32> m_fixed_size;
    gl_objects::Texture m_texture;
    SizeU32 m_natural_size;
    SizeU32 m_display_size;
    RectI32 m_bounds;
    gl_objects::Buffer m_vertex_buffer;
    bool m_layout_changed = true;
};

} // namespace zqxp::xplane_ui::widgets
