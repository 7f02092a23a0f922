/*
 * Watches single files by putting an inotify watch on each one's folder and reports their changes
 * in batches through a channel. A reader thread waits for kernel events, picks out those whose
 * name was asked for and puts them in a pending list; a debouncer thread sends the list once no
 * event has come for the set period. The folder table and the pending list each have their own
 * mutex, and the two are never held together. Both threads work on a heap-allocated State, so the
 * FileWatcher object can be moved while they run.
 */
#include "qvxplugin/file_watcher.h"

#include "support/debug_text.h"
#include "support/log.h"
#include "support/system_calls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace qvxplugin {

namespace {

using Clock = std::chrono::steady_clock;

// What a watched folder reports. IN_MODIFY as well as IN_CLOSE_WRITE: a file kept open (the
// host's preferences) is written without being closed.
constexpr std::uint32_t FOLDER_EVENTS = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE
    | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// The first matching group decides: a mask with both IN_CREATE and IN_ATTRIB gives Created. A mask
// with none of these bits gives nullopt, and the event is dropped.
std::optional<FileEventKind> kind_of(std::uint32_t mask)
{
    if (mask & (IN_CREATE | IN_MOVED_TO))
        return FileEventKind::Created;
    if (mask & (IN_DELETE | IN_MOVED_FROM))
        return FileEventKind::Removed;
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE))
        return FileEventKind::Modified;
    if (mask & IN_ATTRIB)
        return FileEventKind::Metadata;
    return std::nullopt;
}

// One watched folder: the names picked out of it, each with the paths it was watched as.
struct Folder {
    std::filesystem::path path;
    std::unordered_map<std::string, std::vector<std::filesystem::path>> names;
};

// Owns a file descriptor until release() hands it over; -1 means none. An early return from
// create() thus closes what was already opened.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

struct FileWatcher::State {
    // Owns both descriptors from here on.
    State(int inotify_fd, int wake_fd, support::Sender<WatcherMessage> sender, WatcherSettings settings)
        : inotify(inotify_fd)
        , wake(wake_fd)
        , sender(std::move(sender))
        , settings(settings)
    {
    }
    ~State()
    {
        ::close(inotify);
        ::close(wake);
    }

    void read_events();
    void debounce();
    void take_event(const inotify_event& event);
    // Under `mutex`.
    void add_pending(const std::filesystem::path& path, FileEventKind kind);
    void report_error(std::string text);

    int inotify;
    int wake; // an eventfd: written once at release, it ends the reader's wait

    // The main thread adds folders while the reader looks events up in them.
    std::mutex folders_mutex;
    std::unordered_map<int, Folder> folders; // by watch descriptor

    // Between the reader and the debouncer.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FileEvent> pending;
    std::optional<support::Error> error;
    Clock::time_point last_event;
    bool stopping = false;

    support::Sender<WatcherMessage> sender; // the debouncer's alone
    WatcherSettings settings;
    std::thread reader;
    std::thread debouncer;
};

// The same path and kind is held once, however often it comes, but each repeat still moves
// `last_event` on and so prolongs the wait for quiet.
void FileWatcher::State::add_pending(const std::filesystem::path& path, FileEventKind kind)
{
    FileEvent event { path, kind };
    if (std::find(pending.begin(), pending.end(), event) == pending.end())
        pending.push_back(std::move(event));
    last_event = Clock::now();
}

// Takes `mutex` itself, so the caller must not hold it. The first error not yet sent is kept and
// later ones are dropped.
void FileWatcher::State::report_error(std::string text)
{
    {
        std::lock_guard lock(mutex);
        if (!error)
            error.emplace(std::move(text));
        last_event = Clock::now();
    }
    changed.notify_all();
}

