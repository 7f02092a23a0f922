// The view datarefs: inside a draw callback the matrices and viewport GL holds for that
// window, otherwise the desktop's.
#include "simhost/display/view.h"

#include "simhost/context.h"
#include "simhost/display/geometry.h"
#include "simhost/display/setup.h"
#include "simhost/render.h"

#include <algorithm>

namespace simhost::display {
namespace {

struct Views {
    // What the datarefs return at this moment. The addresses of its two matrices are handed out as
    // refcons, so it must be assigned in place and never moved elsewhere while the datarefs are
    // registered.
    View published;
    View desktop;
};

Views VIEWS;

// One reader serves both matrices, with the refcon telling which. A null buffer asks for the
// length, 16; otherwise the count copied is returned, cut at the end of the matrix: offset 12 with
// max 10 copies 4 floats, and an offset of 16 copies none.
int read_matrix(void* refcon, float* out, int offset, int max)
{
    const auto* matrix = static_cast<const std::array<float, 16>*>(refcon);
    if (!out)
        return 16;
    if (offset < 0 || offset >= 16 || max <= 0)
        return 0;
    int n = std::min(max, 16 - offset);
    std::copy_n(matrix->begin() + offset, n, out);
    return n;
}

// Same rules as read_matrix for a length of 4, but it reads the published view directly and
// ignores its refcon.
int read_viewport(void*, int* out, int offset, int max)
{
    if (!out)
        return 4;
    if (offset < 0 || offset >= 4 || max <= 0)
        return 0;
    int n = std::min(max, 4 - offset);
    std::copy_n(VIEWS.published.viewport.begin() + offset, n, out);
    return n;
}

View compute_desktop_view()
{
    const Rect& d = config().desktop;
    View view;
    view.projection = render::ortho(static_cast<float>(d.left), static_cast<float>(d.right),
                                    static_cast<float>(d.bottom), static_cast<float>(d.top));
    view.modelview = render::identity();
    int x = config().viewport_x, y = config().viewport_y;
    // The viewport is kept as left, bottom, right, top edges, not as a width and height. A desktop
    // 1000 boxels wide at 2 pixels per boxel with viewport_x = 10 spans 10 to 2010.
    view.viewport = { x, y, x + to_pixels(width(d)), y + to_pixels(height(d)) };
    return view;
}

} // namespace

// Reads config(), so the configuration must be set before this runs; init() and shutdown() both
// assign it first.
void reset_view()
{
    VIEWS.desktop = compute_desktop_view();
    VIEWS.published = VIEWS.desktop;
}

const View& desktop_view() { return VIEWS.desktop; }

void load_view(const View& view)
{
    // Published before the GL check, so the datarefs follow the view even when the host runs
    // without OpenGL.
    VIEWS.published = view;
    const auto* g = render::gl();
    if (!g)
        return;
    const auto& v = view.viewport;
    // GL wants a width and height where the view holds edges, hence the subtractions.
    g->Viewport(v[0], v[1], v[2] - v[0], v[3] - v[1]);
    g->MatrixMode(GL_PROJECTION);
    g->LoadMatrixf(view.projection.data());
    // Modelview comes last, so it is the matrix mode left current for the drawing that follows.
    g->MatrixMode(GL_MODELVIEW);
    g->LoadMatrixf(view.modelview.data());
}

void publish_desktop_view() { VIEWS.published = VIEWS.desktop; }

void publish_view_datarefs(std::vector<XPLMDataRef>& published)
{
    // Registered as the simulator, so they are ordinary simulator datarefs.
    CallingPlugin as_simulator(XPLM_PLUGIN_XPLANE);
    // A registration that failed gives a null handle; it is left out so that unpublish_datarefs()
    // later unregisters real ones only.
    auto add = [&](XPLMDataRef ref) {
        if (ref)
            published.push_back(ref);
    };
    // The accessor keeps a pointer into VIEWS rather than a copy, so each read sees the matrix
    // published at that time without registering again.
    add(XPLMRegisterDataAccessor("sim/graphics/view/modelview_matrix", xplmType_FloatArray, 0,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, read_matrix, nullptr, nullptr, nullptr,
                                 &VIEWS.published.modelview, nullptr));
    add(XPLMRegisterDataAccessor("sim/graphics/view/projection_matrix", xplmType_FloatArray, 0,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, read_matrix, nullptr, nullptr, nullptr,
                                 &VIEWS.published.projection, nullptr));
    add(XPLMRegisterDataAccessor("sim/graphics/view/viewport", xplmType_IntArray, 0, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, read_viewport,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

View published_view() { return VIEWS.published; }

} // namespace simhost::display
