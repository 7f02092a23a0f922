// UnavailableClipboard: what a window's text fields use when the system clipboard cannot be
// opened (no X display: Wayland without XWayland, a broken DISPLAY). The window still opens
// and its fields still edit; each cut, copy and paste fails with the reason the clipboard
// could not be opened, which the field logs at ERROR as it does any failed copy or paste.
#pragma once

#include "zqxp/clipboard/clipboard.h"

#include <utility>

namespace zqxp::clipboard {

class UnavailableClipboard final : public Clipboard {
public:
    explicit UnavailableClipboard(support::Error why)
        : m_why(std::move(why))
    {
    }
    support::Result<void> set_text(std::string_view) override { return std::unexpected(m_why); }
    support::Result<std::string> get_text() override { return std::unexpected(m_why); }

private:
    support::Error m_why;
};

// A handle on the process's clipboard; without one, a clipboard that fails every operation
// with "Error creating clipboard" and the cause.
[[nodiscard]] inline SharedClipboard open_clipboard_or_unavailable()
{
    auto opened = support::with_context(open_clipboard(), "Error creating clipboard");
    if (opened)
        return std::move(*opened);
    return support::Shared<UnavailableClipboard>::make(std::move(opened.error()));
}

} // namespace zqxp::clipboard
