// The five functions the host calls by name. Each only calls its counterpart; nothing
// below them lets a failure escape, and this last barrier makes sure of it.
#include "support/barrier.h"
#include "xplm/plugin/internal.h"

#define QVX_EXPORT extern "C" __attribute__((visibility("default")))

QVX_EXPORT int XPluginStart(char* outName, char* outSignature, char* outDescription)
{
    return support::behind_barrier("XPluginStart", 0, [&] {
        return xplm::plugin::internal::xplugin_start(outName, outSignature, outDescription);
    });
}

QVX_EXPORT void XPluginStop()
{
    support::behind_barrier("XPluginStop", [] { xplm::plugin::internal::xplugin_stop(); });
}

QVX_EXPORT int XPluginEnable()
{
    return support::behind_barrier("XPluginEnable", 0, [] { return xplm::plugin::internal::xplugin_enable(); });
}

QVX_EXPORT void XPluginDisable()
{
    support::behind_barrier("XPluginDisable", [] { xplm::plugin::internal::xplugin_disable(); });
}

QVX_EXPORT void XPluginReceiveMessage(XPLMPluginID inFrom, int inMessage, void* inParam)
{
    support::behind_barrier("XPluginReceiveMessage",
                            [&] { xplm::plugin::internal::xplugin_receive_message(inFrom, inMessage, inParam); });
}
