// The typed host wrappers against the substitute host: this test executable plays the
// plug-in, calling the wrappers directly.
#include "simhost/testing/host_test.h"

#include "simhost/display.h"
#include "xplm-zq/xplm/command.h"
#include "xplm-zq/xplm/data_access.h"
#include "xplm-zq/xplm/display.h"
#include "xplm-zq/xplm/planes.h"
#include "xplm-zq/xplm/plugin.h"
#include "xplm-zq/xplm/processing.h"
#include "xplm-zq/xplm/utilities.h"
#include "xplm/feature.h"
#include "xplm/plugin/management.h"
#include "zqxp/dataref.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace binding_testing {
namespace {

using namespace simhost::testing;

namespace da = xplm_zq::xplm::data_access;
namespace command = xplm_zq::xplm::command;
namespace display = xplm_zq::xplm::display;
namespace processing = xplm_zq::xplm::processing;
namespace zq_plugin = xplm_zq::xplm::plugin;

using WrappersTest = HostTest;

// ---- Datarefs ----------------------------------------------------------------------

TEST_F(WrappersTest, FindAndDescribeDatarefs)
{
    // What both ways of describing a dataref must report for one name: the type bits, which can
    // combine as in float_double, and whether it can be written.
    struct Row {
        std::string name;
        int types;
        bool writable;
    };
    const Row rows[] = {
        { "simhost/fixture/int", da::TYPE_INT, true },
        { "simhost/fixture/int_read_only", da::TYPE_INT, false },
        { "simhost/fixture/float_double", da::TYPE_FLOAT | da::TYPE_DOUBLE, true },
        { "simhost/fixture/high_bit", da::TYPE_FLOAT, false }, // 0x42 from the host
        { "simhost/fixture/bytes", da::TYPE_DATA, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto found = da::DataRef::find(row.name);
        ASSERT_TRUE(found.has_value()) << found.error().message();
        // Built from a name and a handle, the description leaves the owner unset, while
        // get_dataref_info below reports owner 0, the simulator's own plug-in ID. The type bits
        // and writability must agree between the two.
        auto by_name = da::DataRefInfo::from_name_and_dataref(row.name, *found);
        EXPECT_EQ(by_name.types, row.types);
        EXPECT_EQ(by_name.writable, row.writable);
        EXPECT_FALSE(by_name.owner.has_value());
        auto info = da::DataRef::get_dataref_info(*found);
        EXPECT_EQ(info.name, row.name);
        EXPECT_EQ(info.types, row.types);
        EXPECT_EQ(info.writable, row.writable);
        EXPECT_EQ(info.owner, 0);
        EXPECT_EQ(da::DataRef::can_write(*found), row.writable);
    }

    auto unknown = da::DataRef::find("sim/no/such/dataref");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "Could not find dataref: sim/no/such/dataref");
    EXPECT_EQ(unknown.error().debug(), "NotFound(\"sim/no/such/dataref\")");
    EXPECT_FALSE(unknown.error().cause().has_value());

    // The explicit length keeps the NUL inside the view, which a plain literal would end at. The
    // name before it is 19 bytes, so the NUL is at offset 19, counted from 0, and with the 'x'
    // after it the length is 21. The text in front of the NUL is an existing dataref, so a name
    // cut there would be found instead of refused.
    auto nul = da::DataRef::find(std::string_view("simhost/fixture/int\0x", 21));
    ASSERT_FALSE(nul.has_value());
    EXPECT_EQ(nul.error().message(), "Null byte in dataref name");
    EXPECT_EQ(nul.error().cause(), "nul byte found in provided data at position: 19");
    EXPECT_EQ(nul.error().debug(), "NulError(NulError(19))");
}

// Values go through the host and back, so an expectation here depends on the write just before it.
// The array setters take the value first and the index second.
TEST_F(WrappersTest, ReadAndWriteHostValues)
{
    auto find = [](const char* name) { return da::DataRef::find(name).value(); };
    da::DataRef::set_data_i(find("simhost/fixture/int"), 5);
    EXPECT_EQ(da::DataRef::get_data_i(find("simhost/fixture/int")), 5);
    da::DataRef::set_data_d(find("simhost/fixture/double"), -1.25);
    EXPECT_EQ(da::DataRef::get_data_d(find("simhost/fixture/double")), -1.25);

    // The array has 4 elements and the last, index 3, is set to 6.5. Reading from offset 2 into 8
    // slots can then deliver only elements 2 and 3, so the result is 2 and out[1] holds element 3.
    da::DataRef floats = find("simhost/fixture/float_array");
    EXPECT_EQ(da::DataRef::get_data_vf_length(floats), 4);
    EXPECT_EQ(da::DataRef::get_data_vf(floats, 0, std::span<float>()), 0) << "an empty buffer asks for nothing";
    da::DataRef::set_data_vf_element(floats, 6.5f, 3);
    std::array<float, 8> out {};
    EXPECT_EQ(da::DataRef::get_data_vf(floats, 2, out), 2) << "fewer near the end";
    EXPECT_EQ(out[1], 6.5f);

    da::DataRef ints = find("simhost/fixture/int_array");
    da::DataRef::set_data_vi_element(ints, -9, 0);
    std::array<int, 1> first {};
    EXPECT_EQ(da::DataRef::get_data_vi(ints, 0, first), 1);
    EXPECT_EQ(first[0], -9);
    EXPECT_EQ(da::DataRef::get_data_vi_length(find("simhost/fixture/empty_array")), 0);

    // Three bytes are written, the last one a NUL, yet the dataref's length stays 16: a write
    // doesn't shrink it. The string built from the buffer relies on that written NUL to stop after
    // "hi".
    da::DataRef bytes = find("simhost/fixture/bytes");
    const std::uint8_t text[] = { 'h', 'i', 0 };
    da::DataRef::set_data_b(bytes, text);
    std::array<std::uint8_t, 16> b {};
    EXPECT_EQ(da::DataRef::get_data_b_length(bytes), 16);
    EXPECT_GE(da::DataRef::get_data_b(bytes, 0, b), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "hi");

    // Indices start at 0, so count - 1 is the last dataref. Asking for 3 from there fills one
    // slot, and the result still has the requested size, so a caller has to check for null
    // handles.
    int count = da::DataRef::count_datarefs();
    auto handles = da::DataRef::get_datarefs_by_index(count - 1, 3);
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_NE(handles[0], nullptr);
    EXPECT_EQ(handles[1], nullptr) << "slots past the end stay null";
    EXPECT_EQ(handles[2], nullptr);
}

// Registers a dataref with exactly one accessor and reports which accessor slots the host
// then reached.
TEST_F(WrappersTest, OwnedDatarefReachesOnlyItsAccessor)
{
    // What the accessor under test saw. The -1 defaults can't be mistaken for a real flag, offset
    // or maximum, so a field that was not passed on stands out.
    struct Calls {
        std::string last;
        int destination_null = -1, offset = -1, max = -1;
    };
    // One accessor and the host call that should reach it. The accessor set by install keeps a
    // reference to the Calls object it was given, not to install's own parameter, so it works
    // after install returns, for as long as that object lives.
    struct Row {
        const char* kind;
        int types;
        std::function<void(da::OwnedDataRefData&, Calls&)> install;
        std::function<void(XPLMDataRef)> use; // through the host, as another plug-in would
    };
    // The use functions call the XPLM C functions directly instead of the wrappers, so the
    // accessor is reached through the host. The offsets and sizes differ between rows to show that
    // they arrive unchanged and in the right order.
    const Row rows[] = {
        { "read_i", da::TYPE_INT, [](auto& d, Calls& c) { d.read_i = [&c] { c.last = "read_i"; return 3; }; },
          [](XPLMDataRef r) { EXPECT_EQ(XPLMGetDatai(r), 3); } },
        { "read_f", da::TYPE_FLOAT, [](auto& d, Calls& c) { d.read_f = [&c] { c.last = "read_f"; return 0.5f; }; },
          [](XPLMDataRef r) { EXPECT_EQ(XPLMGetDataf(r), 0.5f); } },
        { "read_d", da::TYPE_DOUBLE, [](auto& d, Calls& c) { d.read_d = [&c] { c.last = "read_d"; return 0.25; }; },
          [](XPLMDataRef r) { EXPECT_EQ(XPLMGetDatad(r), 0.25); } },
        { "read_vf", da::TYPE_FLOAT_ARRAY,
          [](auto& d, Calls& c) {
              // Returns 4 whatever it is asked, standing for the array's length. The use function
              // passes a null destination, the host's way to ask for the length, so the accessor
              // must not write through out.
              d.read_vf = [&c](float* out, int offset, int max) {
                  c = { "read_vf", out == nullptr, offset, max };
                  return 4;
              };
          },
          [](XPLMDataRef r) { EXPECT_EQ(XPLMGetDatavf(r, nullptr, 0, 0), 4); } },
        { "read_vi", da::TYPE_INT_ARRAY,
          [](auto& d, Calls& c) {
              d.read_vi = [&c](int* out, int offset, int max) {
                  // Returns max without filling the destination, so the caller's array stays
                  // uninitialised; only the returned count of 2 is checked.
                  c = { "read_vi", out == nullptr, offset, max };
                  return max;
              };
          },
          [](XPLMDataRef r) {
              int out[2];
              EXPECT_EQ(XPLMGetDatavi(r, out, 5, 2), 2);
          } },
        { "read_b", da::TYPE_DATA,
          [](auto& d, Calls& c) {
              d.read_b = [&c](void* out, int offset, int max) {
                  c = { "read_b", out == nullptr, offset, max };
                  return 0;
              };
          },
          [](XPLMDataRef r) {
              char out[3];
              XPLMGetDatab(r, out, 1, 3);
          } },
        { "write_i", da::TYPE_INT, [](auto& d, Calls& c) { d.write_i = [&c](int v) { c.last = "write_i " + std::to_string(v); }; },
          [](XPLMDataRef r) { XPLMSetDatai(r, 11); } },
        { "write_f", da::TYPE_FLOAT, [](auto& d, Calls& c) { d.write_f = [&c](float) { c.last = "write_f"; }; },
          [](XPLMDataRef r) { XPLMSetDataf(r, 1.0f); } },
        { "write_d", da::TYPE_DOUBLE, [](auto& d, Calls& c) { d.write_d = [&c](double) { c.last = "write_d"; }; },
          [](XPLMDataRef r) { XPLMSetDatad(r, 1.0); } },
        { "write_vf", da::TYPE_FLOAT_ARRAY,
          [](auto& d, Calls& c) {
              // The value becomes part of the recorded text, which shows that the data pointer
              // arrived too. std::to_string prints a float with six decimals, so 2.0f is recorded
              // as "write_vf 2.000000".
              d.write_vf = [&c](const float* in, int offset, int count) { c = { "write_vf " + std::to_string(in[0]), 0, offset, count }; };
          },
          [](XPLMDataRef r) {
              float v[] = { 2.0f };
              XPLMSetDatavf(r, v, 3, 1);
          } },
        { "write_vi", da::TYPE_INT_ARRAY,
          [](auto& d, Calls& c) {
              d.write_vi = [&c](const int* in, int offset, int count) { c = { "write_vi " + std::to_string(in[0]), 0, offset, count }; };
          },
          [](XPLMDataRef r) {
              int v[] = { 4 };
              XPLMSetDatavi(r, v, 3, 1);
          } },
        { "write_b", da::TYPE_DATA,
          [](auto& d, Calls& c) { d.write_b = [&c](const void*, int offset, int count) { c = { "write_b", 0, offset, count }; }; },
          [](XPLMDataRef r) {
              char v[] = "ab";
              XPLMSetDatab(r, v, 0, 2);
          } },
    };
    // Only the rows whose accessor records a value along with its kind need an entry. For the
    // others the recorded text is the kind itself, as the lookup below falls back to.
    const std::map<std::string, std::string> expected_last = {
        { "write_i", "write_i 11" }, { "write_vf", "write_vf 2.000000" }, { "write_vi", "write_vi 4" }
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        // Declared before the registration so that it outlives it: the accessor writes here by
        // reference. Assigning an empty value later resets the fields in place and leaves that
        // reference valid.
        Calls calls;
        da::OwnedDataRefData data;
        row.install(data, calls);
        std::string name = std::string("binding/test/") + row.kind;
        auto owned = da::OwnedDataRef::register_data_accessor(name, row.types, true, std::move(data));
        ASSERT_TRUE(owned.has_value()) << owned.error().message();
        // The raw handle is kept because it is used again after the owner is gone.
        XPLMDataRef ref = owned->dataref().handle();

        // Another kind of access reaches nothing (the host's rule for a missing accessor).
        calls = {};
        // The probe has to be a read the row does not provide. A float read serves for the other
        // rows, but it would reach the accessor of read_f, so that row is probed with an int read.
        // For the write rows the probe shows that a read doesn't end up in a write accessor.
        if (row.kind == std::string("read_f")) {
            EXPECT_EQ(XPLMGetDatai(ref), 0);
        } else {
            EXPECT_EQ(XPLMGetDataf(ref), 0.0f);
        }
        EXPECT_EQ(calls.last, "");
        // Cleared again so that what follows can only come from the row's own access.
        calls = {};
        row.use(ref);
        auto it = expected_last.find(row.kind);
        EXPECT_EQ(calls.last, it == expected_last.end() ? row.kind : it->second);
        if (row.kind == std::string("read_vf")) {
            // Asked for the length: null destination, offset 0, maximum 0.
            EXPECT_EQ(calls.destination_null, 1);
            EXPECT_EQ(calls.offset, 0);
            EXPECT_EQ(calls.max, 0);
        }
        // The caller's numbers must come through untouched: offset 5 and maximum 2 for read_vi,
        // offset 1 and maximum 3 for read_b, both with a real destination.
        if (row.kind == std::string("read_vi") || row.kind == std::string("read_b")) {
            EXPECT_EQ(calls.destination_null, 0);
            EXPECT_EQ(calls.offset, row.kind == std::string("read_vi") ? 5 : 1);
            EXPECT_EQ(calls.max, row.kind == std::string("read_vi") ? 2 : 3);
        }

        // Moving keeps the registration; releasing orphans it and the accessor is never
        // called again.
        da::OwnedDataRef moved = std::move(*owned);
        EXPECT_EQ(moved.dataref().handle(), ref);
        { auto gone = std::move(moved); }
        // The inner block has destroyed the moved-to owner by now. The old handle can still be
        // passed to the host, but it reads as zero and is no longer writable, although it was
        // registered as writable.
        calls = {};
        EXPECT_EQ(XPLMGetDatai(ref), 0);
        EXPECT_EQ(XPLMGetDataf(ref), 0.0f);
        EXPECT_EQ(XPLMCanWriteDataRef(ref), 0);
        EXPECT_EQ(calls.last, "");
    }

    auto nul = da::OwnedDataRef::register_data_accessor(std::string_view("a\0b", 3), da::TYPE_INT, false, {});
    ASSERT_FALSE(nul.has_value());
    EXPECT_EQ(nul.error().message(), "Could convert dataref name");
    EXPECT_EQ(nul.error().debug(), "DatarefNameConversion(NulError(1))");

    // The first owner stays in scope, so the name is still taken when the second registration is
    // tried.
    auto first = da::OwnedDataRef::register_data_accessor("binding/test/taken", da::TYPE_INT, false, {});
    ASSERT_TRUE(first.has_value());
    auto second = da::OwnedDataRef::register_data_accessor("binding/test/taken", da::TYPE_INT, false, {});
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().message(), "Could not register dataref: binding/test/taken");
}

