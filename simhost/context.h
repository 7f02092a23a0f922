// What every part of the substitute host shares: which plug-in the host is calling into,
// and the record of API calls made off the main thread.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

namespace simhost {

// The plug-in the host is calling into right now; XPLM_PLUGIN_XPLANE (0) outside any call.
// XPLMGetMyID answers this, and registrations (datarefs, windows, menus, flight loops) are
// owned by it.
XPLMPluginID current_plugin();

// Sets the current plug-in for the duration of one call into it (callbacks, entry points,
// messages); nests.
class CallingPlugin {
public:
    explicit CallingPlugin(XPLMPluginID id);
    ~CallingPlugin();
    CallingPlugin(const CallingPlugin&) = delete;
    CallingPlugin& operator=(const CallingPlugin&) = delete;

private:
    XPLMPluginID m_previous;
};

// Every XPLM function calls this first: it counts calls made from a thread other than the
// host's main thread (the thread that created the host), which tests expect to be zero, and
// hands each call of the main thread to the observer, if one is set.
void note_api_call(const char* function);
int off_main_thread_calls();

// For a test that acts at a given host call, such as a failure made to happen right after
// it: `observer` gets the name of every XPLM function called on the main thread, before the
// function runs, until it is replaced (null: none).
using ApiCallObserver = void (*)(const char* function);
void set_api_call_observer(ApiCallObserver observer);

} // namespace simhost
