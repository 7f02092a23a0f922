/*
 * Turns a QVXPrefs record into JSON text and back, and loads, saves and sets aside the file
 * holding that text. Reading goes from the file's text to a tree and then through one small reader
 * per nested record; the first error at any depth ends the whole read, so the caller gets a full
 * record or an error. Writing walks the record once, in a fixed order. At startup a failed read is
 * also sorted into a state, and a bad file can be renamed so that the next save does not replace
 * it.
 */
#include "qvxplugin/prefs/prefs.h"

#include "qvxplugin/prefs/json.h"
#include "qvxplugin/prefs/window_position_json.h"
#include "support/log.h"
#include "support/regular_file.h"
#include "support/safe_write.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include <sys/stat.h>

namespace qvxplugin::prefs {

namespace {

using support::Result;

// The index of a name here is the case number in read_prefs, so "update_rate" at index 6 is
// handled by case 6. A name inserted in the middle shifts the cases after it. write_prefs spells
// the same names as literals, so a rename has to be made in both places.
constexpr std::array<std::string_view, 10> PREFS_FIELDS {
    "auto_reload_plugins", "impersonate_dre", "debug_mode", "debug_trace", "windows",
    "color_scheme", "update_rate", "watch_list", "watch_window", "command_log_window",
};
// Indexed like the table above, by the switch in read_window_pref. Index 5, "position", is also
// tested by number there, after the members are read.
constexpr std::array<std::string_view, 6> WINDOW_FIELDS {
    "search_term", "regex", "case_sensitive", "datarefs_commands", "change_filter", "position",
};
constexpr std::array<std::string_view, 1> WINDOW_FIELD { "window" };
// The order is fixed by position: the readers build their records from e[0] to e[3], and
// write_prefs pairs these names with the edges by index. Reading and writing share the table, so
// the names cannot drift apart.
constexpr std::array<std::string_view, 4> WATCH_POSITION_FIELDS { "left", "top", "right", "bottom" };
constexpr std::array<std::string_view, 4> COMMAND_LOG_POSITION_FIELDS { "pos_left", "pos_top", "pos_right",
                                                                        "pos_bottom" };

// ---- Reading.

template<typename T, typename ReadItem>
Result<std::vector<T>> read_list(const JsonDecoder& json, const JsonValue& value, std::string_view what,
                                 ReadItem read_item)
{
    // A null is a type error here too, unlike for the two window members; a list that is to keep
    // its default must be left out of the file.
    if (value.kind != JsonValue::Kind::Array)
        return std::unexpected(json.invalid_type(value, std::string("a list of ") + std::string(what)));
    std::vector<T> items;
    items.reserve(value.items.size());
    for (const auto& item : value.items)
        items.push_back(QVX_TRY(read_item(item)));
    return items;
}

// The cast holds only while `names` lists the enumerators in the order of their values, starting
// at 0. A name moved in such a table silently changes the meaning of files already written.
template<typename E>
Result<E> read_enum(const JsonDecoder& json, const JsonValue& value, std::span<const std::string_view> names)
{
    return static_cast<E>(QVX_TRY(json.read_unit_variant(value, names)));
}

// Four required edges, in the order of `fields`.
Result<std::array<std::int32_t, 4>> read_edges(const JsonDecoder& json, const JsonValue& value,
                                               std::string_view record,
                                               const std::array<std::string_view, 4>& fields)
{
    // The zeros are only placeholders: the check on `seen` below keeps an edge absent from the
    // file from passing as a real 0.
    std::array<std::int32_t, 4> edges {};
    const auto seen = QVX_TRY(json.read_record(value, record, fields, [&](std::size_t i, const JsonValue& v) -> Result<void> {
        edges[i] = QVX_TRY(json.read_i32(v));
        return {};
    }));
    // The first gap in table order is reported, whatever the file's order: with only "right" and
    // "left" given, the error names "top".
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i])
            return std::unexpected(json.missing_field(value, fields[i]));
    return edges;
}

