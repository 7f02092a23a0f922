// The plug-in's localised messages: the English and Spanish bundles, message formatting by
// language tag, one accessor per message, and the names of key-binding modifiers.
//
//     auto title = qvx::search_window_title(current_language_tag(), 12);   // "Quorvex (12)"
//     std::string show = qvx::source_show_button(current_language_tag());  // "Show"
//
// An accessor is named after its message id ("source-type-file-obj8" gives
// source_type_file_obj_8) and takes the language tag and then the message's variables in the
// order the message first uses them. One whose message has variables returns the text or the
// first formatting error; one without returns the text.
//
// A message missing from the resources (impossible with the shipped ones, which a test
// formats in full) is logged at ERROR and shown as its id: a text in a window must never end
// the simulator.
#pragma once

#include "qvxplugin/l10n/fluent.h"
#include "qvxplugin/search/key_modifier.h"
#include "support/error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvxplugin::l10n::qvx {

// The bundles, each built from its resource on first use (once, also when two threads ask
// at the same time) and kept for the life of the process.
class LazyBundle {
public:
    constexpr LazyBundle(std::string_view language, const std::string_view* resource)
        : m_language(language)
        , m_resource(resource)
    {
    }
    [[nodiscard]] const fluent::Bundle& get() const;
    [[nodiscard]] std::string_view language() const { return m_language; }

private:
    std::string_view m_language;
    const std::string_view* m_resource;
};
extern const LazyBundle EN_BUNDLE;
extern const LazyBundle ES_BUNDLE;

// The bundle for a language tag read as an Accept-Language value: the first of "en", "es"
// it asks for; English when it asks for neither.
[[nodiscard]] const LazyBundle& bundle_for(std::string_view lang);

// Formats a message: the text, or the first error met while formatting it (a missing
// variable, say). A message id the bundle lacks gives its id, after an ERROR line.
[[nodiscard]] support::Result<std::string> format_message(std::string_view lang, std::string_view id,
                                                          const fluent::Args* args = nullptr);

// ---- Messages without variables ----------------------------------------------------

#define QVX_PLAIN_MESSAGES(X) \
    X(search_window_search_placeholder, "search-window-search-placeholder") \
    X(search_filter_case_sensitive, "search-filter-case-sensitive") \
    X(search_filter_case_insensitive, "search-filter-case-insensitive") \
    X(search_filter_regex, "search-filter-regex") \
    X(search_filter_change_all_changes, "search-filter-change-all-changes") \
    X(search_filter_change_big_changes, "search-filter-change-big-changes") \
    X(search_filter_change_all, "search-filter-change-all") \
    X(search_filter_type_datarefs, "search-filter-type-datarefs") \
    X(search_filter_type_commands, "search-filter-type-commands") \
    X(search_filter_type_all, "search-filter-type-all") \
    X(action_copy_name, "action-copy-name") \
    X(action_copy_value, "action-copy-value") \
    X(action_watch_toggle, "action-watch-toggle") \
    X(action_load_value, "action-load-value") \
    X(action_open_dataref_window_ro, "action-open-dataref-window-ro") \
    X(action_open_dataref_window_rw, "action-open-dataref-window-rw") \
    X(action_open_command_window, "action-open-command-window") \
    X(action_command_activate, "action-command-activate") \
    X(dataref_tab_value, "dataref-tab-value") \
    X(dataref_owner_plugin_value_unknown, "dataref-owner-plugin-value-unknown") \
    X(dataref_last_change_field_label, "dataref-last-change-field-label") \
    X(dataref_last_big_change_field_label, "dataref-last-big-change-field-label") \
    X(command_tab_command, "command-tab-command") \
    X(command_active_field_value_never, "command-active-field-value-never") \
    X(command_active_field_value_yes, "command-active-field-value-yes") \
    X(command_active_field_value_no, "command-active-field-value-no") \
    X(command_last_active_field_label, "command-last-active-field-label") \
    X(command_tab_command_activate_press, "command_tab_command_activate_press") \
    X(command_tab_command_activate_once, "command_tab_command_activate_once") \
    X(source_show_button, "source-show-button") \
    X(source_type_deprecated, "source-type-deprecated") \
    X(source_type_qvx_internal, "source-type-qvx-internal") \
    X(source_type_file, "source-type-file") \
    X(source_type_ignored, "source-type-ignored") \
    X(source_type_ignored_built_in, "source-type-ignored-built-in") \
    X(source_type_joystick_button, "source-type-joystick-button") \
    X(source_type_joystick_axis, "source-type-joystick-axis") \
    X(source_type_particle_system, "source-type-particle-system") \
    X(source_type_xplane_message, "source-type-xplane-message") \
    X(keyboard_modifier_shift, "keyboard-modifier-shift") \
    X(keyboard_modifier_control, "keyboard-modifier-control") \
    X(keyboard_modifier_option, "keyboard-modifier-option") \
    X(command_history_header_command, "command-history-header-command") \
    X(command_history_header_duration, "command-history-header-duration") \
    X(command_history_header_frames, "command-history-header-frames") \
    X(command_history_header_last_activity, "command-history-header-last-activity") \
    X(command_history_empty_single, "command-history-empty-single") \
    X(command_history_empty_all, "command-history-empty-all") \
    X(duration_field_now, "duration-field-now") \
    X(duration_field_never, "duration-field-never") \
    X(menu_name, "menu-name") \
    X(menu_open_search, "menu-open-search") \
    X(menu_open_command_history, "menu-open-command-history") \
    X(menu_rescan, "menu-rescan") \
    X(menu_reload_aircraft, "menu-reload-aircraft") \
    X(menu_reload_plugins, "menu-reload-plugins") \
    X(menu_reload_scenery, "menu-reload-scenery") \
    X(menu_reload_on_modification_toggle, "menu-reload-on-modification-toggle") \
    X(menu_update_rate, "menu-update-rate") \
    X(menu_update_rate_full, "menu-update-rate-full") \
    X(menu_reduce_colors, "menu-reduce-colors") \
    X(menu_debug_mode_toggle, "menu-debug-mode-toggle") \
    X(menu_trace_mode_toggle, "menu-trace-mode-toggle") \
    X(menu_open_about, "menu-open-about")

