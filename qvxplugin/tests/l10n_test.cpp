// The Fluent subset and the plug-in's two message resources.
#include "qvxplugin/l10n/fluent.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/l10n/resources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

namespace fluent = qvxplugin::l10n::fluent;
namespace qvx = qvxplugin::l10n::qvx;
using qvxplugin::search::KeyModifier;

// A text that fails to parse is reported as a test failure, yet an empty bundle still comes back,
// so the caller's own expectations go on and fail by message id. The error text is only evaluated
// when the expectation fails, so error() is not called on a good result.
fluent::Bundle bundle_of(std::string_view language, std::string_view text)
{
    fluent::Bundle bundle { std::string(language) };
    auto resource = fluent::parse_resource(text);
    EXPECT_TRUE(resource.has_value()) << resource.error().full();
    if (resource) {
        EXPECT_TRUE(bundle.add_resource(std::move(*resource)).has_value());
    }
    return bundle;
}

// For messages that must format without trouble: a missing id or a collected error fails the test.
// A missing id gives an empty string instead of reading an empty result. Tests that expect errors
// call bundle.format themselves.
std::string format(const fluent::Bundle& bundle, std::string_view id, const fluent::Args* args = nullptr)
{
    auto out = bundle.format(id, args);
    EXPECT_TRUE(out.has_value()) << id;
    if (!out)
        return {};
    EXPECT_TRUE(out->errors.empty()) << id << ": " << (out->errors.empty() ? "" : out->errors.front());
    return out->text;
}

// ---- The runtime ---------------------------------------------------------------------

TEST(FluentTest, PatternsTermsAndVariables)
{
    // The blanks after "Hello there" belong to the test, so an editor that strips line ends would
    // weaken it. The comment lines must yield no message, which the id list at the end confirms.
    const auto bundle = bundle_of("en", R"(### A resource comment
## A group comment
-brand = Acme
# A message comment
plain = Hello there   
with-term = { -brand } tools
with-var = Value: { $value }!
spaced = {$a}{   $b   }
block =
    First line
      indented more
    last line
inline-then-block = Start
    continued

    after a blank line
)");
    fluent::Args args;
    // One string and two numbers. Blanks inside the braces are dropped, so { $b } with -20
    // directly after { $a } with 1 gives "1-20".
    args.set("value", "3.5").set("a", 1).set("b", -20);
    struct Row {
        const char* id;
        const char* expected;
    };
    // In a block the indent shared by its lines is removed and the rest stays: lines at 4, 6 and 4
    // blanks give 0, 2 and 0. A blank line inside the value survives as an empty line.
    const Row rows[] = {
        { "plain", "Hello there" }, // trailing blanks are not part of the value
        { "with-term", "Acme tools" },
        { "with-var", "Value: 3.5!" },
        { "spaced", "1-20" },
        { "block", "First line\n  indented more\nlast line" },
        { "inline-then-block", "Start\ncontinued\n\nafter a blank line" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(format(bundle, row.id, &args), row.expected);
    }
    EXPECT_FALSE(bundle.format("-brand", nullptr).has_value()) << "a term is not a message";
    EXPECT_FALSE(bundle.format("nope", nullptr).has_value());
    // Ids come in the order of the text, and the term -brand is left out.
    EXPECT_EQ(bundle.message_ids(), (std::vector<std::string> { "plain", "with-term", "with-var", "spaced", "block",
                                                                "inline-then-block" }));
}

// A variant is looked for by exact key first, then by the plural category of the bundle's
// language, and the starred one is taken when neither fits.
TEST(FluentTest, SelectByNumberKeyPluralCategoryAndDefault)
{
    // The default may stand anywhere: "items" has it last, "kind" first, so being first must not
    // make it win over a matching key.
    const char* text = R"(
items =
    { $n ->
        [0] No items
        [one] One item
        [many] Millions of items
       *[other] { $n } items
    }
kind = { $kind ->
   *[a] Kind A
    [b] Kind B
}
)";
    // Both bundles hold the same text, so a different answer for the same number can only come
    // from the language's plural rules.
    const auto en = bundle_of("en", text);
    const auto es = bundle_of("es", text);
    struct Row {
        const fluent::Bundle* bundle;
        std::int64_t n;
        const char* expected;
    };
    const Row rows[] = {
        { &en, 0, "No items" },       // the exact number key before the category
        { &en, 1, "One item" },
        { &en, 2, "2 items" },
        { &en, 1000000, "1000000 items" }, // English has no "many"
        { &es, 1, "One item" },
        { &es, 1000000, "Millions of items" },
        { &es, 21, "21 items" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bundle->language() + " " + std::to_string(row.n));
        fluent::Args args;
        args.set("n", row.n);
        EXPECT_EQ(format(*row.bundle, "items", &args), row.expected);
    }
    fluent::Args b;
    b.set("kind", "b");
    EXPECT_EQ(format(en, "kind", &b), "Kind B");
    // A string that matches no key is no error; it takes the default, and format() checks that
    // nothing was collected.
    fluent::Args other;
    other.set("kind", "zzz");
    EXPECT_EQ(format(en, "kind", &other), "Kind A");
}

