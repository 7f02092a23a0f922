// The shapes' geometry and their OpenGL calls, through the recording table.
#include "simhost/testing/host_test.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/xplane_ui/draw_basic/box_shadow.h"
#include "zqxp/xplane_ui/draw_basic/check.h"
#include "zqxp/xplane_ui/draw_basic/line.h"
#include "zqxp/xplane_ui/draw_basic/rect.h"
#include "zqxp/xplane_ui/draw_basic/round_rect.h"

#include <GL/glext.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zqxp::xplane_ui::draw_basic {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Rect = zqgeometry::geometry::RectGeneric<float>;

// The recorder belongs to the fixture and so outlives the shapes local to a test body: the buffers
// they delete on destruction are still recorded.
class DrawBasic : public simhost::testing::HostTest {
protected:
    testing::GlRecorder gl;
};

// x, y of vertex i in a buffer of `floats_per_vertex` floats per vertex.
std::pair<float, float> xy(const std::vector<float>& v, std::size_t i, std::size_t floats_per_vertex = 3)
{
    // at() throws when the buffer is too short, which fails the test instead of reading past the
    // end.
    return { v.at(i * floats_per_vertex), v.at(i * floats_per_vertex + 1) };
}

// Each case builds, uploads and draws one shape, and the loop then checks the recorded calls, the
// buffer's size and its release.
TEST_F(DrawBasic, EveryShapeUploadsItsVerticesDrawsThemAndUnbindsAfterUploading)
{
    struct Case {
        const char* name;
        // The shape is handed back alive, because its buffer has to exist while the loop inspects
        // it.
        std::function<std::pair<std::shared_ptr<void>, GLuint>()> make; // shape, its vertex buffer
        std::size_t bytes;
        std::string draw_call;
    };
    // The order is left, top, right, bottom, with top above bottom.
    const Rect r { 10, 40, 110, 10 };
    // The pointer still has its concrete type here, so the shared_ptr<void> remembers how to
    // delete that type.
    auto hold = [](auto* shape, GLuint buffer) { return std::pair { std::shared_ptr<void>(shape), buffer }; };
    // The sizes are vertices times floats times 4 bytes: 4 x 3 x 4 = 48 for the rectangle, 14 x 3
    // x 4 = 168 for the fan, 26 x 3 x 4 = 312 for the outline, 3 x 2 x 4 = 24 for the line and 6 x
    // 3 x 4 = 72 for the tick.
    const Case cases[] = {
        { "rect",
          [&] {
              auto* s = new DrawRect;
              s->update(r);
              s->draw({ 1, 0, 0 });
              return hold(s, s->buffer());
          },
          48, fmt::format("glDrawArrays({}, 0, 4)", GL_TRIANGLE_STRIP) },
        { "round rect",
          [&] {
              auto* s = new DrawRoundRect;
              s->update(r);
              s->draw({ 1, 0, 0 });
              return hold(s, s->buffer());
          },
          168, fmt::format("glDrawArrays({}, 0, 14)", GL_TRIANGLE_FAN) },
        { "round rect outline",
          [&] {
              auto* s = new DrawRoundRectLine;
              s->update(r, 2.0f);
              s->draw({ 1, 0, 0 });
              return hold(s, s->buffer());
          },
          312, fmt::format("glDrawArrays({}, 0, 26)", GL_TRIANGLE_STRIP) },
        { "line",
          [&] {
              auto* s = new DrawLine;
              const Point points[] = { { 1, 2 }, { 3, 4 }, { 5, 6 } };
              s->set_points(points);
              s->draw({ 1, 0, 0 });
              return hold(s, s->buffer());
          },
          24, fmt::format("glDrawArrays({}, 0, 3)", GL_LINE_STRIP) },
        { "check",
          [&] {
              auto* s = new DrawCheck;
              s->update(15, 19);
              s->draw({ 1, 0, 0 });
              return hold(s, s->buffer());
          },
          72, fmt::format("glDrawArrays({}, 0, 6)", GL_TRIANGLE_FAN) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the shape is made, so calls of an earlier case cannot satisfy this one.
        gl.clear_calls();
        auto [shape, buffer] = c.make();
        EXPECT_EQ(gl.bytes(buffer).size(), c.bytes);
        EXPECT_THAT(gl.calls(), Contains(fmt::format("glBufferData({}, {}, {})", GL_ARRAY_BUFFER, c.bytes,
                                                     GL_STATIC_DRAW)));
        EXPECT_THAT(gl.calls(), Contains(fmt::format("glBindBuffer({}, {})", GL_ARRAY_BUFFER, buffer)));
        EXPECT_THAT(gl.calls(), Contains(c.draw_call));
        // The upload unbound its target; only the draw left the buffer bound.
        auto upload = std::find(gl.calls().begin(), gl.calls().end(),
                                fmt::format("glBufferData({}, {}, {})", GL_ARRAY_BUFFER, c.bytes, GL_STATIC_DRAW));
        // An assertion, since the next line dereferences the call after this one and must not
        // start from the end.
        ASSERT_NE(upload, gl.calls().end());
        EXPECT_EQ(*std::next(upload), fmt::format("glBindBuffer({}, 0)", GL_ARRAY_BUFFER));
        // This was the last owner, so the shape is destroyed here and its buffers must go with it.
        shape.reset();
        EXPECT_THAT(gl.live_buffers(), IsEmpty());
    }
}

TEST_F(DrawBasic, RectBeforeItsFirstUpdateHoldsFourVerticesAtTheOrigin)
{
    DrawRect rect;
    // Four vertices of three floats, all zero.
    EXPECT_EQ(gl.floats(rect.buffer()), std::vector<float>(12, 0.0f));
    rect.update({ 0, 20, 100, 0 });
    // The strip order is right top, right bottom, left top, left bottom.
    EXPECT_THAT(gl.floats(rect.buffer()), ElementsAre(100, 20, 0, 100, 0, 0, 0, 20, 0, 0, 0, 0));
}

TEST_F(DrawBasic, RoundRectFanStartsAtTheCentreAndClosesOnItsFirstPoint)
{
    DrawRoundRect shape;
    shape.update({ 0, 20, 100, 0 });
    auto v = gl.floats(shape.buffer());
    // The centre is ((0 + 100) / 2, (20 + 0) / 2).
    EXPECT_EQ(xy(v, 0), std::pair(50.0f, 10.0f));
    EXPECT_EQ(xy(v, 1), std::pair(96.0f, 20.0f));
    EXPECT_EQ(xy(v, 2), std::pair(99.0f, 19.0f));
    // After the centre come three points each for the top-right and bottom-right corners, so
    // vertex 7 opens the bottom-left corner at (left + 4, bottom).
    EXPECT_EQ(xy(v, 7), std::pair(4.0f, 0.0f));
    EXPECT_EQ(xy(v, 13), xy(v, 1));
    gl.clear_calls();
    // An alpha other than 1 shows that draw4f passes it on, where draw would make the colour
    // opaque.
    shape.draw4f({ 0.2f, 0.4f, 0.6f, 0.5f });
    EXPECT_THAT(gl.calls(), Contains("glColor4f(0.2, 0.4, 0.6, 0.5)"));
}

TEST_F(DrawBasic, OutlineAlternatesInnerAndOuterPoints)
{
    DrawRoundRectLine line;
    line.update({ 0, 20, 100, 0 }, 2.0f);
    auto v = gl.floats(line.buffer());
    // Computed as in the shape's update, for a band 2 pixels wide.
    const float d = 2.0f / 1.4142135f;
    // Even vertices are inner points and odd ones outer points. The diagonal ones depend on a
    // rounded root, hence the tolerant comparison; the rest are exact.
    EXPECT_FLOAT_EQ(xy(v, 0).first, 99 - d);
    EXPECT_FLOAT_EQ(xy(v, 0).second, 19 - d);
    EXPECT_EQ(xy(v, 1), std::pair(99.0f, 19.0f));
    // The inner point of the second pair: (100 - 2, 20 - 4).
    EXPECT_EQ(xy(v, 2), std::pair(98.0f, 16.0f));
    EXPECT_EQ(xy(v, 9), std::pair(96.0f, 0.0f));
    // The closing pair comes from the same expressions as the first, so exact equality holds.
    EXPECT_EQ(xy(v, 24), xy(v, 0));
    EXPECT_EQ(xy(v, 25), xy(v, 1));
}

TEST_F(DrawBasic, ShadowIsAFadingGridDrawnByIndex)
{
    DrawBoxShadow shadow;
    shadow.update({ 0, 20, 100, 0 });
    // 16 vertices x 7 floats x 4 bytes = 448, and 54 indices x 4 bytes = 216.
    EXPECT_EQ(gl.bytes(shadow.vertex_buffer()).size(), 448u);
    EXPECT_EQ(gl.bytes(shadow.index_buffer()).size(), 216u);
    // The index upload unbinds its target too, so a later indexed draw cannot pick up this buffer
    // by accident.
    EXPECT_EQ(gl.bound(GL_ELEMENT_ARRAY_BUFFER), 0u);
    auto v = gl.floats(shadow.vertex_buffer());
    const float columns[] = { 0, 3, 97, 100 };
    const float rows[] = { 20, 17, 3, 0 };
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // i / 4 is the grid row and i % 4 the column, which makes 5, 6, 9 and 10 the inner
        // vertices.
        const bool inner = (i / 4 == 1 || i / 4 == 2) && (i % 4 == 1 || i % 4 == 2);
        EXPECT_THAT(std::vector<float>(v.begin() + i * 7, v.begin() + i * 7 + 7),
                    ElementsAre(columns[i % 4], rows[i / 4], 0, 0, 0, 0, inner ? 0.1f : 0.0f));
    }
    auto indices = gl.values<std::uint32_t>(shadow.index_buffer());
    ASSERT_EQ(indices.size(), 54u);
    // The first two cells start at vertices 0 and 1, the last one at vertex 10.
    EXPECT_THAT(std::vector<std::uint32_t>(indices.begin(), indices.begin() + 12),
                ElementsAre(0, 1, 4, 4, 1, 5, 1, 2, 5, 5, 2, 6));
    EXPECT_THAT(std::vector<std::uint32_t>(indices.end() - 6, indices.end()), ElementsAre(10, 11, 14, 14, 11, 15));

    gl.clear_calls();
    shadow.draw();
    // The whole list is compared, so an added, missing or reordered call fails. The graphics state
    // goes through the host and leaves no entry here; 28 is the stride and 12 the offset of the
    // colour behind three floats.
    EXPECT_THAT(gl.calls(), ElementsAreArray({
                                fmt::format("glEnableClientState({})", GL_VERTEX_ARRAY),
                                fmt::format("glEnableClientState({})", GL_COLOR_ARRAY),
                                fmt::format("glBindBuffer({}, {})", GL_ARRAY_BUFFER, shadow.vertex_buffer()),
                                fmt::format("glVertexPointer(3, {}, 28, 0)", GL_FLOAT),
                                fmt::format("glColorPointer(4, {}, 28, 12)", GL_FLOAT),
                                fmt::format("glBindBuffer({}, {})", GL_ELEMENT_ARRAY_BUFFER, shadow.index_buffer()),
                                fmt::format("glDrawElements({}, 54, {}, 0)", GL_TRIANGLES, GL_UNSIGNED_INT),
                                fmt::format("glDisableClientState({})", GL_VERTEX_ARRAY),
                                fmt::format("glDisableClientState({})", GL_COLOR_ARRAY),
                            }));
}

