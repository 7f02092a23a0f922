// The answer of every widget event handler.
//
// A handler runs while its window and every widget on the event's path are borrowed, so it
// must not reach back into any of them. What it needs done elsewhere (open a window, change
// a title, scroll its own container) it returns as an action: the window runs the action
// once it has let go of everything, and the action's own answer is evaluated in turn.
//
//     return UIHandlerResponse::action([weak = m_owner] {
//         if (auto owner = weak.lock())
//             if (auto o = owner->try_borrow_mut())
//                 (*o)->open_details();
//         return UIHandlerResponse::handled();
//     });
#pragma once

#include <cstdint>
#include <functional>

namespace zqxp::xplane_ui {

class UIHandlerResponse {
public:
    enum class Kind : std::uint8_t {
        Handled = 0,    // the event was consumed
        NotHandled = 1, // not consumed; the next candidate may take it
        Action = 2,     // consumed; the callback runs once everything is released
    };
    using Callback = std::move_only_function<UIHandlerResponse()>;

    [[nodiscard]] static UIHandlerResponse handled() { return UIHandlerResponse(Kind::Handled); }
    [[nodiscard]] static UIHandlerResponse not_handled() { return UIHandlerResponse(Kind::NotHandled); }
    // An empty callback breaks the caller's contract; the response is then `Handled`.
    [[nodiscard]] static UIHandlerResponse action(Callback callback);

    UIHandlerResponse(UIHandlerResponse&&) noexcept = default;
    UIHandlerResponse& operator=(UIHandlerResponse&&) noexcept = default;

    [[nodiscard]] Kind kind() const { return m_kind; }

    // Runs the deferred actions, one after the other, each released once it has run (a chain
    // of actions has no bound, so this is a loop, not a recursion), and tells whether the
    // event was consumed: `Handled` true, `NotHandled` false, an action what the last
    // response of its chain says.
    [[nodiscard]] bool evaluate() &&;

private:
    explicit UIHandlerResponse(Kind kind)
        : m_kind(kind)
    {
    }
    Kind m_kind;
    Callback m_callback; // set for `Action` only
};

} // namespace zqxp::xplane_ui
