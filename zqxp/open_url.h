// Opening a web address in the desktop's browser.
//
// The address goes to "xdg-open", found on PATH, as its one argument: no shell reads it, so
// nothing in it can change what runs, and only http and https addresses are accepted. The
// main thread never waits for the child: one helper thread, started with the first child,
// collects every child when it exits and logs an exit status other than 0. At the plug-in's
// stop `release_url_opener` ends that thread without waiting for children still running
// (xdg-open may wait for the browser); they are left to finish on their own.
#pragma once

#include "support/error.h"

#include <string_view>

namespace zqxp::open_url {

// Accepted: "http://" or "https://" (the scheme in any case) followed by something, with no
// control character or space anywhere. The error says what is wrong.
[[nodiscard]] support::Result<void> check_url(std::string_view url);

// Starts xdg-open on the address. The error is the check's or the start's ("xdg-open: No
// such file or directory"); the caller logs it as "Failed to open URL: " + the error.
[[nodiscard]] support::Result<void> open_in_browser(std::string_view url);

// Stops and joins the helper thread (nothing when none runs); the next open starts it again.
void release_url_opener();

} // namespace zqxp::open_url
