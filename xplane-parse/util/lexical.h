// Lexical rules and parameter helpers shared by the X-Plane text grammars.
//
// Character classes:
//   blank            space, tab
//   white space      space, tab, carriage return, line feed
//   token delimiter  space, tab, carriage return, line feed, comma, semicolon, apostrophe,
//                    double quote
//   tooltip stop     tab, carriage return, line feed
//
// Keywords are case-sensitive and match as prefixes: "IDX" matches the start of "IDX10".
// The grammars rely on the blanks that must follow most keywords, or on the order of their
// alternatives, to tell such keywords apart.
//
// Every value that is text (keywords, tokens, tooltips) is a view of the input; the rules
// that build model records copy what they keep.
#pragma once

#include "xplane-parse/util/parser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace xplane_parse::util {

[[nodiscard]] constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
[[nodiscard]] constexpr bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
[[nodiscard]] constexpr bool is_token_delimiter(char c)
{
    return is_white(c) || c == ',' || c == ';' || c == '\'' || c == '"';
}
[[nodiscard]] constexpr bool is_tooltip_stop(char c) { return c == '\t' || c == '\r' || c == '\n'; }

// ---- Number recognition (lexical.cpp) --------------------------------------------------

struct NumberScan {
    enum class Result : std::uint8_t { None, Number, MissingExponentDigits };
    Result result = Result::None;
    std::size_t length = 0; // of the recognised text
    float value = 0.0f;
};

// Recognises the number at the start of `text`: an optional sign, then digits with an
// optional "." and more digits, or "." and digits, then an optional exponent; else, in any
// letter case and without a sign, "nan" or "inf" ("infinity" reads as "inf"). The value is
// the nearest 32-bit float, correctly rounded, when the thread rounds to nearest; under
// another `rounding` every number is converted by std::from_chars, as that mode makes it.
// Too large a value is an infinity.
[[nodiscard]] NumberScan scan_number(std::string_view text, Rounding rounding);

// ---- Elementary rules ------------------------------------------------------------------

// Whether the text starts with `kw`. Inlined so that the comparison of a literal keyword
// is compiled in place; the last byte is checked first because keywords tried in a row
// mostly share their beginnings ("ATTR_manip_...").
[[gnu::always_inline]] inline bool starts_with_keyword(std::string_view text, std::string_view kw)
{
    const std::size_t n = kw.size();
    return n == 0 || (text.size() >= n && text[n - 1] == kw[n - 1] && text.compare(0, n, kw) == 0);
}

// The exact characters of `kw` at the start of the text.
template<class I>
[[gnu::always_inline]] inline StatusOf<I> keyword(I& s, std::string_view kw)
{
    if (!starts_with_keyword(s.rest, kw))
        return error(s, ErrorKind::Tag);
    s.advance(kw.size());
    return ok(s);
}

// The first of two keywords that the text starts with; `matched` gets its text.
template<class I>
StatusOf<I> either_keyword(I& s, std::string_view a, std::string_view b,
                           std::string_view* matched = nullptr)
{
    for (std::string_view kw : {a, b}) {
        if (s.rest.starts_with(kw)) {
            if (matched)
                *matched = s.rest.substr(0, kw.size());
            s.advance(kw.size());
            return ok(s);
        }
    }
    auto status = error(s, ErrorKind::Tag);
    status.add(s.pos(), ErrorKind::Alt);
    return status;
}

// One or more blanks.
template<class I>
StatusOf<I> blanks(I& s)
{
    std::size_t n = 0;
    while (n < s.rest.size() && is_blank(s.rest[n]))
        ++n;
    if (n == 0)
        return error(s, ErrorKind::Space);
    s.advance(n);
    return ok(s);
}

// Zero or more blanks; never fails.
template<class I>
void opt_blanks(I& s)
{
    std::size_t n = 0;
    while (n < s.rest.size() && is_blank(s.rest[n]))
        ++n;
    s.advance(n);
}

// One or more white-space characters.
template<class I>
StatusOf<I> multispace(I& s)
{
    std::size_t n = 0;
    while (n < s.rest.size() && is_white(s.rest[n]))
        ++n;
    if (n == 0)
        return error(s, ErrorKind::MultiSpace);
    s.advance(n);
    return ok(s);
}

// Zero or more white-space characters; never fails.
template<class I>
void opt_multispace(I& s)
{
    std::size_t n = 0;
    while (n < s.rest.size() && is_white(s.rest[n]))
        ++n;
    s.advance(n);
}

