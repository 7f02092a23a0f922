// Showing a file in the desktop's file manager.
//
// On Linux the file manager is asked over the session bus: one
// org.freedesktop.FileManager1.ShowItems call on /org/freedesktop/FileManager1 with the
// file's URI and an empty startup id, sent without waiting for an answer (the file manager
// may take seconds to start; the simulator must not wait for it). The plug-in has a private
// connection of its own, opened on first use from DBUS_SESSION_BUS_ADDRESS: without that
// variable there is no bus (nothing is launched to make one). No shell is involved, and the
// path reaches the file manager byte for byte, percent-encoded. At the plug-in's stop
// `release_file_manager` closes the connection; the next show opens a new one.
//
// On macOS the file is revealed by `/usr/bin/open -R <path>`.
//
// Main thread only.
#pragma once

#include "support/error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zqxp::file_manager {

// "file://" + the path's bytes with every byte but the unreserved ones (letters, digits,
// "-", ".", "_", "~") and "/" written as "%XX" (upper-case hex): "/a b/ü" gives
// "file:///a%20b/%C3%BC". A relative path is made absolute first.
[[nodiscard]] std::string file_uri(const std::filesystem::path& path);

// Asks the file manager to show the file. The error says why it could not be asked ("no
// session bus: DBUS_SESSION_BUS_ADDRESS is not set", "cannot connect to the session bus: …");
// the caller logs it with the path.
[[nodiscard]] support::Result<void> show_in_file_manager(const std::filesystem::path& path);

// Closes the connection to the session bus (nothing when none is open).
void release_file_manager();

} // namespace zqxp::file_manager
