// XPLMUtilities: Log.txt, paths, versions, language, scenery reload.
#include "simhost/utilities.h"

#include "simhost/context.h"
#include "simhost/host.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace simhost {
namespace {
// Set while the program's statics are initialised, so the thread that loads this code counts as
// the main one in HostLog::append.
const std::thread::id MAIN_THREAD = std::this_thread::get_id();
}

HostLog::HostLog(std::filesystem::path path)
    : m_path(std::move(path))
{
    // The error code keeps a failure here from throwing; a folder that could not be made shows up
    // as a failed fopen, which leaves m_file null.
    std::error_code ec;
    if (m_path.has_parent_path())
        std::filesystem::create_directories(m_path.parent_path(), ec);
    m_file = std::fopen(m_path.c_str(), "wb");
    if (!m_file)
        std::fprintf(stderr, "simhost: cannot write %s: %s\n", m_path.c_str(), std::strerror(errno));
}

HostLog::~HostLog()
{
    if (m_file)
        std::fclose(m_file);
}

void HostLog::append(std::string_view text)
{
    // Counted before the lock and the file check, so off-thread calls show up even when the log
    // could not be opened.
    if (std::this_thread::get_id() != MAIN_THREAD)
        note_off_main_thread();
    std::lock_guard lock(m_mutex);
    if (!m_file)
        return;
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fflush(m_file);
}

// Reads the file back under the append lock; as each append flushes before unlocking, the result
// ends on a whole append. An unreadable file gives an empty string.
std::string HostLog::text() const
{
    std::lock_guard lock(m_mutex);
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace simhost

namespace {

void copy_path(char* out, const std::string& path)
{
    if (!out)
        return;
    // The caller's buffer is taken to hold XPLM_PATH_BUFFER bytes. A longer path is cut without
    // notice: one of exactly XPLM_PATH_BUFFER bytes loses its last to make room for the nul.
    auto n = std::min<std::size_t>(path.size(), XPLM_PATH_BUFFER - 1);
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
}

} // namespace

using simhost::note_api_call;

extern "C" {

XPLM_API void XPLMDebugString(const char* text)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    if (host && text)
        host->log().append(text);
}

XPLM_API void XPLMGetSystemPath(char* outSystemPath)
{
    note_api_call(__func__);
    if (auto* host = simhost::host_for(__func__))
        copy_path(outSystemPath, host->system_path().string());
}

XPLM_API void XPLMGetPrefsPath(char* outPrefsPath)
{
    note_api_call(__func__);
    if (auto* host = simhost::host_for(__func__))
        copy_path(outPrefsPath, host->system_path().string() + "Output/preferences/X-Plane.prf");
}

XPLM_API void XPLMGetVersions(int* outXPlaneVersion, int* outXPLMVersion, XPLMHostApplicationID* outHostID)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    // Without a host the three outputs keep what the caller had in them.
    if (!host)
        return;
    if (outXPlaneVersion)
        *outXPlaneVersion = host->config().xplane_version;
    if (outXPLMVersion)
        *outXPLMVersion = host->config().xplm_version;
    if (outHostID)
        *outHostID = host->config().host_id;
}

XPLM_API XPLMLanguageCode XPLMGetLanguage(void)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    return host ? host->config().language : xplm_Language_Unknown;
}

XPLM_API void XPLMReloadScenery(void)
{
    note_api_call(__func__);
    if (auto* host = simhost::host_for(__func__))
        host->note_reload_scenery();
}

} // extern "C"