// "\r\n" or "\n".
template<class I>
StatusOf<I> line_end(I& s)
{
    return either_keyword(s, "\r\n", "\n");
}

// "#" and the rest of its line, without the line break.
template<class I>
StatusOf<I> comment(I& s)
{
    if (s.empty() || s.peek() != '#')
        return StatusOf<I>::error_expected(s.pos(), '#');
    std::size_t n = 1;
    while (n < s.rest.size() && s.rest[n] != '\n' && s.rest[n] != '\r')
        ++n;
    s.advance(n);
    return ok(s);
}

// Zero or more comments or runs of white space, as many as stand there; never fails. The
// grammars place it after every entry and block.
template<class I>
void space_or_comment(I& s)
{
    for (;;) {
        if (s.empty())
            return;
        const char c = s.peek();
        if (c == '#') {
            (void)comment(s);
        } else if (is_white(c)) {
            opt_multispace(s);
        } else {
            return;
        }
    }
}

// A token: one or more characters other than the token delimiters. `parse_path`,
// `parse_dataref`, `parse_command` and `parse_event_name` are this rule under the names of
// what the token stands for.
template<class I>
StatusOf<I> token(I& s, std::string_view& out)
{
    std::size_t n = 0;
    while (n < s.rest.size() && !is_token_delimiter(s.rest[n]))
        ++n;
    if (n == 0)
        return error(s, ErrorKind::IsNot);
    out = s.rest.substr(0, n);
    s.advance(n);
    return ok(s);
}
template<class I> StatusOf<I> parse_path(I& s, std::string_view& out) { return token(s, out); }
template<class I> StatusOf<I> parse_dataref(I& s, std::string_view& out) { return token(s, out); }
template<class I> StatusOf<I> parse_command(I& s, std::string_view& out) { return token(s, out); }
template<class I> StatusOf<I> parse_event_name(I& s, std::string_view& out) { return token(s, out); }

// One or more ASCII digits, no sign, read as an unsigned integer no larger than `MAX`.
// Overflow is an error, never a wrap-around.
template<class I, class T>
StatusOf<I> unsigned_integer(I& s, T& out)
{
    std::size_t n = 0;
    T value = 0;
    while (n < s.rest.size() && s.rest[n] >= '0' && s.rest[n] <= '9') {
        const T digit = static_cast<T>(s.rest[n] - '0');
        if (value > (static_cast<T>(-1) - digit) / 10)
            return error(s, ErrorKind::Digit);
        value = value * 10 + digit;
        ++n;
    }
    if (n == 0)
        return error(s, ErrorKind::Digit);
    out = value;
    s.advance(n);
    return ok(s);
}
template<class I> StatusOf<I> parse_usize(I& s, std::uint64_t& out) { return unsigned_integer(s, out); }
template<class I> StatusOf<I> parse_uint32(I& s, std::uint32_t& out) { return unsigned_integer(s, out); }

// A 32-bit float (see scan_number). No match is an error with the entries Float and Alt; an
// exponent letter without digits is a failure: the whole parse ends there.
template<class I>
StatusOf<I> number(I& s, float& out)
{
    const NumberScan scan = scan_number(s.rest, s.rounding);
    switch (scan.result) {
    case NumberScan::Result::Number:
        out = scan.value;
        s.advance(scan.length);
        return ok(s);
    case NumberScan::Result::MissingExponentDigits:
        return failure(s, ErrorKind::Float);
    case NumberScan::Result::None:
        break;
    }
    auto status = error(s, ErrorKind::Float);
    status.add(s.pos(), ErrorKind::Alt);
    return status;
}

// ---- Parameter helpers: each reads the blanks before its parameter ---------------------

template<class I>
StatusOf<I> float_param(I& s, float& out)
{
    QVX_PARSE(blanks(s));
    return number(s, out);
}

template<size_t N, class I>
StatusOf<I> float_params(I& s, std::array<float, N>& out, std::size_t from = 0)
{
    for (std::size_t i = from; i < N; ++i)
        QVX_PARSE(float_param(s, out[i]));
    return ok(s);
}

template<class I>
StatusOf<I> usize_param(I& s, std::uint64_t& out)
{
    QVX_PARSE(blanks(s));
    return parse_usize(s, out);
}

template<class I>
StatusOf<I> dataref_param(I& s, std::string_view& out)
{
    QVX_PARSE(blanks(s));
    return token(s, out);
}