// A record with one optional member "window", whose own record is read by `read_position`.
template<typename Position, typename ReadPosition>
Result<std::optional<Position>> read_window_member(const JsonDecoder& json, const JsonValue& value,
                                                   std::string_view record, ReadPosition read_position)
{
    // Stays empty both when "window" is absent and when it is null. The list of seen fields is
    // dropped for that reason, as there is nothing required to check.
    std::optional<Position> window;
    QVX_TRY_VOID(json.read_record(value, record, WINDOW_FIELD, [&](std::size_t, const JsonValue& v) -> Result<void> {
        if (v.kind != JsonValue::Kind::Null)
            window = QVX_TRY(read_position(v));
        return {};
    }));
    return window;
}

Result<QVXWatchWindowPrefs> read_watch_window(const JsonDecoder& json, const JsonValue& value)
{
    auto window = QVX_TRY(read_window_member<QVXWatchWindowPosition>(
        json, value, "QVXWatchWindowPrefs", [&](const JsonValue& v) -> Result<QVXWatchWindowPosition> {
            const auto e = QVX_TRY(read_edges(json, v, "QVXWatchWindowPosition", WATCH_POSITION_FIELDS));
            return QVXWatchWindowPosition { e[0], e[1], e[2], e[3] };
        }));
    // The result is a present record even when its window is empty, which differs from a
    // "watch_window" that is itself null.
    return QVXWatchWindowPrefs { window };
}

Result<QVXCommandLogWindowPrefs> read_command_log_window(const JsonDecoder& json, const JsonValue& value)
{
    auto window = QVX_TRY(read_window_member<QVXCommandLogWindowPosition>(
        json, value, "QVXCommandLogWindowPrefs", [&](const JsonValue& v) -> Result<QVXCommandLogWindowPosition> {
            const auto e = QVX_TRY(read_edges(json, v, "QVXCommandLogWindowPosition", COMMAND_LOG_POSITION_FIELDS));
            return QVXCommandLogWindowPosition { e[0], e[1], e[2], e[3] };
        }));
    return QVXCommandLogWindowPrefs { window };
}

Result<QVXWindowPref> read_window_pref(const JsonDecoder& json, const JsonValue& value)
{
    QVXWindowPref pref;
    // Members absent from the file keep the defaults of QVXWindowPref. The callback gets an index
    // below 6, so the default branch stands for index 5 alone.
    const auto seen = QVX_TRY(json.read_record(value, "QVXWindowPref", WINDOW_FIELDS, [&](std::size_t i, const JsonValue& v) -> Result<void> {
        switch (i) {
        case 0: pref.search_term = QVX_TRY(json.read_string(v)); break;
        case 1: pref.regex = QVX_TRY(json.read_bool(v)); break;
        case 2: pref.case_sensitive = QVX_TRY(json.read_bool(v)); break;
        case 3:
            pref.datarefs_commands = QVX_TRY(read_enum<search::CommandDatarefFilterType>(
                json, v, search::names<search::CommandDatarefFilterType>()));
            break;
        case 4:
            pref.change_filter =
                QVX_TRY(read_enum<search::ChangeFilterType>(json, v, search::names<search::ChangeFilterType>()));
            break;
        default: pref.position = QVX_TRY(read_window_position(json, v)); break;
        }
        return {};
    }));
    // The position is the one required member. Without this test a window lacking it would load at
    // a default position instead of giving an error.
    if (!seen[5])
        return std::unexpected(json.missing_field(value, "position"));
    return pref;
}

