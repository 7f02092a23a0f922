/*
 * Turns widget rectangles into scissor boxes by running two corners through the host's matrices,
 * and keeps the clip and the vertical shift in force in one shared state. A clip scope adds the
 * shift to its rectangle, cuts it to the enclosing clip and sets the resulting box. A translate
 * scope changes the shift together with GL's current matrix. Each scope undoes its own change when
 * destroyed, so scopes must end in the reverse order of their creation.
 */
#include "zqxp/xplane_ui/widgets/clip.h"

#include "zqxp/gl_loader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zqxp::xplane_ui::widgets {
namespace {

namespace da = xplm_zq::xplm::data_access;

// Callers add and subtract in 64 bits and narrow here, so a sum past the range sticks at its end:
// 2147483647 + 10 gives 2147483647.
std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

support::Result<da::DataRef> find_view_dataref(std::string_view name)
{
    auto found = da::DataRef::find(name);
    // The lookup's error is rebuilt as this program's own error type, keeping just the message.
    if (!found)
        return std::unexpected(support::Error(found.error().message()));
    return *found;
}

// The scopes in force while a window draws (main thread only).
struct DrawState {
    std::optional<ClipScope::Active> clip;
    std::int32_t dy = 0; // the sum of the translations in force
};
DrawState STATE;

void apply(const ScissorBox& box)
{
    gl_loader::gl().glScissor(box.x, box.y, box.width, box.height);
}

} // namespace

std::int32_t truncate_to_i32(double v)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it. The
    // comparisons are made in double, where both limits are exact, so the cast gets values in
    // range only.
    if (std::isnan(v))
        return 0;
    if (v <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

WindowPixel project_to_window(const std::array<float, 16>& m, const std::array<float, 16>& p,
                              const std::array<int, 4>& viewport, float x, float y)
{
    const std::array<double, 4> in { x, y, 0.0, 1.0 };
    std::array<double, 4> eye {}, clip {};
    // Element (row, col) sits at col * 4 + row, so a matrix's translation is in entries 12 to 14.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            eye[row] += double(m[col * 4 + row]) * in[col];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            clip[row] += double(p[col * 4 + row]) * eye[col];
    // A w of 0 gives an infinity or NaN here, which truncate_to_i32 later turns into an end of the
    // range or 0.
    const double nx = clip[0] / clip[3];
    const double ny = clip[1] / clip[3];
    // The host gives the viewport as left, bottom, right, top.
    const double left = viewport[0], bottom = viewport[1];
    // Right and top are edges, not sizes, hence the subtraction. With a viewport of 0, 0, 800,
    // 600, an nx of -0.5 lands on x = 800 * 0.25 = 200.
    const double width = double(viewport[2]) - left, height = double(viewport[3]) - bottom;
    // To the nearest pixel: a corner on a pixel edge comes out a hair off it through the
    // float matrices (299.99998 for 300), and dropping the fraction would clip a whole row.
    return { truncate_to_i32(std::round(left + width * (nx * 0.5 + 0.5))),
             truncate_to_i32(std::round(bottom + height * (ny * 0.5 + 0.5))) };
}

ScissorBox scissor_for(const std::array<float, 16>& modelview, const std::array<float, 16>& projection,
                       const std::array<int, 4>& viewport, RectI32 rect)
{
    // Two opposite corners are enough as long as the view keeps the rectangle's sides parallel to
    // the window's. If the second corner lands left of or below the first, that size becomes 0.
    const WindowPixel lower_left =
        project_to_window(modelview, projection, viewport, float(rect.left), float(rect.bottom));
    const WindowPixel upper_right =
        project_to_window(modelview, projection, viewport, float(rect.right), float(rect.top));
    return { lower_left.x, lower_left.y,
             saturate(std::max<std::int64_t>(std::int64_t { upper_right.x } - lower_left.x, 0)),
             saturate(std::max<std::int64_t>(std::int64_t { upper_right.y } - lower_left.y, 0)) };
}

// ---- HostView ---------------------------------------------------------------------------

support::Result<HostView> HostView::find()
{
    const auto modelview = QVX_TRY(find_view_dataref("sim/graphics/view/modelview_matrix"));
    const auto viewport = QVX_TRY(find_view_dataref("sim/graphics/view/viewport"));
    const auto projection = QVX_TRY(find_view_dataref("sim/graphics/view/projection_matrix"));
    return HostView(modelview, viewport, projection);
}

ScissorBox HostView::scissor_box(RectI32 rect) const
{
    std::array<float, 16> modelview {}, projection {};
    std::array<int, 4> viewport {};
    da::DataRef::get_data_vf(m_modelview, 0, modelview);
    da::DataRef::get_data_vf(m_projection, 0, projection);
    da::DataRef::get_data_vi(m_viewport, 0, viewport);
    return scissor_for(modelview, projection, viewport, rect);
}

// ---- ClipScope, TranslateScope ------------------------------------------------------------

ClipScope::ClipScope(const HostView& view, RectI32 rect)
    : m_enclosing(STATE.clip)
{
    // The shift is added as a number because the box is computed from the published matrices,
    // while glTranslatef acts on GL's own. A top of 100 under a shift of 30 clips at 130.
    RectI32 r { rect.left, saturate(std::int64_t { rect.top } + STATE.dy), rect.right,
                saturate(std::int64_t { rect.bottom } + STATE.dy) };
    if (m_enclosing) {
        const RectI32& outer = m_enclosing->rect;
        // Y grows upward, so the overlap takes the lower of the two tops and the higher of the two
        // bottoms.
        r = { std::max(r.left, outer.left), std::min(r.top, outer.top), std::min(r.right, outer.right),
              std::max(r.bottom, outer.bottom) };
        // No overlap: an empty rectangle, at the enclosing clip's corner.
        if (r.right < r.left || r.top < r.bottom)
            r = { outer.left, outer.bottom, outer.left, outer.bottom };
    }
    const ScissorBox box = view.scissor_box(r);
    // The box is kept beside the rectangle so that an inner scope can put it back on ending
    // without reading the view again.
    STATE.clip = Active { r, box };
    apply(box);
    // Inside another clip the test is already on; the outermost scope alone switches it on and
    // off.
    if (!m_enclosing)
        gl_loader::gl().glEnable(GL_SCISSOR_TEST);
}

ClipScope::~ClipScope()
{
    STATE.clip = m_enclosing;
    if (m_enclosing)
        apply(m_enclosing->box);
    else
        gl_loader::gl().glDisable(GL_SCISSOR_TEST);
}

std::optional<RectI32> ClipScope::current()
{
    if (!STATE.clip)
        return std::nullopt;
    return STATE.clip->rect;
}

TranslateScope::TranslateScope(std::int32_t dy)
    : m_dy(dy)
{
    STATE.dy = saturate(std::int64_t { STATE.dy } + dy);
    gl_loader::gl().glTranslatef(0.0f, float(dy), 0.0f);
}

TranslateScope::~TranslateScope()
{
    // Undone by the opposite translation, not by a matrix pop, so the matrix mode must be the same
    // as at construction.
    gl_loader::gl().glTranslatef(0.0f, -float(m_dy), 0.0f);
    STATE.dy = saturate(std::int64_t { STATE.dy } - m_dy);
}

} // namespace zqxp::xplane_ui::widgets
