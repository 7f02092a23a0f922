// Full Unicode lower-casing of dataref and command names, for the catalogue order, and the
// case folding that plain search terms are matched by when case does not matter.
#pragma once

#include <string>
#include <string_view>

namespace qvxplugin::search {

// The text in lower case, by Unicode's full (language-independent) mapping: "İ" gives
// "i̇" (U+0069 U+0307), and a capital sigma that ends a word gives "ς". Pure ASCII, which
// nearly every name is, takes a fast path. Bytes that are not valid UTF-8 are kept as they
// are.
[[nodiscard]] std::string to_lower(std::string_view text);

// The text case-folded as the regular-expression engine compares characters when case does
// not matter: each character by Unicode's simple case folding, so "K", "k" and the Kelvin
// sign all give "k", "ſ" gives "s" and "ẞ" gives "ß" (never "ss"); "İ" is left as it is
// (it folds only by the Turkic rules, which the engine does not apply). A text then matches
// another caselessly, character by character, exactly where its folded form occurs in the
// other's. Bytes that are not valid UTF-8 are kept as they are; ASCII takes a fast path.
[[nodiscard]] std::string case_folded(std::string_view text);
// The same, appended to `out` (a buffer kept across calls does not allocate again).
void append_case_folded(std::string_view text, std::string& out);

} // namespace qvxplugin::search
