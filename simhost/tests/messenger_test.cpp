// The messenger's own datarefs: what their write accessors are handed is kept, and the array
// can shrink under a reader.
#include "simhost/messenger/messenger.h"
#include "simhost/testing/host_test.h"

#include <cstring>

namespace simhost::testing {
namespace {

namespace messenger = simhost::messenger;

class Messenger : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        auto id = host->load_plugin(SIMHOST_MESSENGER);
        ASSERT_TRUE(id) << id.error().full();
        host->send_message_to(*id, XPLM_PLUGIN_XPLANE, messenger::RECORDS, &records);
        ASSERT_NE(records, nullptr);
    }
    messenger::Records* records = nullptr;
};

TEST_F(Messenger, TheFloatArrayKeepsEachWriteAndShrinks)
{
    auto floats = XPLMFindDataRef(messenger::FLOATS_DATAREF);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(XPLMCanWriteDataRef(floats), 1);
    EXPECT_EQ(XPLMGetDatavf(floats, nullptr, 0, 0), 8);

    float two[] = { 10.0f, 11.0f };
    XPLMSetDatavf(floats, two, 3, 2);
    records->float_length = 1;
    EXPECT_EQ(XPLMGetDatavf(floats, nullptr, 0, 0), 1);
    float out[8] = {};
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
    char text[11] = {};
    EXPECT_EQ(XPLMGetDatab(bytes, text, 0, 10), 10);
    EXPECT_STREQ(text, "N12345");

    const char written[] = "N999\0tail-beyond-ten"; // 21 bytes handed, more than the dataref holds
    XPLMSetDatab(bytes, const_cast<char*>(written), 0, sizeof written);
    ASSERT_EQ(records->byte_write_count, 1);
    EXPECT_EQ(records->byte_writes[0].offset, 0);
    EXPECT_EQ(records->byte_writes[0].count, static_cast<int>(sizeof written));
    EXPECT_EQ(std::memcmp(records->byte_writes[0].bytes, written, sizeof written), 0);
    EXPECT_EQ(XPLMGetDatab(bytes, text, 0, 10), 10);
    EXPECT_EQ(std::memcmp(text, "N999\0tail-", 10), 0) << "stored up to its length";
}

} // namespace
} // namespace simhost::testing
