// A plug-in that sends messages to another plug-in under its own id, for tests of a
// plug-in's message handling: name registrations, search requests and any other id, sent at
// once or from inside its own callbacks (its dataref's read accessor, a search callback).
//
// A test shares its address space with the plug-in, so it hands over an `Order` by pointer:
//
//     simhost::messenger::Order order;
//     order.target_signature = "com.tavrenko.quorvex";
//     order.search = true;
//     order.flags = 0x003;
//     host->send_message_to(messenger_id, XPLM_PLUGIN_XPLANE, simhost::messenger::ORDER, &order);
//     EXPECT_EQ(order.result, 12);   // what came back, filled in before the send returns
//
// It creates the command "simhost/messenger/registered", a name no file holds, so that a
// test can tell a registered name from a scanned one.
//
// ARM keeps the order and carries it out inside the next read of its int dataref
// "simhost/messenger/trigger" (the dataref reads 1 while an order is armed).
#pragma once

#include <cstdint>

namespace simhost::messenger {

inline constexpr int ORDER = 0x7E100001; // param: Order*, carried out at once
inline constexpr int ARM = 0x7E100002;   // param: Order*, carried out inside the next trigger read
inline constexpr const char* SIGNATURE = "com.tavrenko.simhost_messenger";
inline constexpr const char* TRIGGER_DATAREF = "simhost/messenger/trigger";

// The search request record as a sender lays it out: 40 bytes.
struct SearchRequest {
    std::uint32_t size;
    std::uint32_t flags;
    void* user_data;
    void (*callback)(void* user_data, const char* name);
    const char* query;
    std::int32_t result;
    std::uint32_t padding;
};
static_assert(sizeof(SearchRequest) == 40);

enum class InCallback : int {
    Record,      // only keep the name
    Register,    // and send `register_name` as message 0x01000000
    SearchAgain, // and send a second request (flags 0x003, empty query) into `nested_result`
    Throw,       // and throw (after keeping the first name)
};

struct Order {
    const char* target_signature = nullptr; // the receiver, looked up when carried out
    int message = 0;                        // sent with `param` unless `search`
    void* param = nullptr;

    // A search request instead (message 0x51565853), built from these.
    bool search = false;
    bool null_record = false; // send a null pointer as the record
    std::uint32_t size = 40;
    std::uint32_t flags = 0;
    const char* query = "";
    bool with_callback = true;
    InCallback in_callback = InCallback::Record;
    const char* register_name = nullptr;

    // What came back.
    bool carried_out = false;
    bool target_found = false;
    std::int32_t result = 0x7FFFFFFF; // untouched when the receiver did not write it
    std::int32_t nested_result = 0x7FFFFFFF;
    int callbacks = 0;
    static constexpr int MAX_NAMES = 64;
    char names[MAX_NAMES][128] = {};
};

} // namespace simhost::messenger
