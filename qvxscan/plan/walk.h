// Looking at the disk for the planners: what a path is, a folder's entries, and the
// depth-first folder walk they share.
//
// A walk keeps a stack of folders, not a recursion, so a deep tree costs only stack memory,
// and it lists each folder once: folders are known by device and inode, so a symbolic link
// back to an ancestor (or a second link to a folder already walked) does not walk it again
// and cannot make the walk endless. Failures to list a folder, or to read an entry of it, go
// to the process's standard output, not to the log, as "Failed to scan path <folder>:
// <error>", and the walk goes on with the next folder. A folder whose path is longer than
// the system opens (PATH_MAX) is skipped with one WARN line in the log, since the user would
// otherwise never learn that some of the aircraft was not scanned.
//
// A walk ends early, with what it has visited so far, once its stop token asks it to: it
// looks before every folder and every entry.
//
// The order of a folder's entries is the platform's.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <vector>

namespace qvxscan::plan::walk {

// What a path is. A path that cannot be examined (missing, a dangling link, a cycle of
// links, no permission) is `Missing`.
enum class Kind { Missing, File, Folder, Link, Other };

// Whether symbolic links are looked through (a link to a folder is a folder) or seen as
// links.
enum class Links { Follow, AsLinks };

[[nodiscard]] Kind kind_of(const std::filesystem::path& path, Links links);

// The path can be examined, following links.
[[nodiscard]] inline bool exists(const std::filesystem::path& path) { return kind_of(path, Links::Follow) != Kind::Missing; }
// After following links, a regular file / a folder.
[[nodiscard]] inline bool is_file(const std::filesystem::path& path) { return kind_of(path, Links::Follow) == Kind::File; }
[[nodiscard]] inline bool is_folder(const std::filesystem::path& path) { return kind_of(path, Links::Follow) == Kind::Folder; }

// The part of the last component after its last "." ("" for "a", ".profile" and "a.");
// as raw bytes.
[[nodiscard]] std::string extension_of(const std::filesystem::path& path);
// The extension equals `lower_case` with its ASCII letters in any case.
[[nodiscard]] bool has_extension_any_case(const std::filesystem::path& path, std::string_view lower_case);

struct Entry {
    std::filesystem::path path; // the folder joined with the entry's name
    Kind kind;                  // as the listing's `Links` sees it
};

// One folder's entries, without "." and "..". `error` is set when the folder could not be
// opened (no entries then) or when reading an entry failed (the entries before it kept).
// `too_long` holds the entries that are folders (as `Links` sees them) but whose paths are
// too long to open; among the entries they are `Missing`.
struct Listing {
    std::vector<Entry> entries;
    std::optional<std::error_code> error;
    std::vector<std::filesystem::path> too_long;
};

// Stops listing, with the entries so far, once a stop is requested.
[[nodiscard]] Listing list_folder(const std::filesystem::path& folder, Links links, const std::stop_token& stop = {});

// The line a walk writes to standard output for a folder it could not list whole.
void report_listing_failure(const std::filesystem::path& folder, const std::error_code& error);

struct Walk {
    Links links = Links::Follow;
    // Failures to list go to standard output, or nowhere.
    bool report_failures = true;
    // Asked about each folder before it is listed; false skips it. None: every folder.
    std::function<bool(const std::filesystem::path& folder)> enter_folder;
    // Every entry of every folder listed, in listing order, before its folder is pushed.
    std::function<void(const Entry& entry)> visit;
    // Ends the walk early; none: the walk runs to its end.
    std::stop_token stop = {};
};

// Lists `root`, then every folder below it (the one found last first), each once.
void walk_folders(const std::filesystem::path& root, const Walk& walk);

} // namespace qvxscan::plan::walk