TEST_F(WrappersTest, DescriptionOfANameThatIsNotUtf8IsLossy)
{
    // The byte E9 starts a three-byte UTF-8 sequence but nothing follows it, so the name is not
    // valid UTF-8. Registration accepts it as it is. Only the description replaces the byte, with
    // U+FFFD, which is EF BF BD in UTF-8.
    auto owned = da::OwnedDataRef::register_data_accessor("binding/test/caf\xE9", da::TYPE_INT, false,
                                                          { .read_i = [] { return 1; } });
    ASSERT_TRUE(owned.has_value());
    auto info = da::DataRef::get_dataref_info(owned->dataref());
    EXPECT_EQ(info.name, "binding/test/caf\xEF\xBF\xBD");
    EXPECT_EQ(info.owner, simhost::current_plugin());
}

TEST_F(WrappersTest, TypedWrapperReadsTheVrFlagAsABool)
{
    // The same wrapper object is read before and after the host changes the flag, so get has to
    // ask the host again and can't return a value kept from find.
    auto vr = zqxp::dataref::DataRefReadOnly<bool>::find("sim/graphics/VR/enabled");
    ASSERT_TRUE(vr.has_value());
    EXPECT_FALSE(vr->get());
    simhost::display::set_vr_enabled(true);
    EXPECT_TRUE(vr->get());

    auto rw = zqxp::dataref::DataRefReadWrite<float>::find("simhost/fixture/float");
    ASSERT_TRUE(rw.has_value());
    rw->set(4.5f);
    EXPECT_EQ(rw->get(), 4.5f);
    // The typed wrapper passes on the untyped lookup's message unchanged.
    EXPECT_EQ(zqxp::dataref::DataRefReadOnly<int>::find("no/such/flag").error().message(),
              "Could not find dataref: no/such/flag");
}

