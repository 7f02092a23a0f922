// The messenger plug-in (messenger.h).
#include "simhost/messenger/messenger.h"

#include "xplm/sdk/xplm_sdk.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

using namespace simhost::messenger;

// Runs the sends, commands and dataref writes that a test describes in an Order, and fills the
// same Order with what came back. An ORDER message goes from XPluginReceiveMessage straight to
// carry_out; ARM parks the pointer in ARMED until read_trigger takes it. carry_out then sends a
// message or search request through deliver, or hands the other acts to act_on_name. Search
// replies come back through search_callback, which gets the Order as its user data. Separately,
// the float and byte accessors log writes into RECORDED, which a test reaches through RECORDS.
constexpr int MSG_REGISTER = 0x01000000;
constexpr int MSG_SEARCH = 0x51565853;

XPLMDataRef TRIGGER = nullptr;
XPLMDataRef FLOATS = nullptr;
XPLMDataRef BYTES = nullptr;
// Borrowed from the test, so the Order has to live until the trigger is read, another ARM replaces
// it, or XPluginStop clears it.
Order* ARMED = nullptr;
Records RECORDED;

void say(const char* text)
{
    char line[512];
    // Text beyond 499 characters is cut and loses its newline, since the prefix takes 11 of the
    // 511 usable characters.
    std::snprintf(line, sizeof line, "messenger: %s\n", text);
    XPLMDebugString(line);
}

void search_callback(void* user_data, const char* name)
{
    auto* order = static_cast<Order*>(user_data);
    // A name is cut to 127 characters. From the 65th call on, only the count grows, so callbacks
    // can exceed the number of names kept.
    if (order->callbacks < Order::MAX_NAMES)
        std::snprintf(order->names[order->callbacks], sizeof order->names[0], "%s", name ? name : "(null)");
    // Counted before the switch, so the name and the count stand even when the Throw case leaves
    // the function.
    ++order->callbacks;
    XPLMPluginID target = XPLMFindPluginBySignature(order->target_signature);
    switch (order->in_callback) {
    case InCallback::Record:
        break;
    case InCallback::Register:
        XPLMSendMessageToPlugin(target, MSG_REGISTER, const_cast<char*>(order->register_name));
        break;
    case InCallback::SearchAgain: {
        // The null callback keeps this nested request from coming back into search_callback, which
        // would otherwise search again without end.
        SearchRequest again { 40, 0x003, nullptr, nullptr, "", 0x7FFFFFFF, 0 };
        XPLMSendMessageToPlugin(target, MSG_SEARCH, &again);
        // Each callback overwrites this, so the last nested search is the one a test sees;
        // 0x7FFFFFFF means its receiver wrote no result.
        order->nested_result = again.result;
        break;
    }
    case InCallback::Throw:
        throw std::runtime_error("messenger callback failed");
    }
}

// Sends on this thread, or on a thread of its own that this one waits for.
void deliver(const Order& order, XPLMPluginID target, int message, void* param)
{
    if (!order.from_thread) {
        XPLMSendMessageToPlugin(target, message, param);
        return;
    }
    std::thread sender([&] { XPLMSendMessageToPlugin(target, message, param); });
    // The lambda captures the arguments by reference, so they must outlive the thread. Waiting
    // here also means a search result is in the buffer when deliver returns.
    sender.join();
}

// The acts on a command or dataref of another plug-in, by name.
void act_on_name(Order& order)
{
    const char* name = order.name ? order.name : "";
    switch (order.act) {
    case Act::CommandOnce:
    case Act::CommandBegin:
    case Act::CommandEnd: {
        XPLMCommandRef command = XPLMFindCommand(name);
        // Set before the act runs, so a test can tell a missing name from a command or write that
        // had no effect.
        order.name_found = command != nullptr;
        if (!command)
            break;
        if (order.act == Act::CommandOnce)
            XPLMCommandOnce(command);
        else if (order.act == Act::CommandBegin)
            XPLMCommandBegin(command);
        else
            XPLMCommandEnd(command);
        break;
    }
    case Act::WriteInt:
    case Act::WriteFloat: {
        XPLMDataRef dataref = XPLMFindDataRef(name);
        order.name_found = dataref != nullptr;
        if (!dataref)
            break;
        if (order.act == Act::WriteInt)
            XPLMSetDatai(dataref, order.int_value);
        else
            XPLMSetDataf(dataref, order.float_value);
        break;
    }
    // carry_out deals with Send itself; the case is here to complete the switch.
    case Act::Send:
        break;
    }
    if (!order.name_found)
        say("no such command or dataref");
}

void carry_out(Order& order)
{
    // Set first, so it says that the order was reached, not that it succeeded: an unknown receiver
    // leaves it true with target_found false.
    order.carried_out = true;
    if (order.act != Act::Send) {
        act_on_name(order);
        return;
    }
    XPLMPluginID target = XPLMFindPluginBySignature(order.target_signature ? order.target_signature : "");
    order.target_found = target != XPLM_NO_PLUGIN_ID;
    if (!order.target_found) {
        say("no such receiver");
        return;
    }
    if (!order.search) {
        deliver(order, target, order.message, order.param);
        return;
    }
    // The record sits at an odd address inside a buffer, as a sender's packed record may.
    alignas(8) unsigned char buffer[sizeof(SearchRequest) + 1];
    // Passing the Order as user data is how search_callback finds where to keep names. The result
    // starts as 0x7FFFFFFF, so an untouched record can be recognised.
    SearchRequest request { order.size, order.flags, &order, order.with_callback ? &search_callback : nullptr,
                            order.query, 0x7FFFFFFF, 0 };
    // The buffer is 8-aligned, so buffer + 1 is odd on every run. Copying bytes avoids using a
    // misaligned SearchRequest here.
    std::memcpy(buffer + 1, &request, sizeof request);
    deliver(order, target, MSG_SEARCH, order.null_record ? nullptr : buffer + 1);
    // The receiver writes into the buffer, not into request, so the record is copied back before
    // its result is read. With null_record the receiver never gets the buffer and the result stays
    // 0x7FFFFFFF.
    std::memcpy(&request, buffer + 1, sizeof request);
    order.result = request.result;
}

