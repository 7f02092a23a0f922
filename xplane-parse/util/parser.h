// The parser-combinator core shared by the X-Plane text grammars (object, particle-system
// and sound files).
//
// Contents:
//   1. Modes and report entries   Quick / Detailed, ReportEntry, ErrorKind
//   2. Status                     the outcome of a rule (ok, error, failure)
//   3. Input                      the remaining text, carried through every rule
//   4. Combinators                alt, opt, many0, many1, commit, label, verify, append_parsed,
//                                 nested
//
// Every rule is a function template over its input type, `template<class I> Status<...>
// rule(I& s, Value& out)`, so one definition serves both modes:
//   - Quick: a failed rule carries nothing and allocates nothing. The first pass over a file
//     runs in this mode, and a file that parses is never read again.
//   - Detailed: a failed rule carries the list of report entries, innermost first. It runs
//     only after the quick pass failed, to build the report (see parse_whole.h).
// An *error* is recoverable (an enclosing alternative may try something else); a *failure*
// is fatal: past a commit point the text is wrong beyond doubt and the whole parse ends.
//
// Convention: a rule that fails may leave `s.rest` anywhere; the combinator that goes on
// after the failure (alt, opt, the repetitions) puts the input back where the rule began.
// Values are written into `out` as they are read, so a failed rule may leave `out` partly
// filled; callers only use `out` after success.
#pragma once

#include <cfenv>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace xplane_parse::util {

// ---- 1. Modes and report entries -------------------------------------------------------

struct Quick {};
struct Detailed {};

// The kind of elementary step that failed, shown by its name in a report.
enum class ErrorKind : std::uint8_t {
    Tag,        // a keyword
    Space,      // blanks (spaces, tabs)
    MultiSpace, // white space
    IsNot,      // a token
    Digit,      // an unsigned integer
    Float,      // a number
    Verify,     // a value check
    Alt,        // every alternative failed
    Many0,      // a repetition made no progress
    Many1,      // a one-or-more repetition found none
    Eof,        // end of text expected
    MapRes,     // a parsed value could not be converted
};

[[nodiscard]] std::string_view kind_name(ErrorKind kind);

struct ReportEntry {
    enum class Type : std::uint8_t { Kind, Label, Expected };

    const char* position; // into the text the whole parse runs over
    Type type;
    ErrorKind kind {};      // Type::Kind
    char expected {};       // Type::Expected
    std::string_view label; // Type::Label; always a static text

    bool operator==(const ReportEntry&) const = default;
};

// ---- 2. Status -------------------------------------------------------------------------

enum class Outcome : std::uint8_t {
    Ok,
    Error,   // recoverable
    Failure, // fatal
    // Part of the model for grammars that read a stream; no rule over a complete text
    // produces it, and parse_or_error reports it with its own message.
    Incomplete,
};

namespace detail {
struct NoEntries {};
template<class M> struct EntriesOf { using type = NoEntries; };
template<> struct EntriesOf<Detailed> { using type = std::vector<ReportEntry>; };
} // namespace detail

template<class M>
class [[nodiscard]] Status {
public:
    static constexpr bool DETAILED = std::is_same_v<M, Detailed>;

    static Status ok() { return Status(Outcome::Ok); }
    static Status error(const char* at, ErrorKind kind)
    {
        Status s(Outcome::Error);
        s.add(at, kind);
        return s;
    }
    static Status error_expected(const char* at, char c)
    {
        Status s(Outcome::Error);
        s.add_expected(at, c);
        return s;
    }
    static Status failure(const char* at, ErrorKind kind)
    {
        Status s(Outcome::Failure);
        s.add(at, kind);
        return s;
    }

    [[nodiscard]] bool is_ok() const { return m_outcome == Outcome::Ok; }
    [[nodiscard]] bool is_error() const { return m_outcome == Outcome::Error; }
    // Failure or incomplete: nothing may try another alternative after it.
    [[nodiscard]] bool is_fatal() const
    {
        return m_outcome == Outcome::Failure || m_outcome == Outcome::Incomplete;
    }
    [[nodiscard]] Outcome outcome() const { return m_outcome; }

    // An error past a commit point becomes a failure with the same entries.
    void commit()
    {
        if (m_outcome == Outcome::Error)
            m_outcome = Outcome::Failure;
    }

    void add(const char* at, ErrorKind kind)
    {
        if constexpr (DETAILED)
            m_entries.push_back({.position = at, .type = ReportEntry::Type::Kind, .kind = kind});
    }
    void add_label(const char* at, std::string_view label)
    {
        if constexpr (DETAILED)
            m_entries.push_back({.position = at, .type = ReportEntry::Type::Label, .label = label});
    }
    void add_expected(const char* at, char c)
    {
        if constexpr (DETAILED)
            m_entries.push_back({.position = at, .type = ReportEntry::Type::Expected, .expected = c});
    }

