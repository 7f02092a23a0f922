// The search request over a small catalogue of host datarefs and commands: the record's
// checks and flags, the count and the names called back, withheld datarefs, callbacks that
// search again, register names, drop the catalogue's other handle or throw, and a catalogue
// that is being changed. Every record sits at an odd address, as a sender's may.
#include "qvxplugin/search_api.h"
#include "qvxplugin/tests/search_fixture.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvxplugin::search_api {
namespace {

using search::testing::ProgrammableDataref;
namespace da = xplm_zq::xplm::data_access;
using Names = std::vector<std::string>;

constexpr std::int32_t UNTOUCHED = 12345;

// A request record one byte past an aligned address.
class Unaligned {
public:
    explicit Unaligned(std::uint32_t size, std::uint32_t flags, void* user_data, SearchCallback callback,
                       const char* query)
    {
        SearchRequest r { size, flags, user_data, callback, query, UNTOUCHED, 0 };
        std::memcpy(m_bytes + 1, &r, sizeof r);
    }
    [[nodiscard]] std::intptr_t parameter() { return reinterpret_cast<std::intptr_t>(m_bytes + 1); }
    [[nodiscard]] std::int32_t result() const
    {
        std::int32_t result;
        std::memcpy(&result, m_bytes + 1 + offsetof(SearchRequest, result), sizeof result);
        return result;
    }

private:
    alignas(8) unsigned char m_bytes[1 + sizeof(SearchRequest)];
};

struct Answer {
    std::int32_t result;
    Names names;
};

void collect(void* user_data, const char* name) { static_cast<Names*>(user_data)->emplace_back(name); }

class SearchApiTest : public search::testing::SearchHostTest {
protected:
    void SetUp() override
    {
        SearchHostTest::SetUp();
        datarefs.emplace();
        datarefs->alpha.values().scalar = 100;
        ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/api/both", "").has_value());
        ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/api/beta", "").has_value());
        auto made = search::RefRecords::create({});
        (void)made.add(Names { "qvx_test/api/alpha", "qvx_test/api/both", "qvx_test/api/beta",
                               "qvx_test/api/odd\uFFFD" },
                       search::RefSource::File { "/x/names.txt" });
        (void)made.add(Names { "qvx_test/api/withheld" }, search::RefSource::IgnoreList { "/x/qvx_ignore.txt" });
        ASSERT_EQ(made.records().size(), 6u);
        catalogue.emplace(support::Shared<search::RefRecords>::make(std::move(made)));
    }

    Answer send(std::uint32_t size, std::uint32_t flags, const char* query, bool with_callback = true)
    {
        Answer answer;
        Unaligned request(size, flags, &answer.names, with_callback ? collect : nullptr, query);
        perform_search_from_message(request.parameter(), *catalogue);
        answer.result = request.result();
        return answer;
    }

