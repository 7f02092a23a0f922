// Lower-casing of names: the ASCII fast path, utf8proc's mappings, and the two context
// rules of full lower-casing that a per-character mapping lacks.
#include "qvxplugin/search/lower_case.h"

#include <gtest/gtest.h>

namespace {

using qvxplugin::search::to_lower;

TEST(LowerCaseTest, FullUnicodeLowerCasing)
{
    struct Row {
        const char* what;
        std::string_view text;
        std::string_view expected;
    };
    const Row rows[] = {
        { "ascii", "Sim/Cockpit2/ENGINE[3]", "sim/cockpit2/engine[3]" },
        { "empty", "", "" },
        { "latin", "AÉRO/Ñandú", "aéro/ñandú" },
        { "cyrillic", "ПРИБОР", "прибор" },
        { "dotted capital I", "\xc4\xb0stanbul", "i\xcc\x87stanbul" }, // İ -> i + U+0307
        { "dotless i kept", "\xc4\xb1", "\xc4\xb1" },
        { "final sigma", "ΟΔΟΣ", "οδος" },                       // ΟΔΟΣ -> οδος
        { "sigma before a letter", "ΣΑ", "σα" },                 // not final: σ
        { "lone sigma", "Σ", "σ" },                              // nothing cased before it
        { "sigma then path", "ΟΔΟΣ/x", "οδος/x" },               // "/" is not a letter
        { "sigma, apostrophe, letter", "ΑΣ'Α", "ασ'α" },         // case-ignorable between
        { "sigma at word end, then space", "ΑΣ Β", "ας β" },
        { "invalid bytes kept", "A\xff" "B\x80", "a\xff" "b\x80" },
        { "truncated sequence kept", "\xc3", "\xc3" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(to_lower(row.text), row.expected);
    }
}

} // namespace
