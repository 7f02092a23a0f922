/*
 * Turns Fluent text into a syntax tree once, then formats messages from that tree on demand.
 * parse_resource() runs a recursive-descent Parser, and its Resource goes to
 * Bundle::add_resource(), which keeps messages and terms in one map, told apart by the leading "-"
 * of a term's id. Bundle::format() finds a message and walks its pattern, with the recursive calls
 * appending to one shared Formatted. Parsing stops at the first problem; formatting carries on,
 * and relies on rules the parser enforced, such as the single default variant.
 * negotiate_languages() stands apart and touches no bundle.
 */
#include "qvxplugin/l10n/fluent.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <set>

namespace qvxplugin::l10n::fluent {

// ---- Arguments ----------------------------------------------------------------------

Args& Args::set(std::string name, std::string text)
{
    // Setting a name again replaces its value, even when the new one is of the other type.
    m_values.insert_or_assign(std::move(name), Value(std::move(text)));
    return *this;
}

// The pointer leads into the map and stays good while these Args live; setting the same name again
// changes the value it points to. The map's transparent comparator lets a view be looked up
// without building a string.
const Value* Args::find(std::string_view name) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

// ---- Plural rules -------------------------------------------------------------------

PluralCategory plural_category(std::string_view language, std::int64_t n)
{
    // "es-MX" gives "es". Without a separator find_first_of() returns npos and substr() keeps the
    // whole tag. The comparisons below are case-sensitive, so the language is expected in lower
    // case.
    const std::string_view primary = language.substr(0, language.find_first_of("-_"));
    if (primary == "en")
        return n == 1 ? PluralCategory::One : PluralCategory::Other;
    if (primary == "es") {
        if (n == 1)
            return PluralCategory::One;
        // CLDR: "many" for integers that are non-zero multiples of a million.
        if (n != 0 && n % 1000000 == 0)
            return PluralCategory::Many;
        return PluralCategory::Other;
    }
    return PluralCategory::Other;
}

// Matches whole words in lower case. The empty result lets Bundle::select() pass over variant keys
// that are ordinary names.
std::optional<PluralCategory> plural_category_from_key(std::string_view key)
{
    static constexpr std::pair<std::string_view, PluralCategory> KEYS[] = {
        { "zero", PluralCategory::Zero }, { "one", PluralCategory::One },   { "two", PluralCategory::Two },
        { "few", PluralCategory::Few },   { "many", PluralCategory::Many }, { "other", PluralCategory::Other },
    };
    for (const auto& [word, category] : KEYS)
        if (word == key)
            return category;
    return std::nullopt;
}

// ---- Language negotiation -----------------------------------------------------------

namespace {

std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    // A blank-only view must leave here: substr() throws when its start is npos.
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Lower-cases ASCII letters by hand, so the result does not depend on the locale: "EN_us" gives
// "en".
std::string primary_subtag(std::string_view tag)
{
    std::string out(tag.substr(0, tag.find_first_of("-_")));
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

// With "es-MX, en;q=0.5" and the available list { "en", "es" }, the tags become es at 1.0 and en
// at 0.5, and the result is { "es", "en" }. When nothing matches, the result is empty and the
// choice of a fallback is left to the caller.
std::vector<std::string> negotiate_languages(std::string_view requested, const std::vector<std::string>& available)
{
    struct Tag {
        std::string primary;
        double quality;
    };
    std::vector<Tag> tags;
    while (!requested.empty()) {
        const auto comma = requested.find(',');
        std::string_view item = requested.substr(0, comma);
        // Cuts off the item just taken. Without the npos case, comma + 1 would wrap to 0 and the
        // last item would be read for ever. `item` stays valid, since it views the caller's text
        // and not this variable.
        requested = comma == std::string_view::npos ? std::string_view() : requested.substr(comma + 1);

        // An item without a "q=" parameter counts as fully wanted.
        double quality = 1.0;
        if (const auto semicolon = item.find(';'); semicolon != std::string_view::npos) {
            std::string_view parameter = trim(item.substr(semicolon + 1));
            item = item.substr(0, semicolon);
            if (parameter.starts_with("q=")) {
                parameter.remove_prefix(2);
                double q = 0;
                auto [end, ec] = std::from_chars(parameter.data(), parameter.data() + parameter.size(), q);
                // A quality that cannot be read as a number becomes 0, which drops the tag below.
                quality = ec == std::errc() ? q : 0.0;
            }
        }
        item = trim(item);
        // Empty items come from stray commas, as in "es,,en". A "*" is skipped as well, so it
        // never brings in a language by itself.
        if (item.empty() || item == "*" || quality <= 0)
            continue;
        tags.push_back({ primary_subtag(item), quality });
    }
    // The sort has to be stable, because tags of equal quality keep the order in which they were
    // requested.
    std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.quality > b.quality; });

