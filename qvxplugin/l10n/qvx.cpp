/*
 * Looks up and formats the plug-in's texts by language tag. An accessor hands its tag, id and
 * variables to format_message, which picks a bundle through bundle_for and has LazyBundle::get
 * build it on first use. Accessors without variables go through plain and give a bare string,
 * while those with variables pass the Result on to the caller. The built bundles are the shared
 * state: each is filled once under its once_flag and only read afterwards.
 */
#include "qvxplugin/l10n/qvx.h"

#include "qvxplugin/l10n/resources.h"
#include "support/log.h"

#include <array>
#include <mutex>

namespace qvxplugin::l10n::qvx {

// The address of the resource view is stored, not the view itself, so the text is first read in
// get() and the order in which globals are initialised does not matter.
const LazyBundle EN_BUNDLE { "en", &resources::EN };
const LazyBundle ES_BUNDLE { "es", &resources::ES };

const fluent::Bundle& LazyBundle::get() const
{
    // One slot per bundle; magic statics make the first use safe from any thread.
    static std::once_flag once[2];
    static std::optional<fluent::Bundle> bundles[2];
    // Slot 1 belongs to ES_BUNDLE and slot 0 to EN_BUNDLE, told apart by address. So get() must be
    // called on these globals, not on copies, and a third language needs its own index and larger
    // arrays.
    const int slot = this == &ES_BUNDLE ? 1 : 0;
    // Other threads wait here until the first has filled the slot. If the lambda throws, the flag
    // stays unset and the next call tries again.
    std::call_once(once[slot], [&] {
        fluent::Bundle bundle { std::string(m_language) };
        auto resource = fluent::parse_resource(*m_resource);
        // A parse error goes into the same Result type as an add error, so the one check below
        // handles both.
        auto added = resource ? bundle.add_resource(std::move(*resource))
                              : support::Result<void>(std::unexpected(resource.error()));
        if (!added) {
            // Cannot happen with the shipped resources (a test parses both); every message
            // of this language then shows its id.
            QVX_ERROR("Error loading the {} messages: {}", m_language, added.error().full());
            bundle = fluent::Bundle { std::string(m_language) };
        }
        bundles[slot].emplace(std::move(bundle));
    });
    // The reference stays valid because a filled slot is never reset or refilled.
    return *bundles[slot];
}

const LazyBundle& bundle_for(std::string_view lang)
{
    static const std::vector<std::string> AVAILABLE { "en", "es" };
    const auto matches = fluent::negotiate_languages(lang, AVAILABLE);
    // The empty test must come before front(), which is undefined on an empty vector. No match, or
    // "en" in front, falls through to English.
    if (!matches.empty() && matches.front() == "es")
        return ES_BUNDLE;
    return EN_BUNDLE;
}

support::Result<std::string> format_message(std::string_view lang, std::string_view id, const fluent::Args* args)
{
    const auto& bundle = bundle_for(lang).get();
    auto formatted = bundle.format(id, args);
    if (!formatted) {
        // A missing id counts as success: the caller gets the id as its text and cannot tell from
        // the Result.
        QVX_ERROR("Message not found: {} ({})", id, bundle.language());
        return std::string(id);
    }
    // Text that came with errors is dropped, and just the first error reaches the caller.
    if (!formatted->errors.empty())
        return support::make_error(formatted->errors.front());
    return std::move(formatted->text);
}

namespace {

// A message without variables cannot fail with the shipped resources; should it anyway,
// the user sees the id and the log says why.
std::string plain(std::string_view lang, std::string_view id)
{
    auto text = format_message(lang, id);
    if (!text) {
        QVX_ERROR("Error formatting message {}: {}", id, text.error().full());
        return std::string(id);
    }
    return std::move(*text);
}

} // namespace

#define QVX_DEFINE_PLAIN_MESSAGE(accessor, id)                                                                  \
    std::string accessor(std::string_view lang) { return plain(lang, id); }
// Defines one function per entry of the header's list, which also declares them, so a new message
// without variables needs just an entry there and its text in the resources.
QVX_PLAIN_MESSAGES(QVX_DEFINE_PLAIN_MESSAGE)
#undef QVX_DEFINE_PLAIN_MESSAGE

namespace {

// Formats a message that has one variable: search_window_title with 12 sets "count" to 12 here.
// The name must match the one the message uses.
template<typename A>
support::Result<std::string> with(std::string_view lang, std::string_view id, std::string_view name, A value)
{
    fluent::Args args;
    args.set(std::string(name), value);
    return format_message(lang, id, &args);
}

} // namespace

support::Result<std::string> search_window_title(std::string_view lang, std::int32_t count)
{
    return with(lang, "search-window-title", "count", count);
}
support::Result<std::string> dataref_window_title(std::string_view lang, std::string_view name)
{
    return with(lang, "dataref-window-title", "name", name);
}
support::Result<std::string> dataref_tab_sources(std::string_view lang, std::uint64_t source_count)
{
    return with(lang, "dataref-tab-sources", "source_count", source_count);
}
support::Result<std::string> dataref_value_field_label(std::string_view lang, std::string_view value)
{
    return with(lang, "dataref-value-field-label", "value", value);
}
support::Result<std::string> dataref_type_writable(std::string_view lang, std::int64_t writable,
                                                   std::string_view dr_type)
{
    fluent::Args args;
    args.set("writable", writable).set("dr_type", dr_type);
    return format_message(lang, "dataref-type-writable", &args);
}
support::Result<std::string> dataref_owner_plugin_field(std::string_view lang, std::string_view owner)
{
    return with(lang, "dataref-owner-plugin-field", "owner", owner);
}
support::Result<std::string> command_window_title(std::string_view lang, std::string_view name)
{
    return with(lang, "command-window-title", "name", name);
}
support::Result<std::string> command_tab_history(std::string_view lang, std::uint64_t event_count)
{
    return with(lang, "command-tab-history", "event_count", event_count);
}
support::Result<std::string> command_tab_sources(std::string_view lang, std::uint64_t source_count)
{
    return with(lang, "command-tab-sources", "source_count", source_count);
}
support::Result<std::string> command_active_field_label(std::string_view lang, std::string_view value)
{
    return with(lang, "command-active-field-label", "value", value);
}
support::Result<std::string> source_type_file_sound_event(std::string_view lang, std::string_view event)
{
    return with(lang, "source-type-file-sound-event", "event", event);
}
support::Result<std::string> source_type_file_obj_8(std::string_view lang, std::string_view desc)
{
    return with(lang, "source-type-file-obj8", "desc", desc);
}
support::Result<std::string> source_type_key_binding(std::string_view lang, std::string_view key)
{
    return with(lang, "source-type-key-binding", "key", key);
}
support::Result<std::string> source_type_particle_system_emitter(std::string_view lang, std::string_view emitter)
{
    return with(lang, "source-type-particle-system-emitter", "emitter", emitter);
}
support::Result<std::string> source_type_plugin_message(std::string_view lang, std::string_view plugin)
{
    return with(lang, "source-type-plugin-message", "plugin", plugin);
}
support::Result<std::string> watch_window_title(std::string_view lang, std::uint64_t count)
{
    return with(lang, "watch-window-title", "count", count);
}
support::Result<std::string> command_history_title(std::string_view lang, std::uint64_t count)
{
    return with(lang, "command-history-title", "count", count);
}

std::span<const std::string_view> message_ids_with_variables()
{
    // Static storage keeps the returned span valid after the call. The list is kept by hand, so a
    // new accessor with variables needs its id added here too.
    static constexpr std::string_view IDS[] = {
        "search-window-title",          "dataref-window-title",
        "dataref-tab-sources",          "dataref-value-field-label",
        "dataref-type-writable",        "dataref-owner-plugin-field",
        "command-window-title",         "command-tab-history",
        "command-tab-sources",          "command-active-field-label",
        "source-type-file-sound-event", "source-type-file-obj8",
        "source-type-key-binding",      "source-type-particle-system-emitter",
        "source-type-plugin-message",   "watch-window-title",
        "command-history-title",
    };
    return IDS;
}

// Names are added after what `out` already holds. A repeated modifier gives its name again, and a
// value outside the three cases adds nothing.
void keyboard_modifier_names(std::string_view lang, std::span<const search::KeyModifier> modifiers,
                             std::vector<std::string>& out)
{
    for (auto modifier : modifiers) {
        switch (modifier) {
        case search::KeyModifier::Shift: out.push_back(keyboard_modifier_shift(lang)); break;
        case search::KeyModifier::Control: out.push_back(keyboard_modifier_control(lang)); break;
        case search::KeyModifier::Option: out.push_back(keyboard_modifier_option(lang)); break;
        }
    }
}

} // namespace qvxplugin::l10n::qvx