template<class I>
StatusOf<I> command_param(I& s, std::string_view& out)
{
    return dataref_param(s, out);
}

// Optional blanks, then every character up to the first tab, line break or the end of
// the text; never fails. A "#" there belongs to the text.
template<class I>
void tooltip_opt_param(I& s, std::string_view& out)
{
    opt_blanks(s);
    std::size_t n = 0;
    while (n < s.rest.size() && !is_tooltip_stop(s.rest[n]))
        ++n;
    out = s.rest.substr(0, n);
    s.advance(n);
}

// "1" (true) or "0" (false), by prefix, read where the caller's blanks ended.
template<class I>
StatusOf<I> parse_bool_int_param(I& s, bool& out)
{
    if (s.rest.starts_with('1')) {
        out = true;
        s.advance(1);
        return ok(s);
    }
    if (s.rest.starts_with('0')) {
        out = false;
        s.advance(1);
        return ok(s);
    }
    auto status = error(s, ErrorKind::Tag);
    status.add(s.pos(), ErrorKind::Alt);
    return status;
}

// The optional helpers consume nothing when their parameter is absent, not even blanks.
template<class I>
StatusOf<I> float_opt_param(I& s, std::optional<float>& out)
{
    float value = 0.0f;
    bool present = false;
    QVX_PARSE(opt(s, present, [&](I& s) { return float_param(s, value); }));
    out = present ? std::optional<float>(value) : std::nullopt;
    return ok(s);
}

template<class I>
StatusOf<I> usize_opt_param(I& s, std::optional<std::uint64_t>& out)
{
    std::uint64_t value = 0;
    bool present = false;
    QVX_PARSE(opt(s, present, [&](I& s) { return usize_param(s, value); }));
    out = present ? std::optional<std::uint64_t>(value) : std::nullopt;
    return ok(s);
}

template<class I>
void dataref_opt_param(I& s, std::optional<std::string_view>& out)
{
    std::string_view value;
    bool present = false;
    (void)opt(s, present, [&](I& s) { return dataref_param(s, value); });
    out = present ? std::optional<std::string_view>(value) : std::nullopt;
}

// ---- Word choices ----------------------------------------------------------------------

template<class T>
struct Word {
    std::string_view text;
    T value;
};

// The first word of the list, in list order, that the text starts with; nothing is
// required after it. No match is an error: Tag, then Alt, at the start.
template<class I, class T, std::size_t N>
StatusOf<I> one_of(I& s, const std::array<Word<T>, N>& words, T& out)
{
    for (const auto& word : words) {
        if (s.rest.starts_with(word.text)) {
            out = word.value;
            s.advance(word.text.size());
            return ok(s);
        }
    }
    auto status = error(s, ErrorKind::Tag);
    status.add(s.pos(), ErrorKind::Alt);
    return status;
}

template<class I, class T>
StatusOf<I> one_of_three_keywords(I& s, const std::array<Word<T>, 3>& words, T& out)
{
    return one_of(s, words, out);
}

// ---- Keyword helpers -------------------------------------------------------------------

// The keyword, then one or more blanks (line breaks do not count).
template<class I>
StatusOf<I> keyword_space(I& s, std::string_view kw)
{
    QVX_PARSE(keyword(s, kw));
    return blanks(s);
}

// The keyword, then one or more white-space characters (a line end alone is enough).
template<class I>
StatusOf<I> keyword_multispace(I& s, std::string_view kw)
{
    QVX_PARSE(keyword(s, kw));
    return multispace(s);
}

// The keyword, then float_param.
template<class I>
StatusOf<I> keyword_float(I& s, std::string_view kw, float& out)
{
    QVX_PARSE(keyword(s, kw));
    return float_param(s, out);
}

// The keyword, then optionally blanks followed optionally by a path token. Blanks without
// a token are consumed: `has_blanks` true, `path` absent. Never fails after the keyword.
template<class I>
StatusOf<I> keyword_opt_path(I& s, std::string_view kw, bool& has_blanks,
                             std::optional<std::string_view>& path)
{
    QVX_PARSE(keyword(s, kw));
    path.reset();
    has_blanks = blanks(s).is_ok();
    if (has_blanks) {
        std::string_view token_text;
        if (token(s, token_text).is_ok())
            path = token_text;
    }
    return ok(s);
}

} // namespace xplane_parse::util