Result<QVXPrefs> read_prefs(const JsonDecoder& json, const JsonValue& value)
{
    QVXPrefs prefs;
    // A file that does not mention these turns them on; only a file that cannot be read at
    // all leaves them off.
    prefs.auto_reload_plugins = true;
    prefs.impersonate_dre = true;
    // Each callback overwrites a default set before the call, so the defaults have to be in place
    // first. Null is accepted for the two window members only; for a bool or a list, say, it fails
    // the whole read.
    QVX_TRY_VOID(json.read_record(value, "QVXPrefs", PREFS_FIELDS, [&](std::size_t i, const JsonValue& v) -> Result<void> {
        switch (i) {
        case 0: prefs.auto_reload_plugins = QVX_TRY(json.read_bool(v)); break;
        case 1: prefs.impersonate_dre = QVX_TRY(json.read_bool(v)); break;
        case 2: prefs.debug_mode = QVX_TRY(json.read_bool(v)); break;
        case 3: prefs.debug_trace = QVX_TRY(json.read_bool(v)); break;
        case 4:
            prefs.windows = QVX_TRY(read_list<QVXWindowPref>(
                json, v, "QVXWindowPref objects", [&](const JsonValue& item) { return read_window_pref(json, item); }));
            break;
        case 5: prefs.color_scheme = QVX_TRY(read_enum<ColorScheme>(json, v, COLOR_SCHEME_NAMES)); break;
        case 6: prefs.update_rate = QVX_TRY(json.read_float(v)); break;
        case 7:
            prefs.watch_list = QVX_TRY(read_list<std::string>(
                json, v, "strings", [&](const JsonValue& item) { return json.read_string(item); }));
            break;
        case 8:
            // Cleared first so that an explicit null ends as no value, whatever the record's
            // default is.
            prefs.watch_window.reset();
            if (v.kind != JsonValue::Kind::Null)
                prefs.watch_window = QVX_TRY(read_watch_window(json, v));
            break;
        default:
            prefs.command_log_window.reset();
            if (v.kind != JsonValue::Kind::Null)
                prefs.command_log_window = QVX_TRY(read_command_log_window(json, v));
            break;
        }
        return {};
    }));
    // A negative rate means every frame, as it does when set while the plug-in runs.
    if (prefs.update_rate < 0)
        prefs.update_rate = 0;
    // JSON has no infinity, but a number past the float range reads as one; the pacing of
    // value reads needs a finite rate, and the largest one already means "every record".
    if (std::isinf(prefs.update_rate))
        prefs.update_rate = std::numeric_limits<float>::max();
    // The order of the two checks above matters: -1e999 reads as negative infinity and becomes 0
    // in the first, so the second sees only positive infinity, as from 1e999, and makes it the
    // largest float. Swapped, a negative infinity would turn into the fastest rate instead of 0.
    return prefs;
}

// ---- Writing.

void write_prefs(JsonWriter& out, const QVXPrefs& prefs)
{
    // All ten members are written each time, with null for an absent window record, so a saved
    // file does not depend on the reader's defaults.
    out.begin_object();
    out.key("auto_reload_plugins");
    out.write_bool(prefs.auto_reload_plugins);
    out.key("impersonate_dre");
    out.write_bool(prefs.impersonate_dre);
    out.key("debug_mode");
    out.write_bool(prefs.debug_mode);
    out.key("debug_trace");
    out.write_bool(prefs.debug_trace);

    out.key("windows");
    out.begin_array();
    for (const auto& window : prefs.windows) {
        out.begin_object();
        out.key("search_term");
        out.write_string(window.search_term);
        out.key("regex");
        out.write_bool(window.regex);
        out.key("case_sensitive");
        out.write_bool(window.case_sensitive);
        out.key("datarefs_commands");
        // Enumerations are written by name, not by number; the name must be one that search::names
        // lists for the type, or the file will not read back.
        out.write_string(search::name(window.datarefs_commands));
        out.key("change_filter");
        out.write_string(search::name(window.change_filter));
        out.key("position");
        write_window_position(out, window.position);
        out.end_object();
    }
    out.end_array();

    out.key("color_scheme");
    // A value outside the table would index past its end, so it is written as the first scheme's
    // name.
    const auto scheme = static_cast<std::size_t>(prefs.color_scheme);
    out.write_string(COLOR_SCHEME_NAMES[scheme < COLOR_SCHEME_NAMES.size() ? scheme : 0]);
    out.key("update_rate");
    out.write_float(prefs.update_rate);

    out.key("watch_list");
    out.begin_array();
    for (const auto& name : prefs.watch_list)
        out.write_string(name);
    out.end_array();

    // Pairs names and edges by index, so the braces at each call must list the edges in the order
    // of the table passed with them.
    const auto write_edges = [&](const std::array<std::string_view, 4>& fields,
                                 const std::array<std::int32_t, 4>& edges) {
        out.begin_object();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            out.key(fields[i]);
            out.write_int(edges[i]);
        }
        out.end_object();
    };

    out.key("watch_window");
    // Two kinds of absence are kept apart: no record is written as null, a record without a window
    // as an object whose "window" is null. The reader restores each as it was.
    if (!prefs.watch_window) {
        out.write_null();
    } else {
        out.begin_object();
        out.key("window");
        if (const auto& w = prefs.watch_window->window)
            write_edges(WATCH_POSITION_FIELDS, { w->left, w->top, w->right, w->bottom });
        else
            out.write_null();
        out.end_object();
    }

    out.key("command_log_window");
    if (!prefs.command_log_window) {
        out.write_null();
    } else {
        out.begin_object();
        out.key("window");
        if (const auto& w = prefs.command_log_window->window)
            write_edges(COMMAND_LOG_POSITION_FIELDS, { w->pos_left, w->pos_top, w->pos_right, w->pos_bottom });
        else
            out.write_null();
        out.end_object();
    }
    out.end_object();
}

