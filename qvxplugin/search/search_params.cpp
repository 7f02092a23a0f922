#include "qvxplugin/search/search_params.h"

#include "qvxplugin/search/lower_case.h"
#include "qvxplugin/search/unicode_space.h"
#include "support/debug_text.h"
#include "support/log.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvxplugin::search {

namespace {

// ---- The engine ---------------------------------------------------------------------

std::string engine_message(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

bool is_ascii(std::string_view text)
{
    // Eight bytes at a time: names are short, but this runs once per name and term.
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i)
        high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

// Needles up to this long are sought by their first and last bytes, then compared; longer
// ones by memmem, whose time stays linear whatever the text.
constexpr std::size_t SHORT_NEEDLE = 64;

// How the text's bytes are compared with the needle's: as they are, or with the ASCII
// capitals of the text taken as small letters (for a needle that holds no capitals).
enum class Compare : std::uint8_t { Exact, AsciiCaseless };

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What a text byte is ORed with before it is compared with the needle byte `c`: 0x20 turns
// a capital into its small letter, and only the two cases of a letter give that letter.
template<Compare C>
char fold_bit(char c)
{
    return C == Compare::AsciiCaseless && is_ascii_letter(c) ? 0x20 : 0;
}

template<Compare C>
bool equal_at(const char* text, std::string_view needle, std::size_t from, std::size_t to)
{
    if constexpr (C == Compare::Exact) {
        return std::memcmp(text + from, needle.data() + from, to - from) == 0;
    } else {
        for (std::size_t k = from; k < to; ++k)
            if (static_cast<char>(text[k] | fold_bit<C>(needle[k])) != needle[k])
                return false;
        return true;
    }
}

// Whether `needle` (at most SHORT_NEEDLE bytes, not empty) occurs in `haystack`.
template<Compare C>
bool contains_short(std::string_view haystack, std::string_view needle)
{
    const std::size_t n = needle.size();
    if (haystack.size() < n)
        return false;
    // PERF: memmem prepares a table at every call, which costs more than the search itself
    // on a name of a few dozen bytes; the first and last bytes of the needle, tested sixteen
    // places at a time, leave few places to compare (catalogue_bench).
    const char* text = haystack.data();
    const std::size_t last_start = haystack.size() - n;
    const char first = needle[0], last = needle[n - 1];
    const char first_bit = fold_bit<C>(first), last_bit = fold_bit<C>(last);
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi8(first), lasts = _mm_set1_epi8(last);
    const __m128i first_bits = _mm_set1_epi8(first_bit), last_bits = _mm_set1_epi8(last_bit);
    // Sixteen starts at a time while the needle fits at all of them.
    for (; at + 16 <= last_start + 1; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + n - 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(_mm_or_si128(a, first_bits), firsts), _mm_cmpeq_epi8(_mm_or_si128(b, last_bits), lasts))));
        while (mask != 0) {
            const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
            if (n <= 2 || equal_at<C>(text + at + bit, needle, 1, n - 1))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= last_start; ++at)
        if (static_cast<char>(text[at] | first_bit) == first && static_cast<char>(text[at + n - 1] | last_bit) == last
            && (n <= 2 || equal_at<C>(text + at, needle, 1, n - 1)))
            return true;
    return false;
}

bool contains(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return true;
    if (needle.size() > SHORT_NEEDLE)
        return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
    return contains_short<Compare::Exact>(haystack, needle);
}

} // namespace

// ---- Scratch ------------------------------------------------------------------------

// The limits a match runs under, for JIT code and for the interpreter, and room for its
// result: only whether there is a match is asked, so one pair of offsets serves every
// pattern. All of it is freed with the search (nothing static outlives the plug-in image).
struct MatchScratch::MatchData {
    pcre2_match_context* jit = pcre2_match_context_create(nullptr);
    pcre2_match_context* interpreter = pcre2_match_context_create(nullptr);
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);

    MatchData()
    {
        pcre2_set_match_limit(jit, TermPattern::JIT_MATCH_LIMIT);
        pcre2_set_match_limit(interpreter, TermPattern::MATCH_LIMIT);
        pcre2_set_depth_limit(interpreter, TermPattern::DEPTH_LIMIT);
    }
    ~MatchData()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(interpreter);
        pcre2_match_context_free(jit);
    }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
};

