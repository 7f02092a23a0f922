// What the fonts and font strings ask of OpenGL, through the recording table, in a host
// without OpenGL (the host still hands out texture names).
#include "simhost/testing/host_test.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"

#include <GL/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace zqxp::font {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test runs against a recorder that notes the OpenGL calls and keeps buffer contents, texture
// images and deletions for the checks.
class FontGl : public simhost::testing::HostTest {
protected:
    testing::GlRecorder gl;
    void TearDown() override
    {
        // The table and slots are globals that would carry fonts into the next test; they are
        // emptied while the host and the recorder still exist.
        release_fonts();
        HostTest::TearDown();
    }
};

// A font of 14 UI pixels at 100% with its atlas already built. Building records calls of its own,
// so a test that checks later calls clears the record first.
ZQXPFont main_font()
{
    auto font = ZQXPFont::create(14, 1.0f);
    EXPECT_TRUE(font);
    EXPECT_TRUE(font->build_with_scale_factor(1.0f));
    return std::move(*font);
}

// ElementsAre pins the whole sequence: the size limit is asked for before the upload, and filters
// and wrapping are set after it. No call that generates a texture name appears, because the name
// comes from the host.
TEST_F(FontGl, BuildUploadsTheAtlasIntoAHostTexture)
{
    ZQXPFont font = main_font();
    ASSERT_NE(font.texture(), 0);
    ASSERT_EQ(gl.texture_images().size(), 1u);
    const auto& image = gl.texture_images()[0];
    EXPECT_EQ(image.width, GLsizei(font.atlas().width));
    EXPECT_EQ(image.height, GLsizei(font.atlas().height));
    EXPECT_EQ(image.pixels, font.atlas().pixels);
    EXPECT_THAT(gl.calls(),
                ElementsAre(fmt::format("glGetIntegerv({})", GL_MAX_TEXTURE_SIZE),
                            fmt::format("glTexImage2D({}, 0, {}, {}, {}, 0, {}, {})", GL_TEXTURE_2D, GL_RGBA,
                                        image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE),
                            fmt::format("glTexParameteri({}, {}, {})", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR),
                            fmt::format("glTexParameteri({}, {}, {})", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
                            fmt::format("glTexParameteri({}, {}, {})", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                                        GL_CLAMP_TO_EDGE),
                            fmt::format("glTexParameteri({}, {}, {})", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                                        GL_CLAMP_TO_EDGE)));
}

// At 60 UI pixels and a multiplier of 2 the glyphs are rasterised at 120 device pixels, too large
// for a 256 by 256 atlas. create still succeeds; the error comes from the build, names the limit
// and leaves nothing uploaded.
TEST_F(FontGl, AtlasLargerThanTheGpuAllowsFailsTheBuild)
{
    gl.max_texture_size = 256;
    auto font = ZQXPFont::create(60, 2.0f);
    ASSERT_TRUE(font);
    auto built = font->build_with_scale_factor(2.0f);
    ASSERT_FALSE(built);
    EXPECT_NE(built.error().message().find("256x256"), std::string::npos);
    EXPECT_TRUE(gl.texture_images().empty());
}

TEST_F(FontGl, DefaultStringOwnsABufferAndDrawsWithNoCall)
{
    {
        ZQXPFontString empty;
        EXPECT_EQ(gl.live_buffers().size(), 1u);
        EXPECT_EQ(empty.caret_positions(), std::vector<float> { 0.0f });
        EXPECT_EQ(empty.width(), 0.0f);
        EXPECT_EQ(empty.height(), 0.0f);
        EXPECT_EQ(empty.texture(), 0);
        // Drops the calls made while constructing the string, so the check below judges render
        // alone.
        gl.clear_calls();
        empty.render({ 1, 1, 1 }, 10, 10);
        EXPECT_THAT(gl.calls(), IsEmpty());
    }
    // Released without ever being drawn: the buffer goes too.
    EXPECT_THAT(gl.live_buffers(), IsEmpty());
}

TEST_F(FontGl, StringUploadsItsVerticesAndDrawsThemTranslated)
{
    ZQXPFont font = main_font();
    // The same text laid out separately gives the vertices and carets that the uploaded string
    // must match.
    RenderedText expected = font.render_string_internal("ab");
    gl.clear_calls();
    ZQXPFontString s = font.render_string("ab");
    const GLuint buffer = s.vertex_buffer();
    EXPECT_EQ(gl.values<TextVertex>(buffer), expected.vertices);
    // 240 bytes are 2 characters of 6 vertices, 20 bytes each.
    EXPECT_THAT(gl.calls(), Contains(fmt::format("glBufferData({}, 240, {})", GL_ARRAY_BUFFER, GL_STATIC_DRAW)));
    // Uploads leave no buffer bound.
    EXPECT_EQ(gl.bound(GL_ARRAY_BUFFER), 0u);
    EXPECT_EQ(s.vertex_count(), 12u);
    EXPECT_EQ(s.texture(), font.texture());
    EXPECT_EQ(s.caret_positions(), expected.carets);
    // Two characters have three carets, so index 99 is held to the last one.
    EXPECT_EQ(s.caret_position(99), expected.carets.back());
    EXPECT_FLOAT_EQ(s.height(), 16.40625f);

    gl.clear_calls();
    s.render({ 0.25f, 0.5f, 1.0f }, 10.5f, 20.0f);
    // The graphics state and the texture bind go through the host's API, so they do not show up
    // here. The matrix is the identity with the position in its last column, and the stride of 20
    // and offset of 12 follow TextVertex.
    EXPECT_THAT(gl.calls(),
                ElementsAre("glColor3f(0.25, 0.5, 1)", "glPushMatrix()",
                            "glMultMatrixf([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10.5, 20, 0, 1])",
                            fmt::format("glEnableClientState({})", GL_VERTEX_ARRAY),
                            fmt::format("glEnableClientState({})", GL_TEXTURE_COORD_ARRAY),
                            fmt::format("glBindBuffer({}, {})", GL_ARRAY_BUFFER, buffer),
                            fmt::format("glVertexPointer(3, {}, 20, 0)", GL_FLOAT),
                            fmt::format("glTexCoordPointer(2, {}, 20, 12)", GL_FLOAT),
                            fmt::format("glDrawArrays({}, 0, 12)", GL_TRIANGLES),
                            fmt::format("glDisableClientState({})", GL_VERTEX_ARRAY),
                            fmt::format("glDisableClientState({})", GL_TEXTURE_COORD_ARRAY), "glPopMatrix()"));
}

// The default string has the height of a line and the font's texture but no vertices. Updating it
// must fill the same buffer, since a second one would show in the live count.
TEST_F(FontGl, UpdateKeepsTheBufferAndDefaultIsOneLineHigh)
{
    ZQXPFont font = main_font();
    ZQXPFontString s = font.render_default();
    const GLuint buffer = s.vertex_buffer();
    EXPECT_EQ(s.width(), 0.0f);
    EXPECT_FLOAT_EQ(s.height(), font.single_line_height());
    EXPECT_EQ(s.texture(), font.texture());
    EXPECT_TRUE(gl.bytes(buffer).empty());
    font.render_string_update("abc", s);
    EXPECT_EQ(s.vertex_buffer(), buffer);
    EXPECT_EQ(gl.live_buffers().size(), 1u);
    // Three characters of 6 vertices make 18, at 20 bytes each; the carets are one more than the
    // characters.
    EXPECT_EQ(gl.bytes(buffer).size(), 18u * 20u);
    EXPECT_EQ(s.caret_positions().size(), 4u);
    EXPECT_FLOAT_EQ(s.width(), font.measure_string("abc").width);
}

TEST_F(FontGl, AtlasTextureGoesWithTheLastFontOrStringUsingIt)
{
    // Optional, so that the string can be made inside the font's scope, outlive it, and be
    // destroyed at a chosen point.
    std::optional<ZQXPFontString> kept;
    int texture = 0;
    {
        ZQXPFont font = main_font();
        texture = font.texture();
        kept = font.render_string("kept");
    }
    // The font is gone, the string still draws from its texture.
    EXPECT_THAT(gl.deleted_textures(), IsEmpty());
    EXPECT_EQ(kept->texture(), texture);
    kept.reset();
    // Exactly one deletion: the string held the last share of the texture.
    EXPECT_THAT(gl.deleted_textures(), ElementsAre(GLuint(texture)));
}

TEST_F(FontGl, InitFontsBuildsTwelveAndFillsTheSlotsOfTheScaleFactor)
{
    testing::LogCapture log;
    ASSERT_TRUE(init_fonts(ScaleFactor::Scale200, 1.0f));
    EXPECT_EQ(FONT_MAP.size(), 12u);
    // Twelve lines for nine fonts, because init_fonts logs each pair before it checks whether the
    // previous font can be shared.
    EXPECT_EQ(log.count("TRACE - Building font for "), 12);
    EXPECT_EQ(log.count("TRACE - Building font for Main, scaled to 14, at 200%x"), 1);
    // The scale factor is printed by name and the format adds an "x", hence "200%x" and
    // "Unknownx".
    EXPECT_EQ(log.count("TRACE - Building font for Large, scaled to 17, at Unknownx"), 1);
    // The table's lines carry the subsystem's target; the build's, from the font and its
    // atlas alike, the font's.
    EXPECT_EQ(log.target_of("Building font for"), "zqxp::font");
    EXPECT_EQ(log.target_of("Rendered characters done"), "zqxp::font::font");
    EXPECT_EQ(log.target_of("characters in atlas lookup"), "zqxp::font::font");
    // 200% and Unknown share their fonts.
    EXPECT_EQ(gl.texture_images().size(), 9u);
    // Handles compare by pointer, so this proves one shared font, not two alike.
    EXPECT_EQ(FONT_MAP.get(FontSize::Small, ScaleFactor::Unknown), FONT_MAP.get(FontSize::Small, ScaleFactor::Scale200));
    FontHandle main = MAIN_FONT.get();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->px(), 14.0f);
    EXPECT_EQ(main->scale(), 2.0f);
    EXPECT_EQ(main.get(), FONT_MAP.get(FontSize::Main, ScaleFactor::Scale200).get());
    EXPECT_EQ(LARGE_FONT.get()->px(), 17.0f);
    EXPECT_EQ(SMALL_FONT.get()->px(), 12.0f);
    float width = with_font(FontSize::Main, [](const ZQXPFont& f) { return f.measure_string("abc").width; });
    EXPECT_GT(width, 0.0f);
}