// quorvex.json is small; a larger file is not one the plug-in wrote.
constexpr std::size_t PREFS_SIZE_CAP = 16 * support::MiB;

// Looks at the name itself without following a symbolic link, so a link whose target is gone still
// counts as a taken name.
bool path_exists(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    return !ec && status.type() != std::filesystem::file_type::not_found;
}

} // namespace

Result<QVXPrefs> QVXPrefs::from_json(std::string_view text)
{
    // The decoder must get the same text the tree was built from, since the tree holds byte
    // offsets that it turns into line and column for error messages.
    const auto tree = QVX_TRY(parse_json(text));
    return read_prefs(JsonDecoder(text), tree);
}

std::string QVXPrefs::to_json() const
{
    JsonWriter out;
    write_prefs(out, *this);
    return std::move(out).take();
}

Result<void> QVXPrefs::save(const std::filesystem::path& path) const
{
    // The whole text is built in memory before the file is touched.
    return support::replace_file_contents(path, to_json());
}

Result<QVXPrefs> QVXPrefs::load(const std::filesystem::path& path)
{
    const auto text = QVX_TRY(support::read_file(path, PREFS_SIZE_CAP));
    return from_json(text);
}

// For quorvex.json the names tried are quorvex.json.unreadable, then quorvex.json.unreadable.2 and
// so on up to .999, all in the file's own directory. Earlier copies are thus kept, and nullopt
// means that all 999 names are taken.
std::optional<std::filesystem::path> unreadable_copy_name(const std::filesystem::path& path)
{
    const std::string base = path.filename().string() + ".unreadable";
    auto candidate = path.parent_path() / base;
    for (int n = 2; path_exists(candidate); ++n) {
        if (n > 999)
            return std::nullopt;
        candidate = path.parent_path() / fmt::format("{}.{}", base, n);
    }
    return candidate;
}

// Does not fail: in each failing case the caller gets a default QVXPrefs with the state and the
// error. Those defaults are not what a file holding just {} gives, because read_prefs turns two
// settings on first.
StartupPrefs read_prefs_at_startup(const std::filesystem::path& path)
{
    auto text = support::read_file(path, PREFS_SIZE_CAP);
    if (!text) {
        struct stat info {};
        // errno has a meaning only after stat has failed, hence the order of the two tests. Only
        // ENOENT counts as missing; a file that exists but could not be read, or a path that stat
        // may not search, is Unreadable.
        const bool missing = ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
        return { {}, missing ? PrefsFileState::Missing : PrefsFileState::Unreadable,
                 std::move(text.error()).context("Unable to read file") };
    }
    auto read = QVXPrefs::from_json(*text);
    if (!read)
        return { {}, PrefsFileState::Unparsable, std::move(read.error()) };
    return { std::move(*read), PrefsFileState::Read, std::nullopt };
}

// On false the file is still under its own name, so a save to that path would replace it; the
// caller has to take the result into account.
bool keep_aside(const std::filesystem::path& path)
{
    const auto aside = unreadable_copy_name(path);
    if (!aside) {
        QVX_ERROR("Unable to keep the unreadable preferences file {} aside: every name for it is taken",
                  path.string());
        return false;
    }
    // rename replaces an existing file at the target without asking, which is why a free name is
    // looked up first. The target is in the same directory, so the contents are not copied.
    if (::rename(path.c_str(), aside->c_str()) != 0) {
        QVX_ERROR("Unable to keep the unreadable preferences file {} aside as {}: {}", path.string(), aside->string(),
                  std::strerror(errno));
        return false;
    }
    QVX_WARN("Moved the unreadable preferences file to {}; the next save writes a new {}", aside->string(),
             path.filename().string());
    return true;
}

} // namespace qvxplugin::prefs