TEST(FluentTest, FormattingErrorsAreCollectedBesideTheText)
{
    // Formatting goes on past a fault: the text keeps the unresolved name in braces, without the
    // inner blanks, and the error is listed beside it. Thus a missing variable in "x { $missing }
    // y" still shows both x and y.
    const auto bundle = bundle_of("en", "a = x { $missing } y\nb = { $n ->\n   *[one] one\n}\nc = { -nope }\n");
    auto a = bundle.format("a", nullptr);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->text, "x {$missing} y");
    EXPECT_EQ(a->errors, std::vector<std::string> { "Unknown variable: $missing" });
    auto b = bundle.format("b", nullptr);
    EXPECT_EQ(b->text, "one") << "a missing selector takes the default";
    EXPECT_EQ(b->errors.size(), 1u);
    auto c = bundle.format("c", nullptr);
    EXPECT_EQ(c->text, "{-nope}");
    EXPECT_EQ(c->errors, std::vector<std::string> { "Unknown term: -nope" });
}

TEST(FluentTest, AnythingOutsideTheSubsetIsRefusedWithItsPlace)
{
    // A null error marks a text that must parse, the counterpart to the refused ones around it.
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        { "a = x\n    .title = y\n", "line 2, column 5: attributes are not supported" },
        { "a = { other }\n", "line 1, column 7: message references and functions are not supported" },
        { "a = { \"lit\" }\n", "line 1, column 7: string literals are not supported" },
        { "a = { 5 }\n", "line 1, column 7: number literals are not supported" },
        { "a = { NUMBER($n) }\n", "line 1, column 7: message references and functions are not supported" },
        { "a = { -t(x: 1) }\n", "line 1, column 9: term arguments are not supported" },
        { "a = { $n ->\n  [one] x\n  [other] y\n}\n",
          "line 4, column 1: a select expression needs exactly one default variant ('*')" },
        { "a = { $n }\n", nullptr },
        { "a = oops }\n", "line 1, column 10: unbalanced '}'" },
        { "a = { $n\n", "line 2, column 1: expected '}'" },
        { "a =\n", "line 1, column 4: a has no value" },
        { "a\n", "line 1, column 2: expected '=' after a" },
        { "#!shebang\n", "line 1, column 2: a comment is '#', '##' or '###' followed by a blank" },
        { "=x\n", "line 1, column 1: expected a message, a term or a comment" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = fluent::parse_resource(row.text);
        if (!row.error) {
            EXPECT_TRUE(parsed.has_value());
            continue;
        }
        // Stops the test here if a text is wrongly accepted, since the next line reads the error.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().full(), row.error);
    }
    fluent::Bundle twice { "en" };
    // The parser accepts the repeated id; it is the bundle that refuses it, naming the line of the
    // second definition.
    auto added = twice.add_resource(fluent::parse_resource("a = 1\nb = 2\na = 3\n").value());
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error().full(), "line 3: a is defined twice");
}