#define QVX_DECLARE_PLAIN_MESSAGE(accessor, id) [[nodiscard]] std::string accessor(std::string_view lang);
QVX_PLAIN_MESSAGES(QVX_DECLARE_PLAIN_MESSAGE)
#undef QVX_DECLARE_PLAIN_MESSAGE

// ---- Messages with variables -------------------------------------------------------

[[nodiscard]] support::Result<std::string> search_window_title(std::string_view lang, std::int32_t count);
[[nodiscard]] support::Result<std::string> dataref_window_title(std::string_view lang, std::string_view name);
[[nodiscard]] support::Result<std::string> dataref_tab_sources(std::string_view lang, std::uint64_t source_count);
[[nodiscard]] support::Result<std::string> dataref_value_field_label(std::string_view lang, std::string_view value);
// `writable` is 1 for a writable dataref, else 0.
[[nodiscard]] support::Result<std::string> dataref_type_writable(std::string_view lang, std::int64_t writable,
                                                                 std::string_view dr_type);
[[nodiscard]] support::Result<std::string> dataref_owner_plugin_field(std::string_view lang, std::string_view owner);
[[nodiscard]] support::Result<std::string> command_window_title(std::string_view lang, std::string_view name);
[[nodiscard]] support::Result<std::string> command_tab_history(std::string_view lang, std::uint64_t event_count);
[[nodiscard]] support::Result<std::string> command_tab_sources(std::string_view lang, std::uint64_t source_count);
[[nodiscard]] support::Result<std::string> command_active_field_label(std::string_view lang, std::string_view value);
[[nodiscard]] support::Result<std::string> source_type_file_sound_event(std::string_view lang, std::string_view event);
[[nodiscard]] support::Result<std::string> source_type_file_obj_8(std::string_view lang, std::string_view desc);
[[nodiscard]] support::Result<std::string> source_type_key_binding(std::string_view lang, std::string_view key);
[[nodiscard]] support::Result<std::string> source_type_particle_system_emitter(std::string_view lang,
                                                                               std::string_view emitter);
[[nodiscard]] support::Result<std::string> source_type_plugin_message(std::string_view lang, std::string_view plugin);
[[nodiscard]] support::Result<std::string> watch_window_title(std::string_view lang, std::uint64_t count);
[[nodiscard]] support::Result<std::string> command_history_title(std::string_view lang, std::uint64_t count);

// The ids of the messages that take variables, for tests that go through every message.
[[nodiscard]] std::span<const std::string_view> message_ids_with_variables();

// ---- Key-binding modifiers ---------------------------------------------------------

// Appends the localised name of each modifier, in the given order: "Shift", "Ctrl",
// "Option" in English.
void keyboard_modifier_names(std::string_view lang, std::span<const search::KeyModifier> modifiers,
                             std::vector<std::string>& out);

} // namespace qvxplugin::l10n::qvx
