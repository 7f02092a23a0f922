// The messenger's own datarefs: what their write accessors are handed is kept, and the array
// can shrink under a reader.
#include "simhost/messenger/messenger.h"
#include "simhost/testing/host_test.h"

#include <cstring>

namespace simhost::testing {
namespace {

namespace messenger = simhost::messenger;

// Loads the messenger plug-in and gets hold of its records. They are live state shared with the
// plug-in: it notes writes there, and a test that changes float_length changes how long the float
// array is.
class Messenger : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        auto loaded = host->load_plugin(SIMHOST_MESSENGER);
        ASSERT_TRUE(loaded) << loaded.error().full();
        id = *loaded;
        // The plug-in answers through the parameter, which is the address of our pointer, so the
        // pointer is filled in once the send returns.
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, messenger::RECORDS, &records);
        ASSERT_NE(records, nullptr);
    }
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
    messenger::Records* records = nullptr;
};

// The phases a command's handler saw, in order.
std::string PHASES;

// Appends one digit per call: 0 for begin, 1 for continue, 2 for end. A command triggered once
// therefore reads "02". Returning 1 lets other handlers of the command run too.
int note_phase(XPLMCommandRef, XPLMCommandPhase phase, void*)
{
    PHASES += std::to_string(phase);
    return 1;
}

// At once or from inside the trigger's read, as another plug-in's own code would: commands
// with the phases asked for, and writes of int and float datarefs.
TEST_F(Messenger, TriggersCommandsAndWritesDatarefsAtOnceOrInsideItsTriggerRead)
{
    XPLMCommandRef command = XPLMCreateCommand("test/messenger_target", "");
    XPLMRegisterCommandHandler(command, &note_phase, 1, nullptr);
    PHASES.clear();
    // Fills in what the orders have in common; a test adds the value to write afterwards.
    auto order = [&](messenger::Act act, const char* name) {
        messenger::Order o;
        o.act = act;
        o.name = name;
        return o;
    };

    auto once = order(messenger::Act::CommandOnce, "test/messenger_target");
    // An ORDER is carried out before the send returns, and its outcome is read from the same
    // struct.
    host->send_message_to(id, XPLM_PLUGIN_XPLANE, messenger::ORDER, &once);
    EXPECT_TRUE(once.name_found);
    EXPECT_EQ(PHASES, "02");

    // Begin inside the trigger read; the frames send Continue while it is held; End at once.
    auto begin = order(messenger::Act::CommandBegin, "test/messenger_target");
    host->send_message_to(id, XPLM_PLUGIN_XPLANE, messenger::ARM, &begin);
    EXPECT_EQ(PHASES, "02") << "armed, not yet carried out";
    // Reading this dataref is what carries out the armed order, so the command begins in the
    // middle of the read.
    EXPECT_EQ(XPLMGetDatai(XPLMFindDataRef(messenger::TRIGGER_DATAREF)), 1);
    host->run_frames(2);
    auto end = order(messenger::Act::CommandEnd, "test/messenger_target");
    host->send_message_to(id, XPLM_PLUGIN_XPLANE, messenger::ORDER, &end);
    // After the first "02" come 0 for the begin, 1 for each of the two frames and 2 for the end.
    EXPECT_EQ(PHASES, "020112");

    auto write_int = order(messenger::Act::WriteInt, "simhost/fixture/int");
    write_int.int_value = 7;
    host->send_message_to(id, XPLM_PLUGIN_XPLANE, messenger::ARM, &write_int);
    // Arming alone changes nothing, and looking at another dataref does not set the order off.
    EXPECT_EQ(host->dataref_text("simhost/fixture/int"), "42");
    (void)XPLMGetDatai(XPLMFindDataRef(messenger::TRIGGER_DATAREF));
    EXPECT_EQ(host->dataref_text("simhost/fixture/int"), "7");

    auto write_float = order(messenger::Act::WriteFloat, "simhost/fixture/float");
    write_float.float_value = -3.5f;
    host->send_message_to(id, XPLM_PLUGIN_XPLANE, messenger::ORDER, &write_float);
    EXPECT_EQ(host->dataref_text("simhost/fixture/float"), "-3.5");

    auto unknown = order(messenger::Act::CommandOnce, "test/no_such_command");
    host->send_message_to(id, XPLM_PLUGIN_XPLANE, messenger::ORDER, &unknown);
    // An order with an unknown name still counts as carried out; name_found is what tells the two
    // outcomes apart.
    EXPECT_TRUE(unknown.carried_out);
    EXPECT_FALSE(unknown.name_found);
    XPLMUnregisterCommandHandler(command, &note_phase, 1, nullptr);
}

