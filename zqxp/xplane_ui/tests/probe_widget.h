// A leaf for routing tests: a fixed size, optional focus, a chosen answer to clicks, and a
// shared list into which it writes every event that reaches it ("a left down 15 20").
#pragma once

#include "zqxp/xplane_ui/widget.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zqxp::xplane_ui::testing {

using Events = std::vector<std::string>;

// There is no default label, so a compiler that warns about unhandled enumerators will point here
// when MouseStatus gains one. A value outside the three cases logs as "?".
inline const char* status_name(MouseStatus s)
{
    switch (s) {
    case MouseStatus::Down: return "down";
    case MouseStatus::Up: return "up";
    case MouseStatus::Drag: return "drag";
    }
    return "?";
}

// Tests set the public fields to choose the widget's behaviour and read them back to see its
// state. Bounds and layout calls write no event; they show only in `bounds`, `layout_changed` and
// `layouts`.
class ProbeWidget : public Widget {
public:
    ProbeWidget(std::string name, std::shared_ptr<Events> events, SizeConstraints constraints = { { 10, 10 } })
        : name(std::move(name))
        , events(std::move(events))
        , constraints(constraints)
    {
    }

    void set_bounds(RectI32 b) override { bounds = b; }
    RectI32 get_bounds() const override { return bounds; }
    SizeConstraints get_size_constraints() const override { return constraints; }
    bool has_layout_changed() const override { return layout_changed; }
    void recompute_layout() override
    {
        layout_changed = false;
        ++layouts;
    }
    bool accepts_keyboard_focus() const override { return focusable; }
    void give_keyboard_focus() override
    {
        focused = true;
        // Logged on each call, even when the widget already has the focus, so a repeated call
        // shows up as a second entry.
        log("focus");
    }
    bool has_keyboard_focus() const override { return focused; }
    void remove_keyboard_focus() override
    {
        focused = false;
        log("unfocus");
    }
    UIHandlerResponse key_press(char32_t key, int flags, std::uint8_t vk) override
    {
        // The character is written as its code: for a probe named "a", U'a' with flags 0 and key
        // 65 logs "a key 97 0 65".
        log("key " + std::to_string(static_cast<unsigned>(key)) + " " + std::to_string(flags) + " " +
            std::to_string(vk));
        return UIHandlerResponse::handled();
    }
    void draw(RectI32 visible) const override
    {
        log("draw " + std::to_string(visible.left) + " " + std::to_string(visible.top) + " " +
            std::to_string(visible.right) + " " + std::to_string(visible.bottom));
    }
    void scale_factor_changed() override { log("scale"); }
    void font_changed() override { log("font"); }
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus s) override
    {
        return click("left", x, y, s);
    }
    UIHandlerResponse right_click(std::int32_t x, std::int32_t y, MouseStatus s) override
    {
        return click("right", x, y, s);
    }
    CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside) override
    {
        log("cursor " + std::to_string(x) + " " + std::to_string(y) + (inside ? " in" : " out"));
        return xplm_CursorArrow;
    }
    bool scroll(std::int32_t x, std::int32_t y, std::int32_t clicks) override
    {
        log("scroll " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(clicks));
        return true;
    }
    void update(RectI32 visible) override
    {
        // Only the vertical extent is logged, so a change of left or right alone does not show.
        log("update " + std::to_string(visible.top) + " " + std::to_string(visible.bottom));
    }

    void log(const std::string& what) const { events->push_back(name + " " + what); }

    std::string name;
    std::shared_ptr<Events> events;
    SizeConstraints constraints;
    RectI32 bounds {};
    bool focusable = false;
    bool focused = false;
    bool layout_changed = false;
    int layouts = 0;
    // The answer to clicks; an action answers what `action` returns, after logging "<name> action".
    enum class Answer { Handled, NotHandled, Action } answer = Answer::Handled;
    // Called when the response is evaluated, not when the click arrives, and only if `answer` is
    // Action.
    std::function<UIHandlerResponse()> action = [] { return UIHandlerResponse::handled(); };

private:
    UIHandlerResponse click(const char* button, std::int32_t x, std::int32_t y, MouseStatus s)
    {
        // Written before the answer is chosen, so a click that is then refused still appears in
        // the list.
        log(std::string(button) + " " + status_name(s) + " " + std::to_string(x) + " " + std::to_string(y));
        switch (answer) {
        case Answer::Handled: return UIHandlerResponse::handled();
        case Answer::NotHandled: return UIHandlerResponse::not_handled();
        case Answer::Action:
            // Captures copies and not `this`, so the response can be evaluated after the widget is
            // gone, and a later change to `action` does not affect it. The click entry is written
            // at once, "<name> action" only on evaluation.
            return UIHandlerResponse::action([n = name, e = events, a = action] {
                e->push_back(n + " action");
                return a();
            });
        }
        // Reached only if `answer` holds none of the three values.
        return UIHandlerResponse::handled();
    }
};

} // namespace zqxp::xplane_ui::testing
