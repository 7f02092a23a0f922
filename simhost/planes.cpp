// XPLMPlanes: the user's aircraft.
#include "simhost/context.h"
#include "simhost/host.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers the SDK's aircraft calls from the one aircraft path the host holds, which
// XPLMSetUsersAircraft replaces. Both calls are noted before the host is looked up, and do nothing
// further without one. Copies are cut to the buffer size, NUL included, and a null buffer is
// skipped.
void copy_bounded(char* out, const std::string& text, std::size_t size)
{
    if (!out)
        return;
    auto n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

using simhost::note_api_call;

extern "C" {

XPLM_API void XPLMGetNthAircraftModel(int index, char* outFileName, char* outPath)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    if (!host)
        return;
    // Only the user's aircraft: the host flies no AI planes.
    std::string name, path;
    // Another index leaves both strings empty, so the caller's buffers are cleared rather than
    // left as they were.
    if (index == XPLM_USER_AIRCRAFT) {
        path = host->users_aircraft().string();
        name = host->users_aircraft().filename().string();
    }
    copy_bounded(outFileName, name, XPLM_PLUGIN_TEXT_BUFFER);
    copy_bounded(outPath, path, XPLM_PATH_BUFFER);
}

XPLM_API void XPLMSetUsersAircraft(const char* aircraftPath)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    if (host && aircraftPath)
        host->set_users_aircraft(aircraftPath);
}

} // extern "C"
