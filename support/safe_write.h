// Replacing a file so that a failed or interrupted write never loses what was there.
//
// The new contents go to a temporary file in the target's own folder (so the rename stays on
// one file system), are flushed to disk, and only then renamed over the target. Until that
// rename the old file is untouched; after it the new one is complete. On any error the
// temporary file is removed and the target stays exactly as it was.
//
//     auto written = support::replace_file_contents(path, text);
//     if (!written)
//         QVX_ERROR("Error saving {}: {}", path.string(), written.error().full());
//
// A new file gets the permission bits 0666 less the process's file-creation mask, as a
// plain create would; a replaced file keeps the bits it had. Errors name the target and
// what failed: "Unable to create file: <path>: <system error>", likewise "Unable to write
// file: ", "Unable to flush file to disk: ", "Unable to close file: ", "Unable to replace ".
#pragma once

#include "support/error.h"

#include <filesystem>
#include <string_view>

namespace support {

[[nodiscard]] Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view contents);

} // namespace support
