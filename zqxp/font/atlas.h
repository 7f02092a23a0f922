// A glyph atlas built on the CPU: every character of a set rasterised at one pixel size and
// packed into one RGBA image (white, coverage as alpha), with the texture coordinates of each
// character's rectangle. The font uploads the image; tests read it directly.
#pragma once

#include "support/error.h"
#include "zqxp/font/face.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zqxp::font {

// Where a character's glyph lies in the atlas, in texture coordinates: u from the left
// edge, v from the first row, which holds the glyphs' tops. Meaningful only with has_rect; a
// glyph without pixels (a space) has none.
struct GlyphEntry {
    bool has_rect = false;
    float uv_left = 0, uv_top = 0, uv_right = 0, uv_bottom = 0;
};

// Character to entry, for the few hundred characters of a font's set: the ASCII range is a
// direct table, the rest a short sorted list.
class GlyphLookup {
public:
    void insert(char32_t character, GlyphEntry entry);
    [[nodiscard]] const GlyphEntry* find(char32_t character) const
    {
        if (character < m_ascii.size())
            return m_ascii[character] ? &*m_ascii[character] : nullptr;
        return find_other(character);
    }
    [[nodiscard]] std::size_t size() const { return m_size; }

private:
    [[nodiscard]] const GlyphEntry* find_other(char32_t character) const;
    std::array<std::optional<GlyphEntry>, 128> m_ascii {};
    std::vector<std::pair<char32_t, GlyphEntry>> m_others; // sorted by character
    std::size_t m_size = 0;
};

struct GlyphAtlas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width x height x 4 bytes, rows from the top
    GlyphLookup lookup;
};

// The atlas starts at 128 x 128 and, while the glyphs' rectangles ((width + 1) x (height + 1),
// a spare column and row keep neighbours from bleeding into each other when filtered) do not
// all fit, grows by 128 on its smaller side (on its height when the sides are equal) and is
// packed again from scratch. Neither side grows past `max_size` (the GPU's largest texture):
// when both sides have reached it and the glyphs still do not fit, the build fails.
// Each character is rasterised once, however often `characters` lists it.
[[nodiscard]] support::Result<GlyphAtlas> build_atlas(const Face& face, std::span<const char32_t> characters,
                                                      float pixels_per_em, std::uint32_t max_size);

} // namespace zqxp::font
