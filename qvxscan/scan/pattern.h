// The regular expressions of the binding scanners: PCRE2 with UTF-8 subjects, Unicode
// classes ("\s", "\d" and "\S" as Unicode defines them) and line feeds alone as line ends,
// so that a carriage return before one is an ordinary character that "." matches.
#pragma once

#include "support/error.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace qvxscan::scan {

class Pattern {
public:
    enum class Lines {
        Whole, // "^" and "$" match at the subject's ends only
        Each,  // "^" and "$" match at every line's start and end too
    };

    [[nodiscard]] static support::Result<Pattern> compile(std::string_view pattern, Lines lines = Lines::Whole);

    // The groups of one match: [0] the whole match, then each group, nothing for a group
    // that took no part.
    using Groups = std::vector<std::optional<std::string_view>>;

    // The first match at or after byte `start` of `subject`, which must be valid UTF-8 (the
    // callers check their files once: checking again at every call would cost a pass over
    // the subject per match). Nothing when there is none; an error when the engine gives up.
    [[nodiscard]] support::Result<std::optional<Groups>> find(std::string_view subject, std::size_t start = 0) const;

    // Every non-overlapping match in subject order.
    [[nodiscard]] support::Result<std::vector<Groups>> find_all(std::string_view subject) const;

private:
    struct CodeDeleter {
        void operator()(pcre2_real_code_8* code) const;
    };
    struct MatchDataDeleter {
        void operator()(pcre2_real_match_data_8* data) const;
    };

    Pattern() = default;

    std::unique_ptr<pcre2_real_code_8, CodeDeleter> m_code;
    std::unique_ptr<pcre2_real_match_data_8, MatchDataDeleter> m_match;
};

} // namespace qvxscan::scan