// ---- Commands ----------------------------------------------------------------------

TEST_F(WrappersTest, CommandCreationErrors)
{
    // The name is valid and only the description holds a NUL. Both must be checked before the host
    // is called, or a command would be left behind, which the find below would discover.
    auto bad = command::CommandRef::create("binding/test/cmd", std::string_view("de\0sc", 5));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "Invalid name or description");
    EXPECT_FALSE(command::CommandRef::find("binding/test/cmd").has_value()) << "nothing was created";

    auto missing = command::CommandRef::find("binding/test/none");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().debug(), "NotFound(\"binding/test/none\")");
    // This error is built by hand, so only its wording is checked here, not a creation that the
    // host turned down.
    EXPECT_EQ(command::CommandCreateError(command::CommandCreateError::CreationFailed { "x/y" }).message(),
              "command creation failed: `x/y`");
}

// Three handlers share one command: one before the simulator's, the simulator's own, and one after
// it. They append to one list, so its order is the order of the calls. In the records phase 0 is
// begin and 2 is end.
TEST_F(WrappersTest, CommandHandlersStopOrContinueAndUnregisterAlone)
{
    auto cmd = command::CommandRef::create("binding/test/cmd", "A test command").value();
    std::vector<std::string> calls;
    // This one follows the host's convention, where 1 lets the command go on. The wrapper's
    // callbacks below return a bool with the opposite sense: true stops it.
    host->set_xplane_command_handler("binding/test/cmd", [&](XPLMCommandPhase phase) {
        calls.push_back("xplane " + std::to_string(phase));
        return 1;
    });
    // Captured by reference, so changing it later alters the behaviour of a handler that is
    // already registered.
    bool stop_begin = true;
    auto before = command::CommandHandler::create(cmd, true, [&](command::CommandPhase phase) {
        calls.push_back("before " + std::to_string(phase));
        return stop_begin && phase == xplm_CommandBegin;
    });
    // Held in an optional so that it can be unregistered in the middle of the test while the first
    // handler stays.
    std::optional<command::CommandHandler> after = command::CommandHandler::create(cmd, false, [&](command::CommandPhase phase) {
        calls.push_back("after " + std::to_string(phase));
        return false;
    });

    cmd.once();
    // once runs begin and then end. On begin the first handler returns true, so neither the
    // simulator nor the later handler sees phase 0. On end it returns false and all three run in
    // order.
    EXPECT_EQ(calls, (std::vector<std::string> { "before 0", "before 2", "xplane 2", "after 2" }));

    calls.clear();
    stop_begin = false;
    after.reset();
    cmd.once();
    // With stop_begin false the simulator now gets phase 0 as well, and the destroyed handler no
    // longer shows up. The first handler must be unaffected by that removal.
    EXPECT_EQ(calls, (std::vector<std::string> { "before 0", "xplane 0", "before 2", "xplane 2" }));
    // A moved handler keeps its registration.
    auto moved = std::move(before);
    calls.clear();
    cmd.begin();
    cmd.end();
    EXPECT_EQ(calls, (std::vector<std::string> { "before 0", "xplane 0", "before 2", "xplane 2" }));
}

