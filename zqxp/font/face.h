// A parsed TrueType face and what the fonts ask of it: line metrics, the glyph of a
// character, advances, kerning, glyph boxes and coverage bitmaps. A thin layer over
// stb_truetype, so that nothing else includes it.
//
// Units: metrics, advances and kerning are in font units; boxes and bitmaps are in device
// pixels at a scale (pixels per font unit, `scale_for(px)` = px / units per em) with y
// growing downwards from the baseline, as the rasteriser has them.
#pragma once

#include "support/error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zqxp::font {

struct LineMetrics {
    int units_per_em = 0;
    int ascent = 0;   // above the baseline, positive
    int descent = 0;  // below the baseline, negative
    int line_gap = 0;
    // From one baseline to the next.
    [[nodiscard]] int line_advance() const { return ascent - descent + line_gap; }
};

// A glyph's box around the pen position on the baseline, device pixels, y down.
struct GlyphBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    [[nodiscard]] int width() const { return x1 - x0; }
    [[nodiscard]] int height() const { return y1 - y0; }
};

// One byte of coverage (0 to 255) per pixel, rows from the top.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

class Face {
public:
    // Parses the face at collection index 0 of `data`, which must outlive the face.
    [[nodiscard]] static support::Result<Face> parse(std::span<const unsigned char> data);
    // The embedded Roboto Regular.
    [[nodiscard]] static support::Result<Face> embedded();

    Face(Face&&) noexcept;
    Face& operator=(Face&&) noexcept;
    ~Face();

    [[nodiscard]] const LineMetrics& metrics() const { return m_metrics; }
    // Pixels per font unit for a size of `px` pixels per em.
    [[nodiscard]] float scale_for(float px) const;
    // The glyph of a character; 0, the face's missing-glyph outline, when it has none.
    [[nodiscard]] int glyph_index(char32_t character) const;
    [[nodiscard]] int advance(int glyph) const;
    // The kerning between two glyphs from the face's GPOS (or kern) table.
    [[nodiscard]] int kerning(int left, int right) const;
    [[nodiscard]] GlyphBox box(int glyph, float scale) const;
    [[nodiscard]] GlyphBitmap rasterise(int glyph, float scale) const;

private:
    struct Info;
    explicit Face(std::unique_ptr<Info> info);
    std::unique_ptr<Info> m_info;
    LineMetrics m_metrics;
};

} // namespace zqxp::font
