// Lower-casing of names: the ASCII fast path, utf8proc's mappings, and the two context
// rules of full lower-casing that a per-character mapping lacks. Case folding: a few
// characters by hand, then every character with a case mapping against the
// regular-expression engine's caseless matching.
#include "qvxplugin/search/lower_case.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

// Must come before pcre2.h, which uses it to map names such as pcre2_compile to the functions of
// the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using qvxplugin::search::case_folded;
using qvxplugin::search::to_lower;

// Pads to four digits but does not cut longer codes, so 4B gives "004B" and 1E900 stays as it is.
// Both the patterns and the failure texts use it.
std::string fmt_hex(utf8proc_int32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(code));
    return text;
}

// Four bytes hold the longest UTF-8 sequence. The encoder writes no terminator, so the string is
// built from the returned length.
std::string utf8(utf8proc_int32_t code)
{
    utf8proc_uint8_t bytes[4];
    const auto n = utf8proc_encode_char(code, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

TEST(LowerCaseTest, FullUnicodeLowerCasing)
{
    struct Row {
        const char* what;
        std::string_view text;
        std::string_view expected;
    };
    // The literal "A\xff" "B\x80" is split because B is a hex digit and would otherwise be read as
    // part of the escape before it.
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

TEST(LowerCaseTest, SimpleCaseFolding)
{
    struct Row {
        const char* what;
        std::string_view text;
        std::string_view expected;
    };
    const Row rows[] = {
        { "ascii", "Sim/ENGINE[3]", "sim/engine[3]" },
        { "kelvin sign", "\u212Aelvin", "kelvin" },
        { "long s", "\u017Fim", "sim" },
        { "sharp s stays one letter", "Stra\u00DFe", "stra\u00DFe" },
        { "capital sharp s", "\u1E9E", "\u00DF" },
        { "every sigma alike", "\u039F\u0394\u039F\u03A3 \u03C2", "\u03BF\u03B4\u03BF\u03C3 \u03C3" },
        { "dotted capital I left", "\u0130stanbul", "\u0130stanbul" },
        { "dotless i left", "\u0131", "\u0131" },
        { "greek with ypogegrammeni", "\u1F88", "\u1F80" },
        { "invalid bytes kept", "A\xff" "B\x80\xc3", "a\xff" "b\x80\xc3" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(case_folded(row.text), row.expected);
    }
}

// For every character with a case mapping, the characters the engine matches caselessly
// against it (among all such characters) are exactly those of the same case folding.
TEST(LowerCaseTest, CaseFoldingAgreesWithTheRegexEngine)
{
    std::vector<utf8proc_int32_t> cased;
    // Runs over every code point up to 10FFFF. Surrogates are skipped, as they have no valid UTF-8
    // form and the engine would refuse a subject holding them.
    for (utf8proc_int32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        // The folding is asked as well, so a character that only it changes is not missed.
        if (utf8proc_tolower(c) != c || utf8proc_toupper(c) != c || utf8proc_totitle(c) != c
            || case_folded(utf8(c)) != utf8(c))
            cased.push_back(c);
    }
    // Guards against a list so short that the comparison below would prove little.
    ASSERT_GT(cased.size(), 2000u);
    std::string subject;
    // Turns the byte offset of a match back into its character. Each match starts where a
    // character does, and at() throws if one did not.
    std::map<std::size_t, utf8proc_int32_t> at_offset;
    for (const auto c : cased) {
        at_offset[subject.size()] = c;
        subject += utf8(c);
    }

    // One pair of offsets is enough, since the patterns have no groups.
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    int mismatches = 0;
    for (const auto c : cased) {
        const std::string pattern = "\\x{" + fmt_hex(c) + "}";
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &error, &offset, nullptr);
        ASSERT_NE(code, nullptr);
        std::set<utf8proc_int32_t> engine;
        // Each search resumes at the end of the last match. A match takes one whole character, so
        // the offset grows until a negative result ends the loop.
        for (PCRE2_SIZE from = 0; pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                              from, 0, data, nullptr) >= 0;) {
            const PCRE2_SIZE* found = pcre2_get_ovector_pointer(data);
            engine.insert(at_offset.at(found[0]));
            from = found[1];
        }
        pcre2_code_free(code);
        std::set<utf8proc_int32_t> folded;
        const std::string key = case_folded(utf8(c));
        for (const auto d : cased)
            if (case_folded(utf8(d)) == key)
                folded.insert(d);
        // The count rises for each mismatch, but only the first ten are described; an eleventh
        // still fails the final check.
        if (engine != folded && ++mismatches <= 10)
            ADD_FAILURE() << "U+" << fmt_hex(c) << ": the engine matches " << engine.size()
                          << " characters, the folding " << folded.size();
    }
    pcre2_match_data_free(data);
    EXPECT_EQ(mismatches, 0);
}

} // namespace
