/*
 * Supplies a leaf's focus step and the per-child drawing and hit testing that containers share.
 * Both child helpers go through the borrow functions, so a child whose borrow is refused is left
 * out of that frame or click path.
 */
#include "zqxp/xplane_ui/widget.h"

#include "support/contract.h"

namespace zqxp::xplane_ui {

bool KeyboardHandlingObject::default_focus_step()
{
    if (!accepts_keyboard_focus())
        return false;
    // Repeated steps on a lone leaf thus alternate: true with the focus taken, then false with it
    // given up.
    if (has_keyboard_focus()) {
        remove_keyboard_focus();
        return false;
    }
    give_keyboard_focus();
    return true;
}

std::optional<support::Ref<Widget>> borrow_widget(const SharedWidget& widget)
{
    auto borrowed = widget.try_borrow();
    if (!borrowed)
        QVX_CONTRACT_BROKEN("widget {} is already borrowed for change", widget.identity());
    return borrowed;
}

std::optional<support::RefMut<Widget>> borrow_widget_mut(const SharedWidget& widget)
{
    auto borrowed = widget.try_borrow_mut();
    if (!borrowed)
        QVX_CONTRACT_BROKEN("widget {} is already borrowed", widget.identity());
    return borrowed;
}

void draw_child(const SharedWidget& child, RectI32 visible)
{
    auto c = borrow_widget(child);
    if (!c)
        return;
    const RectI32 bounds = (*c)->get_bounds();
    if (bounds.overlaps(visible))
        (*c)->draw(bounds.intersection(visible));
}

bool add_child_targets(const SharedWidget& child, std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets)
{
    auto c = borrow_widget_mut(child);
    if (!c || !(*c)->get_bounds().contains(x, y))
        return false;
    (*c)->find_mouse_targets(x, y, targets);
    // Pushed after the recursion, so a child A holding B yields B, then A.
    targets.push_back(child);
    return true;
}

} // namespace zqxp::xplane_ui
