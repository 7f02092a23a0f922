// Records and values read through the substitute host: which type a dataref is read as,
// when a change is a change and when it is big, short and odd reads from the host, withheld
// and deprecated values, and the record order.
#include "qvxplugin/search/lower_case.h"
#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/tests/search_fixture.h"

#include <cmath>
#include <limits>

namespace qvxplugin::search::testing {
namespace {

using V = DataRefValueData;

// The borrow taken here is moved into the caller's `hold`, so the returned reference is good only
// while `hold` keeps it. The record must hold a dataref, since std::get throws for another kind,
// and its state must be free to borrow.
const DatarefState& state_of(const RefRecord& record, std::optional<support::Ref<DatarefState>>& hold)
{
    hold.emplace(std::move(*std::get<RefValue::Dataref>(record.value.value).state.try_borrow()));
    return **hold;
}

// Returns a copy, made before the local borrow ends, so callers can go straight on to update_value
// without holding the state.
V value_of(const RefRecord& record)
{
    std::optional<support::Ref<DatarefState>> hold;
    return state_of(record, hold).value;
}

class RecordsTest : public SearchHostTest { };

TEST_F(RecordsTest, TypePrecedenceOfFirstReads)
{
    // The scalar and the array get different values, so the value found in the record tells which
    // of the two was read.
    ProgrammableDataref int_and_floats("qvx_test/int_and_float_array", da::TYPE_INT | da::TYPE_FLOAT_ARRAY);
    int_and_floats.values().scalar = -4;
    int_and_floats.values().floats = { 9.0f };
    // The int array is left empty. An expected { 1, 2 } therefore shows that the float array wins
    // over both the int array and the data bytes.
    ProgrammableDataref arrays_and_data("qvx_test/arrays_and_data",
                                        da::TYPE_INT_ARRAY | da::TYPE_FLOAT_ARRAY | da::TYPE_DATA);
    arrays_and_data.values().floats = { 1.0f, 2.0f };

    struct Row {
        const char* name;
        V expected;
    };
    // The type of each literal matters as much as its number: 1.5f expects a float and 2.25 a
    // double. The bytes row expects all 16 bytes, seven letters and nine zeros, so the data is not
    // cut at the first zero.
    const Row rows[] = {
        { "simhost/fixture/int", V { 42 } },
        { "simhost/fixture/float", V { 1.5f } },
        { "simhost/fixture/double", V { 2.25 } },
        { "simhost/fixture/float_double", V { 3.5 } }, // float and double: the double
        { "qvx_test/int_and_float_array", V { -4 } },  // a scalar before an array
        { "qvx_test/arrays_and_data", V { std::vector<float> { 1.0f, 2.0f } } },
        { "simhost/fixture/int_array", V { std::vector<std::int32_t> { 1, 2, 3, 4, 5, 6, 7, 8 } } },
        { "simhost/fixture/float_array", V { std::vector<float> { 0.5f, 1.5f, 2.5f, 3.5f } } },
        { "simhost/fixture/empty_array", V { std::vector<std::int32_t> {} } },
        { "simhost/fixture/growing_array", V { std::vector<float> { 0.0f } } },
        { "simhost/fixture/bytes",
          V { std::vector<std::uint8_t> { 's', 'i', 'm', 'h', 'o', 's', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto record = RefRecord::make_dataref_from_name(row.name, RefSource::XplaneNotification {});
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->name, row.name);
        EXPECT_EQ(value_of(*record), row.expected);
        std::optional<support::Ref<DatarefState>> hold;
        // A first read has nothing earlier to compare with, so it leaves no change time.
        EXPECT_FALSE(state_of(*record, hold).last_change.has_value());
        EXPECT_GE(record->phase, 0.0f);
        EXPECT_LT(record->phase, 1.0f);
        // 16777216 is 2^24, and scaling a float by a power of two here is exact, so a fraction
        // left over means a finer step. A phase of 0.5 gives 8388608 and passes; 2^-25 would give
        // 0.5 and fail.
        EXPECT_EQ(std::fmod(record->phase * 16777216.0f, 1.0f), 0.0f) << "a multiple of 2^-24";
    }
}

TEST_F(RecordsTest, UnknownUntypedIgnoredAndDeprecatedNames)
{
    EXPECT_FALSE(RefRecord::make_dataref_from_name("sim/no/such/dataref", RefSource::XplaneNotification {}));
    // The length of 21 takes in the zero byte and the x after the 19 characters of a name the host
    // does know. A lookup that stopped at the zero byte would wrongly find that dataref.
    EXPECT_FALSE(RefRecord::make_dataref_from_name(std::string_view("simhost/fixture/int\0x", 21),
                                                   RefSource::XplaneNotification {}));

    ProgrammableDataref untyped("qvx_test/untyped", 0);
    // The host knows this name, but without a type bit there is no way to choose a read, so no
    // record is made and the error is logged.
    EXPECT_FALSE(RefRecord::make_dataref_from_name("qvx_test/untyped", RefSource::XplaneNotification {}));
    EXPECT_TRUE(host->log_contains(
        "Quorvex:ERROR - Error creating dataref from info: Dataref is missing a type: qvx_test/untyped\n"));

    // An ignore list withholds the value until it is loaded on request.
    ProgrammableDataref withheld("qvx_test/withheld", da::TYPE_FLOAT);
    withheld.values().scalar = 8;
    auto ignored = RefRecord::make_dataref_from_name("qvx_test/withheld", RefSource::IgnoreList { "/x/qvx_ignore.txt" });
    ASSERT_TRUE(ignored.has_value());
    EXPECT_EQ(value_of(*ignored), V { V::Ignored {} });
    UpdateStructures scratch;
    EXPECT_FALSE(RefRecord::update_value(*ignored, Clock::now(), scratch)) << "an ignored value is not read";
    const auto& dataref = std::get<RefValue::Dataref>(ignored->value.value);
    {
        // The braces end this mutable borrow before update_value is called again below, as that
        // call has to get at the same state.
        auto state = dataref.state.try_borrow_mut();
        ASSERT_TRUE(load_ignored(**state, dataref.dataref).has_value());
        EXPECT_EQ((*state)->value, V { 8.0f });
        EXPECT_TRUE((*state)->last_change.has_value());
        // Loading on request counts as a change and as a big one, both stamped with the same
        // instant.
        EXPECT_EQ((*state)->last_change, (*state)->last_big_change);
    }
    // The value has to differ from the 8 just loaded, because an unchanged float makes
    // update_value return false.
    withheld.values().scalar = 9;
    EXPECT_TRUE(RefRecord::update_value(*ignored, Clock::now(), scratch)) << "read from then on";

    // A deprecated name is never looked up, even when the host does not know it.
    auto deprecated = RefRecord::make_dataref_from_name("sim/old/gone", RefSource::DeprecatedDatarefList { "/x/DataRefs.txt" });
    ASSERT_TRUE(deprecated.has_value());
    EXPECT_TRUE(deprecated->value.is_deprecated());
    EXPECT_FALSE(RefRecord::update_value(*deprecated, Clock::now(), scratch));
    // This dataref exists in the host and has a type, yet the source alone makes the record
    // deprecated.
    auto from_info = RefRecord::make_dataref_from_info(da::DataRef::get_dataref_info(withheld.dataref()),
                                                       RefSource::DeprecatedDatarefList { "/x/DataRefs.txt" });
    ASSERT_TRUE(from_info.has_value());
    EXPECT_TRUE(from_info->value.is_deprecated());
}

// One dataref, read once as a record and then after a change of its host value.
TEST_F(RecordsTest, ChangesAndBigChanges)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* what;
        int types;
        ProgrammableValues before, after;
        bool changed, big;
        bool again = false; // a second read without a host change still changes (NaN)
    };
    // One double serves the int, float and double rows, as the accessors of ProgrammableDataref
    // cast it to the type being read.
    const auto scalar = [](double v) { ProgrammableValues p; p.scalar = v; return p; };
    const auto floats = [](std::vector<float> v) { ProgrammableValues p; p.floats = std::move(v); return p; };
    const auto ints = [](std::vector<int> v) { ProgrammableValues p; p.ints = std::move(v); return p; };
    const auto bytes = [](std::vector<std::uint8_t> v) { ProgrammableValues p; p.bytes = std::move(v); return p; };
    // The scalar rows put the limit for a big change between 0.5 % and 2 % of the old value: 10 to
    // 10.05 is small, 10 to 10.2 is big. From 0, even 0.001 is big. The int extremes lie
    // 4294967295 apart, more than a 32-bit int can hold. For float arrays a new length alone is a
    // change but not a big one, even when the added element is 500.
    const Row rows[] = {
        { "float same", da::TYPE_FLOAT, scalar(10), scalar(10), false, false },
        { "float 0.5 %", da::TYPE_FLOAT, scalar(10), scalar(10.05), true, false },
        { "float 2 %", da::TYPE_FLOAT, scalar(10), scalar(10.2), true, true },
        { "float from 0", da::TYPE_FLOAT, scalar(0), scalar(0.001), true, true },
        { "float NaN stays NaN", da::TYPE_FLOAT, scalar(NaN), scalar(NaN), true, false, true },
        { "float negative 2 %", da::TYPE_FLOAT, scalar(-10), scalar(-10.2), true, true },
        { "double 0.5 %", da::TYPE_DOUBLE, scalar(-200), scalar(-199), true, false },
        { "double negative big", da::TYPE_DOUBLE, scalar(-1), scalar(5), true, true },
        { "int -100 to -300", da::TYPE_INT, scalar(-100), scalar(-300), true, true },
        { "int -1000 to -1005", da::TYPE_INT, scalar(-1000), scalar(-1005), true, false },
        { "int 0 to 1", da::TYPE_INT, scalar(0), scalar(1), true, true },
        { "int extremes", da::TYPE_INT, scalar(-2147483648.0), scalar(2147483647), true, true },
        { "floats shorter", da::TYPE_FLOAT_ARRAY, floats({ 1, 2, 3 }), floats({ 1, 2 }), true, false },
        { "floats longer", da::TYPE_FLOAT_ARRAY, floats({ 1, 2, 3 }), floats({ 1, 2, 3, 500 }), true, false },
        { "floats third", da::TYPE_FLOAT_ARRAY, floats({ 1, 2, 3 }), floats({ 1, 2, 4 }), true, true },
        { "floats NaN", da::TYPE_FLOAT_ARRAY, floats({ NaN }), floats({ NaN }), true, false, true },
        { "floats emptied", da::TYPE_FLOAT_ARRAY, floats({ 1 }), floats({}), true, false },
        { "floats stay empty", da::TYPE_FLOAT_ARRAY, floats({}), floats({}), false, false },
        { "ints same", da::TYPE_INT_ARRAY, ints({ 5, -5 }), ints({ 5, -5 }), false, false },
        { "ints negative big", da::TYPE_INT_ARRAY, ints({ 5, -100 }), ints({ 5, -300 }), true, true },
        { "bytes one byte", da::TYPE_DATA, bytes({ 'a', 'b' }), bytes({ 'a', 'c' }), true, true },
        { "bytes same", da::TYPE_DATA, bytes({ 'a', 'b' }), bytes({ 'a', 'b' }), false, false },
    };
    UpdateStructures scratch;
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The counter gives each row a dataref name of its own.
        const std::string name = "qvx_test/change_" + std::to_string(n++);
        ProgrammableDataref dataref(name.c_str(), row.types);
        // The old value must be in place before the record is made, because making it does the
        // first read, which the later update is compared with.
        dataref.values() = row.before;
        auto record = RefRecord::make_dataref_from_name(name, RefSource::XplaneNotification {});
        ASSERT_TRUE(record.has_value());
        dataref.values() = row.after;
        // Taken once and passed in, so the stamps can be compared for equality with this very
        // instant.
        const Instant now = Clock::now();
        EXPECT_EQ(RefRecord::update_value(*record, now, scratch), row.changed);
        std::optional<support::Ref<DatarefState>> hold;
        const auto& state = state_of(*record, hold);
        // An array that becomes empty makes update_value return true but gets no change time. The
        // type check is needed because the scalar, int and byte rows have an empty `floats` too.
        const bool emptied = row.changed && row.after.floats.empty() && row.types == da::TYPE_FLOAT_ARRAY;
        EXPECT_EQ(state.last_change, row.changed && !emptied ? std::optional(now) : std::nullopt);
        EXPECT_EQ(state.last_big_change, row.big ? std::optional(now) : std::nullopt);
        // Ends the borrow so that the second update can change the state; `state` must not be used
        // after this.
        hold.reset();
        // The host value has not moved since the last read, so only NaN, which never equals
        // itself, reports a change again.
        EXPECT_EQ(RefRecord::update_value(*record, now, scratch), row.again) << "a second pass";
    }
}

// The host may copy fewer elements than it reports, or report a negative length: the
// record then holds zeros, never what an earlier read of another dataref left behind.
TEST_F(RecordsTest, ShortAndNegativeReadsNeverShowStaleValues)
{
    ProgrammableDataref full("qvx_test/full", da::TYPE_FLOAT_ARRAY);
    full.values().floats = { 7, 7, 7, 7 };
    ProgrammableDataref shy("qvx_test/shy", da::TYPE_FLOAT_ARRAY);
    shy.values().floats = { 1, 2, 3, 4 };
    ProgrammableDataref negative("qvx_test/negative", da::TYPE_INT_ARRAY | da::TYPE_DATA);
    // Both array reads now report a length of -5, which the record must take as an empty array.
    negative.values().length = -5;

    UpdateStructures scratch;
    auto a = RefRecord::make_dataref_from_name("qvx_test/full", RefSource::XplaneNotification {});
    // Set before the record is made, so that the very first read is short: the host claims four
    // elements and copies one.
    shy.values().copy_limit = 1;
    auto b = RefRecord::make_dataref_from_name("qvx_test/shy", RefSource::XplaneNotification {});
    auto c = RefRecord::make_dataref_from_name("qvx_test/negative", RefSource::XplaneNotification {});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(value_of(*b), (V { std::vector<float> { 1, 0, 0, 0 } })) << "first read";
    EXPECT_EQ(value_of(*c), V { std::vector<std::int32_t> {} });

    full.values().floats = { 8, 8, 8, 8 };
    EXPECT_TRUE(RefRecord::update_value(*a, Clock::now(), scratch)); // fills the scratch with 8s
    // Each wrong source would show its own number: 8 from the scratch, 1 from the previous value,
    // 9 from elements the host did not copy.
    shy.values().floats = { 2, 9, 9, 9 };
    EXPECT_TRUE(RefRecord::update_value(*b, Clock::now(), scratch));
    EXPECT_EQ(value_of(*b), (V { std::vector<float> { 2, 0, 0, 0 } })) << "paced read";
    // The read now copies nothing and returns -3, while the reported length stays 4. The record
    // keeps four elements, all zero, and the step from 2 to 0 is a change.
    shy.values().copy_limit = -3; // a host answering a negative count
    EXPECT_TRUE(RefRecord::update_value(*b, Clock::now(), scratch));
    EXPECT_EQ(value_of(*b), (V { std::vector<float> { 0, 0, 0, 0 } }));
    // Still empty after the first read, so there is nothing to report.
    EXPECT_FALSE(RefRecord::update_value(*c, Clock::now(), scratch));
}

TEST_F(RecordsTest, RecordOrderAndEquality)
{
    // Builds records by hand with the same value and phase, so the names alone can decide the
    // order.
    auto make = [](const char* name) {
        return RefRecord { name, to_lower(name), RefValue { RefValue::Deprecated {} }, 0.0f };
    };
    struct Row {
        const char* a;
        const char* b;
        std::strong_ordering expected;
    };
    // By raw bytes "B" (66) would come before "a" (97); the lower-case names reverse that. "A" and
    // "a" tie in lower case, and then 65 sorts before 97. In the last row 0xC3 is 195, after "z"
    // at 122; read as a signed char it would be -61 and come first.
    const Row rows[] = {
        { "a", "B", std::strong_ordering::less },   // by the lower-case name
        { "A", "a", std::strong_ordering::less },   // ties by the name's bytes
        { "a", "a", std::strong_ordering::equal },
        { "ab", "a", std::strong_ordering::greater }, // a proper prefix first
        { "z", "\xc3\xa9", std::strong_ordering::less }, // bytes as unsigned
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " " + row.b);
        EXPECT_EQ(make(row.a) <=> make(row.b), row.expected);
    }
    auto dataref = make("sim/x");
    // This value is a Command while the other record holds Deprecated, so the equality below shows
    // that the kind of value is not compared.
    auto command = RefRecord { "sim/x", "sim/x", RefValue { RefValue::Command { {}, support::Shared<CommandState>::make() } }, 0.0f };
    EXPECT_EQ(dataref, command) << "a dataref and a command of one name are one entry of a sorted set";
}

} // namespace
} // namespace qvxplugin::search::testing
