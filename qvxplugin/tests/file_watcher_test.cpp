// The debounced file watcher on real folders: one batch for changes close together, files
// that stay watched when replaced, links followed, and a release that ends at once.
#include "qvxplugin/file_watcher.h"
#include "support/testing/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace qvxplugin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path fresh_folder() { return support::testing::fresh_test_folder(); }

// Opening truncates the file and closing flushes the text, so one call can reach the watcher as
// several changes; the tests rely on the debounce to fold them.
void write(const fs::path& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A watcher together with the receiving end of its channel. The watcher is declared last and so
// destroyed first, while the receiver is still there to be sent to.
struct Watched {
    support::Receiver<WatcherMessage> events;
    std::optional<FileWatcher> watcher;

    // Delegates so that the channel exists as one pair before it is split: the receiver stays in
    // events, the sender goes to the watcher.
    explicit Watched(std::chrono::milliseconds debounce)
        : Watched(support::make_channel<WatcherMessage>(), debounce)
    {
    }

    // The next message, waiting up to `limit`; none when nothing came (or the sender went).
    std::optional<WatcherMessage> next(std::chrono::milliseconds limit = 10s)
    {
        // Polls every 2 ms against a steady clock, so a change of the system time cannot stretch
        // or cut the wait. A closed channel ends it early, since nothing more can come.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            auto message = events.try_recv();
            if (message)
                return std::move(*message);
            if (message.error() == support::TryRecvError::Disconnected)
                return std::nullopt;
            std::this_thread::sleep_for(2ms);
        }
        return std::nullopt;
    }

private:
    Watched(std::pair<support::Sender<WatcherMessage>, support::Receiver<WatcherMessage>> channel,
            std::chrono::milliseconds debounce)
        : events(std::move(channel.second))
    {
        // The sender is moved in and no copy is kept, so the channel reads as disconnected once
        // the watcher lets go of it. ReleaseEndsAtOnceAndLeavesNoSender depends on this.
        auto made = FileWatcher::create(std::move(channel.first), WatcherSettings { debounce });
        EXPECT_TRUE(made.has_value()) << made.error().full();
        if (made)
            watcher.emplace(std::move(*made));
    }
};

// No message gives an empty list, which lets callers report "nothing came" themselves. An error
// from the watcher fails the test here and also gives an empty list.
std::vector<FileEvent> events_of(const std::optional<WatcherMessage>& message)
{
    if (!message)
        return {};
    EXPECT_TRUE(message->has_value()) << message->error().full();
    return message->value_or(std::vector<FileEvent> {});
}

TEST(FileWatcher, ChangesCloseTogetherComeAsOneBatch)
{
    const auto folder = fresh_folder();
    const auto prefs = folder / "Miscellaneous.prf";
    write(prefs, "font_scale 1.0\n");
    write(folder / "other.prf", "");
    // Long enough for the three writes below to fall into one period.
    Watched w(300ms);
    ASSERT_TRUE(w.watcher->watch(prefs).has_value());
    ASSERT_TRUE(w.watcher->watch(prefs).has_value()) << "watching again changes nothing";

    write(prefs, "font_scale 1.5\n");
    write(folder / "other.prf", "not watched");
    write(prefs, "font_scale 2.0\n");
    const auto first = w.next();
    ASSERT_TRUE(first.has_value()) << "nothing came";
    EXPECT_EQ(events_of(first), (std::vector<FileEvent> { { prefs, FileEventKind::Modified } }))
        << "one event per path and kind, none for the file beside it";
    EXPECT_EQ(debug_text(*first), "[Modified \"" + prefs.string() + "\"]");
    // Three debounce periods: a second batch split off from the burst would have arrived by then.
    EXPECT_FALSE(w.next(900ms).has_value()) << "one message for the whole burst";

    write(folder / "other.prf", "still not watched");
    EXPECT_FALSE(w.next(900ms).has_value());
}

// Linkers, editors and the host replace a file instead of writing it in place: the new file
// is watched as the old one was, at its first change and at later ones.
TEST(FileWatcher, ReplacedFileStaysWatched)
{
    const auto folder = fresh_folder();
    struct Row {
        const char* what;
        void (*replace)(const fs::path& file, int round);
        FileEventKind expected;
    };
    const Row rows[] = {
        { "renamed over",
          [](const fs::path& file, int round) {
              // The += works on a temporary copy, so file keeps its name. The temporary file lies
              // in the watched folder too, and the check on paths below makes sure that it is not
              // reported.
              write(fs::path(file) += ".tmp", "round " + std::to_string(round));
              fs::rename(fs::path(file) += ".tmp", file);
          },
          FileEventKind::Created },
        { "deleted and made anew",
          [](const fs::path& file, int round) {
              fs::remove(file);
              write(file, "round " + std::to_string(round));
          },
          FileEventKind::Created },
        { "written in place", [](const fs::path& file, int round) { write(file, "round " + std::to_string(round)); },
          FileEventKind::Modified },
        { "permissions changed",
          [](const fs::path& file, int round) {
              // Round 1 sets read, write and execute for the owner, round 2 just read and write,
              // so the second round is again a real change of mode.
              fs::permissions(file, round % 2 ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
          },
          FileEventKind::Metadata },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A file for each row, named after it, with a watcher of its own, so that late events of
        // one row cannot count for the next.
        const auto plugin = folder / (std::string(row.what) + ".xpl");
        write(plugin, "round 0");
        Watched w(100ms);
        ASSERT_TRUE(w.watcher->watch(plugin).has_value());
        // The first round shows that the replacement is noticed, the second that the new file is
        // being watched and not just the one that is gone.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            row.replace(plugin, round);
            const auto events = events_of(w.next());
            // Searches instead of comparing the whole list, because a replacement may bring other
            // kinds of event along with the expected one.
            EXPECT_NE(std::find(events.begin(), events.end(), FileEvent { plugin, row.expected }), events.end())
                << (events.empty() ? "nothing came" : debug_text(events));
            EXPECT_TRUE(std::all_of(events.begin(), events.end(), [&](const auto& e) { return e.path == plugin; }))
                << debug_text(events);
        }
    }
}