TEST_F(WrappersTest, CommandCallbackWithoutItsRecordLetsTheHostContinue)
{
    // With a null refcon there is no callback to ask, so the answer is the host's 1 for continue.
    // Returning 0 would swallow the command for the handlers after it.
    EXPECT_EQ(command::command_handler(nullptr, xplm_CommandBegin, nullptr), 1);
}

// ---- Flight loops ------------------------------------------------------------------

TEST(FlightLoopResult, MapsToTheHostsInterval)
{
    // The host packs three meanings into one float: 0 stops the loop, a positive value is a delay
    // in seconds, a negative one a number of frames. NextFrame and AfterFrames { 1 } therefore
    // both give -1.
    struct Row {
        const char* name;
        processing::NextFlightLoop next;
        float host;
    };
    const Row rows[] = {
        { "stop", processing::Stop {}, 0.0f },
        { "next frame", processing::NextFrame {}, -1.0f },
        { "one frame", processing::AfterFrames { 1 }, -1.0f },
        { "three frames", processing::AfterFrames { 3 }, -3.0f },
        { "half a second", processing::AfterSeconds { 0.5f }, 0.5f },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(processing::to_host_interval(row.next), row.host);
    }
}

// The data the flight loop owns and passes to its callback by reference. The test reaches the same
// object through data(), which is how it reads the count and asks the loop to stop.
struct Counter {
    int calls = 0;
    bool stop = false;
};

