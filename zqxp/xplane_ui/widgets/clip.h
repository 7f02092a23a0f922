// Clipping what widgets draw with the scissor test, in the view the host draws windows with.
//
// The host draws windows through its modelview and projection matrices and its viewport,
// which it publishes as datarefs (the viewport as left, bottom, right, top in device pixels).
// A widget's rectangle is in window coordinates, moved by the translations around it at the
// time (a scroll container draws its content moved up by its offset). `ClipScope` turns such
// a rectangle into a scissor box, held within the clip of the scope around it, and puts that
// one back when it ends; without one around it, it switches the scissor test off again.
// Drawing happens on the main thread only: the scopes in force form one process-wide stack.
//
//     ClipScope clip(view, inner);     // nothing drawn outside `inner`, nor outside the
//     text.render(colour, x, y);       // clip of a scroll container around the widget
#pragma once

#include "support/error.h"
#include "xplm-zq/xplm/data_access.h"
#include "zqxp/xplane_ui/widget.h"

#include <array>
#include <cstdint>
#include <optional>

namespace zqxp::xplane_ui::widgets {

// Held to the int range, NaN as 0; the fraction is dropped (toward zero).
[[nodiscard]] std::int32_t truncate_to_i32(double v);

// Where OpenGL puts the point (x, y, 0, 1) in window pixels: through the modelview and then
// the projection matrix (both column-major), the division by w, and the viewport (left,
// bottom, right, top). Each coordinate is taken to the nearest pixel and held to the int
// range (NaN gives 0).
struct WindowPixel {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const WindowPixel&) const = default;
};
[[nodiscard]] WindowPixel project_to_window(const std::array<float, 16>& modelview,
                                            const std::array<float, 16>& projection,
                                            const std::array<int, 4>& viewport, float x, float y);

// The scissor box (x, y, width, height) covering a rectangle: from its lower-left corner,
// width and height never below 0.
struct ScissorBox {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScissorBox&) const = default;
};
[[nodiscard]] ScissorBox scissor_for(const std::array<float, 16>& modelview, const std::array<float, 16>& projection,
                                     const std::array<int, 4>& viewport, RectI32 rect);

// The host's three view datarefs, read at every use: the view changes between frames.
class HostView {
public:
    using DataRef = xplm_zq::xplm::data_access::DataRef;

    // A missing dataref is the lookup's error.
    [[nodiscard]] static support::Result<HostView> find();

    // The scissor box of a rectangle in window coordinates, through the view as it is now.
    [[nodiscard]] ScissorBox scissor_box(RectI32 rect) const;

private:
    HostView(DataRef modelview, DataRef viewport, DataRef projection)
        : m_modelview(modelview)
        , m_viewport(viewport)
        , m_projection(projection)
    {
    }
    DataRef m_modelview;
    DataRef m_viewport;
    DataRef m_projection;
};

// Clips what is drawn during its life to a rectangle (the drawing widget's coordinates) and
// the clip in force; an empty overlap draws nothing.
class ClipScope {
public:
    ClipScope(const HostView& view, RectI32 rect);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

    // The clip in force, in window coordinates (tests).
    [[nodiscard]] static std::optional<RectI32> current();

    struct Active {
        RectI32 rect; // window coordinates
        ScissorBox box;
    };

private:
    std::optional<Active> m_enclosing;
};

// Moves what is drawn during its life up by `dy` pixels (glTranslatef), and the clips begun
// inside it with it.
class TranslateScope {
public:
    explicit TranslateScope(std::int32_t dy);
    ~TranslateScope();
    TranslateScope(const TranslateScope&) = delete;
    TranslateScope& operator=(const TranslateScope&) = delete;

private:
    std::int32_t m_dy;
};

} // namespace zqxp::xplane_ui::widgets
