/*
 * Checks the dataref side of the host through the XPLM calls a plug-in would make: accessor
 * dispatch, host storage, orphans, enumeration, ticking and synthetic datarefs, notifications, and
 * the parsing of DataRefs.txt. The accessors are plain functions that store their last call in a
 * shared record; a test empties the record, makes an XPLM call and compares the slot, refcon,
 * caller or value left there. Registration goes through a helper that acts as a fixed owner id.
 * Tests that need other settings override config() or build a HostConfig themselves and then start
 * the host.
 */
#include "simhost/testing/host_test.h"
#include "simhost/data_access.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <set>

namespace simhost::testing {
namespace {

// An id the tests take on through CallingPlugin without loading a plug-in for it, so that
// ownership can be checked from test code.
constexpr XPLMPluginID OWNER = 77;
// Only the addresses matter: two different ones show whether a getter or a setter was handed the
// refcon that belongs to it.
int READ_REFCON = 0;
int WRITE_REFCON = 0;

struct Call {
    std::string slot;
    void* refcon = nullptr;
    XPLMPluginID caller = XPLM_NO_PLUGIN_ID;
    double value = 0;
};
// Holds just the latest accessor call. Tests set it to {} first, so an empty slot afterwards shows
// that no accessor ran.
Call LAST;

// current_plugin() is read inside the accessor, so the record shows which plug-in the host made
// current for the call.
void note(const char* slot, void* refcon, double value = 0) { LAST = { slot, refcon, current_plugin(), value }; }

// Arrays of five elements whose value is their index.
template<typename T>
int read_array(T* out, int offset, int max)
{
    // A null buffer asks for the length, so offset and max play no part.
    if (!out)
        return 5;
    // With offset 3 and max 4 this is min(4, 2) = 2, giving elements 3 and 4; an offset of 7
    // leaves -2, which the outer max turns into an empty read.
    int n = std::max(0, std::min(max, 5 - offset));
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<T>(offset + i);
    return n;
}

int ri(void* r) { note("read_int", r); return 11; }
void wi(void* r, int v) { note("write_int", r, v); }
float rf(void* r) { note("read_float", r); return 2.5f; }
void wf(void* r, float v) { note("write_float", r, v); }
double rd(void* r) { note("read_double", r); return 3.25; }
void wd(void* r, double v) { note("write_double", r, v); }
int rvi(void* r, int* out, int o, int m) { note("read_int_array", r); return read_array(out, o, m); }
// The array writers record the first element, or 0 when n is 0, so that an empty write does not
// touch v.
void wvi(void* r, int* v, int, int n) { note("write_int_array", r, n ? v[0] : 0); }
int rvf(void* r, float* out, int o, int m) { note("read_float_array", r); return read_array(out, o, m); }
void wvf(void* r, float* v, int, int n) { note("write_float_array", r, n ? v[0] : 0); }
int rb(void* r, void* out, int o, int m) { note("read_data", r); return read_array(static_cast<char*>(out), o, m); }
void wb(void* r, void* v, int, int n) { note("write_data", r, n ? static_cast<char*>(v)[0] : 0); }

// OWNER becomes the dataref's owner because it is the current plug-in during the registration
// call. Getters and setters get separate refcons.
XPLMDataRef register_with(const char* name, XPLMDataTypeID types, const Accessors& a, int writable = 1)
{
    CallingPlugin calling(OWNER);
    return XPLMRegisterDataAccessor(name, types, writable, a.read_int, a.write_int, a.read_float,
                                    a.write_float, a.read_double, a.write_double, a.read_int_array,
                                    a.write_int_array, a.read_float_array, a.write_float_array,
                                    a.read_data, a.write_data, &READ_REFCON, &WRITE_REFCON);
}

// Reads the dataref as `type` and returns (the value read, or the second array element).
double read_as(XPLMDataRef ref, XPLMDataTypeID type)
{
    switch (type) {
    case xplmType_Int:
        return XPLMGetDatai(ref);
    case xplmType_Float:
        return XPLMGetDataf(ref);
    case xplmType_Double:
        return XPLMGetDatad(ref);
    case xplmType_IntArray: {
        std::array<int, 2> out { -1, -1 };
        // Reading two items from offset 1 gives elements 1 and 2, so out[1] is 2 with read_array's
        // values. A count other than 2 yields 0, and the -1 fill would show an item that was
        // counted but not written.
        return XPLMGetDatavi(ref, out.data(), 1, 2) == 2 ? out[1] : 0;
    }
    case xplmType_FloatArray: {
        std::array<float, 2> out { -1, -1 };
        return XPLMGetDatavf(ref, out.data(), 1, 2) == 2 ? out[1] : 0;
    }
    default: {
        std::array<char, 2> out { -1, -1 };
        return XPLMGetDatab(ref, out.data(), 1, 2) == 2 ? out[1] : 0;
    }
    }
}

void write_as(XPLMDataRef ref, XPLMDataTypeID type, int value)
{
    int ints[] = { value };
    float floats[] = { static_cast<float>(value) };
    char bytes[] = { static_cast<char>(value) };
    switch (type) {
    case xplmType_Int: return XPLMSetDatai(ref, value);
    case xplmType_Float: return XPLMSetDataf(ref, static_cast<float>(value));
    case xplmType_Double: return XPLMSetDatad(ref, value);
    case xplmType_IntArray: return XPLMSetDatavi(ref, ints, 0, 1);
    case xplmType_FloatArray: return XPLMSetDatavf(ref, floats, 0, 1);
    default: return XPLMSetDatab(ref, bytes, 0, 1);
    }
}

constexpr XPLMDataTypeID ALL_TYPES[] = { xplmType_Int, xplmType_Float, xplmType_Double,
                                         xplmType_IntArray, xplmType_FloatArray, xplmType_Data };

using DataAccess = HostTest;

TEST_F(DataAccess, EachAccessorSlotRoundTripsThroughTheApi)
{
    struct Row {
        const char* name;
        XPLMDataTypeID type;
        Accessors accessors;
        double read_value;
        const char* read_slot;
        const char* write_slot;
    };
    const Row rows[] = {
        { "int", xplmType_Int, { .read_int = ri, .write_int = wi }, 11, "read_int", "write_int" },
        { "float", xplmType_Float, { .read_float = rf, .write_float = wf }, 2.5, "read_float", "write_float" },
        { "double", xplmType_Double, { .read_double = rd, .write_double = wd }, 3.25, "read_double", "write_double" },
        { "int array", xplmType_IntArray, { .read_int_array = rvi, .write_int_array = wvi }, 2, "read_int_array", "write_int_array" },
        { "float array", xplmType_FloatArray, { .read_float_array = rvf, .write_float_array = wvf }, 2, "read_float_array", "write_float_array" },
        { "data", xplmType_Data, { .read_data = rb, .write_data = wb }, 2, "read_data", "write_data" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a name of its own, since registering a name that still has a provider is
        // refused.
        auto ref = register_with((std::string("test/slot/") + row.name).c_str(), row.type, row.accessors);
        ASSERT_NE(ref, nullptr);

        LAST = {};
        EXPECT_EQ(read_as(ref, row.type), row.read_value);
        EXPECT_EQ(LAST.slot, row.read_slot);
        EXPECT_EQ(LAST.refcon, &READ_REFCON);
        EXPECT_EQ(LAST.caller, OWNER); // the owner is current while its accessor runs

        LAST = {};
        write_as(ref, row.type, 9);
        EXPECT_EQ(LAST.slot, row.write_slot);
        EXPECT_EQ(LAST.refcon, &WRITE_REFCON);
        EXPECT_EQ(LAST.value, 9);

        // Every other type reads 0 and calls nothing.
        for (auto other : ALL_TYPES) {
            if (other == row.type)
                continue;
            LAST = {};
            EXPECT_EQ(read_as(ref, other), 0) << "type " << other;
            // The record is not emptied between the read and the write, so the one check below
            // covers both.
            write_as(ref, other, 5);
            EXPECT_EQ(LAST.slot, "") << "type " << other;
        }
    }
}

TEST_F(DataAccess, ArrayReadsReportLengthAndClipAtTheEnd)
{
    auto ref = register_with("test/array", xplmType_FloatArray, { .read_float_array = rvf });
    EXPECT_EQ(XPLMGetDatavf(ref, nullptr, 3, 1), 5); // offset and max ignored for the length
    std::array<float, 4> out {};
    // Element 3 is the first asked for and the array ends after element 4, so two of the four are
    // delivered.
    EXPECT_EQ(XPLMGetDatavf(ref, out.data(), 3, 4), 2);

    // Host storage follows the same rules, and a write past the end writes fewer.
    auto stored = XPLMFindDataRef("simhost/fixture/int_array");
    std::array<int, 4> ints {};
    EXPECT_EQ(XPLMGetDatavi(stored, nullptr, 0, 0), 8);
    // The fixture holds 1 to 8, so a read from offset 6 returns 7 and 8, and ints[1] is the last
    // element.
    EXPECT_EQ(XPLMGetDatavi(stored, ints.data(), 6, 4), 2);
    EXPECT_EQ(ints[1], 8);
    int values[] = { 70, 80, 90 };
    // 70 and 80 land in elements 6 and 7; 90 has no element and is dropped.
    XPLMSetDatavi(stored, values, 6, 3);
    EXPECT_EQ(host->dataref_text("simhost/fixture/int_array"), "[1, 2, 3, 4, 5, 6, 70, 80]");
    EXPECT_EQ(XPLMGetDatavi(XPLMFindDataRef("simhost/fixture/empty_array"), nullptr, 0, 0), 0);
}

TEST_F(DataAccess, AccessorsRunAsTheOwnerEvenWhenTheOwnerReads)
{
    auto ref = register_with("test/owner", xplmType_Int, { .read_int = ri });
    // The readers are X-Plane, the owner itself and an unrelated id. Each time the host has to
    // switch to OWNER for the accessor and back to the reader afterwards, or later calls would be
    // charged to the wrong plug-in.
    for (XPLMPluginID reader : { XPLM_PLUGIN_XPLANE, OWNER, 5 }) {
        SCOPED_TRACE(reader);
        CallingPlugin calling(reader);
        LAST = {};
        EXPECT_EQ(XPLMGetDatai(ref), 11);
        EXPECT_EQ(LAST.caller, OWNER);
        EXPECT_EQ(current_plugin(), reader);
    }
}

TEST_F(DataAccess, UnregisterOrphansAndRegisteringAgainRevivesTheSameHandle)
{
    int count = XPLMCountDataRefs();
    auto ref = register_with("test/orphan", xplmType_Int, { .read_int = ri, .write_int = wi });
    EXPECT_EQ(XPLMCountDataRefs(), count + 1);
    EXPECT_EQ(register_with("test/orphan", xplmType_Int, { .read_int = ri }), nullptr); // still provided

    {
        CallingPlugin calling(OWNER);
        XPLMUnregisterDataAccessor(ref);
    }
    LAST = {};
    // Unregistering leaves the name, the handle and the count in place, so a plug-in that kept the
    // handle can go on using it: reads give 0, writes do nothing and it is no longer writable.
    EXPECT_EQ(XPLMFindDataRef("test/orphan"), ref);
    EXPECT_EQ(XPLMGetDatai(ref), 0);
    XPLMSetDatai(ref, 3);
    EXPECT_EQ(XPLMCanWriteDataRef(ref), 0);
    EXPECT_EQ(LAST.slot, ""); // never called again
    EXPECT_EQ(XPLMCountDataRefs(), count + 1);

    // The new registration offers float where the old one offered int: the handle stays and the
    // type follows the new provider.
    auto revived = register_with("test/orphan", xplmType_Float, { .read_float = rf });
    EXPECT_EQ(revived, ref);
    EXPECT_EQ(XPLMGetDataf(ref), 2.5f);
    EXPECT_EQ(XPLMGetDataRefTypes(ref), xplmType_Float);
    EXPECT_EQ(XPLMCountDataRefs(), count + 1);

    // The simulator's own orphan fixture behaves the same.
    auto fixture = XPLMFindDataRef("simhost/fixture/orphan");
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(XPLMCanWriteDataRef(fixture), 0);
    EXPECT_EQ(register_with("simhost/fixture/orphan", xplmType_Int, { .read_int = ri }), fixture);
}

TEST_F(DataAccess, EnumerationAndInfo)
{
    int count = XPLMCountDataRefs();
    ASSERT_GT(count, 50); // DataRefs.txt plus the fixtures

    // The third slot starts with a made-up value that is never dereferenced. Reading from count -
    // 2 leaves two datarefs for three slots, and this value tells an entry left alone from one set
    // to null.
    XPLMDataRef slots[3] = { nullptr, nullptr, reinterpret_cast<XPLMDataRef>(0x1234) };
    XPLMGetDataRefsByIndex(count - 2, 3, slots);
    EXPECT_NE(slots[0], nullptr);
    EXPECT_NE(slots[1], nullptr);
    EXPECT_EQ(slots[2], reinterpret_cast<XPLMDataRef>(0x1234)); // past the end: untouched

    XPLMDataRef first = nullptr;
    XPLMGetDataRefsByIndex(0, 1, &first);
    XPLMDataRefInfo_t info {};
    // XPLM uses structSize to know how much of the structure the caller has, so it is set before
    // the call.
    info.structSize = sizeof info;
    XPLMGetDataRefInfo(first, &info);
    EXPECT_STREQ(info.name, "sim/graphics/VR/enabled");
    EXPECT_EQ(info.type, xplmType_Int);
    EXPECT_EQ(info.writable, 0);
    EXPECT_EQ(info.owner, XPLM_PLUGIN_XPLANE);

    auto mine = register_with("test/info", xplmType_Double, { .read_double = rd });
    XPLMGetDataRefInfo(mine, &info);
    EXPECT_STREQ(info.name, "test/info");
    EXPECT_EQ(info.writable, 1);
    EXPECT_EQ(info.owner, OWNER);

    // Besides null, this tries the address of an object that is not a dataref, so the host has to
    // recognise its own handles and cannot simply cast. The -42 shows that nothing was filled in.
    for (XPLMDataRef bad : { XPLMDataRef(nullptr), XPLMDataRef(&info), XPLMDataRef(nullptr) }) {
        XPLMDataRefInfo_t untouched {};
        untouched.structSize = sizeof untouched;
        untouched.owner = -42;
        XPLMGetDataRefInfo(bad, &untouched);
        EXPECT_EQ(untouched.owner, -42);
        EXPECT_EQ(untouched.name, nullptr);
    }
    XPLMGetDataRefInfo(first, nullptr); // must not crash
}

TEST_F(DataAccess, SimulatorDatarefsHaveTheTypesAndWritabilityOfDataRefsTxt)
{
    struct Row {
        const char* name;
        XPLMDataTypeID types;
        int writable;
        int length;
    };
    // The types are compared whole, so a dataref of two types must report both bits, and 0x40, the
    // bit above xplmType_Data, must come through unchanged. The length is checked for array and
    // byte rows and ignored for the scalar ones.
    const Row rows[] = {
        { "sim/graphics/view/viewport", xplmType_IntArray, 0, 4 },
        { "sim/graphics/view/modelview_matrix", xplmType_FloatArray, 0, 16 },
        { "sim/flightmodel/position/latitude", xplmType_Double, 0, 0 },
        { "sim/cockpit/electrical/battery_on", xplmType_Int, 1, 0 },
        { "sim/aircraft/view/acf_tailnum", xplmType_Data, 1, 40 },
        { "simhost/fixture/float_double", xplmType_Float | xplmType_Double, 1, 0 },
        { "simhost/fixture/high_bit", xplmType_Float | 0x40, 0, 0 },
        { "simhost/fixture/float_array_10", xplmType_FloatArray, 1, 10 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto ref = XPLMFindDataRef(row.name);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(XPLMGetDataRefTypes(ref), row.types);
        EXPECT_EQ(XPLMCanWriteDataRef(ref), row.writable);
        if (row.types & xplmType_IntArray) {
            EXPECT_EQ(XPLMGetDatavi(ref, nullptr, 0, 0), row.length);
        }
        if (row.types & xplmType_FloatArray) {
            EXPECT_EQ(XPLMGetDatavf(ref, nullptr, 0, 0), row.length);
        }
        if (row.types & xplmType_Data) {
            EXPECT_EQ(XPLMGetDatab(ref, nullptr, 0, 0), row.length);
        }
    }
    EXPECT_EQ(XPLMFindDataRef("sim/no/such/dataref"), nullptr);
    EXPECT_EQ(XPLMGetDatai(nullptr), 0);
    XPLMSetDatai(nullptr, 1);

    // Plug-ins cannot write a read-only simulator dataref; X-Plane itself can.
    auto latitude = XPLMFindDataRef("sim/flightmodel/position/latitude");
    XPLMSetDatad(latitude, 47.5);
    EXPECT_EQ(XPLMGetDatad(latitude), 0);
    // set_dataref takes the value as text and is not held back by the read-only flag. It returns
    // false for text that does not fit the type, such as "north" for a double, and for an unknown
    // name.
    ASSERT_TRUE(host->set_dataref("sim/flightmodel/position/latitude", "47.5"));
    EXPECT_EQ(XPLMGetDatad(latitude), 47.5);
    EXPECT_EQ(host->dataref_text("sim/flightmodel/position/latitude"), "47.5");
    EXPECT_FALSE(host->set_dataref("sim/flightmodel/position/latitude", "north"));
    EXPECT_FALSE(host->set_dataref("sim/no/such/dataref", "1"));
    EXPECT_EQ(host->dataref_text("simhost/fixture/float_array_10"),
              "[0.25, 1.25, 2.25, 3.25, 4.25, 5.25, 6.25, 7.25, 8.25, 9.25]");
    ASSERT_TRUE(host->set_dataref("sim/aircraft/view/acf_tailnum", "N172SP"));
    EXPECT_EQ(host->dataref_text("sim/aircraft/view/acf_tailnum"), "N172SP");
}

TEST_F(DataAccess, GrowingArrayChangesLengthBetweenFrames)
{
    auto ref = XPLMFindDataRef("simhost/fixture/growing_array");
    std::vector<int> lengths;
    for (int i = 0; i < 6; ++i) {
        host->run_frames(1);
        lengths.push_back(XPLMGetDatavf(ref, nullptr, 0, 0));
    }
    // The length goes up by one a frame and returns to 1 after 5; the first frame already gives 2.
    EXPECT_EQ(lengths, (std::vector<int> { 2, 3, 4, 5, 1, 2 }));
}

class Ticking : public HostTest {
protected:
    HostConfig config() override
    {
        auto c = test_config();
        // Each pair is the number of frames between ticks and the step added at a tick, with 0
        // frames for a fixture that never ticks: { 2, 3 } adds 3 at frames 2, 4 and 6.
        c.ticking = { .int_value = { 2, 3 }, .float_value = { 1, 0.5 }, .double_value = { 0, 0.25 }, .array = { 1, 1 } };
        return c;
    }
};

TEST_F(Ticking, FixturesChangeOnTheirSchedulesAndTickOnFromAWrite)
{
    host->run_frames(6);
    struct Row {
        const char* name;
        const char* after_six_frames;
    };
    // The array ticks at each of the six frames, and element i has then grown 6 / (i + 1) times,
    // rounded down: 6, 3, 2, 1, 1, 1, and 0 for i = 6 and 7.
    const Row rows[] = {
        { "simhost/fixture/ticking_int", "9" },      // frames 2, 4 and 6, by 3
        { "simhost/fixture/ticking_float", "3" },    // every frame, by 0.5
        { "simhost/fixture/ticking_double", "0" },   // never
        // Element i grows at every (i + 1)-th tick.
        { "simhost/fixture/ticking_array", "[6, 3, 2, 1, 1, 1, 0, 0]" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(host->dataref_text(row.name), row.after_six_frames);
    }
    auto ticking_int = XPLMFindDataRef("simhost/fixture/ticking_int");
    // Six frames have run, so the next two are 7 and 8, and only frame 8 ticks: 100 + 3 = 103.
    XPLMSetDatai(ticking_int, 100);
    host->run_frames(2);
    EXPECT_EQ(XPLMGetDatai(ticking_int), 103);
}

class Synthetic : public HostTest {
protected:
    static constexpr int COUNT = 20'000;
    HostConfig config() override
    {
        auto c = test_config();
        c.synthetic_datarefs = COUNT;
        c.synthetic_commands = COUNT;
        return c;
    }
};

TEST_F(Synthetic, DatarefsAndCommandsNamedLikeXPlanesAreAllThere)
{
    // Sets of handles catch two kinds of gap: names sharing one handle are stored once, and failed
    // lookups collapse into the null that is erased before counting. Either makes the size fall
    // short of COUNT.
    std::set<XPLMDataRef> datarefs;
    std::set<XPLMCommandRef> commands;
    for (int i = 0; i < COUNT; ++i) {
        datarefs.insert(XPLMFindDataRef(synthetic_dataref(i).name.c_str()));
        commands.insert(XPLMFindCommand(synthetic_command_name(i).c_str()));
    }
    datarefs.erase(nullptr);
    commands.erase(nullptr);
    EXPECT_EQ(datarefs.size(), static_cast<std::size_t>(COUNT));
    EXPECT_EQ(commands.size(), static_cast<std::size_t>(COUNT));
    // Shaped like X-Plane's: "sim/<tree>/<system>/<quantity>", "sim/<group>/<action>".
    for (int i : { 0, 1, 17, 12345, COUNT - 1 }) {
        auto dataref = synthetic_dataref(i).name;
        auto command = synthetic_command_name(i);
        SCOPED_TRACE(dataref + " " + command);
        EXPECT_TRUE(dataref.starts_with("sim/") && command.starts_with("sim/"));
        EXPECT_EQ(std::count(dataref.begin(), dataref.end(), '/'), 3);
        EXPECT_EQ(std::count(command.begin(), command.end(), '/'), 2);
        EXPECT_EQ(dataref.find(' '), std::string::npos);
    }

    // Every type, with the values synthetic_value and synthetic_text give.
    struct Row {
        int index;
        XPLMDataTypeID type;
        const char* text;
    };
    // Values start from the index: floats and doubles add 0.5, and arrays count up from it, so 17
    // gives 17 to 24.
    const Row rows[] = {
        { 10, xplmType_Float, "10.5" },
        { 13, xplmType_Int, "13" },
        { 16, xplmType_Double, "16.5" },
        { 17, xplmType_FloatArray, "[17, 18, 19, 20, 21, 22, 23, 24]" },
        { 18, xplmType_IntArray, "[18, 19, 20, 21]" },
        { 19, xplmType_Data, "synthetic 19" },
    };
    for (const auto& row : rows) {
        auto d = synthetic_dataref(row.index);
        SCOPED_TRACE(d.name);
        auto ref = XPLMFindDataRef(d.name.c_str());
        EXPECT_EQ(XPLMGetDataRefTypes(ref), row.type);
        // Every third synthetic dataref is read-only: among these rows it is 18, as 18 % 3 is 0.
        EXPECT_EQ(XPLMCanWriteDataRef(ref), row.index % 3 != 0);
        EXPECT_EQ(host->dataref_text(d.name), row.text);
    }
}

using SyntheticCounts = HostFixture;

TEST_F(SyntheticCounts, OutOfRangeCountsAreReportedAndAddNothing)
{
    auto config = test_config();
    config.synthetic_datarefs = -1;
    // One past the upper limit, while the -1 above is just below the lower one, so both ends of
    // the range are tried.
    config.synthetic_commands = MAX_SYNTHETIC + 1;
    expect_report("synthetic datarefs: -1 is not 0 to 1000000; using none");
    expect_report("synthetic commands: 1000001 is not 0 to 1000000; using none");
    // HostFixture starts no host by itself, so the counts can be set first. The reports raised
    // during this start are checked when the fixture is destroyed.
    start_host(config);
    EXPECT_EQ(XPLMFindDataRef(synthetic_dataref(0).name.c_str()), nullptr);
}

class Notifications : public HostTest {
protected:
    XPLMPluginID load()
    {
        auto id = host->load_plugin(SIMHOST_TEST_PLUGIN);
        // A non-fatal check, because the ASSERT macros need a function returning void; a failed
        // load is shown with its full error and gives -1.
        EXPECT_TRUE(id) << (id ? "" : id.error().full());
        return id.value_or(-1);
    }
};

TEST_F(Notifications, NewDatarefsAreAnnouncedOnceInTheNextFrameWithTheCount)
{
    load(); // registers two datarefs in its start
    EXPECT_EQ(count_of(host->log_text(), "datarefs added"), 0);
    host->run_frames(1);
    std::string expected = "datarefs added " + std::to_string(XPLMCountDataRefs());
    EXPECT_EQ(count_of(host->log_text(), expected), 1);

    register_with("test/one", xplmType_Int, { .read_int = ri });
    register_with("test/two", xplmType_Int, { .read_int = ri });
    // Three frames show that the message is not repeated; the total of 2 is the first message plus
    // one for both new names.
    host->run_frames(3);
    EXPECT_EQ(count_of(host->log_text(), "datarefs added"), 2); // the two coalesced into one
    EXPECT_TRUE(host->log_contains("datarefs added " + std::to_string(XPLMCountDataRefs())));

    // A revival adds no name: no message.
    {
        CallingPlugin calling(OWNER);
        XPLMUnregisterDataAccessor(XPLMFindDataRef("test/one"));
    }
    register_with("test/one", xplmType_Int, { .read_int = ri });
    host->run_frames(2);
    EXPECT_EQ(count_of(host->log_text(), "datarefs added"), 2);
}

class NotificationsWithoutFeature : public Notifications {
    HostConfig config() override
    {
        auto c = test_config();
        // The only feature in the list is native paths, so the plug-in finds no dataref
        // notifications to enable.
        c.features = { "XPLM_USE_NATIVE_PATHS" };
        return c;
    }
};

TEST_F(NotificationsWithoutFeature, PluginsThatCannotSubscribeGetNone)
{
    auto id = load();
    EXPECT_FALSE(host->feature_enabled(id, "XPLM_WANTS_DATAREF_NOTIFICATIONS"));
    host->run_frames(2);
    EXPECT_EQ(count_of(host->log_text(), "datarefs added"), 0);
}

} // namespace
} // namespace simhost::testing

namespace simhost::testing {
namespace {

// An X-Plane folder of the test's own whose DataRefs.txt holds `text`.
std::filesystem::path folder_with_datarefs(std::string_view text)
{
    // The folder holds DataRefs.txt alone, so a host started on it also reports the missing
    // Commands.txt. The temporary stream is closed, and so flushed, at the end of its statement,
    // before a host reads the file.
    auto root = test_folder() / "datarefs-only";
    std::filesystem::create_directories(root / "Resources" / "plugins");
    std::ofstream(root / "Resources" / "plugins" / "DataRefs.txt") << text;
    return root;
}

using SimulatorDatarefs = HostFixture;

TEST_F(SimulatorDatarefs, BadLinesAreReportedAndSkipped)
{
    auto config = test_config();
    config.fixtures = false;
    config.xplane_folder = folder_with_datarefs(
                                                "2 Mon Dec 21 2026\n"
                                                "sim/good/int\tint\ty\tcount\tA good line\r\n"
                                                "sim/bad/type\tquaternion\ty\t\t\n"
                                                "sim/bad/short\tint\n"
                                                "\n"
                                                "sim/bad/length\tfloat[x]\tn\t\t\n"
                                                "sim/bad/huge\tfloat[100000000]\tn\t\t\n"
                                                "sim/good/int\tfloat\tn\t\tA second definition\n"
                                                "sim/good/array\tfloat[3]\tn\tm\tLast line without a line feed");
    // One expectation covers all five skipped lines, since each report containing the text matches
    // it; the exact lines are compared below.
    expect_report("DataRefs.txt line");
    expect_report("cannot read"); // the folder has no Commands.txt
    Host& host = start_host(config);
    for (const char* skipped : { "sim/bad/type", "sim/bad/short", "sim/bad/length", "sim/bad/huge" })
        EXPECT_EQ(XPLMFindDataRef(skipped), nullptr) << skipped;
    EXPECT_EQ(XPLMGetDataRefTypes(XPLMFindDataRef("sim/good/int")), xplmType_Int);
    EXPECT_EQ(XPLMCanWriteDataRef(XPLMFindDataRef("sim/good/int")), 1);
    EXPECT_EQ(XPLMGetDatavf(XPLMFindDataRef("sim/good/array"), nullptr, 0, 0), 3);
    std::vector<std::string> skipped;
    // Keeps the part before ": skipped", so the comparison depends on the line numbers and not on
    // the wording of the reasons.
    for (const auto& report : host.reports())
        if (report.find(": skipped") != std::string::npos)
            skipped.push_back(report.substr(0, report.find(": skipped")));
    EXPECT_EQ(skipped, (std::vector<std::string> { "DataRefs.txt line 3", "DataRefs.txt line 4",
                                                   "DataRefs.txt line 6", "DataRefs.txt line 7",
                                                   "DataRefs.txt line 8" }));
}

TEST_F(SimulatorDatarefs, EveryShapeOfTypeXPlaneListsIsPublished)
{
    struct Row {
        const char* type;
        XPLMDataTypeID types; // xplmType_Unknown: the line is skipped
        int length;           // items of an array, bytes of byte data
    };
    // A length is the product of the dimensions, as 56 * 10 = 560. float[56][2][2][721] has 161504
    // elements and is accepted, while float[1024][1024][2] with 2097152 is skipped. 4294967296
    // times itself is 2 to the power 64, which wraps to 0 in 64 bits and would pass for an empty
    // array like float[3][0] if overflow went unnoticed.
    const Row rows[] = {
        { "double", xplmType_Double, 0 },
        { "int[4]", xplmType_IntArray, 4 },
        // Several dimensions: published flat, as X-Plane does.
        { "int[56][10]", xplmType_IntArray, 560 },
        { "float[56][2][2][721]", xplmType_FloatArray, 56 * 2 * 2 * 721 },
        { "float[3][0]", xplmType_FloatArray, 0 },
        { "byte[260]", xplmType_Data, 260 },
        // Byte data without a length: as long as the longest such value needs.
        { "byte[]", xplmType_Data, 256 },
        { "float[]", xplmType_Unknown, 0 },
        { "int[2][]", xplmType_Unknown, 0 },
        { "byte[][4]", xplmType_Unknown, 0 },
        { "float[4][x]", xplmType_Unknown, 0 },
        { "float[2]3", xplmType_Unknown, 0 },
        { "float[2][", xplmType_Unknown, 0 },
        { "float[1024][1024][2]", xplmType_Unknown, 0 },
        { "float[4294967296][4294967296]", xplmType_Unknown, 0 },
        { "double[2]", xplmType_Unknown, 0 },
    };
    std::string text = "2 Mon Dec 21 2026\n";
    for (std::size_t i = 0; i < std::size(rows); ++i)
        text += "sim/shape/" + std::to_string(i) + "\t" + rows[i].type + "\tn\t\t\n";
    auto config = test_config();
    config.fixtures = false;
    config.xplane_folder = folder_with_datarefs(text);
    expect_report("skipped");
    expect_report("cannot read"); // the folder has no Commands.txt
    start_host(config);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.type);
        XPLMDataRef ref = XPLMFindDataRef(("sim/shape/" + std::to_string(i)).c_str());
        if (row.types == xplmType_Unknown) {
            EXPECT_EQ(ref, nullptr);
            continue;
        }
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(XPLMGetDataRefTypes(ref), row.types);
        if (row.types == xplmType_IntArray) {
            EXPECT_EQ(XPLMGetDatavi(ref, nullptr, 0, 0), row.length);
        }
        if (row.types == xplmType_FloatArray) {
            EXPECT_EQ(XPLMGetDatavf(ref, nullptr, 0, 0), row.length);
            float last = -1;
            // Reading the last element shows that the storage is as long as the length claims. For
            // float[3][0] the offset is -1 and nothing is read.
            EXPECT_EQ(XPLMGetDatavf(ref, &last, row.length - 1, 1), row.length > 0 ? 1 : 0);
        }
        if (row.types == xplmType_Data) {
            EXPECT_EQ(XPLMGetDatab(ref, nullptr, 0, 0), row.length);
        }
    }
}

TEST_F(SimulatorDatarefs, AMissingFileLeavesOnlyTheFixtures)
{
    auto config = test_config();
    config.xplane_folder = test_folder() / "empty";
    // The folder exists but is empty, so both lists are reported missing while the fixtures, not
    // switched off here, are still published.
    std::filesystem::create_directories(config.xplane_folder);
    expect_report("DataRefs.txt: no simulator datarefs");
    expect_report("Commands.txt: no simulator commands");
    start_host(config);
    EXPECT_NE(XPLMFindDataRef("simhost/fixture/int"), nullptr);
    EXPECT_EQ(XPLMFindDataRef("sim/flightmodel/position/latitude"), nullptr);
}

} // namespace
} // namespace simhost::testing
