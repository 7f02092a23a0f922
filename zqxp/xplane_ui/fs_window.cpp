#include "zqxp/xplane_ui/fs_window.h"

#include "support/contract.h"

namespace zqxp::xplane_ui {

void FSWindow::update_every_frame()
{
    update();
    const support::Shared<window::Window> window = get_window();
    bool visible = true;
    if (auto w = window.try_borrow())
        visible = (*w)->is_visible();
    else
        QVX_CONTRACT_BROKEN("window of a top-level window is already in use");
    if (!visible)
        close();

    auto w = window.try_borrow_mut();
    if (!w) {
        QVX_CONTRACT_BROKEN("window of a top-level window is already in use");
        return;
    }
    if ((*w)->has_layout_changed())
        (*w)->recompute_layout();
    if ((*w)->resize_check() && (*w)->has_layout_changed())
        (*w)->recompute_layout();
}

UIHandlerResponse hide_on_control_w(const support::Weak<window::Window>& window, int key_flags,
                                    std::uint8_t virtual_key)
{
    constexpr std::uint8_t VK_W = 0x57;
    const int modifiers = key_flags & (KEY_FLAG_SHIFT | KEY_FLAG_OPTION | KEY_FLAG_CONTROL);
    if (modifiers != KEY_FLAG_CONTROL || virtual_key != VK_W)
        return UIHandlerResponse::not_handled();
    if (!(key_flags & KEY_FLAG_DOWN))
        return UIHandlerResponse::handled();
    // The window is in use while its key callback runs, and the host still uses its host
    // window afterwards: hide it once the callback has let go; the per-frame update then
    // closes it.
    return UIHandlerResponse::action([window] {
        if (auto w = window.lock())
            if (auto borrowed = w->try_borrow_mut())
                (*borrowed)->set_visible(false);
        return UIHandlerResponse::handled();
    });
}

} // namespace zqxp::xplane_ui
