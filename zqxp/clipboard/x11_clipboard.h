// The clipboard service over the X server: what `open_clipboard` hands out handles on.
//
// One helper thread serves the whole plug-in. It has its own connection to the X server
// (DISPLAY) and a hidden 1 x 1 window that never maps, and sleeps in poll() on that
// connection and on a self-pipe through which the main thread wakes it. The main thread
// sends it requests over a channel, each with its own reply channel, and waits for the
// reply (bounded, so a wedged helper costs a failed paste, not a stalled simulator); no lock
// is shared between the two beyond the channels'.
//
// Copying makes the window the owner of CLIPBOARD and keeps the text on the helper, which
// answers other programs' requests for TARGETS, UTF8_STRING, TEXT (both as UTF-8) and
// STRING (Latin-1, '?' for characters beyond it) until another program takes the clipboard
// or the service stops. Pasting asks the owner for UTF8_STRING, then STRING, with
// XConvertSelection and waits at most 250 ms in all for its answer, taking only an answer
// for the target asked (a late one to an earlier request is passed over); a text sent in
// pieces (INCR) is refused, and at most 64 KiB are read. While the plug-in owns the clipboard
// itself, the text is read from the helper's copy.
//
// The helper thread is one: a thread that cannot start fails the open with an error, and a
// start waits for the X connection at most CONNECT_TIMEOUT (XOpenDisplay has no timeout).
//
// X errors on the helper's connection (a requestor window gone before its answer) are
// caught and logged at DEBUG; other connections' errors go to the handler that was installed
// before. A lost connection fails every later request; it never ends the process.
#pragma once

#include "zqxp/clipboard/clipboard.h"

#include <chrono>

namespace zqxp::clipboard {

// How long a paste waits for the clipboard's owner.
inline constexpr std::chrono::milliseconds READ_TIMEOUT { 250 };
// How long the main thread waits for any reply of the helper.
inline constexpr std::chrono::milliseconds REPLY_TIMEOUT { 1000 };
// How long a start waits for the helper's connection to the X server. A helper still waiting
// after that is left to finish on its own; no service starts until it has ended, and the
// release at stop waits for it no longer than for a reply.
inline constexpr std::chrono::milliseconds CONNECT_TIMEOUT { 1000 };

} // namespace zqxp::clipboard
