#include "xplm-zq/xplm/utilities.h"

#include "support/conversion.h"
#include "xplm/sdk/xplm_sdk.h"

#include <array>

namespace xplm_zq::xplm::utilities {
namespace {

// Both host paths follow one pattern: a zeroed buffer the host writes a NUL-terminated
// path into; the last byte stays NUL whatever the host writes before it.
template<typename Error>
std::expected<std::string, Error> read_host_path(void (*host_call)(char*))
{
    std::array<char, XPLM_PATH_BUFFER> buffer {};
    host_call(buffer.data());
    auto bytes = support::conversion::bytes_before_nul(buffer.data(), buffer.size() - 1);
    auto text = support::conversion::string_from_bytes(bytes);
    if (!text)
        return std::unexpected(Error {});
    return std::move(*text);
}

} // namespace

std::expected<std::string, GetSystemPathError> get_system_path()
{
    return read_host_path<GetSystemPathError>(&XPLMGetSystemPath);
}

std::expected<std::string, GetXplanePrefsPathError> get_xplane_prefs_path()
{
    return read_host_path<GetXplanePrefsPathError>(&XPLMGetPrefsPath);
}

Versions get_versions()
{
    Versions v;
    XPLMGetVersions(&v.xplane_version, &v.xplm_version, &v.host_id);
    return v;
}

int get_language() { return XPLMGetLanguage(); }

void reload_scenery() { XPLMReloadScenery(); }

} // namespace xplm_zq::xplm::utilities