    // One tag can bring in several available languages: "es" matches both "es-ES" and "es-MX", in
    // the order of `available`. The search in `out` keeps "es-MX, es" from adding the same
    // language twice.
    std::vector<std::string> out;
    for (const auto& tag : tags)
        for (const auto& candidate : available)
            if (primary_subtag(candidate) == tag.primary
                && std::find(out.begin(), out.end(), candidate) == out.end())
                out.push_back(candidate);
    return out;
}

// ---- Parsing ------------------------------------------------------------------------

namespace {

// One cursor, m_pos, moves forward through the text. Each parsing method starts at the cursor and
// leaves it just behind what it took, or returns an error, which its callers pass straight up.
// continuation() looks ahead and moves the cursor only when it succeeds.
class Parser {
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    // Runs with the cursor at the start of a line, or on the line end that closes a blank one.
    // Each branch either moves the cursor or fails, so the loop ends.
    support::Result<Resource> parse()
    {
        Resource resource;
        while (!at_end()) {
            const char c = peek();
            if (c == '\n' || c == '\r') {
                skip_line_end();
            } else if (c == '#') {
                if (auto e = comment(); !e)
                    return std::unexpected(std::move(e.error()));
            } else if (c == '-' || is_identifier_start(c)) {
                // The `this->` is needed: the new variable already hides the method of the same
                // name in its own initialiser.
                auto entry = this->entry();
                if (!entry)
                    return std::unexpected(std::move(entry.error()));
                resource.entries.push_back(std::move(*entry));
            } else if (c == ' ' || c == '\t') {
                skip_inline_blank();
                // A line of blanks alone is an empty line. Indented text that belongs to a value
                // was already taken by pattern(), so what is found here belongs to no message.
                if (!at_end() && !is_line_end(peek()))
                    return fail("an indented line outside a message (attributes are not supported)");
            } else {
                return fail("expected a message, a term or a comment");
            }
        }
        return resource;
    }

private:
    // --- character level
    bool at_end() const { return m_pos >= m_text.size(); }
    // Past the end this gives '\0', which is no blank, line end or name character, so the loops
    // built on it stop at the end of the text without a test of their own.
    char peek(std::size_t ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    static bool is_line_end(char c) { return c == '\n' || c == '\r'; }
    static bool is_identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool is_identifier_char(char c)
    {
        return is_identifier_start(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }
    void skip_inline_blank()
    {
        while (peek() == ' ' || peek() == '\t')
            ++m_pos;
    }
    // Takes at most one line end, with "\r\n" counting as one.
    void skip_line_end()
    {
        if (peek() == '\r')
            ++m_pos;
        if (peek() == '\n')
            ++m_pos;
    }
    // Blanks and line ends, as allowed inside placeables.
    void skip_blank()
    {
        while (peek() == ' ' || peek() == '\t' || is_line_end(peek()))
            ++m_pos;
    }

    std::unexpected<support::Error> fail(std::string_view what) const
    {
        int line = 1, column = 1;
        for (std::size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return std::unexpected(support::Error(fmt::format("line {}, column {}: {}", line, column, what)));
    }

    int line_number() const
    {
        return 1 + static_cast<int>(std::count(m_text.begin(), m_text.begin() + static_cast<long>(m_pos), '\n'));
    }

    // Returns an empty string and leaves the cursor alone when no letter is there. A '-' is part
    // of a name, so "$count->" would read the name "count-"; the arrow of a select needs a blank
    // before it.
    std::string identifier()
    {
        const std::size_t start = m_pos;
        if (!is_identifier_start(peek()))
            return {};
        while (is_identifier_char(peek()))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    // --- entries
    support::Result<void> comment()
    {
        std::size_t hashes = 0;
        while (peek() == '#')
            ++hashes, ++m_pos;
        if (hashes > 3 || !(peek() == ' ' || is_line_end(peek()) || at_end()))
            return fail("a comment is '#', '##' or '###' followed by a blank");
        while (!at_end() && !is_line_end(peek()))
            ++m_pos;
        skip_line_end();
        return {};
    }

    support::Result<Resource::Entry> entry()
    {
        Resource::Entry entry;
        // Taken before the id is read, so that add_resource() can name the line on which a
        // duplicate starts.
        entry.line = line_number();
        const bool term = peek() == '-';
        if (term)
            ++m_pos;
        std::string id = identifier();
        if (id.empty())
            return fail("expected an identifier");
        // The "-" stays in the id, so a term "-brand" and a message "brand" can exist side by
        // side.
        entry.id = term ? "-" + id : id;
        skip_inline_blank();
        if (peek() != '=')
            return fail("expected '=' after " + entry.id);
        ++m_pos;
        skip_inline_blank();
        auto pattern = this->pattern();
        if (!pattern)
            return std::unexpected(std::move(pattern.error()));
        // Messages and terms need a value; the value of a variant may be empty, as
        // select_expression() makes no such test.
        if (pattern->elements.empty())
            return fail(entry.id + " has no value");
        entry.pattern = std::move(*pattern);
        if (at_end())
            return entry;
        if (!is_line_end(peek()))
            return fail("unexpected text after the value of " + entry.id);
        skip_line_end();
        // An indented line that did not continue the pattern: ".attribute" or stray text.
        if (peek() == ' ' || peek() == '\t') {
            // Looks past the indentation and then goes back, so that parse() handles a blank line
            // itself. For "id = x" followed by an indented ".title = y", continuation() refused
            // the '.', and the text is reported here.
            const std::size_t save = m_pos;
            skip_inline_blank();
            if (!at_end() && !is_line_end(peek()))
                return fail(peek() == '.' ? "attributes are not supported" : "unexpected indented text");
            m_pos = save;
        }
        return entry;
    }

    // --- patterns
    //
    // The raw pieces of a pattern before its indentation is removed: text, the start of a
    // continued line (how many line ends lead to it and its indentation), and placeables.
    struct Piece {
        enum class Kind { Text, LineStart, Placeable } kind;
        std::string text;
        int line_ends = 0;
        std::size_t indent = 0;
        ast::Expression expression;
    };

    // Where the current line ends, whether a continuation line follows: blank lines are
    // skipped, and the next line must be indented and not start with one of "}[*.".
    std::optional<Piece> continuation()
    {
        // Works on a copy of the cursor, so a refusal leaves m_pos on the line end, where entry()
        // and select_expression() carry on.
        std::size_t pos = m_pos;
        int line_ends = 0;
        while (pos < m_text.size()) {
            if (m_text[pos] == '\r')
                ++pos;
            if (pos >= m_text.size() || m_text[pos] != '\n')
                return std::nullopt;
            ++pos;
            ++line_ends;
            std::size_t indent = 0;
            // Only spaces count as indentation. A line that starts with a tab has indent 0 and
            // ends the pattern.
            while (pos + indent < m_text.size() && m_text[pos + indent] == ' ')
                ++indent;
            const std::size_t next = pos + indent;
            if (next >= m_text.size())
                return std::nullopt;
            const char c = m_text[next];
            if (c == '\n' || c == '\r') { // a blank line: keep looking
                pos = next;
                continue;
            }
            // These characters belong to the enclosing syntax: '}' closes a select, '[' and '*'
            // start the next variant and '.' starts an attribute. A continued line of text
            // therefore cannot begin with one of them.
            if (indent == 0 || c == '}' || c == '[' || c == '*' || c == '.')
                return std::nullopt;
            // The cursor lands behind the indentation, on the first character of the text. For
            // "a", an empty line and then "  b", the piece has 2 line ends and an indent of 2.
            m_pos = next;
            return Piece { Piece::Kind::LineStart, {}, line_ends, indent, {} };
        }
        return std::nullopt;
    }

    // Reads up to the end of the text or to a line end that no continuation follows, and leaves
    // the cursor there. Serves both entries and variants, so it calls itself through placeable()
    // and select_expression() for nested selects.
    support::Result<ast::Pattern> pattern()
    {
        std::vector<Piece> pieces;
        // A value that starts on the next line ("id =\n    text") starts with a line.
        if (at_end() || is_line_end(peek())) {
            auto first = continuation();
            if (!first)
                return ast::Pattern {};
            // The line end between "=" and the value is not part of the value, but the indentation
            // still counts towards the common one.
            first->line_ends = 0;
            pieces.push_back(std::move(*first));
        }
        std::string text;
        auto flush_text = [&] {
            if (!text.empty())
                pieces.push_back(Piece { Piece::Kind::Text, std::move(text), 0, 0, {} });
            // A moved-from string has an unspecified value, so it is cleared before the next text
            // is gathered.
            text.clear();
        };
        while (!at_end()) {
            const char c = peek();
            if (is_line_end(c)) {
                auto next = continuation();
                if (!next)
                    break;
                flush_text();
                pieces.push_back(std::move(*next));
            } else if (c == '{') {
                flush_text();
                ++m_pos;
                auto expression = placeable();
                if (!expression)
                    return std::unexpected(std::move(expression.error()));
                pieces.push_back(Piece { Piece::Kind::Placeable, {}, 0, 0, std::move(*expression) });
            } else if (c == '}') {
                // This also refuses a select closed on the line of its last variant: the closing
                // brace needs a line of its own.
                return fail("unbalanced '}'");
            } else {
                text += c;
                ++m_pos;
            }
        }
        flush_text();
        return dedent(std::move(pieces));
    }

    // Continued lines indented by 4 and 6 have 4 in common, so they keep 0 and 2 spaces. Text on
    // the line of the "=" has no LineStart piece and plays no part in the minimum.
    static ast::Pattern dedent(std::vector<Piece> pieces)
    {
        std::size_t common = std::numeric_limits<std::size_t>::max();
        for (const auto& p : pieces)
            if (p.kind == Piece::Kind::LineStart)
                common = std::min(common, p.indent);

        ast::Pattern out;
        // Joins neighbouring texts into one element, so two text elements never stand next to each
        // other. The trimming below depends on that when it looks at the last element alone.
        auto append_text = [&](std::string_view t) {
            if (t.empty())
                return;
            if (!out.elements.empty())
                if (auto* last = std::get_if<std::string>(&out.elements.back().value)) {
                    *last += t;
                    return;
                }
            out.elements.push_back(ast::Element { std::string(t) });
        };
        for (auto& p : pieces) {
            switch (p.kind) {
            case Piece::Kind::Text: append_text(p.text); break;
            case Piece::Kind::LineStart:
                append_text(std::string(static_cast<std::size_t>(p.line_ends), '\n')
                            + std::string(p.indent - common, ' '));
                break;
            case Piece::Kind::Placeable: out.elements.push_back(ast::Element { std::move(p.expression) }); break;
            }
        }
        // Trailing blanks and line ends are not part of the value.
        if (!out.elements.empty())
            if (auto* last = std::get_if<std::string>(&out.elements.back().value)) {
                // For a text of blanks alone, npos + 1 is 0 and the whole text goes; the empty
                // element is then removed. Blanks before a final placeable stay.
                last->erase(last->find_last_not_of(" \t\n\r") + 1);
                if (last->empty())
                    out.elements.pop_back();
            }
        return out;
    }

    // --- placeables, after the opening brace
    support::Result<ast::Expression> placeable()
    {
        skip_blank();
        ast::Expression expression;
        const char c = peek();
        if (c == '$') {
            ++m_pos;
            std::string name = identifier();
            if (name.empty())
                return fail("expected a variable name after '$'");
            skip_blank();
            if (peek() == '-' && peek(1) == '>') {
                m_pos += 2;
                auto select = select_expression(ast::VariableReference { std::move(name) });
                if (!select)
                    return std::unexpected(std::move(select.error()));
                expression = std::move(*select);
            } else {
                expression = ast::VariableReference { std::move(name) };
            }
        } else if (c == '-' && is_identifier_start(peek(1))) {
            ++m_pos;
            std::string name = identifier();
            skip_blank();
            if (peek() == '(')
                return fail("term arguments are not supported");
            if (peek() == '.')
                return fail("term attributes are not supported");
            // The "-" is put back so that the name equals the key under which the bundle stores
            // the term.
            expression = ast::TermReference { "-" + name };
        } else if (c == '"') {
            return fail("string literals are not supported");
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            return fail("number literals are not supported");
        } else if (c == '{') {
            return fail("nested placeables are not supported");
        } else if (is_identifier_start(c)) {
            return fail("message references and functions are not supported");
        } else {
            return fail("expected a variable or a term reference");
        }
        // After a select the cursor already stands on its closing brace, so this check serves each
        // kind of placeable. It also reports a select that the end of the text cuts short.
        skip_blank();
        if (peek() != '}')
            return fail("expected '}'");
        ++m_pos;
        return expression;
    }

    // Starts behind the "->" and stops in front of the closing '}', which placeable() takes.
    support::Result<std::shared_ptr<ast::SelectExpression>> select_expression(ast::VariableReference selector)
    {
        auto select = std::make_shared<ast::SelectExpression>();
        select->selector = std::move(selector);
        skip_inline_blank();
        if (!is_line_end(peek()))
            return fail("the variants of a select expression start on a new line");
        int defaults = 0;
        for (;;) {
            skip_blank();
            if (peek() == '}' || at_end())
                break;
            ast::Variant variant;
            if (peek() == '*') {
                variant.is_default = true;
                ++defaults;
                ++m_pos;
            }
            if (peek() != '[')
                return fail("expected a variant key in '[' and ']'");
            ++m_pos;
            skip_blank();
            // A name is accepted whatever it says, since it may be meant for a text argument. A
            // number is kept as a double, so [7] and [7.0] are the same key.
            if (is_identifier_start(peek())) {
                variant.key = identifier();
            } else {
                double number = 0;
                auto [end, ec] = std::from_chars(m_text.data() + m_pos, m_text.data() + m_text.size(), number);
                if (ec != std::errc())
                    return fail("a variant key is a name or a number");
                m_pos = static_cast<std::size_t>(end - m_text.data());
                variant.key = number;
            }
            skip_blank();
            if (peek() != ']')
                return fail("expected ']'");
            ++m_pos;
            skip_inline_blank();
            // Ends at the line end before the next variant or the closing brace, because
            // continuation() refuses lines that start with '[', '*' or '}'.
            auto value = pattern();
            if (!value)
                return std::unexpected(std::move(value.error()));
            variant.value = std::move(*value);
            select->variants.push_back(std::move(variant));
        }
        if (select->variants.empty())
            return fail("a select expression needs variants");
        // Bundle::select() dereferences the default variant without a test, so this rule must hold
        // for each tree that reaches a bundle.
        if (defaults != 1)
            return fail("a select expression needs exactly one default variant ('*')");
        return select;
    }

    // Not owned: the text must outlive the parser. The tree copies what it keeps.
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

// The result owns its strings, so the text may be released once this returns.
support::Result<Resource> parse_resource(std::string_view text) { return Parser(text).parse(); }

// ---- Bundles and formatting ---------------------------------------------------------

support::Result<void> Bundle::add_resource(Resource resource)
{
    // The views point into the entries' ids and must not be used once the second loop starts
    // moving those ids. Checking everything before inserting is what leaves the bundle unchanged
    // on an error.
    std::set<std::string_view> seen;
    for (const auto& entry : resource.entries)
        if (m_entries.contains(entry.id) || !seen.insert(entry.id).second)
            return support::make_error(fmt::format("line {}: {} is defined twice", entry.line, entry.id));
    for (auto& entry : resource.entries) {
        // Copies the id, so it has to come before the move into the map.
        if (!entry.id.starts_with('-'))
            m_message_ids.push_back(entry.id);
        m_entries.emplace(std::move(entry.id), std::move(entry.pattern));
    }
    return {};
}

bool Bundle::has_message(std::string_view id) const
{
    // Terms are private to the bundle: "-brand" is never reported as a message, and format()
    // refuses it too.
    return !id.starts_with('-') && m_entries.contains(std::string(id));
}

// An empty result means there is no such message. Problems inside a message still give a text,
// with the details in `errors`.
std::optional<Formatted> Bundle::format(std::string_view id, const Args* args) const
{
    if (id.starts_with('-'))
        return std::nullopt;
    auto it = m_entries.find(std::string(id));
    if (it == m_entries.end())
        return std::nullopt;
    Formatted out;
    format_pattern(it->second, args, out, 0);
    return out;
}

namespace {
// Terms referring to terms: deep enough for any real resource, and a cycle stops here.
constexpr int MAX_DEPTH = 16;

void append_value(std::string& out, const Value& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        // The longest 64-bit value, -9223372036854775808, has 20 characters, so to_chars() always
        // has room and `ec` needs no test.
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *number);
        out.append(buffer, end);
    } else {
        out += std::get<std::string>(value);
    }
}
} // namespace

void Bundle::format_pattern(const ast::Pattern& pattern, const Args* args, Formatted& out, int depth) const
{
    for (const auto& element : pattern.elements) {
        if (const auto* text = std::get_if<std::string>(&element.value))
            out.text += *text;
        else
            format_expression(std::get<ast::Expression>(element.value), args, out, depth);
    }
}

void Bundle::format_expression(const ast::Expression& expression, const Args* args, Formatted& out, int depth) const
{
    if (const auto* variable = std::get_if<ast::VariableReference>(&expression)) {
        // `args` is null inside a term, so a variable there is reported as unknown and a select
        // there takes its default.
        const Value* value = args ? args->find(variable->name) : nullptr;
        if (!value) {
            out.errors.push_back("Unknown variable: $" + variable->name);
            out.text += "{$" + variable->name + "}";
            return;
        }
        append_value(out.text, *value);
    } else if (const auto* term = std::get_if<ast::TermReference>(&expression)) {
        auto it = m_entries.find(term->name);
        if (it == m_entries.end() || depth >= MAX_DEPTH) {
            out.errors.push_back(it == m_entries.end() ? "Unknown term: " + term->name
                                                       : "Too deeply nested term: " + term->name);
            out.text += "{" + term->name + "}";
            return;
        }
        // A term sees no arguments of the message that refers to it.
        format_pattern(it->second, nullptr, out, depth + 1);
    } else {
        const auto& select = *std::get<std::shared_ptr<ast::SelectExpression>>(expression);
        // The depth stays as it is: variants nest only as deep as the parsed text does, while
        // terms can lead back to themselves.
        format_pattern(this->select(select, args, out), args, out, depth);
    }
}

// Returns a reference into the bundle's own tree, so nothing is copied. An unknown variable is
// reported once here and the default variant is used.
const ast::Pattern& Bundle::select(const ast::SelectExpression& select, const Args* args, Formatted& out) const
{
    const ast::Variant* fallback = nullptr;
    for (const auto& variant : select.variants)
        if (variant.is_default)
            fallback = &variant;

    const Value* value = args ? args->find(select.selector.name) : nullptr;
    if (!value) {
        out.errors.push_back("Unknown variable: $" + select.selector.name);
        return fallback->value;
    }
    if (const auto* number = std::get_if<std::int64_t>(value)) {
        // An exact numeric key first, then the number's plural category.
        for (const auto& variant : select.variants)
            if (const auto* key = std::get_if<double>(&variant.key); key && *key == static_cast<double>(*number))
                return variant.value;
        const PluralCategory category = plural_category(m_language, *number);
        for (const auto& variant : select.variants)
            if (const auto* key = std::get_if<std::string>(&variant.key))
                if (plural_category_from_key(*key) == category)
                    return variant.value;
    } else {
        // Texts are compared with name keys alone: "one" picks [one] as a plain word, while the
        // text "7" does not pick [7].
        const auto& text = std::get<std::string>(*value);
        for (const auto& variant : select.variants)
            if (const auto* key = std::get_if<std::string>(&variant.key); key && *key == text)
                return variant.value;
    }
    return fallback->value;
}

} // namespace qvxplugin::l10n::fluent