MatchScratch::MatchScratch() = default;
MatchScratch::MatchScratch(const MatchScratch&) { }
MatchScratch& MatchScratch::operator=(const MatchScratch&) { return *this; }
MatchScratch::MatchScratch(MatchScratch&&) noexcept = default;
MatchScratch& MatchScratch::operator=(MatchScratch&&) noexcept = default;
MatchScratch::~MatchScratch() = default;

void MatchScratch::set_name(std::string_view name, std::string_view name_lower)
{
    m_name = name;
    m_name_lower = name_lower;
    m_has_lower = true;
    m_ascii = Ascii::Unknown;
    m_folded_ready = false;
}

void MatchScratch::set_ascii_name(std::string_view name)
{
    m_name = name;
    m_name_lower = {};
    m_has_lower = false;
    m_ascii = Ascii::Yes;
    m_folded_ready = false;
}

std::string_view MatchScratch::ascii_lower_name()
{
    if (m_has_lower)
        return m_name_lower;
    if (!m_folded_ready) {
        m_folded.assign(m_name);
        for (char& c : m_folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        m_folded_ready = true;
    }
    return m_folded;
}

bool MatchScratch::name_is_ascii()
{
    if (m_ascii == Ascii::Unknown)
        m_ascii = is_ascii(m_name) ? Ascii::Yes : Ascii::No;
    return m_ascii == Ascii::Yes;
}

std::string_view MatchScratch::folded_name()
{
    // A lower-case name in ASCII is its own case folding: each of its characters was an
    // ASCII letter or the Kelvin sign, which folds to a "k" too.
    if (is_ascii(m_name_lower))
        return m_name_lower;
    if (!m_folded_ready) {
        m_folded.clear();
        append_case_folded(m_name, m_folded);
        m_folded_ready = true;
    }
    return m_folded;
}

// ---- Terms --------------------------------------------------------------------------

struct TermPattern::Code {
    pcre2_code* code = nullptr;
    bool jit = false;
    ~Code() { pcre2_code_free(code); }
};

TermPattern::~TermPattern() = default;

std::shared_ptr<const TermPattern> TermPattern::create(std::string_view term, bool regex, bool case_sensitive)
{
    std::shared_ptr<TermPattern> made(new TermPattern());
    made->m_term = std::string(term);
    if (!regex) {
        made->m_kind = case_sensitive ? Kind::Bytes : Kind::Folded;
        made->m_literal = case_sensitive ? std::string(term) : case_folded(term);
        made->m_literal_is_ascii = is_ascii(made->m_literal);
        return made;
    }
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (!case_sensitive)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(term.data()), term.size(), options, &error, &offset, nullptr);
    if (!code) {
        QVX_DEBUG("Search term {} does not compile at offset {}: {}", support::debug_quoted(term), offset,
                  engine_message(error));
        return nullptr;
    }
    made->m_code = std::make_unique<Code>();
    made->m_code->code = code;
    // Without JIT (a system that refuses executable memory) the interpreter runs, with its
    // own limits.
    made->m_code->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    return made;
}

bool TermPattern::reads_lower_case_name() const
{
    return m_kind == Kind::Folded && m_literal.size() > SHORT_NEEDLE;
}

bool TermPattern::matches(const RefRecord& record, MatchScratch& scratch) const
{
    scratch.set_name(record.name, record.name_lower);
    return matches(scratch);
}

bool TermPattern::matches(MatchScratch& scratch) const
{
    const std::string_view name = scratch.m_name;
    switch (m_kind) {
    case Kind::Bytes:
        // A valid UTF-8 term occurs as bytes exactly where it occurs as characters.
        return contains(name, m_literal);
    case Kind::Folded:
        // An ASCII name folds to its ASCII lower case, which holds no other byte: a term
        // with any other never matches it, an ASCII term is sought in the name itself with
        // capitals taken as small letters (PERF: the lower-case name, elsewhere on the heap,
        // stays unread; catalogue_bench).
        if (scratch.name_is_ascii()) {
            if (!m_literal_is_ascii)
                return false;
            if (m_literal.size() > SHORT_NEEDLE)
                return contains(scratch.ascii_lower_name(), m_literal);
            return contains_short<Compare::AsciiCaseless>(name, m_literal);
        }
        return contains(scratch.folded_name(), m_literal);
    case Kind::Regex:
        break;
    }
    return regex_matches(name, scratch);
}

