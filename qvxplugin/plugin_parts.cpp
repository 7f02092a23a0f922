/*
 * Keeps the preferences record in a JSON file without a full JSON parser. Loading reads the whole
 * file and looks each quoted key up in the text through value_of, so the order of the keys does
 * not matter; an absent flag takes the default its caller passes, while a value of the wrong kind
 * fails the load. Saving builds the complete document in memory first and only then opens the
 * file. The calls share no state beyond the record and the file.
 */
#include "qvxplugin/plugin_parts.h"


#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace qvxplugin::prefs {

namespace {

// The value after `"key":`, if the text has the key.
std::optional<std::string_view> value_of(std::string_view text, std::string_view key)
{
    // The quotes belong to the search, so a longer key that merely contains this one does not
    // match: debug_mode is not found inside "debug_mode_x".
    std::string quoted = "\"" + std::string(key) + "\"";
    auto at = text.find(quoted);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto rest = text.substr(at + quoted.size());
    auto start = rest.find_first_not_of(" \t\r\n:");
    // A key with nothing after it gives an empty view, not nullopt, so read_flag reports a wrong
    // type instead of taking the default.
    if (start == std::string_view::npos)
        return std::string_view {};
    // The view runs to the end of the text, not to the end of the value; callers look only at how
    // it starts.
    return rest.substr(start);
}

support::Result<bool> read_flag(std::string_view text, std::string_view key, bool missing)
{
    auto value = value_of(text, key);
    if (!value)
        return missing;
    if (value->starts_with("true"))
        return true;
    if (value->starts_with("false"))
        return false;
    return std::unexpected(support::Error("invalid type for " + std::string(key) + ", expected a boolean"));
}

} // namespace

// The flags and the update rate only; the rest of the record keeps its defaults.
support::Result<QVXPrefs> load_prefs(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::unexpected(support::Error(std::strerror(errno)).context("opening " + path.string()));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVXPrefs prefs;
    prefs.auto_reload_plugins = QVX_TRY(read_flag(text, "auto_reload_plugins", true));
    prefs.impersonate_dre = QVX_TRY(read_flag(text, "impersonate_dre", true));
    prefs.debug_mode = QVX_TRY(read_flag(text, "debug_mode", false));
    prefs.debug_trace = QVX_TRY(read_flag(text, "debug_trace", false));
    // Without the key the rate keeps the record's 0. Parsing stops at the first character that is
    // not part of the number, such as the comma after it.
    if (auto rate = value_of(text, "update_rate")) {
        auto [end, ec] = std::from_chars(rate->data(), rate->data() + rate->size(), prefs.update_rate);
        if (ec != std::errc {})
            return std::unexpected(support::Error("invalid type for update_rate, expected a number"));
    }
    return prefs;
}

namespace {

void append_string(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

support::Result<void> save_prefs(const QVXPrefs& prefs, const std::filesystem::path& path)
{
    auto flag = [](bool b) { return b ? "true" : "false"; };
    std::string out = "{\n";
    out += std::string("  \"auto_reload_plugins\": ") + flag(prefs.auto_reload_plugins) + ",\n";
    out += std::string("  \"impersonate_dre\": ") + flag(prefs.impersonate_dre) + ",\n";
    out += std::string("  \"debug_mode\": ") + flag(prefs.debug_mode) + ",\n";
    out += std::string("  \"debug_trace\": ") + flag(prefs.debug_trace) + ",\n";
    char rate[32];
    auto [end, ec] = std::to_chars(rate, rate + sizeof rate, prefs.update_rate);
    std::string rate_text(rate, end);
    // Keeps the rate recognisable as a floating point number: 5 comes out of to_chars as "5" and
    // is written as "5.0".
    if (rate_text.find_first_of(".e") == std::string::npos)
        rate_text += ".0";
    out += "  \"update_rate\": " + rate_text + ",\n";
    out += "  \"watch_list\": [";
    for (std::size_t i = 0; i < prefs.watch_list.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        append_string(out, prefs.watch_list[i]);
    }
    out += prefs.watch_list.empty() ? "]\n}" : "\n  ]\n}";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return std::unexpected(support::Error(std::strerror(errno)).context("opening " + path.string()));
    file << out;
    // Flushing here brings a failed write to light while it can still be returned; the destructor
    // would drop it silently.
    if (!file.flush())
        return std::unexpected(support::Error("write failed").context("writing " + path.string()));
    return {};
}

} // namespace qvxplugin::prefs