void FileWatcher::State::take_event(const inotify_event& event)
{
    // An overflow event belongs to no watch (its descriptor is -1), so it must be handled before
    // the folder lookup, which would discard it.
    if (event.mask & IN_Q_OVERFLOW) {
        report_error("Too many changes at once: the event queue overflowed and some were missed");
        return;
    }
    std::vector<FileEvent> found;
    {
        std::lock_guard lock(folders_mutex);
        const auto folder = folders.find(event.wd);
        if (folder == folders.end())
            return;
        if (event.mask & IN_IGNORED) { // the watch is gone: removed, or the folder with it
            folders.erase(folder);
            return;
        }
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            // The files are gone from where they were watched. A moved folder would go on
            // reporting under its old path: stop watching it (IN_IGNORED follows).
            for (const auto& [name, paths] : folder->second.names)
                for (const auto& path : paths)
                    found.push_back({ path, FileEventKind::Removed });
            if (event.mask & IN_MOVE_SELF)
                ::inotify_rm_watch(inotify, event.wd);
        } else if (event.len > 0) {
            // Only events about an entry in the folder carry a name; one about the folder itself,
            // such as its own IN_ATTRIB, has length 0 and is ignored.
            const auto watched = folder->second.names.find(event.name);
            const auto kind = kind_of(event.mask);
            if (watched == folder->second.names.end() || !kind)
                return;
            // One file may have been watched under several paths, through a symbolic link for
            // example; each gets its own event, with the path as the caller gave it.
            for (const auto& path : watched->second)
                found.push_back({ path, *kind });
        }
    }
    if (found.empty())
        return;
    {
        std::lock_guard lock(mutex);
        for (const auto& e : found)
            add_pending(e.path, e.kind);
    }
    changed.notify_all();
}

void FileWatcher::State::read_events()
{
    // Room for many events; each is a header and a name of up to NAME_MAX bytes.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    pollfd fds[2] = { { inotify, POLLIN, 0 }, { wake, POLLIN, 0 } };
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            report_error("Waiting for file events: " + errno_text(errno));
            return;
        }
        // Looked at before the event queue, so release wins over events still waiting. The eventfd
        // is never read, so once written it stays readable.
        if (fds[1].revents != 0)
            return; // released
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            report_error("The file event queue failed");
            return;
        }
        const ssize_t got = ::read(inotify, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            report_error("Reading file events: " + errno_text(errno));
            return;
        }
        // The kernel pads each name so that the next event starts aligned.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            take_event(*event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Runs on the debouncer thread and holds `mutex` except while waiting or sending. With a debounce
// of 100 ms, events at 0 and 60 ms leave as one message at about 160 ms.
void FileWatcher::State::debounce()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return stopping || !pending.empty() || error.has_value(); });
        // Quiet for one period since the last event, else wait on.
        while (!stopping && Clock::now() < last_event + settings.debounce)
            changed.wait_until(lock, last_event + settings.debounce);
        if (stopping)
            return;
        // An error goes out in place of the events gathered so far, which are discarded with it.
        WatcherMessage message = error ? WatcherMessage(std::unexpected(std::move(*error)))
                                       : WatcherMessage(std::exchange(pending, {}));
        // Moving the error out leaves the optional engaged; without the reset the wait above would
        // end at once and send it again.
        error.reset();
        pending.clear();
        lock.unlock();
        // A receiver that is gone only means nobody listens any more; release still ends us.
        (void)sender.send(std::move(message));
        lock.lock();
    }
}

std::string_view kind_name(FileEventKind kind)
{
    switch (kind) {
    case FileEventKind::Created: return "Created";
    case FileEventKind::Modified: return "Modified";
    case FileEventKind::Metadata: return "Metadata";
    case FileEventKind::Removed: return "Removed";
    }
    return "Unknown";
}

std::string debug_text(const WatcherMessage& message)
{
    if (!message)
        return "Error(" + support::debug_quoted(message.error().full()) + ")";
    std::string text = "[";
    for (const auto& event : *message) {
        if (text.size() > 1)
            text += ", ";
        text += kind_name(event.kind);
        text += ' ';
        text += support::debug_quoted(event.path.native());
    }
    return text + "]";
}

