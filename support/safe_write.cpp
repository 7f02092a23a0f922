#include "support/safe_write.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINK_HOPS = 40;

Error os_error(int error, std::string what)
{
    return Error(std::strerror(error)).context(std::move(what));
}

// Closes the descriptor and removes the temporary file unless the rename took it.
struct TemporaryFile {
    std::filesystem::path path; // empty until one is made
    int fd = -1;
    bool renamed = false;

    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!renamed && !path.empty())
            ::unlink(path.c_str());
    }
};

// The start of every temporary name of a save of `path`.
std::string temporary_prefix(const std::filesystem::path& path)
{
    return fmt::format(".{}.tmp", path.filename().string());
}

// "<folder>/.<name>.tmp<pid>-<n>": hidden, next to the target, unique among the writers of
// this process; O_EXCL and a retry guard against anything else of that name.
std::filesystem::path temporary_name(const std::filesystem::path& path)
{
    static std::atomic<unsigned> counter { 0 };
    return path.parent_path() / fmt::format("{}{}-{}", temporary_prefix(path), ::getpid(), ++counter);
}

// The file that `path` ends at once every symbolic link is followed: `path` itself when it
// is no link, the link's (possibly missing) target when it is one.
Result<std::filesystem::path> final_target(std::filesystem::path path)
{
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::error_code ec;
        auto next = std::filesystem::read_symlink(path, ec);
        if (ec)
            return std::unexpected(Error(ec.message()).context("Unable to follow the link " + path.string()));
        path = next.is_absolute() ? std::move(next) : path.parent_path() / next;
    }
    return std::unexpected(os_error(ELOOP, "Unable to follow the link " + path.string()));
}

Result<void> write_all(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(Error(std::strerror(errno)));
        }
        contents.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Writes, flushes and closes `fd`, which holds `path`'s new contents.
Result<void> write_and_close(int fd, const std::filesystem::path& path, std::string_view contents)
{
    auto written = write_all(fd, contents);
    if (written && ::fsync(fd) != 0)
        written = std::unexpected(os_error(errno, "Unable to flush file to disk: " + path.string()));
    else if (!written)
        written = std::unexpected(std::move(written.error()).context("Unable to write file: " + path.string()));
    if (::close(fd) != 0 && written)
        return std::unexpected(os_error(errno, "Unable to close file: " + path.string()));
    return written;
}

// A folder that takes no new file but holds a writable one: the save goes into the file,
// truncated first, as a plain write would.
Result<void> write_in_place(const std::filesystem::path& path, std::string_view contents)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::unexpected(os_error(errno, "Unable to open file: " + path.string()));
    return write_and_close(fd, path, contents);
}

} // namespace

Result<void> replace_file_contents(const std::filesystem::path& link_or_file, std::string_view contents)
{
    const auto path = QVX_TRY(final_target(link_or_file));

    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return std::unexpected(Error("Not a regular file").context("Unable to replace " + path.string()));
    // A file the user made read-only stays as it is, whoever runs the simulator.
    if (replacing && ((old.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0))
        return std::unexpected(Error("The file is read-only").context("Unable to replace " + path.string()));

    TemporaryFile temporary;
    for (unsigned attempt = 0;; ++attempt) {
        auto name = temporary_name(path);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.path = std::move(name);
            temporary.fd = fd;
            break;
        }
        const int error = errno;
        if (replacing && (error == EACCES || error == EPERM))
            return write_in_place(path, contents);
        if (error != EEXIST || attempt >= 16)
            return std::unexpected(os_error(error, "Unable to create file: " + path.string()));
    }

    // A file that is replaced keeps its permission bits.
    if (replacing)
        (void)::fchmod(temporary.fd, old.st_mode & 07777);

    const int fd = std::exchange(temporary.fd, -1);
    QVX_TRY_VOID(write_and_close(fd, path, contents));
    if (::rename(temporary.path.c_str(), path.c_str()) != 0)
        return std::unexpected(os_error(errno, "Unable to replace " + path.string()));
    temporary.renamed = true;

    // The rename itself reaches the disk with the folder; a failure here loses nothing that
    // was written, so it is not reported.
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::vector<std::filesystem::path> remove_stale_temporary_files(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> removed;
    std::vector<std::filesystem::path> places { path };
    if (auto target = final_target(path); target && *target != path)
        places.push_back(*target);
    for (const auto& place : places) {
        const std::string prefix = temporary_prefix(place);
        const auto folder = place.parent_path().empty() ? std::filesystem::path(".") : place.parent_path();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
                continue;
            // Only files: a link or folder of that name is not ours.
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
                continue;
            if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
                removed.push_back(folder / entry->d_name);
        }
        ::closedir(dir);
    }
    return removed;
}

} // namespace support
