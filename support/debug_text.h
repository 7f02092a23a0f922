// The standard debugging form of a text: in double quotes, with backslash escapes for the
// quote, the backslash, line ends, tabs, NUL and other control characters ("\u{7f}").
// Log lines print names, paths and tooltips this way, so odd bytes stay visible.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace support {

[[nodiscard]] inline std::string debug_quoted(std::string_view text)
{
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace support
