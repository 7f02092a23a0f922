// The font's CPU half on the real embedded face: metrics, layout, carets, measuring, the
// atlas and its growth. No OpenGL is involved.
#include "zqxp/font/atlas.h"
#include "zqxp/font/face.h"
#include "zqxp/font/font.h"
#include "zqxp/tests/log_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zqxp::font {
namespace {

using testing::LogCapture;

// Builds the atlas at the same scale as the font, with 8192 as the largest texture side. Checks
// here are EXPECT because the fatal ASSERT macros need a function that returns void.
ZQXPFont built(float px, float scale)
{
    auto font = ZQXPFont::create(px, scale);
    EXPECT_TRUE(font) << (font ? "" : font.error().full());
    auto atlas = font->build_atlas(scale, 8192);
    EXPECT_TRUE(atlas) << (atlas ? "" : atlas.error().full());
    // The font is moved out of its result wrapper explicitly: the wrapper has another type, so
    // returning the dereferenced value would ask for a copy.
    return std::move(*font);
}

// One drawn glyph's box, from its first two vertices and its third.
struct Quad {
    // The y axis points up, so `top` is the larger of the two y values and a height is `top -
    // bottom`.
    float left, top, right, bottom;
};
// Each drawn glyph takes six vertices, two triangles. `glyph` counts drawn glyphs and not
// characters: in "x\nx" the second x is glyph 1, because the line feed adds no vertices.
Quad quad(const RenderedText& r, std::size_t glyph)
{
    const auto* v = &r.vertices.at(glyph * 6);
    return { v[0].x, v[0].y, v[1].x, v[2].y };
}

TEST(FontFace, EmbeddedRobotoHasTheExpectedMetrics)
{
    auto face = Face::embedded();
    ASSERT_TRUE(face);
    EXPECT_EQ(face->metrics().units_per_em, 2048);
    EXPECT_EQ(face->metrics().ascent, 1900);
    EXPECT_EQ(face->metrics().descent, -500);
    EXPECT_EQ(face->metrics().line_gap, 0);
    // Ascent minus descent plus line gap: 1900 + 500 + 0 = 2400 font units. The layout tests below
    // scale this figure to pixels.
    EXPECT_EQ(face->metrics().line_advance(), 2400);
    // Kerning comes from the face's GPOS table.
    EXPECT_LT(face->kerning(face->glyph_index(U'A'), face->glyph_index(U'V')), 0);
}

// Both inputs must be refused with an error result: four bytes, too few for a font, and 64 zero
// bytes, long enough to read but without any structure.
TEST(FontFace, DataThatIsNoFontIsAnErrorSayingParsingFont)
{
    const unsigned char short_data[] = { 0, 1, 0, 0 };
    const std::vector<unsigned char> zeros(64, 0);
    for (auto data : { std::span<const unsigned char>(short_data), std::span<const unsigned char>(zeros) }) {
        auto face = Face::parse(data);
        ASSERT_FALSE(face);
        EXPECT_EQ(face.error().message(), "Parsing font");
    }
}

TEST(FontLayout, MainFontLineHeightAndBlockTop)
{
    ZQXPFont font = built(14, 1.0f);
    // 2400 units at 14 pixels per em of 2048 units: 2400 * 14 / 2048 = 16.40625.
    EXPECT_FLOAT_EQ(font.single_line_height(), 16.40625f);
    RenderedText empty = font.render_string_internal("");
    EXPECT_TRUE(empty.vertices.empty());
    // Even an empty text has one caret, so a cursor has a place to stand before anything is typed.
    EXPECT_EQ(empty.carets, std::vector<float> { 0.0f });
    // The block's top is the ascent in pixels, 1900 * 14 / 2048 = 12.98828125. Taking the line
    // height from it leaves the bottom at -3.41796875, which is the descent of -500 units.
    EXPECT_FLOAT_EQ(empty.bounds.top, 12.98828125f);
    EXPECT_EQ(empty.bounds.left, 0.0f);
    EXPECT_EQ(empty.bounds.right, 0.0f);
    EXPECT_FLOAT_EQ(empty.bounds.top - empty.bounds.bottom, 16.40625f);
    auto measured = font.measure_string("");
    EXPECT_EQ(measured.width, 0.0f);
    EXPECT_FLOAT_EQ(measured.height, 16.40625f);
}

TEST(FontLayout, CaretsSitBetweenNeighbouringGlyphs)
{
    ZQXPFont font = built(14, 1.0f);
    RenderedText r = font.render_string_internal("ab");
    ASSERT_EQ(r.vertices.size(), 12u);
    Quad a = quad(r, 0);
    Quad b = quad(r, 1);
    EXPECT_LT(a.left, a.right);
    EXPECT_LT(a.right, b.right);
    // Two characters give three carets: one before, one between and one after. The middle one is
    // halfway between the right edge of a and the left edge of b, and the last is on the right
    // edge of b.
    ASSERT_EQ(r.carets.size(), 3u);
    EXPECT_EQ(r.carets[0], 0.0f);
    EXPECT_FLOAT_EQ(r.carets[1], (a.right + b.left) * 0.5f);
    EXPECT_FLOAT_EQ(r.carets[2], b.right);
    // Glyphs hang below the origin; the rendered width is what measuring says.
    EXPECT_LE(a.top, 0.0f);
    EXPECT_GT(a.top, -16.40625f);
    EXPECT_FLOAT_EQ(r.bounds.right - r.bounds.left, font.measure_string("ab").width);
}

// Carets are counted by character and vertices by drawn glyph, so an index into the text still
// finds its caret when some characters draw nothing. "a\t\rb" has four characters, hence five
// carets, but only two glyphs and 12 vertices.
TEST(FontLayout, EveryCharacterHasAnEntrySoCaretsAreCharactersPlusOne)
{
    ZQXPFont font = built(14, 1.0f);
    LogCapture log;
    struct Case {
        const char* name;
        std::string text;
        std::size_t carets;
        std::size_t glyphs;
    };
    const Case cases[] = {
        { "space", "a b", 4, 2 },
        { "line feed", "a\nb", 4, 2 },
        { "tab and carriage return", "a\t\rb", 5, 2 },
        { "two-byte and three-byte characters", "é→", 3, 2 },
        { "a lone line feed", "\n", 2, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderedText r = font.render_string_internal(c.text);
        EXPECT_EQ(r.carets.size(), c.carets);
        EXPECT_EQ(r.vertices.size(), c.glyphs * 6);
    }
    // Spaces, line feeds and control characters are laid out quietly.
    EXPECT_TRUE(log.all().empty()) << log.all().front();
}

TEST(FontLayout, LineFeedStartsALineOneAdvanceLower)
{
    ZQXPFont font = built(14, 1.0f);
    // 16.40625 pixels, which equals the single line height because this face has no line gap. Two
    // lines are therefore 32.8125 high.
    const float advance = 2400.0f * 14.0f / 2048.0f;
    RenderedText r = font.render_string_internal("x\nx");
    ASSERT_EQ(r.vertices.size(), 12u);
    // The first line's top minus the second's is positive because y falls from line to line. The
    // equal left edges below show that a line feed also returns x to the start.
    EXPECT_FLOAT_EQ(quad(r, 0).top - quad(r, 1).top, advance);
    EXPECT_FLOAT_EQ(quad(r, 0).left, quad(r, 1).left);
    EXPECT_FLOAT_EQ(r.bounds.top - r.bounds.bottom, font.single_line_height() + advance);
    EXPECT_FLOAT_EQ(font.measure_string("x\nx").height, font.single_line_height() + advance);
}

TEST(FontLayout, KerningAppliesBetweenNeighbours)
{
    ZQXPFont font = built(14, 1.0f);
    // A control character between the two breaks the pair, and with it the kerning.
    float kerned = quad(font.render_string_internal("AV"), 1).left;
    // The control character draws nothing, so V is glyph 1 in both texts. A \x escape takes in
    // every hex digit that follows it: V ends it, but a letter such as B would become part of the
    // number.
    float apart = quad(font.render_string_internal("A\x01V"), 1).left;
    const Face& face = font.face();
    // Kerning is stored in font units, so it is scaled by 14 / 2048 like every other length. The
    // comparison allows 1e-4 because it subtracts two rounded positions.
    float expected = static_cast<float>(face.kerning(face.glyph_index(U'A'), face.glyph_index(U'V'))) * 14.0f /
                     2048.0f;
    EXPECT_NEAR(kerned - apart, expected, 1e-4);
}

// Plain ASCII is laid out by a loop of its own: the pair still kerns where the text passes
// between it and other characters, and the second layout of a text (its pairs remembered)
// is the same as the first.
TEST(FontLayout, KerningHoldsAcrossPlainAndOtherCharacters)
{
    ZQXPFont font = built(14, 1.0f);
    const Face& face = font.face();
    struct Case {
        const char* pair;
        const char* apart;
        char32_t left, right;
    };
    // The three pairs cover a step from other to plain characters, a step from plain to other, and
    // a pair wholly inside plain text.
    for (const Case& c : { Case { "\u00C1V", "\u00C1\x01V", U'\u00C1', U'V' },
                           Case { "T\u00E1", "T\x01\u00E1", U'T', U'\u00E1' },
                           Case { "xAVx", "xA\x01Vx", U'A', U'V' } }) {
        SCOPED_TRACE(c.pair);
        // Glyph index of the pair's right-hand letter: 2 in "xAVx", where an x comes first, and 1
        // in the texts that begin with the pair.
        const std::size_t second = std::string_view(c.pair).starts_with('x') ? 2 : 1;
        const float expected =
            static_cast<float>(face.kerning(face.glyph_index(c.left), face.glyph_index(c.right))) * 14.0f / 2048.0f;
        // A pair without kerning would let the test pass even if the layout ignored kerning
        // altogether.
        ASSERT_NE(expected, 0.0f);
        const RenderedText first = font.render_string_internal(c.pair);
        const RenderedText again = font.render_string_internal(c.pair);
        // Exact equality is meant here: remembered pairs must give the very same numbers as a
        // fresh lookup, not merely close ones.
        EXPECT_EQ(first.vertices, again.vertices);
        EXPECT_EQ(first.carets, again.carets);
        const float apart = quad(font.render_string_internal(c.apart), second).left;
        EXPECT_NEAR(quad(first, second).left - apart, expected, 1e-4);
    }
}

TEST(FontLayout, ScaleTwoRasterisesAtDoubleSizeAndAnswersInUiPixels)
{
    ZQXPFont one = built(14, 1.0f);
    ZQXPFont two = built(14, 2.0f);
    const GlyphEntry* h1 = one.atlas().lookup.find(U'H');
    const GlyphEntry* h2 = two.atlas().lookup.find(U'H');
    ASSERT_TRUE(h1 && h2 && h1->has_rect && h2->has_rect);
    // Texture coordinates are fractions of the atlas, so multiplying by its height gives the
    // glyph's size in device pixels. The two atlases may differ in size, so each needs its own
    // height.
    float device1 = (h1->uv_bottom - h1->uv_top) * static_cast<float>(one.atlas().height);
    float device2 = (h2->uv_bottom - h2->uv_top) * static_cast<float>(two.atlas().height);
    EXPECT_NEAR(device2, 2 * device1, 1.0f);
    // 28 device pixels per em: H's cap height (1456 units) rounds out to 20 pixels.
    EXPECT_NEAR(device2, 1456.0f * 28.0f / 2048.0f, 1.5f);
    // The drawn box is in UI pixels: 20 device pixels at scale 2 make a quad 10 high.
    Quad q = quad(two.render_string_internal("H"), 0);
    EXPECT_FLOAT_EQ(q.top - q.bottom, device2 / 2.0f);
    // Glyph boxes are rounded to whole device pixels, which differ between the scales, so the
    // widths may be up to one pixel apart. The line height comes from the font's metrics and must
    // agree.
    EXPECT_NEAR(two.measure_string("Hello").width, one.measure_string("Hello").width, 1.0f);
    EXPECT_FLOAT_EQ(two.single_line_height(), one.single_line_height());
}

TEST(FontLayout, CharacterOutsideTheSetWarnsAndDrawsAsWhiteSquare)
{
    ZQXPFont font = built(14, 1.0f);
    LogCapture log;
    RenderedText r = font.render_string_internal("ä");
    EXPECT_EQ(log.count("WARN - Character not found in atlas: U+e4 while rendering string ä"), 1);
    EXPECT_EQ(log.target_of("Character not found"), "zqxp::font::font");
    ASSERT_EQ(r.vertices.size(), 6u);
    // The substitute shows only in the texture coordinates: vertex 0 carries the left top corner
    // of the white square's rectangle and vertex 4 the right bottom one.
    const GlyphEntry* square = font.atlas().lookup.find(U'\u25A1');
    ASSERT_TRUE(square && square->has_rect);
    EXPECT_EQ(r.vertices[0].u, square->uv_left);
    EXPECT_EQ(r.vertices[0].v, square->uv_top);
    EXPECT_EQ(r.vertices[4].u, square->uv_right);
    EXPECT_EQ(r.vertices[4].v, square->uv_bottom);
    // Measuring reads no atlas and says nothing.
    log.clear();
    (void)font.measure_string("ä");
    EXPECT_TRUE(log.all().empty());
}

// A pasted text of thousands of missing characters, re-rendered at every key, once filled
// Log.txt with one line holding the whole text per character per render.
TEST(FontLayout, AMissingCharacterWarnsOncePerCharacterAndBuildWithAShortExcerpt)
{
    ZQXPFont font = built(14, 1.0f);
    LogCapture log;
    std::string pasted;
    for (int i = 0; i < 8000; ++i)
        pasted += "\u00e4";
    // The short text contains ä as well, but the long one has already reported it. Three rounds of
    // both texts therefore leave two lines, one for ä and one for ö.
    for (int render = 0; render < 3; ++render) {
        (void)font.render_string_internal(pasted);
        (void)font.render_string_internal("x\u00e4\u00f6y");
    }
    ASSERT_EQ(log.all().size(), 2u);
    EXPECT_EQ(log.count("Character not found in atlas: U+e4 "), 1);
    EXPECT_EQ(log.count("Character not found in atlas: U+f6 while rendering string x\u00e4\u00f6y"), 1);
    // The first text, cut at a character boundary and marked as cut.
    EXPECT_LT(log.all()[0].size(), 200u);
    // ä takes two bytes, so a whole ä right before the ellipsis shows that the cut did not split a
    // character.
    EXPECT_NE(log.all()[0].find("\u00e4\u00e4\u2026 (logged once"), std::string::npos) << log.all()[0];

    // A rebuild of the atlas may still lack it: one line again.
    ASSERT_TRUE(font.build_atlas(1.0f, 8192));
    // Without this the line from the first build would still be counted and the result would be 2.
    log.clear();
    (void)font.render_string_internal("\u00e4");
    (void)font.render_string_internal("\u00e4");
    EXPECT_EQ(log.count("Character not found in atlas: U+e4 "), 1);
}

TEST(FontLayout, InvalidUtf8IsReadLosslyAndNeverPastItsEnd)
{
    ZQXPFont font = built(14, 1.0f);
    LogCapture log;
    struct Case {
        const char* name;
        std::vector<char> bytes; // exactly the text, no terminator to lean on
        std::size_t characters;
    };
    // A truncated sequence becomes one replacement character, while bytes that can't begin or
    // continue a valid sequence are replaced one by one. \xED can't be followed by \xA0, so the
    // three surrogate bytes count as three characters.
    const Case cases[] = {
        { "cut after its lead byte", { 'a', '\xE2' }, 2 },
        { "cut after one continuation", { 'a', '\xE2', '\x86' }, 2 }, // one U+FFFD for the cut sequence
        { "stray continuation", { '\x80', 'b' }, 2 },
        { "overlong slash", { '\xC0', '\xAF' }, 2 },
        { "surrogate", { '\xED', '\xA0', '\x80' }, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string_view text(c.bytes.data(), c.bytes.size());
        RenderedText r = font.render_string_internal(text);
        EXPECT_EQ(r.carets.size(), c.characters + 1);
        // Measuring has to decode bad bytes just as rendering does, or the two widths would part.
        EXPECT_EQ(font.measure_string(text).width, r.bounds.right - r.bounds.left);
    }
    EXPECT_TRUE(log.contains("Character not found in atlas: U+fffd"));
}

TEST(FontAtlas, EveryGlyphIsWhiteCoverageWithASpareColumnAndRow)
{
    LogCapture log;
    ZQXPFont font = built(14, 1.0f);
    const GlyphAtlas& atlas = font.atlas();
    // The list has repeats: its 137 entries share 130 lookup entries.
    EXPECT_EQ(font_characters().size(), 137u);
    EXPECT_EQ(atlas.lookup.size(), 130u);
    EXPECT_EQ(log.count("TRACE - Rendered characters done 130"), 1);
    EXPECT_EQ(log.count("TRACE - Rendered font has 130 characters in atlas lookup"), 1);
    EXPECT_FALSE(atlas.lookup.find(U' ')->has_rect);
    EXPECT_EQ(atlas.pixels.size(), std::size_t(atlas.width) * atlas.height * 4);

    // Owner of every pixel: each glyph's rectangle with its spare column and row, none shared.
    std::vector<int> owner(std::size_t(atlas.width) * atlas.height, -1);
    int index = 0;
    int ink = 0;
    // Repeats must go first: a character visited twice would get a second index and be reported as
    // overlapping itself.
    const std::set<char32_t> distinct(font_characters().begin(), font_characters().end());
    for (char32_t c : distinct) {
        const GlyphEntry* e = atlas.lookup.find(c);
        ASSERT_NE(e, nullptr);
        if (!e->has_rect || owner.empty())
            continue;
        // Adding 0.5 before the cast rounds to the nearest pixel. A product that came out as
        // 16.9999 would otherwise be cut to 16.
        auto x0 = static_cast<std::size_t>(e->uv_left * float(atlas.width) + 0.5f);
        auto x1 = static_cast<std::size_t>(e->uv_right * float(atlas.width) + 0.5f);
        auto y0 = static_cast<std::size_t>(e->uv_top * float(atlas.height) + 0.5f);
        auto y1 = static_cast<std::size_t>(e->uv_bottom * float(atlas.height) + 0.5f);
        ++index;
        // The bounds include x1 and y1, one past the glyph, to take in the spare column and row.
        // The atlas limits are checked too, since a glyph may end at the edge.
        for (std::size_t y = y0; y <= y1 && y < atlas.height; ++y) {
            for (std::size_t x = x0; x <= x1 && x < atlas.width; ++x) {
                int& o = owner[y * atlas.width + x];
                if (o != -1 && o != index) {
                    ADD_FAILURE() << "glyphs overlap at " << x << "," << y;
                    // One overlap is enough: going on would report every shared pixel.
                    return;
                }
                o = index;
                const std::uint8_t* p = &atlas.pixels[(y * atlas.width + x) * 4];
                // The spare pixels must be fully transparent, so that sampling at a glyph's edge
                // does not pick up its neighbour's ink.
                bool spare = x == x1 || y == y1;
                if (spare)
                    EXPECT_EQ(p[3], 0) << "spare pixel " << x << "," << y;
                else if (p[3] != 0) {
                    ++ink;
                    // The AND of the three bytes is 255 only if each of them is 255. Colour stays
                    // white, and coverage is held in alpha alone.
                    EXPECT_EQ(p[0] & p[1] & p[2], 255);
                }
            }
        }
    }
    // Guards against a blank atlas, which would pass the checks above without testing any ink.
    EXPECT_GT(ink, 1000);
}

TEST(FontAtlas, GrowsBy128OnItsSmallerSideAndStopsAtTheLargestTexture)
{
    LogCapture log;
    auto face = Face::embedded();
    ASSERT_TRUE(face);
    auto atlas = build_atlas(*face, font_characters(), 40, 8192);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(log.count("TRACE - Font atlas: resizing to 128x256; 130 characters contained: "), 1);
    EXPECT_EQ(log.count("TRACE - Font atlas: resizing to 256x256; 130 characters contained: "), 1);
    EXPECT_GE(atlas->width, 256u);
    // The sides are equal or the height is one step of 128 ahead, so with equal sides the height
    // grows first.
    EXPECT_TRUE(atlas->width == atlas->height || atlas->width + 128 == atlas->height);

    // A huge size against a small limit fails instead of growing without end.
    auto capped = build_atlas(*face, font_characters(), 120, 384);
    ASSERT_FALSE(capped);
    EXPECT_NE(capped.error().message().find("largest texture, 384x384"), std::string::npos);
    // The limit itself is still tried, 384 being three steps of 128. The error comes only after
    // that size has proved too small.
    EXPECT_EQ(log.count("resizing to 384x384"), 1);
}

} // namespace
} // namespace zqxp::font