TEST_F(DrawBasic, LineDrawsAtItsWidth)
{
    DrawLine line;
    EXPECT_EQ(line.point_count(), 0u);
    EXPECT_EQ(line.line_width(), 1.0f);
    const Point points[] = { { 5, 1 }, { 5, 15 } };
    line.set_points(points);
    // Set after the upload to show that the width takes effect at the draw.
    line.set_line_width(2.0f);
    gl.clear_calls();
    line.draw({ 1, 1, 1 });
    // The exact sequence: the width is set before the draw call, the points are read as two packed
    // floats, and the count 2 is the one set_points kept.
    EXPECT_THAT(gl.calls(), ElementsAre("glColor3f(1, 1, 1)", fmt::format("glEnableClientState({})", GL_VERTEX_ARRAY),
                                        "glLineWidth(2)",
                                        fmt::format("glBindBuffer({}, {})", GL_ARRAY_BUFFER, line.buffer()),
                                        fmt::format("glVertexPointer(2, {}, 0, 0)", GL_FLOAT),
                                        fmt::format("glDrawArrays({}, 0, 2)", GL_LINE_STRIP),
                                        fmt::format("glDisableClientState({})", GL_VERTEX_ARRAY)));
}

} // namespace
} // namespace zqxp::xplane_ui::draw_basic
