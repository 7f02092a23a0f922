// The catalogue through the substitute host: which records a paced pass reads, names that
// are both a dataref and a command, ignore-list names the host does not know yet, the watch
// list, live searches, deprecated names turned into datarefs, and the last-run files.
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/tests/search_fixture.h"
#include "support/testing/unwritable_folder.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace qvxplugin::search::testing {
namespace {

using namespace std::chrono_literals;
using support::Shared;
using Records = std::vector<Shared<RefRecord>>;
using Names = std::vector<std::string>;

// These three helpers dereference the borrow unchecked, so call them only while nothing is
// changing the record. The temporary borrow ends with the full expression, which leaves the record
// free for the catalogue's next call.
bool is_command(const Shared<RefRecord>& r) { return (*r.try_borrow())->value.is_command(); }
bool is_deprecated(const Shared<RefRecord>& r) { return (*r.try_borrow())->value.is_deprecated(); }
float phase_of(const Shared<RefRecord>& r) { return (*r.try_borrow())->phase; }

// Returns a copy, taken while both the record and its state are borrowed, so the result stays
// valid after a later pass. The record has to be a dataref: std::get throws for a command or a
// deprecated name.
DataRefValueData value_of(const Shared<RefRecord>& r)
{
    const auto record = r.try_borrow();
    return (*std::get<RefValue::Dataref>((*record)->value.value).state.try_borrow())->value;
}

std::string read(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are on disk, so the line ends are compared too. A file
    // that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const RefSource FILE_SOURCE = RefSource::File { "/x/names.txt" };

// The names the catalogue keeps packed for searches are those of its records, in order.
void expect_entries_in_step(const RefRecords& catalogue)
{
    // Walks both lists by one index, so an entry left behind or shifted by a removal shows up as a
    // mismatch at its position. `refreshed` must be true exactly for records that are neither
    // commands nor deprecated names, which are the ones a pass can read.
    const auto& list = catalogue.record_list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list.name(list.entry(i)), record_name(list.records()[i])) << i;
        EXPECT_EQ(list.entry(i).command, is_command(list.records()[i])) << i;
        EXPECT_EQ(list.entry(i).refreshed, !is_command(list.records()[i]) && !is_deprecated(list.records()[i])) << i;
        EXPECT_EQ(list.phase(i), phase_of(list.records()[i])) << i;
    }
}

TEST(RefreshCycle, WhichPhasesArePassed)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* what;
        // `last` and `now` are host times in seconds and `rate` is in cycles per second; the
        // phases are places within one cycle, from 0 up to 1.
        float last, now, rate;
        std::vector<float> due, not_due;
    };
    // A time's place in the cycle is the fraction of time x rate. From 10.25 to 10.5 at rate 1 the
    // slice is 0.25 to 0.5 with both ends included; from 10.75 to 11.1 it starts at 0.75, passes
    // the end of the cycle and stops at 0.1. At rate 2, 10.0 and 10.25 become 20 and 20.5, so half
    // a cycle is due after a quarter second. An empty slice, with both times equal, counts as a
    // full cycle.
    const Row rows[] = {
        { "rate 0: every record", 10.25f, 10.5f, 0.0f, { 0.0f, 0.3f, 0.99f }, {} },
        { "a slice", 10.25f, 10.5f, 1.0f, { 0.25f, 0.4f, 0.5f }, { 0.2499f, 0.5001f, 0.0f, 0.9f } },
        { "the cycle wraps", 10.75f, 11.1f, 1.0f, { 0.75f, 0.9f, 0.0f, 0.1f }, { 0.5f, 0.11f, 0.7f } },
        { "twice at one time", 10.5f, 10.5f, 1.0f, { 0.0f, 0.5f, 0.99f }, {} },
        { "rate 2, a quarter second", 10.0f, 10.25f, 2.0f, { 0.0f, 0.3f, 0.5f }, { 0.51f, 0.9f } },
        { "NaN rate: nothing", 10.25f, 10.5f, NaN, {}, { 0.0f, 0.3f, 0.99f } },
        // 3.4e38 x 10 s is beyond float: the place is NaN. The menu shows "Full"; read all.
        { "a huge rate", 10.25f, 10.5f, 3.4e38f, { 0.0f, 0.3f, 0.99f }, {} },
        { "a huge rate from time 0", 0.0f, 10.5f, 3.4e38f, { 0.0f, 0.3f, 0.99f }, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto cycle = RefreshCycle::between(row.last, row.now, row.rate);
        for (const float phase : row.due)
            EXPECT_TRUE(cycle.is_due(phase)) << phase;
        for (const float phase : row.not_due)
            EXPECT_FALSE(cycle.is_due(phase)) << phase;
    }
}

class CatalogueTest : public SearchHostTest {
protected:
    simhost::HostConfig config() override
    {
        auto c = simhost::testing::test_config();
        c.frame_step = 0.25f; // exact sums: passes at 10.25 s, 10.5 s, …
        return c;
    }
};

