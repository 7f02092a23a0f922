// The running host's registries as the XPLM functions reach them, and the two things a
// registry asks of the host: to keep a report, and to queue a message for the next frame.
//
// The registries (data_access, commands, processing, menus) and the API on top of them
// depend on this header only, not on host.h: the Host owns them, and they build without it
// or the display behind it.
#pragma once

#include <string>

namespace simhost {

class CommandRegistry;
class DataRegistry;
class FlightLoops;
class MenuTree;

// The running host's registry; null between hosts, after one line on stderr naming the
// function (the first few times).
CommandRegistry* commands_for(const char* function);
FlightLoops* flight_loops_for(const char* function);
MenuTree* menus_for(const char* function);
// Null between hosts, silently: the display's own tests publish datarefs without a host.
DataRegistry* active_datarefs();

// A fault noticed in a plug-in's use of the API or in the sample folder: one line on
// standard error prefixed "simhost: ", kept in the running host's reports() for tests.
void report(std::string text);
// Queues a message from X-Plane for the start of the next frame; several in one frame make
// one (Host::queue_message).
void queue_message(int message, bool to_subscribers_only = false);

} // namespace simhost
