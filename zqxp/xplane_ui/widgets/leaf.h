// What the toolkit's leaf widgets share: they take no keyboard focus, answer no key, hold no
// children and add no mouse targets.
#pragma once

#include "zqxp/xplane_ui/widget.h"

#include <cmath>
#include <cstdint>

namespace zqxp::xplane_ui::widgets {

class LeafWidget : public Widget {
public:
    [[nodiscard]] bool accepts_keyboard_focus() const override { return false; }
    void give_keyboard_focus() override {}
    [[nodiscard]] bool has_keyboard_focus() const override { return false; }
    void remove_keyboard_focus() override {}
    UIHandlerResponse key_press(char32_t, int, std::uint8_t) override { return UIHandlerResponse::not_handled(); }
};

// Half away from zero, negative values and NaN as 0: how a label's size becomes whole pixels.
[[nodiscard]] inline std::uint32_t round_to_u32(float value)
{
    if (!(value > 0.0f))
        return 0;
    const float rounded = std::round(value);
    return rounded >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(rounded);
}

} // namespace zqxp::xplane_ui::widgets