// Each pass reads the datarefs whose phases lie in the slice of the cycle since the last
// pass; every value changes before each pass, so "changed" is "read".
TEST_F(CatalogueTest, PacedPassReadsTheDueDatarefs)
{
    std::vector<std::unique_ptr<ProgrammableDataref>> datarefs;
    Names names;
    for (int i = 0; i < 60; ++i) {
        names.push_back("qvx_test/paced/" + std::to_string(i));
        datarefs.push_back(std::make_unique<ProgrammableDataref>(names.back().c_str(), da::TYPE_FLOAT));
    }
    auto catalogue = RefRecords::create({});
    const auto records = catalogue.add(names, FILE_SOURCE);
    // The expectations below compare against the complete list of names in order, so a record
    // missing here would make the later failures misleading.
    ASSERT_EQ(records.size(), names.size());
    const auto bump = [&] {
        for (auto& d : datarefs)
            d->values().scalar += 1;
    };
    // Works out the expected names from the records' own phases, without RefreshCycle, so the test
    // does not check the code against itself. With `to` above `from` a phase must lie between
    // them; otherwise the slice wraps, so 0.75 to 0.1 takes phases from 0.75 up and from 0.1 down.
    // The order of adding is kept because the results are compared as lists.
    const auto due = [&](float from, float to) {
        Names expected;
        for (const auto& r : records) {
            const float p = phase_of(r);
            if (to > from ? (from <= p && p <= to) : (p >= from || p <= to))
                expected.push_back(record_name(r));
        }
        return expected;
    };

    catalogue.set_update_rate(1.0f);
    // 41 frames of 0.25 s give 10.25 s. Ten whole cycles lie behind that time, yet the first pass
    // is expected to cover just the phases from 0 to 0.25.
    host->run_frames(41);
    ASSERT_EQ(host->elapsed_time(), 10.25f);
    bump();
    EXPECT_EQ(names_of(catalogue.update_values()), due(0.0f, 0.25f));
    // One more frame moves the time to 10.5 s. The slice starts where the last one ended, and a
    // phase of exactly 0.25 belongs to both passes.
    host->run_frames(1);
    bump();
    EXPECT_EQ(names_of(catalogue.update_values()), due(0.25f, 0.5f));
    bump();
    EXPECT_EQ(names_of(catalogue.update_values()), names) << "no time passed: every record";

    struct Row {
        const char* what;
        float rate;
        bool all;
    };
    // The largest float times a time above 10 s overflows, which must end in a full read and not
    // in an empty one. A NaN rate is the opposite case and reads nothing.
    const Row rows[] = {
        { "rate 0", 0.0f, true },
        { "a huge rate", std::numeric_limits<float>::max(), true },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        catalogue.set_update_rate(row.rate);
        // Time has to move for every row: a second pass at the same time is a case of its own, in
        // which the rate of the row would not be what decides.
        host->run_frames(1);
        bump();
        EXPECT_EQ(catalogue.update_values().size(), row.all ? names.size() : 0u);
    }
    EXPECT_EQ(signal_handler::CURRENT_UPDATE_VALUE.flag.load(), 0u) << "the read mark is cleared after a pass";
}

// The pass finds its due records from phases kept beside the names: once records before
// them are gone, each dataref is still read by its own phase.
TEST_F(CatalogueTest, APassAfterRemovalsReadsByEachRecordsOwnPhase)
{
    // The ten names of this source are added first and the host has no datarefs for them. Loading
    // the deprecated names therefore removes the ten records at the front and shifts the other
    // forty down by ten places.
    const RefSource deprecation = RefSource::DeprecatedDatarefList { "/x/DataRefs.txt" };
    Names gone;
    for (int i = 0; i < 10; ++i)
        gone.push_back("qvx_test/gone/" + std::to_string(i));
    std::vector<std::unique_ptr<ProgrammableDataref>> datarefs;
    Names names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("qvx_test/kept/" + std::to_string(i));
        datarefs.push_back(std::make_unique<ProgrammableDataref>(names.back().c_str(), da::TYPE_FLOAT));
    }
    auto catalogue = RefRecords::create({});
    (void)catalogue.add(gone, deprecation);
    const auto records = catalogue.add(names, FILE_SOURCE);
    catalogue.load_deprecated_datarefs(); // the host knows none of the deprecated names
    // Checks the ground for the pass: the ten are gone and the rest kept their order. The record
    // once at index 10 is now at index 0, and phases not moved along with the records would judge
    // it by the phase of a removed one.
    ASSERT_EQ(names_of(catalogue.records()), names);
    expect_entries_in_step(catalogue);

    catalogue.set_update_rate(1.0f);
    host->run_frames(41);
    ASSERT_EQ(host->elapsed_time(), 10.25f);
    for (auto& d : datarefs)
        d->values().scalar += 1;
    // At 10.25 s and rate 1 the first pass covers phases 0 to 0.25, so the upper bound alone
    // selects the expected records.
    Names expected;
    for (const auto& r : records)
        if (phase_of(r) <= 0.25f)
            expected.push_back(record_name(r));
    EXPECT_EQ(names_of(catalogue.update_values()), expected);
}