TEST_F(WrappersTest, FlightLoopStopsAndIsGoneBeforeItsData)
{
    auto loop = processing::FlightLoop<Counter>::create(
        processing::Phase::AfterFlightModel,
        [](float, float, int, Counter& c) -> processing::NextFlightLoop {
            // Counted before stop is looked at, so the call that ends the loop is included in the
            // total.
            ++c.calls;
            if (c.stop)
                return processing::Stop {};
            return processing::NextFrame {};
        },
        Counter {});
    host->run_frames(2);
    EXPECT_EQ(loop.data().calls, 0) << "a new loop is not scheduled";
    // Creating the loop didn't schedule it. The -1 asks for a call on the next frame, and from
    // then on the callback's NextFrame keeps it running.
    loop.schedule(-1.0f, true);
    host->run_frames(3);
    EXPECT_EQ(loop.data().calls, 3);
    loop.data().stop = true;
    host->run_frames(3);
    // Three calls from before plus one: on the first of these three frames the callback counts
    // itself and returns Stop, so the other two frames add nothing.
    EXPECT_EQ(loop.data().calls, 4) << "after Stop the host calls no more";

    // Released while scheduled: the host must not call it again.
    loop.data().stop = false;
    // After Stop the loop needs a new schedule call to run again. It has to be pending here, or
    // the release below would not show that destroying the owner also withdraws a scheduled loop.
    loop.schedule(-1.0f, true);
    auto moved = std::move(loop);
    { auto gone = std::move(moved); }
    host->run_frames(2);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(host->reports().empty()) << host->reports().front();
}

