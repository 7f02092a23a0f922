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
// as a substring; a regular expression (PCRE2, UTF-8 with Unicode classes) matches anywhere
// in the name. A term that does not compile sets `invalid_regex` and drops the terms
// before it; the terms after it are still compiled and used.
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

// One compiled term. Shared between the copies of a search (the window keeps one, each of
// its result sets another); used on the main thread only.
class TermPattern {
public:
    // Regular-expression limits: a match that needs more counts as no match. JIT steps are
    // coarse (a plain pattern on a name needs a handful), the interpreter's fine.
    static constexpr std::uint32_t JIT_MATCH_LIMIT = 1000;
    static constexpr std::uint32_t MATCH_LIMIT = 10000;
    static constexpr std::uint32_t DEPTH_LIMIT = 1000;

    // The term as a regular expression, or as a plain substring when `regex` is false; none
    // when it does not compile (a DEBUG line gives the reason).
    [[nodiscard]] static std::shared_ptr<const TermPattern> create(std::string_view term, bool regex,
                                                                  bool case_sensitive);
    ~TermPattern();
    TermPattern(const TermPattern&) = delete;
    TermPattern& operator=(const TermPattern&) = delete;

    // Whether the term matches somewhere in the record's name (`name_lower` serves the
    // case-insensitive plain terms of ASCII names).
    [[nodiscard]] bool matches(const RefRecord& record) const;
    [[nodiscard]] bool matches(std::string_view name, std::string_view name_lower) const;

    [[nodiscard]] const std::string& term() const { return m_term; }
    // The names this term hit a limit on (0 for a plain term).
    [[nodiscard]] std::uint32_t limit_hits() const { return m_limit_hits; }

private:
    struct Code;
    TermPattern() = default;
    [[nodiscard]] bool regex_matches(std::string_view subject) const;

    std::string m_term;
    // Plain terms are matched without the engine when that gives the same answer: bytes as
    // they are when case matters, and lower-case ASCII against `name_lower` for ASCII names.
    enum class Literal : std::uint8_t { None, Bytes, AsciiCaseless } m_literal = Literal::None;
    std::string m_literal_text;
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

    // How recent a change must be for the change filters: stamps up to 9999 ms old pass.
    static constexpr std::chrono::milliseconds CHANGE_WINDOW { 10000 };

    // Rebuilds the term lists from `text` with the current `regex` and `case_sensitive`.
    void set_search_terms(std::string_view text);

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
};

} // namespace qvxplugin::search