TEST_F(CatalogueTest, BothKindsOfOneName)
{
    ProgrammableDataref dataref("qvx_test/both", da::TYPE_FLOAT);
    ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/both", "Both kinds").has_value());
    auto catalogue = RefRecords::create({});

    // The name is wrapped in a space and a tab in front and an ideographic space and a space
    // behind, so trimming has to handle white space beyond ASCII. One name the host knows as both
    // kinds makes two records.
    const auto made = catalogue.add(Names { " \tqvx_test/both\u3000 " }, FILE_SOURCE);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(names_of(made), (Names { "qvx_test/both", "qvx_test/both" })) << "trimmed";
    EXPECT_FALSE(is_command(made[0])) << "the dataref first";
    EXPECT_TRUE(is_command(made[1]));
    EXPECT_TRUE(catalogue.find("qvx_test/both")->same_as(made[1])) << "the name gives the command";

    const RefSource other = RefSource::UserMessage { xplm_zq::xplm::plugin::Plugin(7) };
    // A name already known makes no new record, so the returned list is empty, but the new source
    // is still noted against the existing one.
    EXPECT_TRUE(catalogue.add(Names { "qvx_test/both" }, other).empty());
    EXPECT_EQ(catalogue.records().size(), 2u);
    EXPECT_TRUE(catalogue.by_source().at(other).at("qvx_test/both").same_as(made[1]))
        << "a later source goes to the command";
    // The sources do not come back in the order of adding: the user message came second and is
    // listed first.
    EXPECT_EQ(catalogue.sources_of("qvx_test/both"), (std::vector<RefSource> { other, FILE_SOURCE }));

    // A search lists the name once, as its dataref; one for commands, as its command.
    expect_entries_in_step(catalogue);
    // Default parameters let both kinds through, so the single result comes from merging the two
    // records of one name and not from a filter.
    auto results = SearchResults::create(SearchParams {}, catalogue.record_list());
    ASSERT_EQ((*results.try_borrow())->results().size(), 1u);
    EXPECT_TRUE((*results.try_borrow())->results()[0].same_as(made[0]));
    SearchParams commands;
    // With datarefs filtered out, the merge must not hide the command behind a dataref that is
    // itself no match.
    commands.datarefs_commands = CommandDatarefFilterType::Command;
    results = SearchResults::create(commands, catalogue.record_list());
    ASSERT_EQ((*results.try_borrow())->results().size(), 1u);
    EXPECT_TRUE((*results.try_borrow())->results()[0].same_as(made[1]));
}

TEST_F(CatalogueTest, IgnoreListNamesWaitForTheHost)
{
    // Follows a parked name: an ignore list gives a name the host does not know, no record is
    // made, and the catalogue remembers the source. Whichever later call first finds the name
    // known to the host makes the record, and the remembered source decides that its value is
    // withheld.
    const RefSource ignore_list = RefSource::IgnoreList { "/x/qvx_ignore.txt" };
    auto catalogue = RefRecords::create({});
    EXPECT_TRUE(catalogue.add(Names { "qvx_test/later" }, ignore_list).empty()) << "parked";
    EXPECT_TRUE(catalogue.add(Names { "qvx_test/later" }, FILE_SOURCE).empty()) << "still unknown";

    ProgrammableDataref later("qvx_test/later", da::TYPE_FLOAT);
    // A real value of 3 lets the check below tell a withheld value from one that was read.
    later.values().scalar = 3;
    const auto made = catalogue.add(Names { "qvx_test/later" }, FILE_SOURCE);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(value_of(made[0]), DataRefValueData { DataRefValueData::Ignored {} })
        << "withheld, though another source brought it";
    // The parked source is listed although its own call made no record. The file source named the
    // dataref twice and appears once.
    EXPECT_EQ(catalogue.sources_of("qvx_test/later"), (std::vector<RefSource> { ignore_list, FILE_SOURCE }));

    // Known to the host at once: made with its value withheld.
    const auto withheld = catalogue.add(Names { "simhost/fixture/int" }, ignore_list);
    ASSERT_EQ(withheld.size(), 1u);
    EXPECT_EQ(value_of(withheld[0]), DataRefValueData { DataRefValueData::Ignored {} });

    // The host's own list attaches a parked source the same way.
    EXPECT_TRUE(catalogue.add(Names { "qvx_test/listed" }, RefSource::IgnoreBuiltin {}).empty());
    // Registered after the name was parked, so this time the record is made from the host's handle
    // and not by looking up a name.
    ProgrammableDataref listed("qvx_test/listed", da::TYPE_INT);
    const auto from_host = catalogue.add_datarefs(std::vector { listed.dataref() }, RefSource::XplaneNotification {});
    ASSERT_EQ(from_host.size(), 1u);
    EXPECT_EQ(value_of(from_host[0]), DataRefValueData { DataRefValueData::Ignored {} });
    EXPECT_EQ(catalogue.sources_of("qvx_test/listed"),
              (std::vector<RefSource> { RefSource::IgnoreBuiltin {}, RefSource::XplaneNotification {} }));
    // An empty return means no new record, not that nothing happened: the file source is added as
    // the third one, after the parked list and the host's notification.
    EXPECT_TRUE(catalogue.add_datarefs(std::vector { listed.dataref() }, FILE_SOURCE).empty()) << "known by now";
    EXPECT_EQ(catalogue.sources_of("qvx_test/listed").size(), 3u);
}