// ---- Windows -----------------------------------------------------------------------

TEST(WindowCallbacks, HostStatusesAndKeyBytesAreMapped)
{
    std::vector<std::string> seen;
    // Passed as the refcon of the host callbacks below, which are called directly without a window
    // or a running host. The wheel callback is left unset on purpose for the last row.
    display::WindowInternal callbacks;
    // The status is recorded as the wrapper's own number, which differs from the host's: host down
    // 1 becomes 0, drag 2 stays 2 and up 3 becomes 1.
    callbacks.left_click = [&](int x, int y, display::MouseStatus s) {
        seen.push_back("left " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(static_cast<int>(s)));
        return true;
    };
    // Returns false so that the row can tell a click that was delivered but not consumed, result
    // 0, from one that never reached the callback.
    callbacks.right_click = [&](int, int, display::MouseStatus s) {
        seen.push_back("right " + std::to_string(static_cast<int>(s)));
        return false;
    };
    callbacks.key = [&](std::uint8_t key, int flags, std::uint8_t vk, bool losing) {
        seen.push_back("key " + std::to_string(key) + " " + std::to_string(flags) + " " + std::to_string(vk) + " " +
                       std::to_string(losing));
    };

    struct Row {
        const char* name;
        std::function<int()> call;
        int result;
        const char* seen; // nullptr: the callback was not called
    };
    void* refcon = &callbacks;
    const Row rows[] = {
        { "host down (1)", [&] { return display::xp_window_mouse_click_callback(nullptr, 1, 2, 1, refcon); }, 1, "left 1 2 0" },
        { "host drag (2)", [&] { return display::xp_window_mouse_click_callback(nullptr, 1, 2, 2, refcon); }, 1, "left 1 2 2" },
        { "host up (3)", [&] { return display::xp_window_mouse_click_callback(nullptr, 1, 2, 3, refcon); }, 1, "left 1 2 1" },
        { "unknown status", [&] { return display::xp_window_mouse_click_callback(nullptr, 1, 2, 0, refcon); }, 0, nullptr },
        { "right click not consumed", [&] { return display::xp_window_right_click_callback(nullptr, 0, 0, 3, refcon); }, 0, "right 1" },
        { "flags masked, bytes unsigned",
          [&] {
              // 0xE9 and 0xBB are negative where char is signed, so without a conversion to
              // unsigned bytes they would not arrive as 233 and 187. The flags 0x3f, or 63, lose
              // their highest bit and arrive as 31. The host callback has no result, hence the 0
              // returned for the row.
              display::xp_window_key_handle_callback(nullptr, static_cast<char>(0xE9), 0x3f, static_cast<char>(0xBB), refcon, 1);
              return 0;
          },
          0, "key 233 31 187 1" },
        { "null refcon click", [&] { return display::xp_window_mouse_click_callback(nullptr, 1, 2, 1, nullptr); }, 0, nullptr },
        { "null refcon wheel", [&] { return display::xp_window_mouse_wheel_callback(nullptr, 1, 2, 0, 1, nullptr); }, 0, nullptr },
        { "null refcon cursor", [&] { return display::xp_window_cursor_func_callback(nullptr, 1, 2, nullptr); }, xplm_CursorDefault, nullptr },
        { "missing wheel callback", [&] { return display::xp_window_mouse_wheel_callback(nullptr, 1, 2, 0, 1, refcon); }, 0, nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one list, so it must be emptied before the call for a row to see only its
        // own record.
        seen.clear();
        EXPECT_EQ(row.call(), row.result);
        if (row.seen) {
            EXPECT_EQ(seen, std::vector<std::string> { row.seen });
        } else {
            EXPECT_TRUE(seen.empty());
        }
    }
    display::xp_window_draw_callback(nullptr, nullptr); // nothing to draw, nothing happens
}

// Two monitors of 1280 by 800 side by side. Rectangles are left, top, right, bottom with y growing
// upwards, so the top, 800, is larger than the bottom, 0, and the second monitor starts at x 1280,
// where the first ends.
class TwoMonitorTest : public WrappersTest {
    simhost::HostConfig config() override
    {
        auto c = test_config();
        c.display.desktop = { 0, 800, 2560, 0 };
        c.display.full_screen_monitors = { { 0, 800, 1280, 0 }, { 1280, 800, 2560, 0 } };
        c.display.os_monitors = c.display.full_screen_monitors;
        return c;
    }
};

TEST_F(TwoMonitorTest, WindowLifecycleAndScreenQueries)
{
    auto window = display::Window::create({}, xplm_WindowDecorationRoundRectangle, xplm_WindowLayerFloatingWindows);
    EXPECT_TRUE(window.get_is_visible());
    // A new window is visible at once but has an empty rectangle until its geometry is set.
    EXPECT_EQ(window.get_geometry(), (display::Rect { 0, 0, 0, 0 }));
    window.set_geometry({ 10, 300, 210, 100 });
    EXPECT_EQ(window.get_geometry(), (display::Rect { 10, 300, 210, 100 }));

    auto bad = window.set_title(std::string_view("a\0b", 3));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "Error converting string to CString");
    ASSERT_TRUE(window.set_title(""));
    EXPECT_EQ(simhost::display::window_title(window.id()), "");

    // The index in the result matches the monitor's place in the configuration, while the screen
    // bounds below span both monitors, from x 0 to 2560.
    auto monitors = display::get_all_monitor_bounds_global();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0], (display::MonitorBounds { 0, { 0, 800, 1280, 0 } }));
    EXPECT_EQ(monitors[1], (display::MonitorBounds { 1, { 1280, 800, 2560, 0 } }));
    EXPECT_EQ(display::get_all_monitor_bounds_os().size(), 2u);
    EXPECT_EQ(display::get_screen_bounds_global(), (display::Rect { 0, 800, 2560, 0 }));

    // Taken before the move, so that the moved-to window can be compared with it. The host must
    // list no window once that last owner is destroyed.
    XPLMWindowID id = window.id();
    auto moved = std::move(window);
    EXPECT_EQ(moved.id(), id);
    { auto gone = std::move(moved); }
    EXPECT_TRUE(simhost::display::windows().empty());
}