int read_trigger(void*)
{
    if (!ARMED)
        return 0;
    Order* order = ARMED;
    // Disarmed before the order runs, because its receiver may read the trigger again; that inner
    // read then returns 0 instead of carrying out the same order twice.
    ARMED = nullptr;
    carry_out(*order);
    return 1;
}

// Keeps one write: where, how much, the first elements; every element is read, so that a
// short buffer shows under AddressSanitizer.
template<typename T, std::size_t N>
void keep(int& count, Write (&writes)[Records::MAX_WRITES], T (Write::*first)[N], const T* values, int offset, int n)
{
    // volatile keeps the compiler from dropping reads whose values are not used.
    volatile T last {};
    for (int i = 0; i < n; ++i)
        last = values[i];
    (void)last;
    // The member pointer picks the floats or bytes of Write and fixes N at 16 or 64. A write of 20
    // floats is read in full, logged with count 20, and has its first 16 values kept.
    if (count < Records::MAX_WRITES) {
        Write& w = writes[count];
        w = Write {};
        w.offset = offset;
        w.count = n;
        for (int i = 0; i < n && i < static_cast<int>(N); ++i)
            (w.*first)[i] = values[i];
    }
    ++count;
}

// An array read as the host does it: the length for a null buffer, else what lies in range.
template<typename T>
int read_range(const T* storage, int length, T* out, int offset, int max)
{
    if (!out)
        return length;
    int n = 0;
    // With length 8, offset 6 and max 5, two elements are copied and 2 is returned. A negative
    // offset, or one at or past the end, copies nothing and returns 0.
    for (; offset + n < length && n < max && offset >= 0; ++n)
        out[n] = storage[offset + n];
    return n;
}

int read_floats(void*, float* out, int offset, int max)
{
    return read_range(RECORDED.floats, RECORDED.float_length, out, offset, max);
}

void write_floats(void*, float* values, int offset, int count)
{
    if (!values || count < 0)
        return;
    // Logged before clipping, so offset and count show what the caller asked for. With length 8, a
    // write of 4 at offset 6 is logged as 4, though only two values are stored below.
    keep(RECORDED.float_write_count, RECORDED.float_writes, &Write::floats, values, offset, count);
    for (int i = 0; i < count && offset >= 0 && offset + i < RECORDED.float_length; ++i)
        RECORDED.floats[offset + i] = values[i];
}

int read_bytes(void*, void* out, int offset, int max)
{
    return read_range(RECORDED.bytes, Records::BYTES_LENGTH, static_cast<unsigned char*>(out), offset, max);
}

void write_bytes(void*, void* values, int offset, int count)
{
    if (!values || count < 0)
        return;
    auto* bytes = static_cast<const unsigned char*>(values);
    keep(RECORDED.byte_write_count, RECORDED.byte_writes, &Write::bytes, bytes, offset, count);
    for (int i = 0; i < count && offset >= 0 && offset + i < Records::BYTES_LENGTH; ++i)
        RECORDED.bytes[offset + i] = bytes[i];
}

} // namespace

extern "C" {

XPLM_API int XPluginStart(char* name, char* signature, char* description)
{
    std::snprintf(name, 256, "%s", "Simhost Messenger");
    std::snprintf(signature, 256, "%s", SIGNATURE);
    std::snprintf(description, 256, "%s", "Sends messages to other plug-ins for tests");
    TRIGGER = XPLMRegisterDataAccessor(TRIGGER_DATAREF, xplmType_Int, 0, &read_trigger, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    // A fresh start brings back the default contents and full float length, and empties the write
    // logs.
    RECORDED = Records {};
    FLOATS = XPLMRegisterDataAccessor(FLOATS_DATAREF, xplmType_FloatArray, 1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, &read_floats, &write_floats, nullptr,
                                      nullptr, nullptr, nullptr);
    BYTES = XPLMRegisterDataAccessor(BYTES_DATAREF, xplmType_Data, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, &read_bytes, &write_bytes, nullptr,
                                     nullptr);
    // A command no file names (the name is put together here, so no scan of this binary
    // finds it): it reaches a catalogue only through a registration message.
    char command[64];
    std::snprintf(command, sizeof command, "%s/%s/%s", "simhost", "messenger", "registered");
    XPLMCreateCommand(command, "A command only a registration names");
    return 1;
}

XPLM_API void XPluginStop(void)
{
    for (XPLMDataRef* ref : { &TRIGGER, &FLOATS, &BYTES }) {
        if (*ref)
            XPLMUnregisterDataAccessor(*ref);
        *ref = nullptr;
    }
    ARMED = nullptr;
}

XPLM_API int XPluginEnable(void) { return 1; }
XPLM_API void XPluginDisable(void) { }

XPLM_API void XPluginReceiveMessage(XPLMPluginID, int message, void* param)
{
    if (message == ORDER && param) {
        try {
            // Exceptions are caught here so that they do not leave through the C entry point into
            // the host. What the order recorded before the throw stays in it.
            carry_out(*static_cast<Order*>(param));
        } catch (const std::exception& e) {
            say(e.what());
        }
    } else if (message == ARM) {
        // A null param disarms, and a second ARM replaces an order still waiting.
        ARMED = static_cast<Order*>(param);
    } else if (message == RECORDS && param) {
        *static_cast<Records**>(param) = &RECORDED;
    }
}

} // extern "C"
