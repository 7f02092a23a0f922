// The entry layer's own helpers: preparing the host before the plug-in starts, copying
// identity texts into the host's buffers, and ending the process on an error that leaves
// no way on.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace xplm::internal {

// Looks the host feature "XPLM_USE_NATIVE_PATHS" up and enables it, so that every path
// exchanged with the host from here on is a native path. A host without it is fatal.
void xplm_init();

// Copies one identity text into one of the host's 256-byte buffers: cut to 255 bytes, a
// text holding a NUL byte replaced by "<invalid>", then one NUL; the rest of the buffer is
// left as it was.
void copy_to_c_buffer(std::string_view text, std::span<char> buffer);

// Writes `text` to the host log (NUL rule applied) and to standard error, then ends the
// process.
[[noreturn]] void fatal(std::string_view text);

// Writes one line to the host log; a line holding a NUL byte is replaced by
// "[xplm] Invalid debug message\n".
void debug_string(std::string_view line);

} // namespace xplm::internal