support::Result<FileWatcher> FileWatcher::create(support::Sender<WatcherMessage> sender, WatcherSettings settings)
{
    Descriptor inotify(support::system::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (inotify.get() < 0)
        return std::unexpected(support::Error("Creating an inotify instance: " + errno_text(errno)));
    Descriptor wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (wake.get() < 0)
        return std::unexpected(support::Error("Creating a wake-up descriptor: " + errno_text(errno)));

    auto state = std::make_unique<State>(inotify.release(), wake.release(), std::move(sender), settings);
    FileWatcher watcher(std::move(state));
    try {
        // The lambda takes the State pointer, not the watcher, whose address may change when it is
        // returned. An exception leaving a thread's function would terminate the process, hence
        // the inner try.
        watcher.m_state->reader = std::thread([s = watcher.m_state.get()] {
            try {
                s->read_events();
            } catch (const std::exception& e) {
                s->report_error(fmt::format("Reading file events: {}", e.what()));
            }
        });
        watcher.m_state->debouncer = std::thread([s = watcher.m_state.get()] {
            try {
                s->debounce();
            } catch (const std::exception& e) {
                QVX_ERROR("File watcher stopped: {}", e.what());
            }
        });
    } catch (const std::system_error& e) {
        // If the second thread fails to start, `watcher` is destroyed on return and its stop()
        // ends and joins the reader.
        return std::unexpected(support::Error(fmt::format("Starting the file watcher's threads: {}", e.what())));
    }
    return watcher;
}

FileWatcher::FileWatcher(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

FileWatcher::FileWatcher(FileWatcher&&) noexcept = default;

// The old threads are joined before their State is replaced; destroying a joinable std::thread
// would terminate the process.
FileWatcher& FileWatcher::operator=(FileWatcher&& other) noexcept
{
    if (this != &other) {
        stop();
        m_state = std::move(other.m_state);
    }
    return *this;
}

FileWatcher::~FileWatcher() { stop(); }

// Does nothing on a moved-from watcher or a second call, since `m_state` is null then. Both
// threads use the State, so it is freed only after both joins.
void FileWatcher::stop() noexcept
{
    if (!m_state)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        // Set under the mutex, or the debouncer could miss it between testing its condition and
        // going to sleep.
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    const std::uint64_t one = 1;
    if (::write(m_state->wake, &one, sizeof one) < 0)
        QVX_ERROR("Failed to wake the file watcher: {}", errno_text(errno));
    if (m_state->reader.joinable())
        m_state->reader.join();
    if (m_state->debouncer.joinable())
        m_state->debouncer.join();
    m_state.reset(); // the sender goes with it
}

// The file must exist, since canonical() fails otherwise. Symbolic links are resolved, so the
// watch sits on the folder that really holds the file, while `file` is remembered as given for the
// events.
support::Result<void> FileWatcher::watch(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto resolved = std::filesystem::canonical(file, ec);
    if (ec)
        return std::unexpected(support::Error(fmt::format("No file at {}: {}", file.string(), ec.message())));
    auto folder = resolved.parent_path();
    const auto name = resolved.filename().native();

    // Held across the add and the table update: the kernel may queue an event at once, and the
    // reader must not look it up before the entry exists.
    std::lock_guard lock(m_state->folders_mutex);
    // A folder already watched gives back the same descriptor, so a second file in it joins the
    // existing entry instead of opening another.
    const int wd = ::inotify_add_watch(m_state->inotify, folder.c_str(), FOLDER_EVENTS);
    if (wd < 0)
        return std::unexpected(
            support::Error(fmt::format("Watching the folder {}: {}", folder.string(), errno_text(errno))));
    auto& watched = m_state->folders[wd];
    watched.path = std::move(folder);
    auto& paths = watched.names[name];
    if (std::find(paths.begin(), paths.end(), file) == paths.end())
        paths.push_back(file);
    return {};
}

} // namespace qvxplugin
