// The host's folders, versions and language, and scenery reloading.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace xplm_zq::xplm::utilities {

struct GetSystemPathError {
    enum class Kind { InvalidPath };
    Kind kind = Kind::InvalidPath;

    [[nodiscard]] std::string_view message() const { return "X-Plane returned an invalid path"; }
    [[nodiscard]] std::string_view debug() const { return "InvalidPath"; }
};

struct GetXplanePrefsPathError {
    enum class Kind { InvalidPath };
    Kind kind = Kind::InvalidPath;

    [[nodiscard]] std::string_view message() const { return "X-Plane returned an invalid path"; }
    [[nodiscard]] std::string_view debug() const { return "InvalidPath"; }
};

// The X-Plane folder, as the host reports it (ending in the separator).
[[nodiscard]] std::expected<std::string, GetSystemPathError> get_system_path();

// The full path of the host's own preferences file; its folder holds ours.
[[nodiscard]] std::expected<std::string, GetXplanePrefsPathError> get_xplane_prefs_path();

struct Versions {
    int xplane_version = 0; // e.g. 12040
    int xplm_version = 0;   // e.g. 400
    int host_id = 0;
    bool operator==(const Versions&) const = default;
};

[[nodiscard]] Versions get_versions();

// The host's language code; 5 is Spanish.
[[nodiscard]] int get_language();

void reload_scenery();

} // namespace xplm_zq::xplm::utilities
