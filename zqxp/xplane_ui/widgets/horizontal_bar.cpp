/*
 * Draws the quad last placed by recompute_layout, ignoring the visible area it is passed.
 */
#include "zqxp/xplane_ui/widgets/horizontal_bar.h"

#include "zqxp/xplane_ui/style.h"

namespace zqxp::xplane_ui::widgets {

namespace {
constexpr std::size_t BAR_COLOR = 34;
}

void HorizontalBar::draw(RectI32) const { m_quad.draw(get_chrome_colors()[BAR_COLOR]); }

} // namespace zqxp::xplane_ui::widgets
