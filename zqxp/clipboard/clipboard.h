// The system clipboard for text, as the text fields cut, copy and paste through it.
//
//     auto clipboard = QVX_TRY(support::with_context(clipboard::open_clipboard(), "Error creating clipboard"));
//     if (auto c = clipboard.try_borrow_mut())
//         if (auto text = (*c)->get_text())
//             paste(*text);
//
// Every clipboard the plug-in opens is a handle on one process-wide service (x11_clipboard.h):
// one helper thread with its own X server connection, started by the first `open_clipboard`
// and stopped by `release_clipboard_service`, which the plug-in calls at stop. Handles are
// used on the main thread only, one operation at a time. Tests put a `MemoryClipboard`
// (memory_clipboard.h) behind the same interface.
#pragma once

#include "support/error.h"
#include "support/shared.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zqxp::clipboard {

// The most text a read hands back, in bytes; longer contents are cut there.
inline constexpr std::size_t MAX_TEXT_BYTES = 64 * 1024;

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Makes the text the clipboard's content for every program.
    [[nodiscard]] virtual support::Result<void> set_text(std::string_view text) = 0;
    // The clipboard's text as its owner sends it: not checked for UTF-8, at most
    // MAX_TEXT_BYTES long. An empty clipboard, or one holding no text, is an error.
    [[nodiscard]] virtual support::Result<std::string> get_text() = 0;
};

using SharedClipboard = support::Shared<Clipboard>;

// A handle on the process-wide service, starting it when it does not run. Fails without an
// X display (DISPLAY unset, or the server refuses the connection).
[[nodiscard]] support::Result<SharedClipboard> open_clipboard();

// Stops the service's helper thread and closes its X connection; waits for the thread to
// end. What the plug-in owned on the clipboard is gone with it. Handles opened before fail
// from then on; the next `open_clipboard` starts a new service. Nothing when none runs.
// Main thread only.
void release_clipboard_service();

} // namespace zqxp::clipboard