TEST_F(Messenger, TheFloatArrayKeepsEachWriteAndShrinks)
{
    auto floats = XPLMFindDataRef(messenger::FLOATS_DATAREF);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(XPLMCanWriteDataRef(floats), 1);
    // With no buffer, the read returns the length of the array.
    EXPECT_EQ(XPLMGetDatavf(floats, nullptr, 0, 0), 8);

    float two[] = { 10.0f, 11.0f };
    // Stores 10 in element 3 and 11 in element 4.
    XPLMSetDatavf(floats, two, 3, 2);
    records->float_length = 1;
    EXPECT_EQ(XPLMGetDatavf(floats, nullptr, 0, 0), 1);
    float out[8] = {};
    // Eight elements are asked for, but the shrunk array has only one to give.
    EXPECT_EQ(XPLMGetDatavf(floats, out, 0, 8), 1);
    EXPECT_EQ(out[0], 0.5f);
    float late[] = { 99.0f };
    XPLMSetDatavf(floats, late, 4, 1); // beyond the end: kept, not stored

    ASSERT_EQ(records->float_write_count, 2);
    EXPECT_EQ(records->float_writes[0].offset, 3);
    EXPECT_EQ(records->float_writes[0].count, 2);
    EXPECT_EQ(records->float_writes[0].floats[1], 11.0f);
    EXPECT_EQ(records->float_writes[1].offset, 4);
    EXPECT_EQ(records->float_writes[1].count, 1);
    // Growing the array again brings elements 3 and 4 back into view. Element 4 would be 99 had
    // the late write been stored.
    records->float_length = 8;
    EXPECT_EQ(XPLMGetDatavf(floats, out, 3, 2), 2);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[1], 11.0f) << "the write beyond the shrunk end changed nothing";
}

TEST_F(Messenger, TheBytesKeepEachWrite)
{
    auto bytes = XPLMFindDataRef(messenger::BYTES_DATAREF);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(XPLMGetDataRefTypes(bytes), xplmType_Data);
    EXPECT_EQ(XPLMGetDatab(bytes, nullptr, 0, 0), 10);
    // One byte more than the dataref holds, zeroed, so that a full read of ten still ends in a
    // NUL.
    char text[11] = {};
    EXPECT_EQ(XPLMGetDatab(bytes, text, 0, 10), 10);
    EXPECT_STREQ(text, "N12345");

    const char written[] = "N999\0tail-beyond-ten"; // 21 bytes handed, more than the dataref holds
    XPLMSetDatab(bytes, const_cast<char*>(written), 0, sizeof written);
    ASSERT_EQ(records->byte_write_count, 1);
    EXPECT_EQ(records->byte_writes[0].offset, 0);
    EXPECT_EQ(records->byte_writes[0].count, static_cast<int>(sizeof written));
    // Compared as raw bytes, because a string comparison would stop at the NUL after "N999".
    EXPECT_EQ(std::memcmp(records->byte_writes[0].bytes, written, sizeof written), 0);
    EXPECT_EQ(XPLMGetDatab(bytes, text, 0, 10), 10);
    // Ten bytes fit: "N999", the NUL and "tail-".
    EXPECT_EQ(std::memcmp(text, "N999\0tail-", 10), 0) << "stored up to its length";
}

} // namespace
} // namespace simhost::testing
