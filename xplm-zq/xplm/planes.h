// The user's aircraft and the other loaded aircraft.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace xplm_zq::xplm::planes {

struct AircraftModel {
    std::string path;     // the full path of the .acf
    std::string filename; // its file name
    int index = 0;        // the host's aircraft index; 0 is the user's
};

struct GetNthAircraftModelError {
    enum class Kind { InvalidPath, InvalidFilename };
    Kind kind;

    [[nodiscard]] std::string_view message() const
    {
        return kind == Kind::InvalidPath ? "Error converting aircraft path" : "Error converting aircraft filename";
    }
    [[nodiscard]] std::string_view debug() const
    {
        return kind == Kind::InvalidPath ? "InvalidPath" : "InvalidFilename";
    }
};

struct SetUsersAircraftError {
    enum class Kind { InvalidUtf8, NulByte };
    Kind kind;

    [[nodiscard]] std::string_view message() const
    {
        return kind == Kind::InvalidUtf8 ? "Error converting path to C string" : "Null byte in aircraft path";
    }
    [[nodiscard]] std::string_view debug() const { return kind == Kind::InvalidUtf8 ? "InvalidUtf8" : "NulByte"; }
};

[[nodiscard]] std::expected<AircraftModel, GetNthAircraftModelError> get_nth_aircraft_model(int index);

// Loads the aircraft for the user (the host also moves the user to a runway).
[[nodiscard]] std::expected<void, SetUsersAircraftError> set_users_aircraft(std::string_view path);

} // namespace xplm_zq::xplm::planes