    // Registered once the host runs; gone before it stops.
    struct Datarefs {
        ProgrammableDataref alpha { "qvx_test/api/alpha", da::TYPE_FLOAT };
        ProgrammableDataref both { "qvx_test/api/both", da::TYPE_FLOAT };
        ProgrammableDataref odd { "qvx_test/api/odd\uFFFD", da::TYPE_INT };
        ProgrammableDataref withheld { "qvx_test/api/withheld", da::TYPE_INT };
    };
    std::optional<Datarefs> datarefs;
    std::optional<support::Shared<search::RefRecords>> catalogue;
};

TEST_F(SearchApiTest, RequestsAndTheirAnswers)
{
    // alpha changes by 0.5 %: a change, not a big one.
    (void)(*catalogue->try_borrow())->update_values();
    datarefs->alpha.values().scalar = 100.5;
    ASSERT_EQ((*catalogue->try_borrow())->update_values().size(), 1u);

    const Names all_reported = { "qvx_test/api/alpha", "qvx_test/api/beta", "qvx_test/api/both",
                                 "qvx_test/api/odd\uFFFD" };
    struct Row {
        const char* what;
        std::uint32_t size, flags;
        const char* query;
        bool with_callback;
        std::int32_t result;
        Names names;
    };
    const Row rows[] = {
        { "size 36: -2 fits, nothing else", 36, 0x003, "", true, -2, {} },
        { "size 0: nothing written", 0, 0x003, "", true, UNTOUCHED, {} },
        { "size 41", 41, 0x003, "", true, -2, {} },
        { "flags 0: neither kind", 40, 0x000, "", true, -2, {} },
        { "flags 0x601: both change filters", 40, 0x601, "", true, -2, {} },
        { "a null query", 40, 0x003, nullptr, true, -2, {} },
        { "0x003, empty query: all, withheld counted", 40, 0x003, "", true, 5, all_reported },
        { "0x002 without callback: the count", 40, 0x002, "", false, 2, {} },
        { "0x002", 40, 0x002, "", true, 2, { "qvx_test/api/beta", "qvx_test/api/both" } },
        { "0x001", 40, 0x001, "api", true, 4, { "qvx_test/api/alpha", "qvx_test/api/both", "qvx_test/api/odd\uFFFD" } },
        { "one name of two kinds: one callback", 40, 0x003, "both", true, 1, { "qvx_test/api/both" } },
        { "only withheld: counted, not called", 40, 0x001, "withheld", true, 1, {} },
        { "byte 0xFF searched as U+FFFD", 40, 0x003, "odd\xFF", true, 1, { "qvx_test/api/odd\uFFFD" } },
        { "case-insensitive", 40, 0x003, "ALPHA", true, 1, { "qvx_test/api/alpha" } },
        { "0x100 case-sensitive", 40, 0x103, "ALPHA", true, 0, {} },
        { "plain terms", 40, 0x003, "al.ha", true, 0, {} },
        { "0x800 regex", 40, 0x803, "al.ha", true, 1, { "qvx_test/api/alpha" } },
        { "terms exclude (withheld counted)", 40, 0x003, "api -o", true, 3, { "qvx_test/api/alpha", "qvx_test/api/beta" } },
        { "0x200 changes", 40, 0x201, "", true, 1, { "qvx_test/api/alpha" } },
        { "0x400 big changes", 40, 0x401, "", true, 0, {} },
        { "every bit: both change filters", 40, 0xFFFF'FFFF, "alpha", true, -2, {} },
        { "unknown bits alone ignored", 40, 0xF000'0003, "alpha", true, 1, { "qvx_test/api/alpha" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto answer = send(row.size, row.flags, row.query, row.with_callback);
        EXPECT_EQ(answer.result, row.result);
        EXPECT_EQ(answer.names, row.names);
    }
}

// A request's terms are counted before any is compiled or tried: more than 256 answer -2.
TEST_F(SearchApiTest, TermLimit)
{
    const auto repeated = [](const char* term, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += std::string(term) + " ";
        return text;
    };
    const Names all_api = { "qvx_test/api/alpha", "qvx_test/api/beta", "qvx_test/api/both", "qvx_test/api/odd\uFFFD" };
    struct Row {
        const char* what;
        std::string query;
        std::int32_t result;
        Names names;
    };
    const Row rows[] = {
        { "256 terms", repeated("api", 255) + "-zzz", 5, all_api },
        { "257 terms", repeated("api", 256) + "-zzz", -2, {} },
        { "20,000 exclude terms", repeated("-x", 20000), -2, {} },
        { "lone dashes are no terms", repeated("api", 256) + repeated("-", 100), 5, all_api },
        { "257 regular expressions that do not compile", repeated("(", 257), -2, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto answer = send(40, 0x003, row.query.c_str());
        EXPECT_EQ(answer.result, row.result);
        EXPECT_EQ(answer.names, row.names);
    }
    EXPECT_EQ(simhost::testing::count_of(host->log_text(), "Quorvex:DEBUG - Search request with 257 terms (at most 256): invalid"), 2)
        << host->log_text();
}

// Each callback sends the next request: eight run, the ninth answers -2 at once, and the
// ones running go on to the end. Afterwards a request is served again.
TEST_F(SearchApiTest, NestingLimit)
{
    struct Nest {
        support::Shared<search::RefRecords> catalogue;
        std::vector<std::int32_t> results; // by depth, the innermost first
        // The one name found ("alpha") sends a request one level deeper.
        static void on_name(void* user_data, const char*)
        {
            auto& n = *static_cast<Nest*>(user_data);
            Unaligned nested(40, 0x003, &n, on_name, "alpha");
            perform_search_from_message(nested.parameter(), n.catalogue);
            n.results.push_back(nested.result());
        }
    };
    Nest nest { *catalogue, {} };
    Unaligned outer(40, 0x003, &nest, Nest::on_name, "alpha");
    perform_search_from_message(outer.parameter(), *catalogue);
    EXPECT_EQ(outer.result(), 1);
    const std::vector<std::int32_t> expected = { -2, 1, 1, 1, 1, 1, 1, 1 }; // depths 9 down to 2
    EXPECT_EQ(nest.results, expected);
    EXPECT_TRUE(host->expect_log("Quorvex:DEBUG - Search request nested 9 deep (at most 8): invalid").has_value())
        << host->log_text();
    EXPECT_EQ(send(40, 0x003, "alpha").result, 1) << "the count is back to none running";
}

TEST_F(SearchApiTest, NullRecordIsIgnored)
{
    perform_search_from_message(0, *catalogue);
    EXPECT_TRUE(host->expect_log("Quorvex:DEBUG - Search request without a record: ignored").has_value());
}

// From inside a dataref read of the catalogue's own refresh, another plug-in may send a
// request: the catalogue is held for changing, so the answer is -2, never an abort.
TEST_F(SearchApiTest, CatalogueBeingChangedAnswersInvalid)
{
    const auto held = catalogue->try_borrow_mut();
    ASSERT_TRUE(held.has_value());
    const auto answer = send(40, 0x003, "");
    EXPECT_EQ(answer.result, -2);
    EXPECT_TRUE(answer.names.empty());
    EXPECT_TRUE(host->expect_log("Quorvex:DEBUG - Search request while the catalogue is being changed").has_value());
}

// At its first name the callback searches again, registers a new name and drops the
// catalogue handle the caller passed: none of it needs an access the request still holds,
// the new name stays out of the running answer, and the catalogue outlives the call.
TEST_F(SearchApiTest, CallbackThatReentersTheCatalogue)
{
    struct Reentry {
        std::optional<support::Shared<search::RefRecords>>* holder;
        Names outer;
        std::optional<Answer> inner;
        bool registered = false;
    } reentry { &catalogue, {}, {}, false };
    ProgrammableDataref late("qvx_test/api/late", da::TYPE_FLOAT);

    const SearchCallback callback = [](void* user_data, const char* name) {
        auto& r = *static_cast<Reentry*>(user_data);
        r.outer.emplace_back(name);
        if (r.inner)
            return;
        const auto keep = **r.holder;
        if (auto changing = keep.try_borrow_mut()) {
            (void)(*changing)->add(Names { "qvx_test/api/late" }, search::RefSource::File { "/x/late.txt" });
            r.registered = true;
        }
        r.inner.emplace();
        Unaligned nested(40, 0x001, &r.inner->names, collect, "late");
        perform_search_from_message(nested.parameter(), keep);
        r.inner->result = nested.result();
        r.holder->reset(); // the caller's handle: the call keeps its own
    };
    Unaligned request(40, 0x003, &reentry, callback, "api");
    perform_search_from_message(request.parameter(), *catalogue);

    EXPECT_TRUE(reentry.registered) << "the catalogue was free during the callback";
    ASSERT_TRUE(reentry.inner.has_value());
    EXPECT_EQ(reentry.inner->result, 1);
    EXPECT_EQ(reentry.inner->names, Names { "qvx_test/api/late" });
    EXPECT_EQ(request.result(), 5);
    EXPECT_EQ(reentry.outer, (Names { "qvx_test/api/alpha", "qvx_test/api/beta", "qvx_test/api/both",
                                      "qvx_test/api/odd\uFFFD" }))
        << "the running answer goes on, without the name registered meanwhile";
    EXPECT_FALSE(catalogue.has_value());
}

TEST_F(SearchApiTest, ThrowingCallbackEndsTheAnswer)
{
    struct Row {
        const char* what;
        SearchCallback callback;
        const char* log;
    };
    const Row rows[] = {
        { "a standard exception",
          [](void* user_data, const char* name) {
              collect(user_data, name);
              throw std::runtime_error("sender failed");
          },
          "Quorvex:ERROR - Search request callback failed at \"qvx_test/api/alpha\": sender failed; the rest of the "
          "answer is dropped" },
        { "anything else",
          [](void* user_data, const char* name) {
              collect(user_data, name);
              throw 7;
          },
          "Quorvex:ERROR - Search request callback failed at \"qvx_test/api/alpha\"; the rest" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Names names;
        Unaligned request(40, 0x003, &names, row.callback, "");
        perform_search_from_message(request.parameter(), *catalogue);
        EXPECT_EQ(request.result(), 5) << "written before the callbacks";
        EXPECT_EQ(names, Names { "qvx_test/api/alpha" }) << "no callback after the one that threw";
        EXPECT_TRUE(host->expect_log(row.log).has_value()) << host->log_text();
    }
}

} // namespace
} // namespace qvxplugin::search_api