TEST(FluentTest, LanguageNegotiation)
{
    // The request is a list in the style of Accept-Language. Case and region are ignored when
    // matching, a higher q goes first, a missing q counts as 1, and q=0 rules a language out. No
    // match gives an empty list, so the fallback to English is left to bundle_for.
    const std::vector<std::string> available { "en", "es" };
    struct Row {
        const char* requested;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        { "en", { "en" } },
        { "es", { "es" } },
        { "ES-mx", { "es" } },
        { "fr", {} },
        { "", {} },
        { "fr, es;q=0.8, en;q=0.5", { "es", "en" } },
        { "en;q=0.1, es", { "es", "en" } },
        { "es;q=0, en", { "en" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.requested);
        EXPECT_EQ(fluent::negotiate_languages(row.requested, available), row.expected);
    }
    // Compared by address: bundle_for must hand out the one shared bundle of each language, not a
    // copy.
    EXPECT_EQ(&qvx::bundle_for("es"), &qvx::ES_BUNDLE);
    EXPECT_EQ(&qvx::bundle_for("es-AR"), &qvx::ES_BUNDLE);
    EXPECT_EQ(&qvx::bundle_for("en"), &qvx::EN_BUNDLE);
    EXPECT_EQ(&qvx::bundle_for("fr"), &qvx::EN_BUNDLE) << "a language we lack falls back to English";
}

// ---- The plug-in's messages ----------------------------------------------------------

// Every message of both resources formats without error; the accessors cover exactly the
// resources' ids, and both resources have the same ones.
TEST(MessagesTest, EveryMessageFormatsInBothLanguages)
{
    std::set<std::string> accessor_ids;
// The list macro applies the macro it is given to each pair of accessor and id. Here only the id
// is used; the second use below calls the accessor.
#define QVX_COLLECT(accessor, id) accessor_ids.insert(id);
    QVX_PLAIN_MESSAGES(QVX_COLLECT)
#undef QVX_COLLECT
    for (auto id : qvx::message_ids_with_variables())
        accessor_ids.insert(std::string(id));
    // An id named in both lists counts once, as this is a set. Adding or removing a message
    // changes the number.
    EXPECT_EQ(accessor_ids.size(), 81u);

    // One set of arguments serves all messages, and those a message does not use do no harm. A
    // message with a new variable needs it added here, because format_message fails on an unknown
    // one.
    fluent::Args args;
    args.set("count", 3).set("name", "sim/a").set("source_count", 2).set("value", "v").set("writable", 1);
    args.set("dr_type", "float").set("owner", "o").set("event_count", 4).set("event", "e").set("desc", "d");
    args.set("key", "k").set("emitter", "m").set("plugin", "p");
    for (const auto* lazy : { &qvx::EN_BUNDLE, &qvx::ES_BUNDLE }) {
        const auto& bundle = lazy->get();
        SCOPED_TRACE(bundle.language());
        // Held as sets, so the two resources may list their messages in different orders.
        const std::set<std::string> ids(bundle.message_ids().begin(), bundle.message_ids().end());
        EXPECT_EQ(ids, accessor_ids);
        for (const auto& id : bundle.message_ids()) {
            SCOPED_TRACE(id);
            auto text = qvx::format_message(lazy->language(), id, &args);
            ASSERT_TRUE(text.has_value()) << text.error().full();
            EXPECT_FALSE(text->empty());
            // A brace left in the text would mean a placeable that was not filled in.
            EXPECT_EQ(text->find('{'), std::string::npos);
            EXPECT_EQ(text->find("\u2068"), std::string::npos) << "no isolation marks";
        }
    }
#define QVX_CALL(accessor, id)                                                                                  \
    EXPECT_FALSE(qvx::accessor("en").empty());                                                                  \
    EXPECT_FALSE(qvx::accessor("es").empty());
    QVX_PLAIN_MESSAGES(QVX_CALL)
#undef QVX_CALL
}

TEST(MessagesTest, TextsWithVariablesAndSelects)
{
    // The results are computed while the table is built, so every accessor has run before the
    // first row is checked.
    struct Row {
        const char* what;
        support::Result<std::string> got;
        const char* expected;
    };
    // The counts 0, 1 and 2 show that only 1 takes the singular, and the writable flag goes in as
    // the number 1 or 0. Spanish puts the type before its adjective, so a whole phrase must be one
    // message and not joined from parts.
    const Row rows[] = {
        { "title", qvx::search_window_title("en", 12), "Quorvex (12)" },
        { "title es", qvx::search_window_title("es", -3), "Quorvex (-3)" },
        { "sources 1", qvx::dataref_tab_sources("en", 1), "Source (1)" },
        { "sources 0", qvx::dataref_tab_sources("en", 0), "Sources (0)" },
        { "sources 2", qvx::dataref_tab_sources("en", 2), "Sources (2)" },
        { "fuentes 1", qvx::command_tab_sources("es", 1), "Fuente (1)" },
        { "fuentes 2", qvx::command_tab_sources("es", 2), "Fuentes (2)" },
        { "writable", qvx::dataref_type_writable("en", 1, "float"), "writable float" },
        { "read-only", qvx::dataref_type_writable("en", 0, "int[8]"), "read-only int[8]" },
        { "escribible", qvx::dataref_type_writable("es", 1, "float"), "float escribible" },
        { "solo lectura", qvx::dataref_type_writable("es", 0, "float"), "float de solo lectura" },
        { "obj8", qvx::source_type_file_obj_8("en", "ice"), "OBJ8 file (ice)" },
        { "sound es", qvx::source_type_file_sound_event("es", "x"), "Archivo de sonido (event: x)" },
        { "watch es", qvx::watch_window_title("es", 2), "Quorvex monitoreos (2)" },
        { "history", qvx::command_history_title("en", 7), "Command history (7)" },
        { "plugin", qvx::source_type_plugin_message("es", "a.b"), "Mensaje del plugin de a.b" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.got.has_value()) << row.got.error().full();
        EXPECT_EQ(*row.got, row.expected);
    }
    EXPECT_EQ(qvx::menu_open_about("en"), "About Quorvex\u2026");
    EXPECT_EQ(qvx::menu_open_about("es"), "Acerca de Quorvex\u2026");
    EXPECT_EQ(qvx::source_type_qvx_internal("es"), "Integrado en Quorvex");
    EXPECT_EQ(qvx::dataref_last_change_field_label("es"), "Último cambio:");
    EXPECT_EQ(qvx::command_tab_command_activate_once("en"), "Activate once");
    EXPECT_EQ(qvx::search_filter_type_all("fr"), "all") << "French falls back to English";

    // The entry already in the list shows that names are appended, not replaced. They follow the
    // order of the modifiers passed in.
    std::vector<std::string> names { "kept" };
    const KeyModifier modifiers[] = { KeyModifier::Option, KeyModifier::Shift, KeyModifier::Control };
    qvx::keyboard_modifier_names("es", modifiers, names);
    EXPECT_EQ(names, (std::vector<std::string> { "kept", "Opción", "Mayús", "Ctrl" }));
}

TEST(MessagesTest, MissingMessagesAndArgumentsDoNotStopThePlugin)
{
    // An unknown id and a missing argument end differently: the first succeeds with the id as its
    // text, the second is an error that the caller has to handle.
    auto missing = qvx::format_message("en", "no-such-message");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, "no-such-message") << "shown as its id";
    auto no_args = qvx::format_message("en", "dataref-window-title");
    ASSERT_FALSE(no_args.has_value());
    EXPECT_EQ(no_args.error().full(), "Unknown variable: $name");
}

} // namespace
