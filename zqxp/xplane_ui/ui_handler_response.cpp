#include "zqxp/xplane_ui/ui_handler_response.h"

#include "support/contract.h"

#include <utility>

namespace zqxp::xplane_ui {

UIHandlerResponse UIHandlerResponse::action(Callback callback)
{
    if (!QVX_REQUIRE(static_cast<bool>(callback), "a UIHandlerResponse action needs a callback"))
        return handled();
    UIHandlerResponse response(Kind::Action);
    response.m_callback = std::move(callback);
    return response;
}

bool UIHandlerResponse::evaluate() &&
{
    UIHandlerResponse current = std::move(*this);
    while (current.m_kind == Kind::Action) {
        Callback callback = std::move(current.m_callback);
        current = callback();
        // `callback` and what it captured are released here, before the next one runs.
    }
    return current.m_kind == Kind::Handled;
}

} // namespace zqxp::xplane_ui
