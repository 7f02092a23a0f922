// A small Fluent runtime: the part of the Fluent localisation syntax that the plug-in's
// message resources use, and formatting of their messages.
//
// Understood:
//   - comments ("#", "##", "###") and blank lines;
//   - messages `id = pattern` and terms `-id = pattern` (one value, no attributes);
//   - patterns of text and placeables, on one line or continued on indented lines (the
//     common indentation is removed, trailing blanks are trimmed);
//   - placeables holding a variable `{ $name }`, a term reference `{ -term }`, or a select
//     expression on a variable:
//         { $count ->
//             [one] One item
//             [7] Seven
//            *[other] { $count } items
//         }
//     whose keys are plural categories or numbers, with exactly one default variant (`*`).
// Anything else (attributes, message references, literals, functions, term arguments) is
// refused when the resource is parsed, with the line and column of the first offender.
//
// Formatting never throws and never stops: an unknown variable or term is written as
// "{$name}" / "{-term}" and reported as an error beside the text. Isolation marks around
// placeables are never inserted, so a formatted text holds exactly its pattern's characters
// and its arguments.
#pragma once

#include "support/error.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qvxplugin::l10n::fluent {

// ---- Values and arguments -----------------------------------------------------------

// A message argument: a number (written as plain decimal digits, no grouping) or a text.
using Value = std::variant<std::int64_t, std::string>;

class Args {
public:
    Args& set(std::string name, std::string text);
    Args& set(std::string name, std::string_view text) { return set(std::move(name), std::string(text)); }
    Args& set(std::string name, const char* text) { return set(std::move(name), std::string(text)); }
    template<typename N>
        requires std::is_integral_v<N>
    Args& set(std::string name, N number)
    {
        m_values.insert_or_assign(std::move(name), Value(static_cast<std::int64_t>(number)));
        return *this;
    }

    [[nodiscard]] const Value* find(std::string_view name) const;

private:
    std::map<std::string, Value, std::less<>> m_values;
};

// ---- Plural rules and language negotiation ------------------------------------------

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The CLDR cardinal category of an integer in a language ("en" and "es"; every other
// language has "other" alone).
[[nodiscard]] PluralCategory plural_category(std::string_view language, std::int64_t n);
// "zero", "one", … as the resources write them; nothing for another word.
[[nodiscard]] std::optional<PluralCategory> plural_category_from_key(std::string_view key);

// Reads `requested` as an Accept-Language value ("es-MX, en;q=0.5"), orders its tags by
// quality (ties keep their order, q=0 drops a tag) and returns the available tags that
// match, in that order. A tag matches an available one when their primary language subtags
// are equal, ignoring case, so "es-MX" matches "es".
[[nodiscard]] std::vector<std::string> negotiate_languages(std::string_view requested,
                                                           const std::vector<std::string>& available);

// ---- Resources and bundles ---------------------------------------------------------

namespace ast {
struct Pattern;
struct SelectExpression;
struct VariableReference {
    std::string name;
};
struct TermReference {
    std::string name;
};
using Expression = std::variant<VariableReference, TermReference, std::shared_ptr<SelectExpression>>;
struct Element {
    std::variant<std::string, Expression> value; // text, or a placeable
};
struct Pattern {
    std::vector<Element> elements;
};
struct Variant {
    std::variant<std::string, double> key; // identifier or number
    Pattern value;
    bool is_default = false;
};
struct SelectExpression {
    VariableReference selector;
    std::vector<Variant> variants;
};
} // namespace ast

// A parsed resource: its messages and terms, in file order.
struct Resource {
    struct Entry {
        std::string id; // terms with their leading "-"
        ast::Pattern pattern;
        int line = 0;
    };
    std::vector<Entry> entries;
};

// Parses a resource, or says where and why it is not in the understood subset
// ("line 4, column 12: expected '}'").
[[nodiscard]] support::Result<Resource> parse_resource(std::string_view text);

// What formatting a pattern gave: the text, and every error met on the way.
struct Formatted {
    std::string text;
    std::vector<std::string> errors;
};

// The messages and terms of resources for one language.
class Bundle {
public:
    explicit Bundle(std::string language)
        : m_language(std::move(language))
    {
    }

    // Adds every entry; an id already present is an error and nothing is added.
    [[nodiscard]] support::Result<void> add_resource(Resource resource);

    [[nodiscard]] const std::string& language() const { return m_language; }
    [[nodiscard]] bool has_message(std::string_view id) const;
    // The message ids in the order they were added (terms not included).
    [[nodiscard]] const std::vector<std::string>& message_ids() const { return m_message_ids; }

    // Formats a message; nothing when the bundle has no message of that id.
    [[nodiscard]] std::optional<Formatted> format(std::string_view id, const Args* args) const;

private:
    void format_pattern(const ast::Pattern& pattern, const Args* args, Formatted& out, int depth) const;
    void format_expression(const ast::Expression& expression, const Args* args, Formatted& out, int depth) const;
    const ast::Pattern& select(const ast::SelectExpression& select, const Args* args, Formatted& out) const;

    std::string m_language;
    std::unordered_map<std::string, ast::Pattern> m_entries; // messages and "-terms"
    std::vector<std::string> m_message_ids;
};

} // namespace qvxplugin::l10n::fluent
