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
// What the user arranged around the file is kept:
// - a symbolic link stays a link: the file it ends at is replaced, from a temporary file
//   beside that file, so the link's target keeps getting the saves;
// - a file without write permission (0444, say) is left as it is, with an error, even where
//   the process could replace it (as root);
// - in a folder that takes no new file, a writable file is written in place, as a plain
//   save would; only then can a failed write leave it partly written.
// A new file gets the permission bits 0666 less the process's file-creation mask, as a
// plain create would; a replaced file keeps the bits it had. Errors name the file and what
// failed: "Unable to create file: <path>: <system error>", likewise "Unable to write file: ",
// "Unable to flush file to disk: ", "Unable to close file: ", "Unable to replace ".
#pragma once

#include "support/error.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace support {

[[nodiscard]] Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view contents);

// Removes the temporary files that a save of `path` interrupted by a crash left behind
// (".<name>.tmp…", beside the file and beside the file its link ends at); returns the
// paths removed. Nothing else is touched, and a file that cannot be removed is skipped.
// For start-up, before any save of this process can be under way.
std::vector<std::filesystem::path> remove_stale_temporary_files(const std::filesystem::path& path);

} // namespace support
