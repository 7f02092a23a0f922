// Searches: which names a text of terms keeps, the change and kind filters, regular
// expressions that would run away, and live result sets as records come, change and go.
#include "qvxplugin/search/record_list.h"
#include "qvxplugin/search/search_params.h"
#include "qvxplugin/search/search_results.h"
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/tests/search_fixture.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace qvxplugin::search::testing {
namespace {

using namespace std::chrono_literals;
using Records = std::vector<support::Shared<RefRecord>>;
using Names = std::vector<std::string>;

Names passing(const SearchParams& params, const Records& records, Instant now = Clock::now())
{
    Names names;
    for (const auto& r : records)
        if (params.filter(**r.try_borrow(), now))
            names.push_back(record_name(r));
    return names;
}

SearchParams params_for(std::string_view text, bool regex = false, bool case_sensitive = false)
{
    SearchParams params;
    params.regex = regex;
    params.case_sensitive = case_sensitive;
    params.set_search_terms(text);
    return params;
}

class SearchTest : public SearchHostTest { };

TEST_F(SearchTest, Terms)
{
    const Names all = {
        "sim/flightmodel/position/latitude", "sim/flightmodel/engine/ENGN_N1_", "sim/flight/Engine/x",
        "a.b/x", "axb/y", "foo/bar", "foo/baz", "qux/bar", "a/-x", "laminar/ΠΙΛΟΤΟΣ/señal",
        "sim/\u212Aelvin", // KELVIN SIGN: caselessly a "k"
        "sim/kelvin/temp", "arr[3]", "Stra\u00DFe/\u1E9E", "\u0130zmir",
    };
    Records records;
    for (const auto& n : all)
        records.push_back(hand_dataref(n));
    const auto but = [&](std::initializer_list<const char*> dropped) {
        Names kept;
        for (const auto& n : all)
            if (std::find(dropped.begin(), dropped.end(), n) == dropped.end())
                kept.push_back(n);
        return kept;
    };

    struct Row {
        const char* text;
        bool regex, case_sensitive;
        Names expected;
        bool invalid = false;
    };
    const Row rows[] = {
        { "sim/flight -engine", false, false, { "sim/flightmodel/position/latitude" } },
        { "sim/flight -engine", false, true, { "sim/flightmodel/position/latitude", "sim/flight/Engine/x" } },
        { "a.b", false, false, { "a.b/x" } },
        { "a.b", true, false, { "a.b/x", "axb/y" } },
        { "[", false, false, { "arr[3]" } },
        { "\\[\\d\\]", true, false, { "arr[3]" } },
        // The failing term drops foo; bar after it still counts.
        { "foo [ bar", true, false, { "foo/bar", "qux/bar" }, true },
        { "foo (", true, false, all, true },
        { "  -  foo  ", false, false, { "foo/bar", "foo/baz" } },
        { "--x", false, false, but({ "a/-x" }) },
        { "foo\u3000bar", false, false, { "foo/bar" } }, // split at the ideographic space too
        { "", false, false, all },
        { " \t ", false, false, all },
        { "FOO", false, true, {} },
        { "FOO", false, false, { "foo/bar", "foo/baz" } },
        { "πιλοτος SEÑAL", false, false, { "laminar/ΠΙΛΟΤΟΣ/señal" } },
        { "πιλοτος", false, true, {} },
        { "KELVIN", false, false, { "sim/\u212Aelvin", "sim/kelvin/temp" } },
        { "kelvin", false, true, { "sim/kelvin/temp" } },
        { "\\p{Greek}{3}", true, false, { "laminar/ΠΙΛΟΤΟΣ/señal" } },
        { "^sim/[[:alpha:]]+$", true, false, { "sim/\u212Aelvin" } },
        // Plain caseless terms fold each character as the engine compares them.
        { "\u017Fim/k", false, false, { "sim/\u212Aelvin", "sim/kelvin/temp" } }, // long s
        { "strasse", false, false, {} },                                          // ß is not "ss"
        { "\u00DFE/\u00DF", false, false, { "Stra\u00DFe/\u1E9E" } },
        { "izmir", false, false, {} },                                            // İ folds to itself
        { "\u0130ZMIR", false, false, { "\u0130zmir" } },
        { "\u0130zmir", false, true, { "\u0130zmir" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << '"' << row.text << "\" regex " << row.regex << " case " << row.case_sensitive);
        const auto params = params_for(row.text, row.regex, row.case_sensitive);
        EXPECT_EQ(params.search_term, row.text);
        EXPECT_EQ(params.invalid_regex, row.invalid);
        EXPECT_EQ(passing(params, records), row.expected);
    }
}

// A plain term is never handed to the regular-expression compiler, whose limits a long one
// exceeds: however long, it matches the names that contain it.
TEST_F(SearchTest, LongPlainTermsAreSubstringsToo)
{
    const std::string long_name = "sim/" + std::string(40000, 'x');
    const Records records = { hand_dataref(long_name), hand_dataref("sim/x") };
    struct Row {
        const char* what;
        std::string text;
        bool case_sensitive;
        Names expected;
    };
    const Row rows[] = {
        { "40,000 characters", std::string(40000, 'x'), false, { long_name } },
        { "40,000 capitals, caseless", std::string(40000, 'X'), false, { long_name } },
        { "40,000 capitals, case-sensitive", std::string(40000, 'X'), true, {} },
        { "non-ASCII, caseless", std::string(20000, 'X') + "\u00C9", false, {} },
        { "excluded", "sim -" + std::string(40000, 'x'), false, { "sim/x" } },
        { "1 MB", std::string(1 << 20, 'x'), false, {} },
        { "1 MB, case-sensitive", std::string(1 << 20, 'x'), true, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto params = params_for(row.text, false, row.case_sensitive);
        EXPECT_FALSE(params.invalid_regex);
        EXPECT_EQ(passing(params, records), row.expected);
    }
}

// Plain terms keep the regular-expression engine's answers without going through it: over
// names of letters in both cases, bytes that differ from a letter by its case bit only ("@"
// and "`", "[" and "{"), the Kelvin sign, the long s and accented letters, each term
// matches exactly where the same term escaped as a regular expression matches, at every
// place in names longer than one pass of the byte search, and either side of the length up
// to which a term is sought by its first and last bytes.
TEST_F(SearchTest, PlainTermsMatchAsTheirEscapedRegularExpressions)
{
    const std::vector<std::string> alphabet = { "a", "A", "b", "B", "@", "`", "[", "{", "/", "_",
                                                "\u212A", "k", "\u017F", "s", "\u00E9", "\u00C9" };
    std::mt19937 random(17);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    using Letters = std::vector<std::size_t>; // places in the alphabet
    const auto letters_of = [&](std::size_t length) {
        Letters letters;
        for (std::size_t i = 0; i < length; ++i)
            letters.push_back(pick(alphabet.size()));
        return letters;
    };
    const auto text_of = [&](const Letters& letters) {
        std::string text;
        for (const auto l : letters)
            text += alphabet[l];
        return text;
    };
    Records records;
    std::vector<Letters> names;
    for (int i = 0; i < 150; ++i) {
        names.push_back(letters_of(1 + pick(80)));
        records.push_back(hand_dataref(text_of(names.back())));
    }
    std::vector<std::string> terms = { std::string(64, 'a'), std::string(65, 'a'), "a@", "A`", "[b", "{B" };
    for (int i = 0; i < 150; ++i) {
        // A piece of a name with its ASCII letters' cases flipped at random, or letters at
        // random.
        const Letters& name = names[pick(names.size())];
        const std::size_t from = pick(name.size());
        Letters piece = i % 3 == 0 ? letters_of(1 + pick(6))
                                   : Letters(name.begin() + static_cast<std::ptrdiff_t>(from),
                                             name.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(name.size(), from + 1 + pick(70))));
        for (auto& l : piece)
            if (l < 4 && pick(2) == 0)
                l ^= 1; // a <-> A, b <-> B
        terms.push_back(text_of(piece));
    }
    const auto escaped = [](std::string_view term) {
        std::string out;
        for (const char c : term) {
            if (static_cast<unsigned char>(c) < 0x80 && !std::isalnum(static_cast<unsigned char>(c)))
                out += '\\';
            out += c;
        }
        return out;
    };
    for (const bool case_sensitive : { false, true }) {
        for (const auto& term : terms) {
            SCOPED_TRACE(::testing::Message() << '"' << term << "\" case " << case_sensitive);
            const auto regex = params_for(escaped(term), true, case_sensitive);
            ASSERT_FALSE(regex.invalid_regex);
            EXPECT_EQ(passing(params_for(term, false, case_sensitive), records), passing(regex, records));
        }
    }
}

TEST_F(SearchTest, ChangeAndKindFilters)
{
    const Instant now = Clock::now();
    const Records records = {
        hand_dataref("d/9999ms", { 1.0f }, now - 9999ms),
        hand_dataref("d/10s", { 1.0f }, now - 10s, now - 10s),
        hand_dataref("d/never"),
        hand_dataref("d/later", { 1.0f }, now + 1s), // a stamp after now is 0 ms old
        hand_dataref("d/big", { 1.0f }, now - 1s, now - 2s),
        hand_command("c/3s", now - 3s),
        hand_command("c/never"),
        hand_deprecated("x/deprecated"),
    };
    using C = ChangeFilterType;
    using K = CommandDatarefFilterType;
    struct Row {
        C change;
        K kind;
        Names expected;
    };
    const Row rows[] = {
        { C::All, K::All, names_of(records) },
        { C::AllChanges, K::All, { "d/9999ms", "d/later", "d/big", "c/3s" } },
        { C::BigChanges, K::All, { "d/big", "c/3s" } }, // any activation of a command counts
        { C::All, K::Dataref, { "d/9999ms", "d/10s", "d/never", "d/later", "d/big", "x/deprecated" } },
        { C::All, K::Command, { "c/3s", "c/never" } },
        { C::AllChanges, K::Dataref, { "d/9999ms", "d/later", "d/big" } },
        { C::BigChanges, K::Command, { "c/3s" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << name(row.change) << " / " << name(row.kind));
        SearchParams params;
        params.change_filter = row.change;
        params.datarefs_commands = row.kind;
        EXPECT_EQ(passing(params, records, now), row.expected);
    }
}

// A pattern that backtracks without end: each name it hits a limit on counts as not matched,
// one line says so, and the term goes on matching the other names, also through the copies
// of the search that further result sets hold.
TEST_F(SearchTest, RunawayRegexCountsAsNoMatchForThatNameAlone)
{
    Records records = { hand_dataref("aaaa") };
    for (int i = 0; i < 40; ++i)
        records.push_back(hand_dataref(std::string(30, 'a') + "!" + std::to_string(i)));
    records.push_back(hand_dataref("aaaaa"));
    records.push_back(hand_dataref("cheap/x"));

    const auto params = params_for("(a+)+$|cheap", true);
    ASSERT_FALSE(params.invalid_regex);
    const Names expected = { "aaaa", "aaaaa", "cheap/x" };
    EXPECT_EQ(passing(params, records), expected);
    EXPECT_EQ(params.include.front()->limit_hits(), 40u);
    const SearchParams copy = params; // another result set of the same window
    EXPECT_EQ(passing(copy, records), expected);
    EXPECT_EQ(simhost::testing::count_of(host->log_text(), "Quorvex:WARN - Search term \"(a+)+$|cheap\" gave up on"), 1)
        << host->log_text();
}

TEST_F(SearchTest, NewResultSets)
{
    const Records records = {
        hand_dataref("sim/B"), hand_dataref("sim/a"), hand_command("sim/a"), hand_dataref("sim/A"),
        hand_deprecated("sim/c"), hand_command("sim/d"),
    };
    {
        const auto results = SearchResults::create(params_for("sim"), records);
        const auto set = results.try_borrow();
        EXPECT_EQ(names_of((*set)->results()), (Names { "sim/A", "sim/a", "sim/B", "sim/c", "sim/d" }));
        EXPECT_TRUE((*set)->results()[1].same_as(records[1])) << "the dataref comes first in the records";
        EXPECT_TRUE((*set)->last_results_change().has_value());
    }
    {
        auto params = params_for("sim/a");
        params.datarefs_commands = CommandDatarefFilterType::Command;
        const auto results = SearchResults::create(params, records);
        EXPECT_TRUE((*results.try_borrow())->results().front().same_as(records[2])) << "only the command passes";
    }
    const auto empty = SearchResults::create(params_for("nothing"), records);
    EXPECT_FALSE((*empty.try_borrow())->last_results_change().has_value());

    // Removing moves the stamp whether or not the record was there.
    (*empty.try_borrow_mut())->remove_ref(records[0]);
    EXPECT_TRUE((*empty.try_borrow())->last_results_change().has_value());
    const auto all = SearchResults::create(params_for(""), records);
    (*all.try_borrow_mut())->remove_ref(hand_dataref("sim/B")); // another record of that name
    EXPECT_EQ(names_of((*all.try_borrow())->results()), (Names { "sim/A", "sim/a", "sim/c", "sim/d" }));
}

// A search over a record list, which reads the names packed in the list, keeps what the
// search over the records keeps: each record that passes, sorted by the lower-case names and
// then the names (as unsigned bytes), the first of one name. The names share long paths and
// differ in case, and by bytes that sort between the capitals and the small letters, beyond
// the bytes the sort compares first; some are not ASCII; one name is both a dataref and a
// command; records are removed from the list and added after.
TEST_F(SearchTest, ARecordListGivesTheSetOfItsRecords)
{
    const std::string path = "sim/flightmodel2/engines/"; // longer than the sort's first bytes
    const Records made = {
        hand_dataref(path + "N1_Percent"),
        hand_deprecated(path + "gone"),
        hand_dataref(path + "n1_percent"), // ties the first but for case
        hand_dataref(path + "N1_PERCENT_x"),
        hand_dataref(path + "n1_percent_X"),
        hand_dataref(path + "N1_percent_Z"),
        hand_dataref(path + "n1_percent__"), // "_" lies between "Z" and "a"
        hand_dataref(path + "aZb_percent"),
        hand_dataref(path + "a_b_percent"),
        hand_dataref(path + "T\u212Aelvin"),  // the Kelvin sign: a small "k" in both foldings
        hand_dataref(path + "tkelvin"),
        hand_dataref(path + "\u00C9t\u00E9"),
        hand_command(path + "both"),
        hand_dataref(path + "both"),
        hand_dataref("sim/flightmodel2/engin"), // shorter than the sort's first bytes
        hand_dataref("sim/flightmodel2/engine\xFF"), // not UTF-8
        hand_deprecated("sim/flightmodel2/Engines/x"),
        hand_command("SIM/FLIGHTMODEL2/ENGINES/CMD"),
        hand_dataref(path + "N1_percent_" + std::string(60, 'X')),
    };
    RecordList list;
    for (std::size_t i = 0; i < 12; ++i)
        list.push_back(made[i]);
    list.erase_if([](const RefRecord& r) { return r.value.is_deprecated() || r.name.ends_with("_x"); });
    for (std::size_t i = 12; i < made.size(); ++i)
        list.push_back(made[i]);
    ASSERT_EQ(list.size(), made.size() - 2);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto record = list.records()[i].try_borrow();
        EXPECT_EQ(list.name(list.entry(i)), (*record)->name) << i;
        EXPECT_EQ(list.entry(i).command, (*record)->value.is_command()) << i;
    }

    using K = CommandDatarefFilterType;
    struct Row {
        std::string text;
        bool regex = false;
        bool case_sensitive = false;
        K kind = K::All;
    };
    const Row rows[] = {
        { "" },
        { "n1_percent" },
        { "N1_PERCENT", false, true },
        { "kelvin" },
        { "\u00E9" },
        { "engines -percent" },
        { "_percent" },
        { "n1.*[xz]$", true },
        { "both", false, false, K::Command },
        { "both", false, false, K::Dataref },
        { "", false, false, K::Command },
        { "SIM/FLIGHTMODEL2/ENGINES/N1_PERCENT_" + std::string(60, 'x') }, // longer than the byte search takes
        { "sim/flightmodel2/engines/n1_percent_z" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.text << " regex " << row.regex << " case " << row.case_sensitive
                                          << ' ' << name(row.kind));
        auto params = params_for(row.text, row.regex, row.case_sensitive);
        params.datarefs_commands = row.kind;
        // What a set must hold, worked out the plain way.
        Records expected;
        for (const auto& r : list.records())
            if (params.filter(**r.try_borrow(), Clock::now()))
                expected.push_back(r);
        std::stable_sort(expected.begin(), expected.end(), RecordOrder {});
        expected.erase(std::unique(expected.begin(), expected.end(),
                                   [](const auto& a, const auto& b) { return record_name(a) == record_name(b); }),
                       expected.end());

        const auto from_list = SearchResults::create(params, list);
        const auto from_records = SearchResults::create(params, list.records());
        for (const auto* set : { &from_list, &from_records }) {
            const auto& results = (*set->try_borrow())->results();
            EXPECT_EQ(names_of(results), names_of(expected));
            for (std::size_t i = 0; i < std::min(results.size(), expected.size()); ++i)
                EXPECT_TRUE(results[i].same_as(expected[i])) << i;
        }
    }
}

// New and changed records reach a live set sorted, few or many at a time; one of a name
// already there leaves it as it is.
TEST_F(SearchTest, UpdatesMerge)
{
    const Records start = { hand_dataref("m"), hand_dataref("c"), hand_dataref("x") };
    const auto results = SearchResults::create(params_for("-skip"), start);
    const Instant created = *(*results.try_borrow())->last_results_change();

    struct Row {
        const char* what;
        Names offered;
        Names expected;
    };
    const Row rows[] = {
        { "nothing new", { "c", "skip/me" }, { "c", "m", "x" } },
        { "a few", { "a", "n", "z" }, { "a", "c", "m", "n", "x", "z" } },
        { "many, unsorted, with repeats",
          { "y", "b", "skip/2", "o", "d", "b", "p", "m", "e", "w" },
          { "a", "b", "c", "d", "e", "m", "n", "o", "p", "w", "x", "y", "z" } },
    };
    auto stamp_before = created;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Records offered;
        for (const auto& n : row.offered)
            offered.push_back(hand_dataref(n));
        const Instant now = Clock::now() + 1s;
        (*results.try_borrow_mut())->update(offered, now);
        const auto set = results.try_borrow();
        EXPECT_EQ(names_of((*set)->results()), row.expected);
        EXPECT_TRUE((*set)->results()[std::find(row.expected.begin(), row.expected.end(), "c") - row.expected.begin()]
                        .same_as(start[1]))
            << "the record already there stays";
        const bool grew = row.offered.size() > 2;
        EXPECT_EQ(*(*set)->last_results_change(), grew ? now : stamp_before);
        stamp_before = *(*set)->last_results_change();
    }
}

// Under a change filter a record leaves once its stamp is ten seconds old, unless it
// changed again meanwhile.
TEST_F(SearchTest, ChangeFilteredRecordsLeave)
{
    const Instant t0 = Clock::now();
    const auto steady = hand_dataref("steady", { 1.0f }, t0 - 9s);
    const auto busy = hand_dataref("busy", { 1.0f }, t0 - 9s);
    const auto command = hand_command("command", t0 - 5s);
    SearchParams params;
    params.change_filter = ChangeFilterType::AllChanges;
    const auto results = SearchResults::create(params, Records { steady, busy, command, hand_dataref("never") });
    EXPECT_EQ(names_of((*results.try_borrow())->results()), (Names { "busy", "command", "steady" }));

    stamp(busy, t0 + 1s, std::nullopt); // changed again
    (*results.try_borrow_mut())->update({}, t0 + 2s);
    EXPECT_EQ(names_of((*results.try_borrow())->results()), (Names { "busy", "command" }));
    EXPECT_EQ((*results.try_borrow())->last_results_change(), t0 + 2s);

    (*results.try_borrow_mut())->update({}, t0 + 5s);
    EXPECT_EQ(names_of((*results.try_borrow())->results()), (Names { "busy" }));
    // Offered again with a fresh stamp, a record comes back.
    stamp(steady, t0 + 6s, std::nullopt);
    (*results.try_borrow_mut())->update(Records { steady }, t0 + 6s);
    EXPECT_EQ(names_of((*results.try_borrow())->results()), (Names { "busy", "steady" }));
    (*results.try_borrow_mut())->update({}, t0 + 16s);
    EXPECT_EQ(names_of((*results.try_borrow())->results()), Names {});
}

} // namespace
} // namespace qvxplugin::search::testing
