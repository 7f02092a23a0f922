// The counterparts of the five exports: start, stop, enable, disable and messages.
//
// Each catches every failure of the plug-in object: nothing propagates into the host.
// The only ways out are their results and, for the errors that leave no way on (no
// native-paths feature, no entry for this plug-in, no object where one must be, a start,
// stop, enable or disable from a thread other than the starting one), ending the process
// after saying why in the host log and on standard error. A message from another thread
// comes from another plug-in's worker thread, not from the host: it is dropped, the first
// one of each sender with an ERROR line, and nothing else happens.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

namespace xplm::plugin::internal {

int xplugin_start(char* name, char* signature, char* description);
void xplugin_stop();
int xplugin_enable();
void xplugin_disable();
void xplugin_receive_message(XPLMPluginID from, int message, void* param);

} // namespace xplm::plugin::internal
