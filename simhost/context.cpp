/*
 * Keeps the id of the plug-in being called in one variable, which nested CallingPlugin objects
 * save, replace and put back, and sorts API calls by thread. That variable is not atomic, so
 * CallingPlugin belongs on one thread; the counter and the observer are atomic because calls may
 * arrive from others.
 */
#include "simhost/context.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace simhost {
namespace {

XPLMPluginID CURRENT_PLUGIN = XPLM_PLUGIN_XPLANE;
// Taken when static initialisation runs, so that thread counts as the main one.
const std::thread::id MAIN_THREAD = std::this_thread::get_id();
std::atomic<int> OFF_MAIN_CALLS { 0 };
std::atomic<ApiCallObserver> OBSERVER { nullptr };

} // namespace

XPLMPluginID current_plugin() { return CURRENT_PLUGIN; }

CallingPlugin::CallingPlugin(XPLMPluginID id)
    : m_previous(CURRENT_PLUGIN)
{
    CURRENT_PLUGIN = id;
}

CallingPlugin::~CallingPlugin() { CURRENT_PLUGIN = m_previous; }

void note_api_call(const char* function)
{
    if (std::this_thread::get_id() == MAIN_THREAD) {
        if (const ApiCallObserver observer = OBSERVER.load())
            observer(function);
        return;
    }
    // fetch_add returns the old count, so calls 0 to 9 print a line and later ones are just
    // counted.
    if (OFF_MAIN_CALLS.fetch_add(1) < 10)
        std::fprintf(stderr, "simhost: %s called off the main thread\n", function);
}

int off_main_thread_calls() { return OFF_MAIN_CALLS.load(); }

void set_api_call_observer(ApiCallObserver observer) { OBSERVER.store(observer); }

} // namespace simhost
