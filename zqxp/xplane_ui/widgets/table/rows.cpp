/*
 * Two helpers for the rows widget: one postpones evaluating a response until the returned action
 * runs, the other narrows 64-bit layout coordinates.
 */
#include "zqxp/xplane_ui/widgets/table/rows.h"

#include "support/log.h"

namespace zqxp::xplane_ui::widgets::table::detail {

UIHandlerResponse after_selection_change(UIHandlerResponse response, UIHandlerResponse::Kind answer)
{
    // The closure is mutable because evaluating moves from its captured response, so the action
    // serves for one run.
    return UIHandlerResponse::action([response = std::move(response), answer]() mutable {
        if (!std::move(response).evaluate())
            QVX_ERROR("Error handling selection change action");
        return answer == UIHandlerResponse::Kind::NotHandled ? UIHandlerResponse::not_handled()
                                                             : UIHandlerResponse::handled();
    });
}

std::int32_t saturate_i32(std::int64_t value)
{
    // Clamping precedes the cast, so 2147483650 becomes 2147483647 rather than a negative
    // coordinate.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace zqxp::xplane_ui::widgets::table::detail
