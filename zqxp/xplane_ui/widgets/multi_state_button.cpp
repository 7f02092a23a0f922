/*
 * Sizes a button from its label plus padding: a label 50 wide and 14.5 high needs 68 x 30.
 */
#include "zqxp/xplane_ui/widgets/multi_state_button.h"

namespace zqxp::xplane_ui::widgets {

SizeU32 multi_state_min_size(std::uint32_t label_width, float current_label_height, SizeU32 fixed)
{
    return { std::max(label_width + 18, fixed.width), std::max(round_to_u32(current_label_height) + 15, fixed.height) };
}

} // namespace zqxp::xplane_ui::widgets