// ---- Plug-ins, planes, utilities, features -----------------------------------------

class PluginListTest : public WrappersTest {
    simhost::HostConfig config() override
    {
        auto c = test_config();
        // The order matters: the tests refer to these as fake_plugins[0] and fake_plugins[1] when
        // they compare paths.
        c.fake_plugins = {
            simhost::make_fake_plugin(c.xplane_folder, "Other", "com.example.other", "Another plug-in").value(),
            simhost::fake_plugin_with_bad_description(c.xplane_folder).value(),
        };
        c.xplane_version = 11550;
        c.language = xplm_Language_Spanish;
        return c;
    }
};

TEST_F(PluginListTest, PluginsSkipTheSimulatorAndConvertStrictly)
{
    std::vector<XPLMPluginID> ids;
    auto all = xplm::plugin::management::all_plugins();
    while (auto p = all.next())
        ids.push_back(p->id());
    // The host's count includes the simulator itself, which all_plugins leaves out, hence one
    // less.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(zq_plugin::Plugin::count_plugins() - 1));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), XPLM_PLUGIN_XPLANE), 0);

    auto other = xplm::plugin::management::plugin_with_signature("com.example.other");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->path(), host->config().fake_plugins[0].path);
    auto info = zq_plugin::Plugin(other->id()).get_info();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name, "Other");
    EXPECT_EQ(info->description, "Another plug-in");
    EXPECT_FALSE(xplm::plugin::management::plugin_with_signature("nobody.uses.this").has_value());

    // The plug-in can be found, since its signature is readable, but get_info fails as a whole
    // when one of its texts can't be converted. There is no partly filled result.
    auto broken = xplm::plugin::management::plugin_with_signature("com.example.broken_text");
    ASSERT_TRUE(broken);
    auto broken_info = zq_plugin::Plugin(broken->id()).get_info();
    ASSERT_FALSE(broken_info.has_value());
    EXPECT_EQ(broken_info.error().message(), "String conversion error");
    EXPECT_EQ(broken->path(), host->config().fake_plugins[1].path) << "the path alone is fine";
}

