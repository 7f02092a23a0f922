// Where the plug-in learned a dataref or command name.
//
// Every name handed to the catalogue comes with one `RefSource`; a record keeps every source
// it was seen with, and the source lists of the dataref and command windows show them
// sorted, each as a localised description. A source is a plain value: copied deeply,
// compared and hashed field by field, totally ordered, and usable as a map key. Values may
// be built on the scanner thread and moved to the main thread; `description` asks the host
// and so runs on the main thread only.
//
//     RefSource source = RefSource::File { "/x/Resources/plugins/DataRefs.txt" };
//     QVX_TRACE("Adding datarefs for source {}", debug_text(source));  // File("/x/…")
//     std::string line = source.description();                            // "File"
#pragma once

#include "qvxplugin/search/key_modifier.h"
#include "xplane-parse/obj/ref_source.h"
#include "xplm-zq/xplm/plugin.h"

#include <fmt/format.h>

#include <compare>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace qvxplugin::search {

struct RefSource {
    using Path = std::filesystem::path;
    using Plugin = xplm_zq::xplm::plugin::Plugin;

    // The kinds, in the order sources sort by.
    struct IgnoreBuiltin { };                 // the plug-in's built-in ignore list
    struct IgnoreList { Path path; };         // an ignore file
    struct DeprecatedDatarefList { Path path; }; // X-Plane's list that marks the name deprecated
    struct DeprecationOverride { };           // the user loaded a deprecated name as a dataref
    struct Quorvex { };                       // the plug-in's own datarefs and commands
    struct UserMessage { Plugin plugin; };    // a message from another plug-in
    struct XplaneNotification { };           // the host's own list of registered datarefs
    struct XplaneKeyBinding {                 // X-Plane's key preferences
        Path path;
        std::vector<KeyModifier> modifiers;
        std::string key;
    };
    struct XplaneJoystickButtonBinding { Path path; };
    struct XplaneJoystickAxisBinding { Path path; };
    struct File { Path path; };               // a list or binary file
    struct Obj8 {                             // an OBJ8 object, and where in it
        Path path;
        xplane_parse::obj::Obj8RefSourceOwned source;
    };
    struct Snd {                              // a sound file's event; empty when unnamed
        Path path;
        std::string event;
    };
    struct PssFile { Path path; };            // a particle-system file
    struct PssEmitter {                       // an emitter of a particle-system file
        Path path;
        std::string emitter;
    };

    using Variant = std::variant<IgnoreBuiltin, IgnoreList, DeprecatedDatarefList, DeprecationOverride, Quorvex,
                                 UserMessage, XplaneNotification, XplaneKeyBinding, XplaneJoystickButtonBinding,
                                 XplaneJoystickAxisBinding, File, Obj8, Snd, PssFile, PssEmitter>;
    Variant value;

    template<typename Kind>
        requires std::is_constructible_v<Variant, Kind&&>
    RefSource(Kind&& kind) // NOLINT: a source is made from its kind
        : value(std::forward<Kind>(kind))
    {
    }

    template<typename Kind>
    [[nodiscard]] bool is() const
    {
        return std::holds_alternative<Kind>(value);
    }
    // An ignore list of either kind: names it gives are made with their value withheld.
    [[nodiscard]] bool is_ignore_list() const { return is<IgnoreBuiltin>() || is<IgnoreList>(); }

    // Kind first (the order above); then paths component by component, each by its bytes
    // as unsigned (a path whose components are a prefix of the other's first); then
    // plug-in ids as signed numbers, modifier lists element by element, keys, OBJ8
    // positions by their own order, events and emitters by their bytes.
    std::strong_ordering operator<=>(const RefSource& other) const;
    bool operator==(const RefSource& other) const;

    // One line for the source lists, in the host's current language. Paths never appear.
    [[nodiscard]] std::string description() const;
    // The same in a given language tag ("en", "es").
    [[nodiscard]] std::string description(std::string_view lang) const;
};

// The debugging text, also the plain display text: the kind's name, a single unnamed
// payload in parentheses, named fields in braces, texts and paths quoted:
//   IgnoreList("/x/qvx_ignore.txt"), UserMessage(Plugin { plugin_id: 7 }),
//   XplaneKeyBinding { path: "/p", modifiers: [Shift, Control], key: "A" }
[[nodiscard]] std::string debug_text(const RefSource& source);

} // namespace qvxplugin::search

template<>
struct std::hash<qvxplugin::search::RefSource> {
    std::size_t operator()(const qvxplugin::search::RefSource& source) const noexcept;
};

template<>
struct fmt::formatter<qvxplugin::search::RefSource> : fmt::formatter<std::string_view> {
    auto format(const qvxplugin::search::RefSource& source, fmt::format_context& ctx) const
    {
        return fmt::formatter<std::string_view>::format(qvxplugin::search::debug_text(source), ctx);
    }
};
