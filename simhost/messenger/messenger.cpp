// The messenger plug-in (messenger.h).
#include "simhost/messenger/messenger.h"

#include "xplm/sdk/xplm_sdk.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

using namespace simhost::messenger;

constexpr int MSG_REGISTER = 0x01000000;
constexpr int MSG_SEARCH = 0x51565853;

XPLMDataRef TRIGGER = nullptr;
Order* ARMED = nullptr;

void say(const char* text)
{
    char line[512];
    std::snprintf(line, sizeof line, "messenger: %s\n", text);
    XPLMDebugString(line);
}

void search_callback(void* user_data, const char* name)
{
    auto* order = static_cast<Order*>(user_data);
    if (order->callbacks < Order::MAX_NAMES)
        std::snprintf(order->names[order->callbacks], sizeof order->names[0], "%s", name ? name : "(null)");
    ++order->callbacks;
    XPLMPluginID target = XPLMFindPluginBySignature(order->target_signature);
    switch (order->in_callback) {
    case InCallback::Record:
        break;
    case InCallback::Register:
        XPLMSendMessageToPlugin(target, MSG_REGISTER, const_cast<char*>(order->register_name));
        break;
    case InCallback::SearchAgain: {
        SearchRequest again { 40, 0x003, nullptr, nullptr, "", 0x7FFFFFFF, 0 };
        XPLMSendMessageToPlugin(target, MSG_SEARCH, &again);
        order->nested_result = again.result;
        break;
    }
    case InCallback::Throw:
        throw std::runtime_error("messenger callback failed");
    }
}

void carry_out(Order& order)
{
    order.carried_out = true;
    XPLMPluginID target = XPLMFindPluginBySignature(order.target_signature ? order.target_signature : "");
    order.target_found = target != XPLM_NO_PLUGIN_ID;
    if (!order.target_found) {
        say("no such receiver");
        return;
    }
    if (!order.search) {
        XPLMSendMessageToPlugin(target, order.message, order.param);
        return;
    }
    // The record sits at an odd address inside a buffer, as a sender's packed record may.
    alignas(8) unsigned char buffer[sizeof(SearchRequest) + 1];
    SearchRequest request { order.size, order.flags, &order, order.with_callback ? &search_callback : nullptr,
                            order.query, 0x7FFFFFFF, 0 };
    std::memcpy(buffer + 1, &request, sizeof request);
    XPLMSendMessageToPlugin(target, MSG_SEARCH, order.null_record ? nullptr : buffer + 1);
    std::memcpy(&request, buffer + 1, sizeof request);
    order.result = request.result;
}

int read_trigger(void*)
{
    if (!ARMED)
        return 0;
    Order* order = ARMED;
    ARMED = nullptr;
    carry_out(*order);
    return 1;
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
    // A command no file names (the name is put together here, so no scan of this binary
    // finds it): it reaches a catalogue only through a registration message.
    char command[64];
    std::snprintf(command, sizeof command, "%s/%s/%s", "simhost", "messenger", "registered");
    XPLMCreateCommand(command, "A command only a registration names");
    return 1;
}

XPLM_API void XPluginStop(void)
{
    if (TRIGGER)
        XPLMUnregisterDataAccessor(TRIGGER);
    TRIGGER = nullptr;
    ARMED = nullptr;
}

XPLM_API int XPluginEnable(void) { return 1; }
XPLM_API void XPluginDisable(void) { }

XPLM_API void XPluginReceiveMessage(XPLMPluginID, int message, void* param)
{
    if (message == ORDER && param) {
        try {
            carry_out(*static_cast<Order*>(param));
        } catch (const std::exception& e) {
            say(e.what());
        }
    } else if (message == ARM) {
        ARMED = static_cast<Order*>(param);
    }
}

} // extern "C"
