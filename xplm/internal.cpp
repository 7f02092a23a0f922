/*
 * Readies the host and hands it text as C strings. xplm_init ends the process through fatal when
 * the feature is missing; fatal logs through debug_string before it aborts.
 */
#include "xplm/internal.h"

#include "xplm/feature.h"
#include "xplm/sdk/xplm_sdk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace xplm::internal {

void debug_string(std::string_view line)
{
    if (line.find('\0') != std::string_view::npos) {
        XPLMDebugString("[xplm] Invalid debug message\n");
        return;
    }
    // A view need not end in a NUL, so the host gets a terminated copy.
    std::string text(line);
    XPLMDebugString(text.c_str());
}

void fatal(std::string_view text)
{
    std::string line(text);
    line += '\n';
    debug_string(line);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

void xplm_init()
{
    auto native_paths = feature::find_feature("XPLM_USE_NATIVE_PATHS");
    if (!native_paths)
        fatal("No native paths feature");
    native_paths->set_enabled(true);
}

void copy_to_c_buffer(std::string_view text, std::span<char> buffer)
{
    if (buffer.empty())
        return;
    // For 300 characters and a 256-byte buffer, min(300, 255, 255) keeps 255 and the NUL lands at
    // index 255.
    constexpr std::size_t MAX_TEXT = 255;
    // FIXME: a cut inside a multi-byte UTF-8 character leaves half of it; our own identity
    // texts are short ASCII.
    text = text.substr(0, std::min({ text.size(), MAX_TEXT, buffer.size() - 1 }));
    if (text.find('\0') != std::string_view::npos)
        text = "<invalid>";
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = '\0';
}

} // namespace xplm::internal