// Counts occurrences, because a plain containment check could not tell a log line written once
// from one written twice.
std::size_t count_in(const std::string& text, std::string_view part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A batch taken in one entry per call (the budget is spent at once) leaves the catalogue as
// one whole call does, and says "Done adding" once, with the batch's totals.
TEST_F(CatalogueTest, ABatchTakenInPartsEndsAsAWholeOne)
{
    ProgrammableDataref both("qvx_test/both", da::TYPE_FLOAT);
    ProgrammableDataref plain("qvx_test/plain", da::TYPE_INT);
    ProgrammableDataref listed("qvx_test/listed", da::TYPE_INT);
    ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/both", "").has_value());
    ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/command", "").has_value());
    // Covers the outcomes a name can have. The first gives a dataref and a command, the second a
    // command, the third nothing, the fourth a dataref, and the fifth, once trimmed, meets the
    // fourth again. That makes 5 candidates, 2 new datarefs, 2 new commands and 1 existing; the
    // unknown name is in none of these totals.
    const Names names { "qvx_test/both", "qvx_test/command", "qvx_test/unknown", "qvx_test/plain", " qvx_test/plain" };
    // `plain` is already known from the names and appears twice, so this batch ends as 1 new and 2
    // existing.
    const std::vector handles { plain.dataref(), listed.dataref(), plain.dataref() };
    const RefSource host_list = RefSource::XplaneNotification {};

    // Holds names and sources, not handles: the two runs build separate catalogues, so their
    // records could not be the same objects.
    struct Outcome {
        Names records;
        std::vector<std::vector<RefSource>> sources;
        Names watched;
        std::string log;
    };
    const auto outcome_of = [&](RefRecords& catalogue, const std::string& log) {
        Outcome o { names_of(catalogue.records()), {}, names_of(catalogue.watch_list()), log };
        for (const char* name : { "qvx_test/both", "qvx_test/plain", "qvx_test/listed" })
            o.sources.push_back(catalogue.sources_of(name));
        return o;
    };
    const auto run = [&](bool in_parts) {
        // The host's log keeps growing across both runs. Cutting it at this length leaves each run
        // with its own lines, so that a count of one means once per run.
        const std::size_t before = host->log_text().size();
        auto catalogue = RefRecords::create({ "qvx_test/plain", "qvx_test/listed" });
        int calls = 0;
        if (in_parts) {
            // The progress objects live outside the loops because they carry a batch's place and
            // totals from one call to the next. The two batches need one each.
            AddProgress names_progress, handles_progress;
            for (bool done = false; !done; ++calls) {
                support::TimeBudget spent(std::chrono::nanoseconds(0), 1);
                done = catalogue.add_part(names, FILE_SOURCE, names_progress, spent);
            }
            for (bool done = false; !done; ++calls) {
                support::TimeBudget spent(std::chrono::nanoseconds(0), 1);
                done = catalogue.add_datarefs_part(handles, host_list, handles_progress, spent);
            }
            // 5 names and 3 handles make 8 calls. A call must therefore take one entry even when
            // its budget is already spent, or the loops would not end, and the call that takes the
            // last entry must itself report that the batch is done.
            EXPECT_EQ(calls, static_cast<int>(names.size() + handles.size())) << "one entry per call";
        } else {
            (void)catalogue.add(names, FILE_SOURCE);
            (void)catalogue.add_datarefs(handles, host_list);
        }
        return outcome_of(catalogue, host->log_text().substr(before));
    };
    const Outcome whole = run(false);
    const Outcome parts = run(true);
    EXPECT_EQ(parts.records, whole.records);
    EXPECT_EQ(parts.sources, whole.sources);
    EXPECT_EQ(parts.watched, whole.watched);
    for (const std::string line :
         { "Adding datarefs for source File(\"/x/names.txt\"): 5 candidates\n",
           "Done adding 2 new datarefs, 2 new commands and 1 existing datarefs/commands for source: "
           "File(\"/x/names.txt\")\n",
           "Adding 3 datarefs from source ", "Done adding 1 new and 2 existing datarefs for source: " }) {
        SCOPED_TRACE(line);
        EXPECT_EQ(count_in(whole.log, line), 1u) << whole.log;
        EXPECT_EQ(count_in(parts.log, line), 1u) << parts.log;
    }
}

// A dataref whose int read accessor throws while armed, as another plug-in's may; registered
// straight with the host, past the wrappers' own barrier.
class ThrowingDataref {
public:
    // The registration is for a read-only int: the one callback given is the int reader, and the
    // flag's address is its reference value. An accessor armed from the start fails when its
    // record is made; one armed later fails in a refresh.
    explicit ThrowingDataref(const char* name, bool armed = true)
        : m_armed(std::make_unique<bool>(armed))
        , m_ref(XPLMRegisterDataAccessor(name, xplmType_Int, 0, &read, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m_armed.get(),
                                         nullptr))
    {
    }
    // The destructor body runs before the members are destroyed, so the host lets go of the
    // accessor while the flag it points to still exists.
    ~ThrowingDataref() { XPLMUnregisterDataAccessor(m_ref); }
    // A copy would unregister the same accessor a second time.
    ThrowingDataref(const ThrowingDataref&) = delete;
    ThrowingDataref& operator=(const ThrowingDataref&) = delete;
    [[nodiscard]] da::DataRef dataref() const { return da::DataRef(m_ref); }
    void arm() { *m_armed = true; }

private:
    static int read(void* armed)
    {
        if (*static_cast<bool*>(armed))
            throw std::runtime_error("accessor failed");
        return 0;
    }
    // On the heap so that the address handed to the host does not depend on where this object
    // lies. It is declared before `m_ref`, whose initializer already uses it.
    std::unique_ptr<bool> m_armed;
    XPLMDataRef m_ref;
};

TEST_F(CatalogueTest, AThrowingReadFailsThatRecordAlone)
{
    ProgrammableDataref before("qvx_test/before", da::TYPE_FLOAT);
    // The failing dataref stands between two good ones, so the checks show both that earlier
    // records are kept and that the batch goes on after the failure.
    ThrowingDataref throws("qvx_test/throws");
    ProgrammableDataref after("qvx_test/after", da::TYPE_INT);
    const std::string failed = "Quorvex:ERROR - Error creating dataref from info: Reading qvx_test/throws failed: "
                               "accessor failed\n";
    // Reads the log afresh at each call. The log covers both blocks below, which is why the count
    // goes from 1 to 2.
    const auto times_failed = [&] { return count_in(host->log_text(), failed); };
    {
        auto catalogue = RefRecords::create({});
        const auto made = catalogue.add(Names { "qvx_test/before", "qvx_test/throws", "qvx_test/after" }, FILE_SOURCE);
        EXPECT_EQ(names_of(made), (Names { "qvx_test/before", "qvx_test/after" }));
        EXPECT_EQ(times_failed(), 1u) << host->log_text();
    }
    {
        auto catalogue = RefRecords::create({});
        // The same three datarefs by handle, in a new catalogue that knows none of them, since
        // adding by name and adding by handle are separate entry points.
        const auto made = catalogue.add_datarefs(std::vector { before.dataref(), throws.dataref(), after.dataref() },
                                                 RefSource::XplaneNotification {});
        EXPECT_EQ(names_of(made), (Names { "qvx_test/before", "qvx_test/after" }));
        EXPECT_EQ(times_failed(), 2u) << host->log_text();
    }
    EXPECT_EQ(signal_handler::CURRENT_UPDATE_VALUE.flag.load(), 0u) << "the read mark is cleared";
}

// An accessor that starts throwing later fails its own reads in the paced refresh; the
// others are still read in the same pass.
TEST_F(CatalogueTest, AThrowingReadInTheRefreshSkipsThatRecordAlone)
{
    ProgrammableDataref before("qvx_test/before", da::TYPE_FLOAT);
    // Not armed yet, so the first read succeeds and a record exists for the refresh to fail on.
    ThrowingDataref later("qvx_test/later", false);
    ProgrammableDataref after("qvx_test/after", da::TYPE_INT);
    auto catalogue = RefRecords::create({});
    ASSERT_EQ(catalogue.add(Names { "qvx_test/before", "qvx_test/later", "qvx_test/after" }, FILE_SOURCE).size(), 3u);
    later.arm();
    // The pass returns records whose values changed, so both neighbours need a new value to prove
    // that they were read.
    before.values().scalar = 1;
    after.values().scalar = 2;
    EXPECT_EQ(names_of(catalogue.update_values()), (Names { "qvx_test/before", "qvx_test/after" }));
    // A failed read in a refresh is a DEBUG line, unlike the ERROR line for a record that could
    // not be made, and the record stays in the catalogue for later passes.
    EXPECT_TRUE(host->log_contains("Quorvex:DEBUG - Reading qvx_test/later failed: accessor failed; not read this pass\n"))
        << host->log_text();
    EXPECT_EQ(signal_handler::CURRENT_UPDATE_VALUE.flag.load(), 0u);
}

TEST_F(CatalogueTest, WatchListAndItsGeneration)
{
    ProgrammableDataref both("qvx_test/both", da::TYPE_FLOAT);
    ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/both", "").has_value());
    ProgrammableDataref listed("qvx_test/listed", da::TYPE_INT);
    // The names to watch are given before any record exists. They wait as pending until a record
    // of that name is made, and waiting does not count as a change.
    auto catalogue = RefRecords::create({ "qvx_test/both", "qvx_test/listed", "qvx_test/not_yet" });
    EXPECT_EQ(catalogue.watch_list_changes(), 0u);

    const auto made = catalogue.add(Names { "qvx_test/both" }, FILE_SOURCE);
    ASSERT_EQ(made.size(), 2u);
    ASSERT_EQ(catalogue.watch_list().size(), 2u);
    EXPECT_TRUE(catalogue.watch_list()[0].same_as(made[0])) << "the dataref first";
    EXPECT_TRUE(catalogue.watch_list()[1].same_as(made[1]));
    // The counter goes up once per record entering the list, so one name with both kinds raises it
    // by two.
    EXPECT_EQ(catalogue.watch_list_changes(), 2u);

    const auto from_host = catalogue.add_datarefs(std::vector { listed.dataref() }, RefSource::XplaneNotification {});
    EXPECT_EQ(catalogue.watch_list().size(), 3u);
    EXPECT_EQ(catalogue.watch_list_changes(), 3u);
    EXPECT_EQ(catalogue.watch_pending().size(), 1u);
    EXPECT_TRUE(catalogue.watch_pending().contains("qvx_test/not_yet"));

    // A name met again watches nothing more.
    (void)catalogue.add(Names { "qvx_test/both" }, RefSource::Quorvex {});
    EXPECT_EQ(catalogue.watch_list_changes(), 3u);

    // The record itself first, then another of its name.
    EXPECT_TRUE(catalogue.unwatch(made[1]));
    ASSERT_EQ(catalogue.watch_list().size(), 2u);
    EXPECT_TRUE(catalogue.watch_list()[0].same_as(made[0]));
    EXPECT_TRUE(catalogue.unwatch(made[1]));
    EXPECT_FALSE(catalogue.unwatch(made[1]));
    // Watching a record that is already in the list adds it again. The counter was at 3, two
    // removals took effect and this is one addition, which gives 6.
    catalogue.watch(from_host[0]);
    EXPECT_EQ(catalogue.watch_list_changes(), 6u);
    EXPECT_EQ(names_of(catalogue.watch_list()), (Names { "qvx_test/listed", "qvx_test/listed" }));
}

TEST_F(CatalogueTest, LiveSearches)
{
    ProgrammableDataref ticking("qvx_test/search/ticking", da::TYPE_FLOAT);
    ProgrammableDataref steady("qvx_test/search/steady", da::TYPE_FLOAT);
    ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/search/command", "").has_value());
    auto catalogue = RefRecords::create({});
    (void)catalogue.add(Names { "qvx_test/search/ticking", "qvx_test/search/steady" }, FILE_SOURCE);

    SearchParams everything;
    everything.set_search_terms("qvx_test/search");
    // A copy, so both searches have the same terms and differ in the change filter alone.
    SearchParams recent = everything;
    recent.change_filter = ChangeFilterType::AllChanges;
    auto all = SearchResults::create(everything, catalogue.records());
    auto changing = SearchResults::create(recent, catalogue.records());
    auto dropped = SearchResults::create(everything, catalogue.records());
    catalogue.track_search(all);
    catalogue.track_search(changing);
    catalogue.track_search(dropped);
    // Replacing the handle releases the tracked set. The catalogue must not keep it alive, and the
    // count after the next update shows whether it did.
    dropped = SearchResults::create(everything, {}); // the owner lets go of the tracked one
    // Making a record and reading its first value does not count as a change.
    EXPECT_EQ(names_of((*changing.try_borrow())->results()), Names {});

    (void)catalogue.add(Names { "qvx_test/search/command" }, FILE_SOURCE);
    ticking.values().scalar = 1;
    // The pass has to run first, because its list of changed records is what moves them into
    // change-filtered searches. The same update also brings in the command added after the
    // searches were made.
    catalogue.update_search(catalogue.update_values());
    EXPECT_EQ(catalogue.live_search_count(), 2u) << "the dropped search is gone";
    // The results are in name order, although the command was added last and `ticking` first.
    EXPECT_EQ(names_of((*all.try_borrow())->results()),
              (Names { "qvx_test/search/command", "qvx_test/search/steady", "qvx_test/search/ticking" }));
    // `steady` was read without a change, and the new command has not run, so neither belongs
    // here.
    EXPECT_EQ(names_of((*changing.try_borrow())->results()), Names { "qvx_test/search/ticking" });

    // A command that runs enters a change-filtered search, though no pass reads it.
    ASSERT_TRUE(host->command_once("qvx_test/search/command").has_value());
    catalogue.update_search(catalogue.update_values());
    EXPECT_EQ(names_of((*changing.try_borrow())->results()),
              (Names { "qvx_test/search/command", "qvx_test/search/ticking" }));
}

TEST_F(CatalogueTest, DeprecatedNamesBecomeDatarefs)
{
    const RefSource deprecation = RefSource::DeprecatedDatarefList { "/x/DataRefs.txt" };
    ProgrammableDataref old("qvx_test/old", da::TYPE_INT);
    old.values().scalar = 5;
    // The watched name lets the test follow the watch entry from the deprecated record to the
    // dataref that replaces it.
    auto catalogue = RefRecords::create({ "qvx_test/old" });
    (void)catalogue.add(Names { "qvx_test/old", "qvx_test/gone" }, deprecation);
    (void)catalogue.add(Names { "qvx_test/old" }, FILE_SOURCE);
    ASSERT_EQ(catalogue.records().size(), 2u);
    EXPECT_TRUE(is_deprecated(catalogue.records()[0])) << "never looked up";
    // The deprecated record already satisfies the pending name, so it is watched before it becomes
    // a dataref.
    EXPECT_EQ(catalogue.watch_list_changes(), 1u);
    auto all = SearchResults::create(SearchParams {}, catalogue.records());
    SearchParams recent;
    recent.change_filter = ChangeFilterType::BigChanges;
    auto changed = SearchResults::create(recent, catalogue.records());
    catalogue.track_search(all);
    catalogue.track_search(changed);

    // Taken before the conversion, so a stamp made during it cannot be earlier than this.
    const Instant before = Clock::now();
    // Looks up both names. The host knows `old`, whose record is replaced by a new dataref record,
    // and does not know `gone`, whose record is removed with an error line.
    catalogue.load_deprecated_datarefs();
    EXPECT_TRUE(host->log_contains("Quorvex:ERROR - Unable to create dataref from name: qvx_test/gone\n"));
    ASSERT_EQ(catalogue.records().size(), 1u);
    const auto record = catalogue.records()[0];
    // One record was removed and one replaced, so the packed names, flags and phases have to match
    // the new list again.
    expect_entries_in_step(catalogue);
    const auto fresh = SearchResults::create(SearchParams {}, catalogue.record_list());
    ASSERT_EQ((*fresh.try_borrow())->results().size(), 1u);
    EXPECT_TRUE((*fresh.try_borrow())->results()[0].same_as(record));
    EXPECT_FALSE(is_deprecated(record));
    EXPECT_EQ(value_of(record), DataRefValueData { 5 });
    EXPECT_TRUE(catalogue.find("qvx_test/old")->same_as(record));
    EXPECT_FALSE(catalogue.find("qvx_test/gone").has_value());
    EXPECT_EQ(catalogue.sources_of("qvx_test/old"), (std::vector<RefSource> { deprecation, FILE_SOURCE }))
        << "the old sources, not the override";
    ASSERT_EQ(catalogue.watch_list().size(), 1u);
    EXPECT_TRUE(catalogue.watch_list()[0].same_as(record));
    // The counter was at 1; the old record leaving the watch list and the new one entering it make
    // 3.
    EXPECT_EQ(catalogue.watch_list_changes(), 3u);
    {
        // The block ends both borrows before the next update, which needs the record again. A
        // missing stamp becomes the clock's epoch and so fails the comparison.
        const auto r = record.try_borrow();
        const auto state = std::get<RefValue::Dataref>((*r)->value.value).state.try_borrow();
        EXPECT_GE((*state)->last_big_change.value_or(Instant {}), before) << "stamped as just changed";
    }
    EXPECT_EQ(names_of((*all.try_borrow())->results()), Names {}) << "both removed until the next update";

    // The list of changed records is empty on purpose: the new record must enter the searches
    // because it is new, and the change-filtered one because of its stamp.
    catalogue.update_search({});
    ASSERT_EQ((*all.try_borrow())->results().size(), 1u);
    EXPECT_TRUE((*all.try_borrow())->results()[0].same_as(record));
    EXPECT_EQ(names_of((*changed.try_borrow())->results()), Names { "qvx_test/old" });
}

TEST_F(CatalogueTest, DeprecatedNamesThatAnIgnoreListGaveStayWithheld)
{
    const RefSource deprecation = RefSource::DeprecatedDatarefList { "/x/DataRefs.txt" };
    auto catalogue = RefRecords::create({});
    const Names names { "qvx_test/old_listed", "qvx_test/never_known" };
    (void)catalogue.add(names, RefSource::IgnoreBuiltin {}); // parked: the host knows neither
    (void)catalogue.add(names, deprecation);
    // Names that are parked still get deprecated records, since that source makes them without
    // asking the host.
    ASSERT_EQ(catalogue.records().size(), 2u);
    // Just one of the two names becomes known to the host, so the load below meets both outcomes.
    ProgrammableDataref known("qvx_test/old_listed", da::TYPE_INT);

    catalogue.load_deprecated_datarefs();
    ASSERT_EQ(names_of(catalogue.records()), Names { "qvx_test/old_listed" });
    EXPECT_EQ(value_of(catalogue.records()[0]), DataRefValueData { DataRefValueData::Ignored {} });
    EXPECT_EQ(catalogue.sources_of("qvx_test/old_listed"),
              (std::vector<RefSource> { RefSource::IgnoreBuiltin {}, deprecation }));
    EXPECT_FALSE(host->log_contains("Unable to create dataref from name")) << "the unknown one is parked again";
    // The second name is parked once more, so when the host learns it and another source brings
    // it, its value is still withheld.
    ProgrammableDataref later("qvx_test/never_known", da::TYPE_INT);
    const auto made = catalogue.add(Names { "qvx_test/never_known" }, FILE_SOURCE);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(value_of(made[0]), DataRefValueData { DataRefValueData::Ignored {} });
}

TEST_F(CatalogueTest, LastRunFiles)
{
    const auto folder = simhost::testing::test_folder() / "preferences";
    std::filesystem::create_directories(folder);
    const auto datarefs = folder / "qvx_last_run_datarefs.txt";
    const auto commands = folder / "qvx_last_run_commandrefs.txt";
    {
        // With nothing to save, the call still has to succeed and leave both files empty.
        const auto empty = RefRecords::create({});
        ASSERT_TRUE(empty.save_to_file(datarefs, commands).has_value());
        EXPECT_EQ(read(datarefs), "");
        EXPECT_EQ(read(commands), "");
    }

    ProgrammableDataref upper("qvx_test/B_upper", da::TYPE_FLOAT);
    ProgrammableDataref both("qvx_test/both", da::TYPE_FLOAT);
    ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/both", "").has_value());
    ASSERT_TRUE(xplm_zq::xplm::command::CommandRef::create("qvx_test/a_command", "").has_value());
    auto catalogue = RefRecords::create({});
    (void)catalogue.add(Names { "qvx_test/both", "qvx_test/a_command", "qvx_test/B_upper" }, FILE_SOURCE);
    (void)catalogue.add(Names { "qvx_test/a_deprecated" },
                        RefSource::DeprecatedDatarefList { "/x/DataRefs.txt" });
    // Names no line can hold: read back, each would be two names, or one cut short.
    std::vector<std::unique_ptr<ProgrammableDataref>> broken;
    // Each name holds a different line break: line feed, carriage return, form feed, next line,
    // line separator and paragraph separator.
    for (const char* name : { "qvx_test/line\nfeed", "qvx_test/carriage\rreturn", "qvx_test/form\ffeed",
                              "qvx_test/next\u0085line", "qvx_test/line\u2028separator", "qvx_test/para\u2029graph" })
        broken.push_back(std::make_unique<ProgrammableDataref>(name, da::TYPE_INT));
    std::vector<da::DataRef> handles;
    for (const auto& d : broken)
        handles.push_back(d->dataref());
    // They are added by handle, and all of them must become records. Otherwise their absence from
    // the file would prove nothing about the saving.
    ASSERT_EQ(catalogue.add_datarefs(handles, RefSource::XplaneNotification {}).size(), broken.size());
    ASSERT_TRUE(catalogue.save_to_file(datarefs, commands).has_value());
    // By bytes: upper-case B before lower-case a.
    EXPECT_EQ(read(datarefs), "qvx_test/B_upper\nqvx_test/a_deprecated\nqvx_test/both\n");
    EXPECT_EQ(read(commands), "qvx_test/a_command\nqvx_test/both\n");

    // A folder that takes no new file: both files are written in place, as a plain save would.
    (void)catalogue.add(Names { "simhost/fixture/int" }, FILE_SOURCE);
    // The record added just before makes the expected dataref file differ from the one already
    // there, so a save that silently wrote nothing would be noticed.
    support::testing::UnwritableFolder unwritable(folder);
    // Where the folder cannot be made unwritable this ends the test as skipped; the checks above
    // have already run by then.
    if (!unwritable)
        GTEST_SKIP() << unwritable.why_not();
    const auto saved = catalogue.save_to_file(datarefs, commands);
    // Released before the assertions, because a failed ASSERT leaves the test at once and the
    // files are read back below.
    unwritable.release();
    ASSERT_TRUE(saved.has_value()) << saved.error().full();
    EXPECT_EQ(read(datarefs), "qvx_test/B_upper\nqvx_test/a_deprecated\nqvx_test/both\nsimhost/fixture/int\n");
    EXPECT_EQ(read(commands), "qvx_test/a_command\nqvx_test/both\n");
}

} // namespace
} // namespace qvxplugin::search::testing
