// Ending a scan part way, when the plug-in is released.
//
// The scanner thread's release must not wait for a scan to run its course: a large
// aircraft, a huge file or a slow disk would hold up the simulator's quit or a plug-in
// reload. The planners and scanners therefore take a std::stop_token and look at it between
// actions, between the files and folders a walk lists and before every piece of at most
// PIECE_SIZE bytes they read, scan or parse. Once a stop is requested they give up with
// `stopped_error()`; the caller, which knows it asked, drops the request without logging
// the error.
//
//     auto file = QVX_TRY(support::RegularFile::open(path));
//     auto bytes = QVX_TRY(read_in_pieces(file, stop));
//
// A default-made token never stops: the start-up scan and tests that do not stop pass none.
#pragma once

#include "support/regular_file.h"
#include "support/error.h"

#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>

namespace qvxscan::scan {

// The most bytes read, scanned or parsed between two looks at the stop token.
inline constexpr std::size_t PIECE_SIZE = 1024 * 1024;

// "Scan stopped".
[[nodiscard]] support::Error stopped_error();

// Fails with stopped_error() once a stop is requested.
[[nodiscard]] support::Result<void> unless_stopped(const std::stop_token& stop);

// The rest of the file (no more than the size it had when opened), read PIECE_SIZE bytes at
// a time with a look at the stop token before each.
[[nodiscard]] support::Result<std::string> read_in_pieces(support::RegularFile& file, const std::stop_token& stop);

// The whole file as text, as support::read_text_file reads it, in pieces.
[[nodiscard]] support::Result<std::string> read_text_in_pieces(const std::filesystem::path& path,
                                                               const std::stop_token& stop);

} // namespace qvxscan::scan
