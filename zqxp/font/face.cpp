/*
 * Turns font bytes into a usable face: parse finds the face at index 0 and initialises
 * stb_truetype's state, then the private constructor reads the line metrics once. Later queries go
 * through that heap-held state, which points into the caller's bytes and owns no copy. A glyph
 * index comes first and is then passed to the other queries.
 */
#include "zqxp/font/face.h"

#include "zqxp/font/embedded_face.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <cmath>

namespace zqxp::font {

struct Face::Info {
    stbtt_fontinfo font {};
};

Face::Face(std::unique_ptr<Info> info)
    : m_info(std::move(info))
{
    stbtt_GetFontVMetrics(&m_info->font, &m_metrics.ascent, &m_metrics.descent, &m_metrics.line_gap);
    // The scale for one pixel per em is 1 / units per em, so its reciprocal recovers the integer.
    // Rounding matters: for 1000 units the float result may land just under 1000, and truncation
    // would give 999.
    m_metrics.units_per_em =
        static_cast<int>(std::lround(1.0f / stbtt_ScaleForMappingEmToPixels(&m_info->font, 1.0f)));
}

// Defaulted here because destroying the unique_ptr needs Info to be complete.
Face::Face(Face&&) noexcept = default;
Face& Face::operator=(Face&&) noexcept = default;
Face::~Face() = default;

support::Result<Face> Face::parse(std::span<const unsigned char> data)
{
    auto fail = [](const char* why) {
        return std::unexpected(support::Error(why).context("Parsing font"));
    };
    // stb_truetype reads offsets from the data without checking them against its length, so
    // only a complete table directory is handed on.
    if (data.size() < 12)
        return fail("The font data is too short for a TrueType header");
    // Negative when the data is not a recognised font or collection.
    int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0)
        return fail("The font data holds no face at index 0");
    auto info = std::make_unique<Info>();
    if (!stbtt_InitFont(&info->font, data.data(), offset))
        return fail("The font data lacks a table the rasteriser needs");
    return Face(std::move(info));
}

support::Result<Face> Face::embedded() { return parse(roboto_regular()); }

float Face::scale_for(float px) const { return stbtt_ScaleForMappingEmToPixels(&m_info->font, px); }

int Face::glyph_index(char32_t character) const
{
    return stbtt_FindGlyphIndex(&m_info->font, static_cast<int>(character));
}

int Face::advance(int glyph) const
{
    int advance = 0;
    int left_bearing = 0;
    // The bearing is dropped, as the x0 from box already includes it.
    stbtt_GetGlyphHMetrics(&m_info->font, glyph, &advance, &left_bearing);
    return advance;
}

int Face::kerning(int left, int right) const { return stbtt_GetGlyphKernAdvance(&m_info->font, left, right); }

GlyphBox Face::box(int glyph, float scale) const
{
    GlyphBox box;
    stbtt_GetGlyphBitmapBox(&m_info->font, glyph, scale, scale, &box.x0, &box.y0, &box.x1, &box.y1);
    return box;
}

GlyphBitmap Face::rasterise(int glyph, float scale) const
{
    GlyphBox b = box(glyph, scale);
    GlyphBitmap bitmap;
    // A glyph without an outline, such as a space, yields a 0 x 0 bitmap with no coverage.
    if (b.width() <= 0 || b.height() <= 0)
        return bitmap;
    bitmap.width = b.width();
    bitmap.height = b.height();
    bitmap.coverage.resize(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
    // The stride equals the width, so rows are packed: a box from (1, -12) to (9, 0) gives 8 x 12,
    // 96 bytes. The scale must match the one given to box.
    stbtt_MakeGlyphBitmap(&m_info->font, bitmap.coverage.data(), bitmap.width, bitmap.height, bitmap.width,
                          scale, scale, glyph);
    return bitmap;
}

} // namespace zqxp::font
