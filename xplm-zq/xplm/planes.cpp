/*
 * Reads a loaded aircraft's path and file name from the host and loads a new aircraft for the
 * user. Host text is cut at its NUL and must convert before an AircraftModel is built; a caller's
 * path must pass both checks before the host sees it.
 */
#include "xplm-zq/xplm/planes.h"

#include "support/conversion.h"
#include "xplm/sdk/xplm_sdk.h"

#include <array>

namespace xplm_zq::xplm::planes {

std::expected<AircraftModel, GetNthAircraftModelError> get_nth_aircraft_model(int index)
{
    // Zero-filled, so a buffer the host leaves untouched reads as empty text.
    std::array<char, XPLM_PATH_BUFFER> filename {};
    std::array<char, XPLM_PATH_BUFFER> path {};
    XPLMGetNthAircraftModel(index, filename.data(), path.data());
    // The path is converted first, so if both texts are bad the error is InvalidPath.
    auto path_text = support::conversion::string_from_bytes(support::conversion::bytes_before_nul(path.data(), path.size()));
    if (!path_text)
        return std::unexpected(GetNthAircraftModelError { GetNthAircraftModelError::Kind::InvalidPath });
    auto filename_text =
        support::conversion::string_from_bytes(support::conversion::bytes_before_nul(filename.data(), filename.size()));
    if (!filename_text)
        return std::unexpected(GetNthAircraftModelError { GetNthAircraftModelError::Kind::InvalidFilename });
    return AircraftModel { std::move(*path_text), std::move(*filename_text), index };
}

std::expected<void, SetUsersAircraftError> set_users_aircraft(std::string_view path)
{
    // Checked before the NUL test, so a path failing both reports InvalidUtf8.
    if (!support::conversion::validate_utf8(path))
        return std::unexpected(SetUsersAircraftError { SetUsersAircraftError::Kind::InvalidUtf8 });
    auto c_path = support::conversion::to_c_string(path);
    if (!c_path)
        return std::unexpected(SetUsersAircraftError { SetUsersAircraftError::Kind::NulByte });
    XPLMSetUsersAircraft(c_path->c_str());
    return {};
}

} // namespace xplm_zq::xplm::planes