    // Empty in quick mode.
    [[nodiscard]] std::vector<ReportEntry> take_entries()
    {
        if constexpr (DETAILED)
            return std::move(m_entries);
        else
            return {};
    }

private:
    explicit Status(Outcome outcome) : m_outcome(outcome) {}

    Outcome m_outcome;
    [[no_unique_address]] typename detail::EntriesOf<M>::type m_entries {};
};

// ---- 3. Input --------------------------------------------------------------------------

// The floating-point rounding of the parsing thread. The number reader's exact fast path
// holds only when it rounds to nearest, and the scanner thread inherits the mode of the
// thread that made it, which another plug-in may have changed.
enum class Rounding : std::uint8_t { ToNearest, Other };

[[nodiscard]] inline Rounding current_rounding()
{
    return std::fegetround() == FE_TONEAREST ? Rounding::ToNearest : Rounding::Other;
}

// Blocks (animation subsections, conditionals) nest through recursion on the parsing
// thread; past this depth the parse is refused rather than letting a crafted file run the
// scanner thread out of stack.
inline constexpr unsigned MAX_NESTING = 128;
inline constexpr std::string_view NESTING_LABEL = "blocks nested more than 128 levels deep";

// A way for the caller to end a long parse part way (the plug-in being released while a
// large file is parsed): asked once per STOP_CHECK_BYTES of input that the repetitions get
// through, which is a few milliseconds of parsing even for a file rich in commands. A
// stopped parse fails; parse_whole then reports STOPPED_MESSAGE.
struct StopCheck {
    bool (*requested)(const void* context) = nullptr;
    const void* context = nullptr;

    [[nodiscard]] bool stop_requested() const { return requested != nullptr && requested(context); }
};

inline constexpr std::size_t STOP_CHECK_BYTES = std::size_t { 64 } << 10;
inline constexpr std::string_view STOPPED_LABEL = "parse stopped";

template<class M>
struct Input {
    using Mode = M;

    std::string_view rest;
    unsigned depth = 0;
    // Detailed mode only: whether a list of independent entries may read each entry in the
    // quick mode first and in detail only when it fails (see Obj8FileBody::parse). Off, the
    // whole text is read in detail, which the tests of mode agreement want.
    bool quick_first = false;
    // Read when the input is made: once per pass, not per number.
    Rounding rounding = current_rounding();
    // None: the parse runs to its end.
    const StopCheck* stop = nullptr;
    // The check is due once no more than this much input is left.
    std::size_t next_stop_check = static_cast<std::size_t>(-1);

    [[nodiscard]] const char* pos() const { return rest.data(); }
    [[nodiscard]] bool empty() const { return rest.empty(); }
    [[nodiscard]] char peek() const { return rest.front(); }
    void advance(std::size_t n) { rest.remove_prefix(n); }
};

template<class I> using StatusOf = Status<typename I::Mode>;
template<class I> inline constexpr bool IS_QUICK = std::is_same_v<typename I::Mode, Quick>;

template<class I> StatusOf<I> ok(const I&) { return StatusOf<I>::ok(); }
template<class I> StatusOf<I> error(const I& s, ErrorKind kind)
{
    return StatusOf<I>::error(s.pos(), kind);
}
template<class I> StatusOf<I> failure(const I& s, ErrorKind kind)
{
    return StatusOf<I>::failure(s.pos(), kind);
}

// Returns the status from the enclosing rule unless it is ok.
#define QVX_PARSE(expr)                                                                        \
    do {                                                                                       \
        auto qvx_parse_status_ = (expr);                                                       \
        if (!qvx_parse_status_.is_ok()) [[unlikely]]                                           \
            return qvx_parse_status_;                                                          \
    } while (0)

// A rule defined in a .cpp file is instantiated there for both modes:
//
//     #define QVX_FILE(I) template StatusOf<I> PssFile::parse(I&, PssFile&)
//     QVX_INSTANTIATE_RULE(QVX_FILE);
#define QVX_INSTANTIATE_RULE(signature_of)                                                     \
    signature_of(::xplane_parse::util::Input<::xplane_parse::util::Quick>);                    \
    signature_of(::xplane_parse::util::Input<::xplane_parse::util::Detailed>)

// ---- 4. Combinators --------------------------------------------------------------------
//
// Each takes the input and callables `F(I&) -> StatusOf<I>`.

// Tries the alternatives in order on the same text; the first success wins, a failure ends
// the choice at once. When all err, the choice errs with the last alternative's entries
// and an Alt entry at its start.
template<class I, class... F>
StatusOf<I> alt(I& s, F&&... alternatives)
{
    const std::string_view start = s.rest;
    auto status = StatusOf<I>::ok();
    bool decided = false;
    auto attempt = [&](auto& rule) {
        if (decided)
            return;
        s.rest = start;
        status = rule(s);
        decided = !status.is_error();
    };
    (attempt(alternatives), ...);
    if (!decided) {
        s.rest = start;
        status.add(start.data(), ErrorKind::Alt);
    }
    return status;
}

