// ZQXPFont: the embedded face at one size and one display scale, its glyph atlas and the
// turning of text into vertices, caret positions and sizes.
//
// Text geometry: UI pixels (device pixels divided by the scale), x to the right, y upwards,
// the origin at the top-left of the text block, so glyphs lie below y = 0. Every character
// is laid out as one entry: line feeds and other control characters too, as an empty box at
// the pen (a line feed then starts the next line one line advance lower). A text of n
// characters therefore always has n + 1 caret positions.
//
// The CPU half (`create`, `build_atlas`, layout, measuring, `render_string_internal`) needs
// no OpenGL; `upload_atlas` and the string-making operations do.
#pragma once

#include "support/error.h"
#include "zqgeometry/geometry/rect.h"
#include "zqgeometry/geometry/size.h"
#include "zqxp/font/atlas.h"
#include "zqxp/font/face.h"
#include "zqxp/font/font_string.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace zqxp::font {

// The characters every font rasterises, in their fixed order (137 entries, 130 distinct).
[[nodiscard]] std::span<const char32_t> font_characters();

// What `render_string_internal` makes of a text.
struct RenderedText {
    std::vector<TextVertex> vertices; // six per drawn glyph, two triangles
    std::vector<float> carets;        // characters + 1
    // The block measured from the first line's baseline: left and right the outermost glyph
    // edges (0 without characters), top the ascent, bottom the descent lowered by one line
    // advance per further line. Only its width and height place anything.
    zqgeometry::geometry::RectGeneric<float> bounds;
};

namespace detail {
// The characters a build of a font has warned about. Rendering is const and may run on more
// than one thread under the font slot's read lock; the list is touched only off the fast path.
struct WarnedCharacters {
    std::mutex mutex;
    std::vector<char32_t> characters; // sorted
    // Whether `c` was not yet in the list; it is now.
    bool first_time(char32_t c);
};
} // namespace detail

class ZQXPFont {
public:
    // A font of `px` UI pixels drawn at `scale` device pixels per UI pixel, not yet built.
    // Fails, with the context "Parsing font", only when the embedded face cannot be read.
    [[nodiscard]] static support::Result<ZQXPFont> create(float px, float scale);

    // Builds the atlas at px x scale device pixels and uploads it as the font's texture.
    // Fails when the glyphs do not fit the GPU's largest texture.
    [[nodiscard]] support::Result<void> build_with_scale_factor(float scale);
    // The CPU half of the build: rasterise and pack, the atlas no larger than
    // max_texture_size on either side.
    [[nodiscard]] support::Result<void> build_atlas(float scale, std::uint32_t max_texture_size);
    // The GL half: a texture from the host, the atlas uploaded into it, linear filtering,
    // clamped edges. Replaces (releases its share of) an earlier texture.
    void upload_atlas();

    // A character the atlas lacks is drawn as U+25A1 (or not at all) and logged at WARN once
    // per character and build of the atlas, whatever text and however often it is rendered.
    [[nodiscard]] RenderedText render_string_internal(std::string_view text) const;
    // A new string of the text.
    [[nodiscard]] ZQXPFontString render_string(std::string_view text) const;
    // Renders the text into an existing string, keeping its buffer.
    void render_string_update(std::string_view text, ZQXPFontString& target) const;
    // An empty string that is one line high (a text field's empty content).
    [[nodiscard]] ZQXPFontString render_default() const;

    // The size of the text as rendered: width from the leftmost to the rightmost glyph edge
    // (0 without characters), height one line plus a line advance per line feed.
    [[nodiscard]] zqgeometry::geometry::SizeGeneric<float> measure_string(std::string_view text) const;
    [[nodiscard]] float single_line_height() const;

    [[nodiscard]] float px() const { return m_px; }
    [[nodiscard]] float scale() const { return m_scale; }
    [[nodiscard]] const Face& face() const { return m_face; }
    [[nodiscard]] const GlyphAtlas& atlas() const { return m_atlas; }
    // The atlas texture's host name; 0 until uploaded.
    [[nodiscard]] int texture() const { return m_texture ? m_texture->id() : 0; }

private:
    // What the layout needs of a glyph, at the current device size, held as the floats the
    // layout adds up (converted once here rather than per character drawn).
    struct Metrics {
        int glyph = 0;
        int set_index = -1; // the character's place among the distinct characters of the set
        float advance = 0;  // device pixels
        float x0 = 0, y0 = 0, width = 0, height = 0; // the box, device pixels
    };

    ZQXPFont(Face face, float px, float scale);
    void cache_metrics();
    [[nodiscard]] Metrics measure_glyph(char32_t character) const;
    // The cached metrics, or those of a character outside the set measured into `scratch`.
    [[nodiscard]] const Metrics& metrics_of(char32_t character, Metrics& scratch) const;
    [[nodiscard]] int kerning(int left_glyph, int left_set_index, const Metrics& right) const;
    // Calls on_char(character, left, bottom, right, top) per character, UI pixels; returns
    // the number of lines (at least 1). The caller keeps its running state in on_char itself
    // (a small object, not captured references) so that it stays in registers.
    template<typename OnChar>
    int lay_out(std::string_view text, OnChar& on_char) const;
    struct LayoutState {
        float pen = 0;
        float baseline = 0;
        int previous_glyph = 0;
        int previous_set_index = -2;
        std::size_t pos = 0;
    };
    template<typename OnChar>
    void lay_out_plain_run(std::string_view text, LayoutState& state, OnChar& on_char) const;
    [[nodiscard]] float block_height(int lines) const;

    Face m_face;
    float m_px;
    float m_scale;
    float m_device_scale = 0; // device pixels per font unit
    std::array<Metrics, 128> m_ascii_metrics {};
    std::vector<std::pair<char32_t, Metrics>> m_other_metrics; // sorted
    GlyphAtlas m_atlas;
    std::shared_ptr<const gl_objects::Texture> m_texture;
    std::shared_ptr<detail::WarnedCharacters> m_warned = std::make_shared<detail::WarnedCharacters>();
};

} // namespace zqxp::font
