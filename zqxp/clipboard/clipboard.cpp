/*
 * Opening a clipboard always yields an error here, and releasing does nothing.
 */
#include "zqxp/clipboard/clipboard.h"

namespace zqxp::clipboard {

support::Result<SharedClipboard> open_clipboard()
{
    return support::make_error("no system clipboard is available");
}

void release_clipboard_service() {}

} // namespace zqxp::clipboard