// A rebuild replaces the handles in both table and slots, which frees the old fonts; the label
// holds a share of its atlas texture alone, and that is enough to keep it.
TEST_F(FontGl, RebuildReleasesOldTexturesButNotOnesAStringStillUses)
{
    ASSERT_TRUE(init_fonts(ScaleFactor::Scale100, 1.0f));
    ZQXPFontString label = with_font(FontSize::Main, [](const ZQXPFont& f) { return f.render_string("label"); });
    const int label_texture = label.texture();
    ASSERT_TRUE(init_fonts(ScaleFactor::Scale100, 1.5f));
    EXPECT_EQ(gl.deleted_textures().size(), 8u); // of 9 fonts built, one texture is the label's
    EXPECT_THAT(gl.deleted_textures(), Not(Contains(GLuint(label_texture))));
    // 14 at a scale of 1.5 is 21.
    EXPECT_EQ(MAIN_FONT.get()->px(), 21.0f);

    // A failed rebuild leaves the slots with the fonts they had.
    gl.max_texture_size = 128;
    // Scale 4.0 makes Main 56 UI pixels, and the atlases no longer fit into 128. init_fonts
    // returns before it reaches the slots, so Main still shows 21 pixels at a multiplier of 1, not
    // 56 at 2.
    auto failed = init_fonts(ScaleFactor::Scale200, 4.0f);
    EXPECT_FALSE(failed);
    EXPECT_EQ(MAIN_FONT.get()->px(), 21.0f);
    EXPECT_EQ(MAIN_FONT.get()->scale(), 1.0f);
}

} // namespace
} // namespace zqxp::font
