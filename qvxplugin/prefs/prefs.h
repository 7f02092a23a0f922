// The preferences record and its file, quorvex.json beside the host's own preferences.
//
// The file is read once at start-up and written at shutdown and by the write_prefs command:
//
//     auto path = QVX_TRY(zqxp::paths::get_prefs_path("quorvex"));
//     auto read = read_prefs_at_startup(path);          // the fallback record on any failure
//     …
//     if (auto saved = save_prefs(read.prefs, path); !saved)
//         QVX_ERROR("Error saving preferences file to {}: {}", path.string(), saved.error().full());
//
// Reading is strict: keys in any order, unknown keys skipped whatever they hold, a known key
// given twice an error ("duplicate field"), value types exact (an integer where a boolean
// belongs is an error, a position edge of 10.0 too), enumerations spelled exactly as written.
// A key that is missing takes its default: both `auto_reload_plugins` and `impersonate_dre`
// true (unlike the fallback record, where they are false), the rest off, empty or absent; a
// saved search window without "position", and a position record without one of its edges,
// are errors. Any error fails the whole read; its text names the line and column, and for a
// value of the wrong type where a record belongs, the record (`QVXWindowPref`, …).
//
// The file is replaced whole (a temporary file in the same folder, flushed, renamed over it),
// so a failed or interrupted save leaves the previous file as it was; a link's target gets the
// save, a read-only file is left as it is (support/safe_write.h). The file is
// read with a cap (16 MiB) and only if it is a regular file, so a FIFO or a link to a device
// in its place cannot hold up the start. A file that was read but does not parse is renamed
// aside at start-up ("quorvex.json.unreadable", then ".2", …) before anything can overwrite
// it, and the log says where it went; a file that could not be read at all stays where it is
// and is not saved over in that run.
#pragma once

#include "qvxplugin/search/filter_types.h"
#include "support/error.h"
#include "zqxp/xplane_ui/window_position.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvxplugin::prefs {

// The colours of the plug-in windows: the default scheme, or the one with reduced colours.
enum class ColorScheme : std::uint8_t { Default = 0, Colorblind = 1 };

// Saved names, index = value.
inline constexpr std::array<std::string_view, 2> COLOR_SCHEME_NAMES { "default", "colorblind" };

// One search window open at the last shutdown.
struct QVXWindowPref {
    std::string search_term;
    bool regex = false;
    bool case_sensitive = false;
    search::CommandDatarefFilterType datarefs_commands = search::CommandDatarefFilterType::All;
    search::ChangeFilterType change_filter = search::ChangeFilterType::All;
    zqxp::xplane_ui::WindowPosition position = zqxp::xplane_ui::WindowPosition::Simulator {};

    bool operator==(const QVXWindowPref&) const = default;
};

// The watch window's rectangle in global screen coordinates (y grows upwards).
struct QVXWatchWindowPosition {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const QVXWatchWindowPosition&) const = default;
};

// The saved watch window: a rectangle only when it sat in the simulator window.
struct QVXWatchWindowPrefs {
    std::optional<QVXWatchWindowPosition> window;

    bool operator==(const QVXWatchWindowPrefs&) const = default;
};

// The command log window's rectangle, as the watch window's.
struct QVXCommandLogWindowPosition {
    std::int32_t pos_left = 0;
    std::int32_t pos_top = 0;
    std::int32_t pos_right = 0;
    std::int32_t pos_bottom = 0;

    bool operator==(const QVXCommandLogWindowPosition&) const = default;
};

struct QVXCommandLogWindowPrefs {
    std::optional<QVXCommandLogWindowPosition> window;

    bool operator==(const QVXCommandLogWindowPrefs&) const = default;
};

// A default-made record is the fallback record: what a first run, or a file that cannot be
// read, starts with (every flag off, no windows, every frame, nothing watched).
struct QVXPrefs {
    bool auto_reload_plugins = false; // reload all plug-ins when a loaded plug-in's file changes
    bool impersonate_dre = false;     // report the DataRefEditor identity when that plug-in is not loaded
    bool debug_mode = false;          // log level DEBUG instead of INFO
    bool debug_trace = false;         // with debug_mode: TRACE
    std::vector<QVXWindowPref> windows; // the open search windows, in the order they were opened
    ColorScheme color_scheme = ColorScheme::Default;
    float update_rate = 0;            // value refreshes per second; 0: every frame
    std::vector<std::string> watch_list;
    std::optional<QVXWatchWindowPrefs> watch_window;             // absent: no watch window was open
    std::optional<QVXCommandLogWindowPrefs> command_log_window;  // absent: no command log window was open

    bool operator==(const QVXPrefs&) const = default;

    // The record held by a file's text. A negative update rate reads as 0 (every frame); one
    // beyond the float range (which reads as an infinity) as the largest finite float, the
    // fastest rate.
    [[nodiscard]] static support::Result<QVXPrefs> from_json(std::string_view text);
    // The file's text: every key, in the record's order, pretty-printed.
    [[nodiscard]] std::string to_json() const;

    // Replaces the file at `path` with the record; on error the previous file is unchanged.
    // Does not log.
    [[nodiscard]] support::Result<void> save(const std::filesystem::path& path) const;
    // Reads the record from the file at `path`. Does not log.
    [[nodiscard]] static support::Result<QVXPrefs> load(const std::filesystem::path& path);
};

[[nodiscard]] inline support::Result<QVXPrefs> load_prefs(const std::filesystem::path& path)
{
    return QVXPrefs::load(path);
}
[[nodiscard]] inline support::Result<void> save_prefs(const QVXPrefs& prefs, const std::filesystem::path& path)
{
    return prefs.save(path);
}

// What start-up's read found, and so what this run may do with the file.
enum class PrefsFileState {
    Read,       // the record is the file's
    Missing,    // no file (a first run): the fallback record, saved as usual
    Unparsable, // read, but not a record: set aside (`keep_aside`), then saved as usual
    Unreadable, // refused or not read (a FIFO, too large, too many open files, …): the file
                // stays as it is, and this run saves no preferences over it
};

struct StartupPrefs {
    QVXPrefs prefs;                      // as read, or the fallback record
    PrefsFileState state = PrefsFileState::Read;
    std::optional<support::Error> error; // why the fallback record
};

// Start-up's read of the file: the record, or the fallback record and why. Does not log and
// touches no file.
[[nodiscard]] StartupPrefs read_prefs_at_startup(const std::filesystem::path& path);

// Renames an unparsable file aside, so that the next save cannot overwrite it; where it went
// is logged at WARN. False, with an ERROR line, when it could not be moved.
[[nodiscard]] bool keep_aside(const std::filesystem::path& path);

// The name an unreadable file is kept under: "<name>.unreadable", or "<name>.unreadable.2",
// ".3", … when that one is taken; nothing when every name up to ".999" is.
[[nodiscard]] std::optional<std::filesystem::path> unreadable_copy_name(const std::filesystem::path& path);

} // namespace qvxplugin::prefs