// An error gives an absent part and consumes nothing; a failure stays fatal.
template<class I, class F>
StatusOf<I> opt(I& s, bool& present, F&& rule)
{
    const std::string_view start = s.rest;
    auto status = rule(s);
    if (status.is_error()) {
        s.rest = start;
        present = false;
        return StatusOf<I>::ok();
    }
    present = status.is_ok();
    return status;
}

template<class I, class F>
StatusOf<I> opt(I& s, F&& rule)
{
    bool present = false;
    return opt(s, present, std::forward<F>(rule));
}

// Whether the caller asked to stop; asked only when a check is due, so that a repetition
// pays a comparison per step.
template<class I>
[[nodiscard]] bool stop_requested(I& s)
{
    if (s.stop == nullptr || s.rest.size() > s.next_stop_check) [[likely]]
        return false;
    s.next_stop_check = s.rest.size() > STOP_CHECK_BYTES ? s.rest.size() - STOP_CHECK_BYTES : 0;
    return s.stop->stop_requested();
}

template<class I>
StatusOf<I> stopped(const I& s)
{
    auto status = StatusOf<I>::failure(s.pos(), ErrorKind::Verify);
    status.add_label(s.pos(), STOPPED_LABEL);
    return status;
}

// Applies the rule until it errs (the error is dropped, the input put back). A success
// that consumed nothing ends the repetition with a Many0 error: no endless loops. A stop
// the caller asked for ends it with a failure.
template<class I, class F>
StatusOf<I> many0(I& s, F&& rule)
{
    for (;;) {
        if (stop_requested(s)) [[unlikely]]
            return stopped(s);
        const std::string_view start = s.rest;
        auto status = rule(s);
        if (status.is_error()) {
            s.rest = start;
            return StatusOf<I>::ok();
        }
        if (status.is_fatal())
            return status;
        if (s.rest.data() == start.data()) {
            s.rest = start;
            return StatusOf<I>::error(start.data(), ErrorKind::Many0);
        }
    }
}

// As many0, but the first application must succeed: its error is the repetition's error,
// with a Many1 entry; a first success that consumed nothing errs the same way.
template<class I, class F>
StatusOf<I> many1(I& s, F&& rule)
{
    const std::string_view start = s.rest;
    auto first = rule(s);
    if (first.is_error()) {
        s.rest = start;
        first.add(start.data(), ErrorKind::Many1);
        return first;
    }
    if (first.is_fatal())
        return first;
    if (s.rest.data() == start.data())
        return StatusOf<I>::error(start.data(), ErrorKind::Many1);
    return many0(s, std::forward<F>(rule));
}

// What follows a commit point: its errors become failures.
template<class I, class F>
StatusOf<I> commit(I& s, F&& rule)
{
    auto status = rule(s);
    status.commit();
    return status;
}

// Names what a rule was reading: any failure leaving it gets the label, recorded where the
// rule started.
template<class I, class F>
StatusOf<I> label(I& s, std::string_view text, F&& rule)
{
    const char* start = s.pos();
    auto status = rule(s);
    if (!status.is_ok())
        status.add_label(start, text);
    return status;
}

// Runs the rule, then tests what it read; a false test is a Verify error where the rule
// started.
template<class I, class F, class P>
StatusOf<I> verify(I& s, F&& rule, P&& predicate)
{
    const std::string_view start = s.rest;
    QVX_PARSE(rule(s));
    if (!predicate()) {
        s.rest = start;
        return StatusOf<I>::error(start.data(), ErrorKind::Verify);
    }
    return StatusOf<I>::ok();
}

// Parses one element with `T::parse` and appends it to the list; nothing is appended when
// it does not parse.
template<class I, class T>
StatusOf<I> append_parsed(I& s, std::vector<T>& list)
{
    T value;
    QVX_PARSE(T::parse(s, value));
    list.push_back(std::move(value));
    return StatusOf<I>::ok();
}

// Runs a rule one nesting level deeper (a block's body). Past MAX_NESTING the parse fails
// cleanly, with a report naming the cause, instead of recursing further.
template<class I, class F>
StatusOf<I> nested(I& s, F&& rule)
{
    if (s.depth >= MAX_NESTING) {
        auto status = StatusOf<I>::failure(s.pos(), ErrorKind::Verify);
        status.add_label(s.pos(), NESTING_LABEL);
        return status;
    }
    ++s.depth;
    auto status = rule(s);
    --s.depth;
    return status;
}

} // namespace xplane_parse::util
