// Full Unicode lower-casing of dataref and command names, for the catalogue order.
#pragma once

#include <string>
#include <string_view>

namespace qvxplugin::search {

// The text in lower case, by Unicode's full (language-independent) mapping: "İ" gives
// "i̇" (U+0069 U+0307), and a capital sigma that ends a word gives "ς". Pure ASCII, which
// nearly every name is, takes a fast path. Bytes that are not valid UTF-8 are kept as they
// are.
[[nodiscard]] std::string to_lower(std::string_view text);

} // namespace qvxplugin::search
