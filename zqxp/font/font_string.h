// ZQXPFontString: a text laid out in one of the UI fonts and uploaded as textured triangles,
// the unit in which widgets and windows keep their text between frames. Drawing it is one
// draw call; it changes only when its text, the fonts or the scale change.
//
// A string owns its vertex buffer from creation to release, even when empty, and shares the
// font's atlas texture: a string outlives a rebuilt font and still draws, and the texture
// goes with the last font or string using it.
#pragma once

#include "zqgeometry/geometry/rect.h"
#include "zqxp/gl_objects.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zqxp::font {

// Five floats per vertex, 20 bytes: position (z always 0), then texture coordinates.
struct TextVertex {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
    bool operator==(const TextVertex&) const = default;
};
static_assert(sizeof(TextVertex) == 20);

using Rgb = std::array<float, 3>;

class ZQXPFontString {
public:
    // The empty string: a new buffer, caret positions [0], size 0 x 0, texture 0. Drawing it
    // makes no call at all.
    ZQXPFontString();

    // A string over the vertices: uploads them into a new buffer. The bounds give the size
    // (width = right - left, height = top - bottom).
    [[nodiscard]] static ZQXPFontString create(std::shared_ptr<const gl_objects::Texture> texture,
                                               std::span<const TextVertex> vertices, std::vector<float> carets,
                                               zqgeometry::geometry::RectGeneric<float> bounds);

    ZQXPFontString(ZQXPFontString&&) noexcept = default;
    ZQXPFontString& operator=(ZQXPFontString&&) noexcept = default;

    // Replaces the content in place, keeping the buffer: what re-rendering a label does.
    void update(std::shared_ptr<const gl_objects::Texture> texture, std::span<const TextVertex> vertices,
                std::vector<float> carets, zqgeometry::geometry::RectGeneric<float> bounds);
    // As `update` with a size given directly (the font's empty string of one line's height).
    void update_with_size(std::shared_ptr<const gl_objects::Texture> texture,
                          std::span<const TextVertex> vertices, std::vector<float> carets, float width,
                          float height);

    // Draws the text with its top-left corner at (x, y), window coordinates; the text hangs
    // below that point. Leaves the string's buffer bound to GL_ARRAY_BUFFER (whoever draws
    // next binds what it draws; the window unbinds at the end of its draw).
    void render(const Rgb& colour, float x, float y) const;

    // The horizontal offsets at which a caret may stand: one more than the characters.
    [[nodiscard]] const std::vector<float>& caret_positions() const { return m_carets; }
    // The caret before character `index`; past the end, the last one.
    [[nodiscard]] float caret_position(std::size_t index) const
    {
        return m_carets.empty() ? 0.0f : m_carets[std::min(index, m_carets.size() - 1)];
    }
    [[nodiscard]] std::uint32_t vertex_count() const { return m_vertex_count; }
    [[nodiscard]] float width() const { return m_width; }
    [[nodiscard]] float height() const { return m_height; }
    // The atlas texture's host name; 0 for the default string.
    [[nodiscard]] int texture() const { return m_texture ? m_texture->id() : 0; }
    [[nodiscard]] GLuint vertex_buffer() const { return m_buffer.id(); }

private:
    std::vector<float> m_carets { 0.0f };
    std::uint32_t m_vertex_count = 0;
    float m_width = 0;
    float m_height = 0;
    std::shared_ptr<const gl_objects::Texture> m_texture;
    gl_objects::Buffer m_buffer;
};

} // namespace zqxp::font