bool TermPattern::regex_matches(std::string_view subject, MatchScratch& scratch) const
{
    if (!scratch.m_match_data)
        scratch.m_match_data = std::make_unique<MatchScratch::MatchData>();
    const auto& engine = *scratch.m_match_data;
    const int rc = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                               engine.data, m_code->jit ? engine.jit : engine.interpreter);
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    // A limit (match, depth, heap, JIT stack) or any other failure of this name: not matched.
    if (m_limit_hits++ == 0)
        QVX_WARN("Search term {} gave up on {}: {}; such names count as not matched", support::debug_quoted(m_term),
                 support::debug_quoted(subject), engine_message(rc));
    return false;
}

// ---- Searches -----------------------------------------------------------------------

namespace {

struct Term {
    std::string_view text;
    bool excluded;
};

// The terms of a search text in order: the pieces between runs of white space, a leading
// "-" taken off as the mark of an exclude term, a lone "-" left out.
std::vector<Term> terms_of(std::string_view text)
{
    std::vector<Term> terms;
    for (std::string_view piece : split_at_unicode_space(text)) {
        const bool excluded = piece.front() == '-';
        if (excluded && piece.size() == 1)
            continue;
        if (excluded)
            piece.remove_prefix(1);
        terms.push_back(Term { piece, excluded });
    }
    return terms;
}

} // namespace

void SearchParams::set_search_terms(std::string_view text)
{
    search_term = std::string(text);
    invalid_regex = false;
    include.clear();
    exclude.clear();
    for (const auto& term : terms_of(text)) {
        auto pattern = TermPattern::create(term.text, regex, case_sensitive);
        if (!pattern) {
            // The terms before it are lost; the ones after it still count.
            include.clear();
            exclude.clear();
            invalid_regex = true;
            continue;
        }
        (term.excluded ? exclude : include).push_back(std::move(pattern));
    }
}

std::size_t SearchParams::count_terms(std::string_view text) { return terms_of(text).size(); }

std::optional<Instant> SearchParams::change_stamp(const RefRecord& record) const
{
    if (change_filter == ChangeFilterType::All)
        return std::nullopt;
    return std::visit(
        [&](const auto& value) -> std::optional<Instant> {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, RefValue::Dataref>) {
                const auto state = value.state.try_borrow();
                if (!state)
                    return std::nullopt;
                return change_filter == ChangeFilterType::BigChanges ? (*state)->last_big_change
                                                                     : (*state)->last_change;
            } else if constexpr (std::is_same_v<V, RefValue::Command>) {
                // Commands have no big changes: any activation counts.
                const auto state = value.state.try_borrow();
                return state ? (*state)->last_activation : std::nullopt;
            } else {
                return std::nullopt;
            }
        },
        record.value.value);
}

bool SearchParams::is_recent(Instant stamp, Instant now)
{
    if (stamp >= now)
        return true;
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - stamp) < CHANGE_WINDOW;
}

bool SearchParams::terms_match() const
{
    for (const auto& pattern : include)
        if (!pattern->matches(scratch))
            return false;
    for (const auto& pattern : exclude)
        if (pattern->matches(scratch))
            return false;
    return true;
}

bool SearchParams::kind_passes(bool is_command) const
{
    switch (datarefs_commands) {
    case CommandDatarefFilterType::All:
        return true;
    case CommandDatarefFilterType::Dataref:
        return !is_command;
    case CommandDatarefFilterType::Command:
        return is_command;
    }
    return true;
}

bool SearchParams::matches_terms_and_kind(const RefRecord& record) const
{
    scratch.set_name(record.name, record.name_lower);
    return terms_match() && kind_passes(record.value.is_command());
}

bool SearchParams::matches_ascii_name_and_kind(std::string_view name, bool is_command) const
{
    // The kind first: it costs nothing.
    if (!kind_passes(is_command))
        return false;
    scratch.set_ascii_name(name);
    return terms_match();
}

bool SearchParams::filter(const RefRecord& record, Instant now) const
{
    if (change_filter != ChangeFilterType::All) {
        const auto stamp = change_stamp(record);
        if (!stamp || !is_recent(*stamp, now))
            return false;
    }
    return matches_terms_and_kind(record);
}

} // namespace qvxplugin::search
