// Paths as text for the scans' log lines and descriptions.
#pragma once

#include <filesystem>
#include <string>

namespace qvxscan::scan {

// The path's bytes with every sequence that is not valid UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

} // namespace qvxscan::scan