TEST(FileWatcher, LinkIsFollowedToItsTargetsFolder)
{
    const auto folder = fresh_folder();
    fs::create_directories(folder / "real");
    fs::create_directories(folder / "plugins");
    const auto target = folder / "real" / "lin.xpl";
    const auto link = folder / "plugins" / "lin.xpl";
    write(target, "v1");
    // The link's target is relative and must be resolved from the link's own folder:
    // "../real/lin.xpl" seen from plugins leads to real/lin.xpl.
    fs::create_symlink(fs::path("..") / "real" / "lin.xpl", link);

    Watched w(100ms);
    ASSERT_TRUE(w.watcher->watch(link).has_value());
    // Nothing changes in the plugins folder here, so the event can come just from watching the
    // folder of the target.
    write(target, "v2");
    EXPECT_EQ(events_of(w.next()), (std::vector<FileEvent> { { link, FileEventKind::Modified } }))
        << "reported under the path it was watched as";
}

TEST(FileWatcher, FolderThatGoesReportsItsFilesRemoved)
{
    const auto folder = fresh_folder();
    fs::create_directories(folder / "plugin");
    const auto file = folder / "plugin" / "lin.xpl";
    write(file, "v1");
    Watched w(100ms);
    ASSERT_TRUE(w.watcher->watch(file).has_value());

    // The file itself is untouched and keeps its contents; it is gone only in the sense that its
    // old path leads nowhere.
    fs::rename(folder / "plugin", folder / "moved");
    const auto events = events_of(w.next());
    EXPECT_NE(std::find(events.begin(), events.end(), FileEvent { file, FileEventKind::Removed }), events.end())
        << debug_text(events);
    write(folder / "moved" / "lin.xpl", "v2");
    EXPECT_FALSE(w.next(500ms).has_value()) << "the moved folder is no longer watched under the old path";

    // A new folder under the old name is a different one to the file system, so the test asks for
    // the watch again before it expects events.
    fs::create_directories(folder / "plugin");
    write(file, "back");
    ASSERT_TRUE(w.watcher->watch(file).has_value()) << "watched again where it was";
    write(file, "v3");
    EXPECT_FALSE(events_of(w.next()).empty());
}

TEST(FileWatcher, MissingFileIsAnError)
{
    const auto folder = fresh_folder();
    Watched w(100ms);
    // The file must exist when the watch is set; the error has to name the path that was asked
    // for.
    const auto missing = w.watcher->watch(folder / "no_such.xpl");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().full().find((folder / "no_such.xpl").string()), std::string::npos)
        << missing.error().full();
}

// Release never waits out a debounce period: a batch still waiting is dropped, both threads
// are joined at once and the receiver hears that no sender is left.
TEST(FileWatcher, ReleaseEndsAtOnceAndLeavesNoSender)
{
    const auto folder = fresh_folder();
    const auto file = folder / "lin.xpl";
    write(file, "v1");

    // With a period of an hour, a release that waited for the debounce would hang the test.
    Watched w(std::chrono::hours(1));
    ASSERT_TRUE(w.watcher->watch(file).has_value());
    write(file, "v2");
    std::this_thread::sleep_for(50ms); // the reader has taken the event: a batch waits
    w.watcher.reset();
    // Asked once, without waiting: a batch sent on release would show up as a value here, and a
    // sender still alive as a different error.
    const auto after = w.events.try_recv();
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error(), support::TryRecvError::Disconnected);

    // A watcher whose receiver went first sends into nothing and still ends quietly.
    Watched orphan(10ms);
    ASSERT_TRUE(orphan.watcher->watch(file).has_value());
    // Assigning a new receiver destroys the old one, so the watcher's sender has no receiver left.
    // The new channel's own sender goes with the temporary pair.
    orphan.events = support::make_channel<WatcherMessage>().second;
    write(file, "v3");
    // Ten debounce periods, so the batch is sent into the closed channel before the release and
    // not dropped by it.
    std::this_thread::sleep_for(100ms);
    orphan.watcher.reset();
}

} // namespace
} // namespace qvxplugin
