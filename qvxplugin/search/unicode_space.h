// White space as Unicode defines it (the White_Space property), for names and search texts
// that may come from other plug-ins and files: trimming a name and splitting a search text
// into its terms. Invalid UTF-8 is never white space.
#pragma once

#include <string_view>
#include <vector>

namespace qvxplugin::search {

[[nodiscard]] bool is_unicode_space(char32_t c);

// The text without white space at either end.
[[nodiscard]] std::string_view trim_unicode_space(std::string_view text);

// The pieces between runs of white space, empty pieces (from white space at either end, or
// an empty text) left out.
[[nodiscard]] std::vector<std::string_view> split_at_unicode_space(std::string_view text);

} // namespace qvxplugin::search
