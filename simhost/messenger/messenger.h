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
// An order can also act as another plug-in does on a plug-in's own commands and datarefs:
// trigger a command by name with chosen phases, or write an int or float dataref by name:
//
//     order.act = simhost::messenger::Act::CommandBegin;   // a later order's CommandEnd ends it
//     order.name = "tavrenko/quorvex/rescan";
//
// ARM keeps the order and carries it out inside the next read of its int dataref
// "simhost/messenger/trigger" (the dataref reads 1 while an order is armed). With
// `from_thread` the send leaves from another thread than the host's main one.
//
// It also publishes two writable datarefs of its own whose accessors keep what they are
// handed, for tests of what a plug-in writes (the host's own datarefs clamp every write, so
// they cannot show one that overruns): "simhost/messenger/floats", a float array whose
// length a test can shrink, and "simhost/messenger/bytes", 10 bytes holding "N12345". Each
// write accessor reads every element it is told of, so a caller's buffer that is shorter
// than its count shows under AddressSanitizer. RECORDS hands out where they are kept:
//
//     simhost::messenger::Records* records = nullptr;
//     host->send_message_to(messenger_id, XPLM_PLUGIN_XPLANE, simhost::messenger::RECORDS, &records);
//     records->float_length = 1;   // the array has shrunk (a test may change it)
#pragma once

#include <cstdint>

namespace simhost::messenger {

inline constexpr int ORDER = 0x7E100001; // param: Order*, carried out at once
inline constexpr int ARM = 0x7E100002;   // param: Order*, carried out inside the next trigger read
inline constexpr const char* SIGNATURE = "com.tavrenko.simhost_messenger";
inline constexpr const char* TRIGGER_DATAREF = "simhost/messenger/trigger";
inline constexpr int RECORDS = 0x7E100003; // param: Records**, set to the messenger's records
inline constexpr const char* FLOATS_DATAREF = "simhost/messenger/floats";
inline constexpr const char* BYTES_DATAREF = "simhost/messenger/bytes";

// One call of a write accessor: where and how much, and the first elements handed.
struct Write {
    int offset = 0;
    int count = 0;
    float floats[16] = {};
    unsigned char bytes[64] = {};
};

struct Records {
    static constexpr int FLOATS_CAPACITY = 8;
    static constexpr int BYTES_LENGTH = 10;
    static constexpr int MAX_WRITES = 32;

    // The array's current length, 0 to FLOATS_CAPACITY; reads and writes keep within it.
    int float_length = FLOATS_CAPACITY;
    float floats[FLOATS_CAPACITY] = { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f };
    unsigned char bytes[BYTES_LENGTH] = { 'N', '1', '2', '3', '4', '5' };

    // Every write accessor call in order (the counts go on past MAX_WRITES; the list stops).
    int float_write_count = 0;
    Write float_writes[MAX_WRITES];
    int byte_write_count = 0;
    Write byte_writes[MAX_WRITES];
};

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

// What an order does.
enum class Act : int {
    Send,         // send `message` (or the search request) to the receiver
    CommandOnce,  // XPLMCommandOnce on the command `name`
    CommandBegin, // XPLMCommandBegin, as a key pressed (the frames then send its Continue)
    CommandEnd,   // XPLMCommandEnd, the key released
    WriteInt,     // XPLMSetDatai on the dataref `name` with `int_value`
    WriteFloat,   // XPLMSetDataf on the dataref `name` with `float_value`
};

struct Order {
    Act act = Act::Send;
    const char* name = nullptr; // the command or dataref of the other acts
    int int_value = 0;
    float float_value = 0;

    const char* target_signature = nullptr; // the receiver, looked up when carried out
    int message = 0;                        // sent with `param` unless `search`
    void* param = nullptr;
    // The send (the one XPLMSendMessageToPlugin) from a thread of the messenger's own, as a
    // plug-in's worker thread may; the order waits for that thread.
    bool from_thread = false;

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
    bool name_found = false; // the other acts: the command or dataref exists
    bool target_found = false;
    std::int32_t result = 0x7FFFFFFF; // untouched when the receiver did not write it
    std::int32_t nested_result = 0x7FFFFFFF;
    int callbacks = 0;
    static constexpr int MAX_NAMES = 64;
    char names[MAX_NAMES][128] = {};
};

} // namespace simhost::messenger
