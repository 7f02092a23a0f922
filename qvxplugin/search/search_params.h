// One search of the catalogue: a text of terms, whether they are regular expressions,
// whether case matters, a change filter and a kind filter, and the test of one record.
//
//     SearchParams params;
//     params.regex = false;                        // set these two first:
//     params.case_sensitive = false;               // set_search_terms compiles with them
//     params.set_search_terms("sim/flight -engine");
//     params.filter(record, Clock::now());         // contains "sim/flight", not "engine"
//
// Terms: the text is split at runs of Unicode white space; a term starting with "-" (not a
// lone "-") excludes the names it matches, the others must all match. A plain term matches
// as a substring, by bytes when case matters and else character by character under
// Unicode's simple case folding (as the regular-expression engine compares caselessly); it
// never goes through the regular-expression compiler, so a plain term of any length is
// searched for as it is. A regular expression (PCRE2, UTF-8 with Unicode classes) matches
// anywhere in the name. A term that does not compile sets `invalid_regex` and drops the
// terms before it; the terms after it are still compiled and used.
//
// A regular expression runs under match and depth limits, so a pathological one (typed by
// the user or sent by another plug-in) never stalls the simulator: a name on which it hits a
// limit counts as not matched for that name alone (logged once per term); the term goes on
// matching the other names, so an alternative that matches cheaply still finds them.
#pragma once

#include "qvxplugin/search/filter_types.h"
#include "qvxplugin/search/ref_record.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvxplugin::search {

// What matching needs besides the terms: the regular-expression engine's match data and a
// buffer for case-folded names. Each search owns its own (a copy starts afresh, so copies
// share nothing), and it lives and dies with the search: nothing is kept per thread.
class MatchScratch {
public:
    MatchScratch();
    MatchScratch(const MatchScratch&);
    MatchScratch& operator=(const MatchScratch&);
    MatchScratch(MatchScratch&&) noexcept;
    MatchScratch& operator=(MatchScratch&&) noexcept;
    ~MatchScratch();

    // Makes `name` (with its full lower case) the name that the terms test next; what they
    // work out about it (whether it is ASCII, its case folding) is kept for all of them.
    void set_name(std::string_view name, std::string_view name_lower);
    // The same for a name known to be ASCII, without its lower case (worked out here if a
    // term needs it).
    void set_ascii_name(std::string_view name);

private:
    friend class TermPattern;
    struct MatchData;
    [[nodiscard]] bool name_is_ascii();
    [[nodiscard]] std::string_view folded_name();
    [[nodiscard]] std::string_view ascii_lower_name();

    std::string_view m_name;
    std::string_view m_name_lower;
    enum class Ascii : std::uint8_t { Unknown, Yes, No } m_ascii = Ascii::Unknown;
    bool m_has_lower = false; // m_name_lower is the name's
    bool m_folded_ready = false;
    std::unique_ptr<MatchData> m_match_data; // the engine's, made at the first regular-expression match
    std::string m_folded;                    // the name last case-folded (or lower-cased)
};

// One term. Shared between the copies of a search (the window keeps one, each of its result
// sets another); used on the main thread only.
class TermPattern {
public:
    // Regular-expression limits: a match that needs more counts as no match. JIT steps are
    // coarse (a plain pattern on a name needs a handful), the interpreter's fine.
    static constexpr std::uint32_t JIT_MATCH_LIMIT = 1000;
    static constexpr std::uint32_t MATCH_LIMIT = 10000;
    static constexpr std::uint32_t DEPTH_LIMIT = 1000;

    // The term as a regular expression, or as a plain substring when `regex` is false; none
    // when a regular expression does not compile (a DEBUG line gives the reason). A plain
    // term is always made.
    [[nodiscard]] static std::shared_ptr<const TermPattern> create(std::string_view term, bool regex,
                                                                  bool case_sensitive);
    ~TermPattern();
    TermPattern(const TermPattern&) = delete;
    TermPattern& operator=(const TermPattern&) = delete;

    // Whether the term matches somewhere in the name set last in `scratch`, or in the
    // record's name.
    [[nodiscard]] bool matches(MatchScratch& scratch) const;
    [[nodiscard]] bool matches(const RefRecord& record, MatchScratch& scratch) const;

    [[nodiscard]] const std::string& term() const { return m_term; }
    // Whether matching reads the record's lower-case name for most names (a long caseless
    // plain term), rather than its name.
    [[nodiscard]] bool reads_lower_case_name() const;
    // The names this term hit a limit on (0 for a plain term).
    [[nodiscard]] std::uint32_t limit_hits() const { return m_limit_hits; }

private:
    struct Code;
    TermPattern() = default;
    [[nodiscard]] bool regex_matches(std::string_view subject, MatchScratch& scratch) const;

    std::string m_term;
    // How the term is matched: by the engine; as bytes (plain, case matters); as its case
    // folding in the name's (plain, case does not matter).
    enum class Kind : std::uint8_t { Regex, Bytes, Folded } m_kind = Kind::Regex;
    std::string m_literal; // the bytes sought: the term, or its case folding
    bool m_literal_is_ascii = false;
    std::unique_ptr<Code> m_code;
    mutable std::uint32_t m_limit_hits = 0;
};

struct SearchParams {
    std::vector<std::shared_ptr<const TermPattern>> include; // every one must match
    std::vector<std::shared_ptr<const TermPattern>> exclude; // none may match
    std::string search_term;                                 // the last text given, unchanged
    bool regex = false;
    bool case_sensitive = false;
    bool invalid_regex = false; // a term of the last text did not compile
    ChangeFilterType change_filter = ChangeFilterType::All;
    CommandDatarefFilterType datarefs_commands = CommandDatarefFilterType::All;
    // Matching's own buffers; main thread only, like the search.
    mutable MatchScratch scratch;

    // How recent a change must be for the change filters: stamps up to 9999 ms old pass.
    static constexpr std::chrono::milliseconds CHANGE_WINDOW { 10000 };

    // Rebuilds the term lists from `text` with the current `regex` and `case_sensitive`.
    void set_search_terms(std::string_view text);
    // The number of terms `set_search_terms` would take from `text` (include and exclude,
    // whether they compile or not), without compiling any.
    [[nodiscard]] static std::size_t count_terms(std::string_view text);

    // Whether the record passes: the change filter first (cheap), then the terms, then the
    // kind filter.
    [[nodiscard]] bool filter(const RefRecord& record, Instant now) const;

    // The stamp the change filter judges a record by: the dataref's last change or last big
    // change, the command's last activation. None for the `All` filter, a deprecated record
    // or a record never changed (or whose cell is in use).
    [[nodiscard]] std::optional<Instant> change_stamp(const RefRecord& record) const;
    // Whether a stamp is recent enough at `now` (a stamp later than now is 0 ms old).
    [[nodiscard]] static bool is_recent(Instant stamp, Instant now);
    // The terms and the kind filter alone.
    [[nodiscard]] bool matches_terms_and_kind(const RefRecord& record) const;
    // The same for a record known by its name alone, which is ASCII, and its kind.
    [[nodiscard]] bool matches_ascii_name_and_kind(std::string_view name, bool is_command) const;

private:
    [[nodiscard]] bool terms_match() const; // on the name set in `scratch`
    [[nodiscard]] bool kind_passes(bool is_command) const;
};

} // namespace qvxplugin::search
