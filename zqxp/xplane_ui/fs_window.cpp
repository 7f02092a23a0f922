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

} // namespace zqxp::xplane_ui
