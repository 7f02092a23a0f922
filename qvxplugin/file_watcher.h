// A debounced file watcher: tells the main thread, at most once a debounce period, which of
// the files it watches changed.
//
// The plug-in keeps two: one over the loaded plug-ins' binaries (a rebuilt plug-in can be
// reloaded) and one over the host's "Miscellaneous.prf" (the fonts follow its scale). The
// per-frame loop drains the receiving end of the channel without blocking:
//
//     auto [events_out, events] = support::make_channel<WatcherMessage>();
//     auto watcher = FileWatcher::create(std::move(events_out));    // threads start here
//     if (watcher) (void)watcher->watch(plugin_path);               // any time later, again too
//     …
//     while (auto message = events.try_recv())                      // every frame
//         QVX_DEBUG("File changed event: {}", debug_text(*message));
//     // TryRecvError::Disconnected: the watcher is gone (or never was)
//
// Each watcher runs two threads of its own: a reader that takes the kernel's events (Linux
// inotify) and keeps those of watched files, and a debouncer that sends them on as one batch
// once `WatcherSettings::debounce` has passed without a further event (a linker or an editor
// writes a file in many steps; the batch comes when it is done). A watcher error goes out
// the same way, in place of that period's batch.
//
// Files are watched through their folders and picked out by name, so a file that is
// replaced (renamed over, or deleted and written anew, as linkers, editors and the host do)
// stays watched. A symbolic link is followed once, when the file is watched: the folder of
// its target is watched. Contents are never compared; a write that changes nothing is still
// a change. inotify needs no polling, so no poll interval applies.
//
// Releasing the watcher stops and joins both threads at once (a wake-up descriptor ends the
// reader's wait; the debouncer's wait is woken too), drops a batch still waiting out its
// period, and drops the sending end: the receiver then hears that there is no sender.
//
// All log records carry the target qvxplugin::file_watcher.
#pragma once

#include "support/channel.h"
#include "support/error.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvxplugin {

enum class FileEventKind {
    Created,  // made, or renamed into place
    Modified, // written
    Metadata, // permissions, times, links
    Removed,  // deleted, renamed away, or its folder went
};

[[nodiscard]] std::string_view kind_name(FileEventKind kind);

struct FileEvent {
    std::filesystem::path path; // as given to `FileWatcher::watch`
    FileEventKind kind;

    bool operator==(const FileEvent&) const = default;
};

// What one debounce period brings: the events of watched files, each (path, kind) once, in
// the order first seen; or the error that the watcher met (changes may have been missed).
using WatcherMessage = support::Result<std::vector<FileEvent>>;

// For log lines: [Modified "/x/lin.xpl", Created "/x/lin.xpl"], or Error("…").
[[nodiscard]] std::string debug_text(const WatcherMessage& message);

struct WatcherSettings {
    // How long the watched files must stay quiet before their batch is sent.
    std::chrono::milliseconds debounce { 1000 };
};

class FileWatcher {
public:
    // Starts the reader and the debouncer; the messages go to `sender`. Fails when the
    // kernel gives no inotify instance (a limit reached) or a thread cannot be started.
    [[nodiscard]] static support::Result<FileWatcher> create(support::Sender<WatcherMessage> sender,
                                                             WatcherSettings settings = {});

    FileWatcher(FileWatcher&&) noexcept;
    FileWatcher& operator=(FileWatcher&&) noexcept;
    ~FileWatcher();

    // Watches one file, not recursively: its folder (its link target's folder) is watched
    // and only events of its name are kept. Watching a file again changes nothing. Fails
    // when the file does not exist or its folder cannot be watched.
    [[nodiscard]] support::Result<void> watch(const std::filesystem::path& file);

    struct State;

private:
    explicit FileWatcher(std::unique_ptr<State> state);
    void stop() noexcept;

    std::unique_ptr<State> m_state;
};

} // namespace qvxplugin
