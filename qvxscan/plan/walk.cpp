/*
 * Examines paths through stat and lists folders through opendir and readdir, so that failures come
 * back as values and the raw errno can be looked at. walk_folders drives the rest: it pops a
 * folder, checks its device and inode against those already listed, lists it with list_folder,
 * passes each entry to the visitor and pushes the subfolders. The stack and the set of identities
 * live within one call, so separate walks share nothing.
 */
#include "qvxscan/plan/walk.h"

#include "qvxscan/scan/path_text.h"
#include "support/log.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace qvxscan::plan::walk {
namespace {

Kind kind_of_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISLNK(mode))
        return Kind::Link;
    return Kind::Other;
}

// The defaulted ordering, which std::set needs, compares device and then inode. Inode numbers are
// unique only within one device, so both fields are needed.
struct Identity {
    dev_t device;
    ino_t inode;
    auto operator<=>(const Identity&) const = default;
};

std::optional<Identity> identity_of(const std::filesystem::path& folder)
{
    struct stat info { };
    if (::stat(folder.c_str(), &info) != 0)
        return std::nullopt;
    return Identity { info.st_dev, info.st_ino };
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

Kind kind_of(const std::filesystem::path& path, Links links)
{
    struct stat info { };
    const int rc = links == Links::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (rc != 0)
        return Kind::Missing;
    return kind_of_mode(info.st_mode);
}

std::string extension_of(const std::filesystem::path& path)
{
    std::string extension = path.extension().native();
    if (!extension.empty())
        extension.erase(0, 1); // the dot
    return extension;
}

// lower_case must hold no capitals: only the file's side is lowered, so "XPL" would match nothing.
// Equal sizes are checked first, which keeps the index inside both strings.
bool has_extension_any_case(const std::filesystem::path& path, std::string_view lower_case)
{
    const std::string extension = extension_of(path);
    if (extension.size() != lower_case.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (ascii_lower(extension[i]) != lower_case[i])
            return false;
    return true;
}

Listing list_folder(const std::filesystem::path& folder, Links links, const std::stop_token& stop)
{
    Listing listing;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        listing.error = std::error_code(errno, std::system_category());
        return listing;
    }
    while (!stop.stop_requested()) {
        // readdir returns null both at the end and on failure, and leaves errno alone at the end,
        // so errno is cleared before each call; the stat of the previous entry may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                listing.error = std::error_code(errno, std::system_category());
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        auto path = folder / name;
        const Kind kind = kind_of(path, links);
        // errno is still the one from the stat inside kind_of, so nothing that could change it may
        // come between the two lines.
        if (kind == Kind::Missing && errno == ENAMETOOLONG) {
            // The entry itself is still reachable from its open folder.
            struct stat info { };
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(info.st_mode))
                listing.too_long.push_back(path);
        }
        listing.entries.push_back({ std::move(path), kind });
    }
    return listing;
}

void report_listing_failure(const std::filesystem::path& folder, const std::error_code& error)
{
    const std::string line = fmt::format("Failed to scan path {}: {}\n", scan::path_text(folder), error.message());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void walk_folders(const std::filesystem::path& root, const Walk& walk)
{
    std::vector<std::filesystem::path> stack { root };
    std::set<Identity> listed;
    while (!stack.empty() && !walk.stop.stop_requested()) {
        const std::filesystem::path folder = std::move(stack.back());
        stack.pop_back();
        // A folder reached again (through a link) is not listed again. One that cannot be
        // examined is listed anyway, so that its failure is reported.
        const auto identity = identity_of(folder);
        if (identity && listed.contains(*identity))
            continue;
        // Asked before the identity is recorded, so a folder refused under one path is asked about
        // again when it is reached by another.
        if (walk.enter_folder && !walk.enter_folder(folder))
            continue;
        if (identity)
            listed.insert(*identity);

        Listing listing = list_folder(folder, walk.links, walk.stop);
        for (const auto& skipped : listing.too_long)
            QVX_WARN("Skipping folder {}: its path is too long to open", scan::path_text(skipped));
        for (Entry& entry : listing.entries) {
            if (walk.stop.stop_requested())
                return;
            if (walk.visit)
                walk.visit(entry);
            // Pushed after the visit, because the path is moved out of the entry here. The last
            // folder pushed is popped first: with folders A and then B in a listing, B is walked
            // before A.
            if (entry.kind == Kind::Folder)
                stack.push_back(std::move(entry.path));
        }
        // A path that is too long is warned about even when report_failures is false.
        if (listing.error && *listing.error == std::errc::filename_too_long)
            QVX_WARN("Skipping folder {}: its path is too long to open", scan::path_text(folder));
        else if (listing.error && walk.report_failures)
            report_listing_failure(folder, *listing.error);
    }
}

} // namespace qvxscan::plan::walk