TEST_F(PluginListTest, VersionsLanguageAircraftAndFeatures)
{
    auto versions = xplm_zq::xplm::utilities::get_versions();
    // The first number is the xplane_version set in this fixture's configuration.
    EXPECT_EQ(versions, (xplm_zq::xplm::utilities::Versions { 11550, 400, 1 }));
    EXPECT_EQ(xplm_zq::xplm::utilities::get_language(), xplm_Language_Spanish);
    auto system = xplm_zq::xplm::utilities::get_system_path();
    ASSERT_TRUE(system.has_value());
    EXPECT_EQ(*system, host->system_path().string());

    // Index 0 is the user's own aircraft. The returned path must end in a slash and the file name,
    // so the two describe the same file.
    auto aircraft = xplm_zq::xplm::planes::get_nth_aircraft_model(0);
    ASSERT_TRUE(aircraft.has_value()) << aircraft.error().message();
    EXPECT_TRUE(aircraft->path.ends_with("/" + aircraft->filename));
    EXPECT_EQ(aircraft->index, 0);
    auto nul_path = xplm_zq::xplm::planes::set_users_aircraft(std::string_view("a\0b.acf", 7));
    ASSERT_FALSE(nul_path.has_value());
    EXPECT_EQ(nul_path.error().message(), "Null byte in aircraft path");
    // The byte FF can't occur in valid UTF-8. This is refused with a different message from the
    // embedded NUL above, so callers can tell the two apart.
    EXPECT_EQ(xplm_zq::xplm::planes::set_users_aircraft("\xff.acf").error().message(),
              "Error converting path to C string");
    // The path read from the host is handed back to it, so what the getter returns must be
    // acceptable to the setter unchanged.
    ASSERT_TRUE(xplm_zq::xplm::planes::set_users_aircraft(aircraft->path));
    EXPECT_EQ(host->users_aircraft_set(), aircraft->path);

    EXPECT_TRUE(zq_plugin::enable_feature("NO_SUCH_FEATURE", true).has_value()) << "the host is not asked";
    auto nul_feature = zq_plugin::enable_feature(std::string_view("X\0Y", 3), true);
    ASSERT_FALSE(nul_feature.has_value());
    EXPECT_EQ(nul_feature.error().message(), "invalid feature name");
    EXPECT_FALSE(xplm::feature::find_feature("NO_SUCH_FEATURE").has_value());
    // The name is 21 bytes long, so a length of 22 takes in the NUL after it. If the view were
    // simply passed on as a C string, the host would see the valid name and find the feature; the
    // next line shows that the name without the NUL is found.
    EXPECT_FALSE(xplm::feature::find_feature(std::string_view("XPLM_USE_NATIVE_PATHS\0", 22)).has_value());
    EXPECT_TRUE(xplm::feature::find_feature("XPLM_USE_NATIVE_PATHS").has_value());
}

// An X-Plane folder whose path is not valid UTF-8 (a symbolic link to the sample folder):
// every path the host reports fails strict conversion.
class NonUtf8FolderTest : public WrappersTest {
protected:
    simhost::HostConfig config() override
    {
        auto c = test_config();
        std::filesystem::path link = test_folder() / "caf\xE9-xplane";
        // The target is made absolute because a relative link target is resolved from the
        // directory that holds the link, not from the working directory.
        std::filesystem::create_directory_symlink(std::filesystem::absolute(c.xplane_folder), link);
        // The host gets the link itself, not the folder it leads to, so the E9 byte is part of the
        // paths it reports while the files behind them remain reachable.
        c.xplane_folder = link;
        return c;
    }
};

TEST_F(NonUtf8FolderTest, HostPathsThatAreNotUtf8AreRefused)
{
    auto system = xplm_zq::xplm::utilities::get_system_path();
    ASSERT_FALSE(system.has_value());
    EXPECT_EQ(system.error().message(), "X-Plane returned an invalid path");
    EXPECT_EQ(system.error().debug(), "InvalidPath");
    auto prefs = xplm_zq::xplm::utilities::get_xplane_prefs_path();
    ASSERT_FALSE(prefs.has_value());
    EXPECT_EQ(prefs.error().message(), "X-Plane returned an invalid path");
    // The aircraft lies below the same folder, so its path carries the bad byte too, but the
    // planes wrapper reports this with its own message.
    auto aircraft = xplm_zq::xplm::planes::get_nth_aircraft_model(0);
    ASSERT_FALSE(aircraft.has_value());
    EXPECT_EQ(aircraft.error().message(), "Error converting aircraft path");
}

} // namespace
} // namespace binding_testing
