/*
 * Gives `RefSource` its total order, equality, hash, debugging text and localised description, all
 * by dispatching on the kind held in the variant `value`. The order compares kinds first and
 * fields second, equality is derived from it, and the hash at the end of the file reads the same
 * fields under the same path rules, so a change to one of the three has to be carried into the
 * others. Two further visitors turn a source into text: one gives a fixed form for logs, the other
 * a line in a requested language that falls back to a message name when formatting fails.
 */
#include "qvxplugin/search/ref_source.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "support/debug_text.h"
#include "support/log.h"

#include <algorithm>

namespace qvxplugin::search {

namespace {

namespace qvx = l10n::qvx;
using S = RefSource;

std::strong_ordering compare_bytes(std::string_view a, std::string_view b)
{
    // char_traits<char> compares as unsigned char; a proper prefix sorts first.
    const int c = a.compare(b);
    // Only the sign of `c` carries meaning. "B" (0x42) sorts before "a" (0x61), and a UTF-8 lead
    // byte such as 0xC3 sorts after all ASCII.
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// The components of a path as the order and the hash see them: the root first, empty and
// "." components (a doubled or trailing separator) left out.
template<typename F>
void for_each_component(const S::Path& path, F&& f)
{
    for (const auto& part : path) {
        const auto& text = part.native();
        // ".." is kept, because paths are compared as text and not resolved on disk: "a/../b" and
        // "b" stay different.
        if (text.empty() || text == ".")
            continue;
        f(text);
    }
}

// Works by component, not on the whole string, so that a directory's contents stay together.
// "/a/b" sorts before "/a-b" because "a" is a prefix of "a-b", while a plain byte comparison would
// put "-" (0x2D) before "/" (0x2F) and reverse them.
std::strong_ordering compare_paths(const S::Path& a, const S::Path& b)
{
    // The root ("/") sorts before every named component.
    const bool a_root = a.has_root_directory(), b_root = b.has_root_directory();
    // Has to be settled here: `relative_path()` below drops the root, so "/a" and "a" would
    // otherwise come out equal.
    if (a_root != b_root)
        return a_root ? std::strong_ordering::less : std::strong_ordering::greater;
    std::vector<std::string> ca, cb;
    for_each_component(a.relative_path(), [&](const std::string& c) { ca.push_back(c); });
    for_each_component(b.relative_path(), [&](const std::string& c) { cb.push_back(c); });
    for (std::size_t i = 0; i < ca.size() && i < cb.size(); ++i)
        if (auto c = compare_bytes(ca[i], cb[i]); c != 0)
            return c;
    // All shared components are equal at this point, so the shorter path goes first: "/a" before
    // "/a/b" (1 against 2).
    return ca.size() <=> cb.size();
}

std::strong_ordering compare_modifiers(const std::vector<KeyModifier>& a, const std::vector<KeyModifier>& b)
{
    // Position matters: [Shift, Control] and [Control, Shift] are different lists. Elements
    // compare by their enumerator values, so renumbering `KeyModifier` changes the sort order, and
    // a list that is a prefix of the other goes first.
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(),
                                                  [](KeyModifier x, KeyModifier y) {
                                                      return static_cast<int>(x) <=> static_cast<int>(y);
                                                  });
}

// Compares two sources of the same kind, field by field in declaration order.
struct SameKind {
    std::strong_ordering operator()(const S::IgnoreBuiltin&, const S::IgnoreBuiltin&) const { return equal(); }
    std::strong_ordering operator()(const S::DeprecationOverride&, const S::DeprecationOverride&) const
    {
        return equal();
    }
    std::strong_ordering operator()(const S::Quorvex&, const S::Quorvex&) const { return equal(); }
    std::strong_ordering operator()(const S::XplaneNotification&, const S::XplaneNotification&) const
    {
        return equal();
    }
    std::strong_ordering operator()(const S::UserMessage& a, const S::UserMessage& b) const
    {
        // Only the id counts, so two messages from the same plug-in are one and the same source.
        return a.plugin.id() <=> b.plugin.id();
    }
    // Accepts any kind with a `path` member. For two sources of one such kind it is more
    // specialised than the two-type template below, so overload resolution prefers it.
    template<typename T>
        requires requires(const T& t) { t.path; }
    std::strong_ordering operator()(const T& a, const T& b) const
    {
        if (auto c = compare_paths(a.path, b.path); c != 0)
            return c;
        // The branches are chosen at compile time because `modifiers`, `source`, `event` and
        // `emitter` exist only in their own kinds. They are reached only when the paths are equal.
        if constexpr (std::is_same_v<T, S::XplaneKeyBinding>) {
            if (auto c = compare_modifiers(a.modifiers, b.modifiers); c != 0)
                return c;
            return compare_bytes(a.key, b.key);
        } else if constexpr (std::is_same_v<T, S::Obj8>) {
            return a.source <=> b.source;
        } else if constexpr (std::is_same_v<T, S::Snd>) {
            return compare_bytes(a.event, b.event);
        } else if constexpr (std::is_same_v<T, S::PssEmitter>) {
            return compare_bytes(a.emitter, b.emitter);
        } else {
            // For kinds whose path is their only field. A kind that gains a second field needs a
            // branch above, or sources differing only in that field would count as equal.
            return equal();
        }
    }
    // `std::visit` must compile for every pairing of kinds, including mixed ones, and this
    // overload fills those in. It would also accept a new kind that has neither a path nor an
    // overload of its own, and call any two of them equal.
    template<typename A, typename B>
    std::strong_ordering operator()(const A&, const B&) const
    {
        return equal(); // never reached: the kinds are compared first
    }
    static std::strong_ordering equal() { return std::strong_ordering::equal; }
};

} // namespace

std::strong_ordering RefSource::operator<=>(const RefSource& other) const
{
    // The index is the position in the `Variant` type list, so that list fixes the sort order:
    // `IgnoreBuiltin` (0) comes first and `File` (10) before `Obj8` (11). Reordering the list
    // reorders the sources.
    if (auto by_kind = value.index() <=> other.value.index(); by_kind != 0)
        return by_kind;
    return std::visit(SameKind {}, value, other.value);
}

// Derived from the order so that the two cannot disagree. `File` sources for "/a/b" and "/a/./b/"
// are therefore equal.
bool RefSource::operator==(const RefSource& other) const { return (*this <=> other) == 0; }

// ---- Debugging text -----------------------------------------------------------------

namespace {

std::string quoted_path(const S::Path& path) { return support::debug_quoted(path.native()); }

std::string modifier_list(const std::vector<KeyModifier>& modifiers)
{
    // An empty list gives "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (i)
            out += ", ";
        out += debug_name(modifiers[i]);
    }
    return out + "]";
}

// There is one overload per kind and no catch-all, so a new kind does not compile until it has a
// text here.
struct DebugText {
    std::string operator()(const S::IgnoreBuiltin&) const { return "IgnoreBuiltin"; }
    std::string operator()(const S::IgnoreList& s) const { return "IgnoreList(" + quoted_path(s.path) + ")"; }
    std::string operator()(const S::DeprecatedDatarefList& s) const
    {
        return "DeprecatedDatarefList(" + quoted_path(s.path) + ")";
    }
    std::string operator()(const S::DeprecationOverride&) const { return "DeprecationOverride"; }
    std::string operator()(const S::Quorvex&) const { return "Quorvex"; }
    std::string operator()(const S::UserMessage& s) const
    {
        // In an fmt format string a doubled brace stands for one literal brace. The overloads that
        // join strings with + write single braces.
        return fmt::format("UserMessage(Plugin {{ plugin_id: {} }})", s.plugin.id());
    }
    std::string operator()(const S::XplaneNotification&) const { return "XplaneNotification"; }
    std::string operator()(const S::XplaneKeyBinding& s) const
    {
        return fmt::format("XplaneKeyBinding {{ path: {}, modifiers: {}, key: {} }}", quoted_path(s.path),
                           modifier_list(s.modifiers), support::debug_quoted(s.key));
    }
    std::string operator()(const S::XplaneJoystickButtonBinding& s) const
    {
        return "XplaneJoystickButtonBinding { path: " + quoted_path(s.path) + " }";
    }
    std::string operator()(const S::XplaneJoystickAxisBinding& s) const
    {
        return "XplaneJoystickAxisBinding { path: " + quoted_path(s.path) + " }";
    }
    std::string operator()(const S::File& s) const { return "File(" + quoted_path(s.path) + ")"; }
    std::string operator()(const S::Obj8& s) const
    {
        return fmt::format("Obj8 {{ path: {}, source: {} }}", quoted_path(s.path),
                           xplane_parse::obj::debug_text(s.source));
    }
    std::string operator()(const S::Snd& s) const
    {
        return fmt::format("Snd {{ path: {}, event: {} }}", quoted_path(s.path), support::debug_quoted(s.event));
    }
    std::string operator()(const S::PssFile& s) const { return "PssFile { path: " + quoted_path(s.path) + " }"; }
    std::string operator()(const S::PssEmitter& s) const
    {
        return fmt::format("PssEmitter {{ path: {}, emitter: {} }}", quoted_path(s.path),
                           support::debug_quoted(s.emitter));
    }
};

} // namespace

std::string debug_text(const RefSource& source) { return std::visit(DebugText {}, source.value); }

// ---- Descriptions -------------------------------------------------------------------

namespace {

// A message with a variable cannot fail with the shipped resources; should it anyway, the
// line says what it is about and the log says why.
std::string or_fallback(support::Result<std::string> text, std::string_view what, std::string fallback)
{
    // `text` is a by-value parameter, so its string can be moved out.
    if (text)
        return std::move(*text);
    QVX_ERROR("{}: {}", what, text.error().full());
    return fallback;
}

std::string plugin_signature(const S::Plugin& plugin)
{
    // The signature is looked up for display only. Order and hash use the id, so they do not
    // depend on whether this lookup succeeds.
    auto info = plugin.get_info();
    if (info && !info->signature.empty())
        return std::move(info->signature);
    // The plug-in is gone or its texts are not UTF-8: name it by its id.
    return fmt::format("plugin {}", plugin.id());
}

// These words are inserted into a localised message but are themselves English in every language.
// Anything that is not an ice, light or animation dataref is treated as a manipulator and named by
// its tooltip: "Battery" gives "manip: Battery", an empty one "manip: unnamed".
std::string obj8_desc(const xplane_parse::obj::Obj8RefSourceOwned& source)
{
    using O = xplane_parse::obj::Obj8RefSourceOwned;
    if (std::holds_alternative<O::IceDataref>(source.value))
        return "ice";
    if (std::holds_alternative<O::LightDataref>(source.value))
        return "light";
    if (std::holds_alternative<O::AnimationDataref>(source.value))
        return "animation";
    const auto tooltip = source.tooltip();
    return "manip: " + (tooltip.empty() ? std::string("unnamed") : std::string(tooltip));
}

// Holds only a view of the language tag, so the tag must outlive the visit. As with `DebugText`, a
// new kind needs an overload here before the code compiles.
struct Description {
    std::string_view lang;

    std::string operator()(const S::IgnoreBuiltin&) const { return qvx::source_type_ignored_built_in(lang); }
    std::string operator()(const S::IgnoreList&) const { return qvx::source_type_ignored(lang); }
    std::string operator()(const S::DeprecatedDatarefList&) const { return qvx::source_type_deprecated(lang); }
    // Fixed English in every language.
    std::string operator()(const S::DeprecationOverride&) const { return "Deprecation override clicked"; }
    std::string operator()(const S::Quorvex&) const { return qvx::source_type_qvx_internal(lang); }
    std::string operator()(const S::UserMessage& s) const
    {
        return or_fallback(qvx::source_type_plugin_message(lang, plugin_signature(s.plugin)),
                           "Couldn't find plugin message", "source-type-plugin-message");
    }
    std::string operator()(const S::XplaneNotification&) const { return qvx::source_type_xplane_message(lang); }
    std::string operator()(const S::XplaneKeyBinding& s) const
    {
        // Each modifier name brings its own trailing "-", so names "Shift" and "Control" with key
        // "A" give "Shift-Control-A", and a binding without modifiers gives just "A".
        std::vector<std::string> names;
        qvx::keyboard_modifier_names(lang, s.modifiers, names);
        std::string key;
        for (const auto& name : names)
            key += name + "-";
        key += s.key;
        return or_fallback(qvx::source_type_key_binding(lang, key), "Couldn't find key bind message",
                           "source-type-key-binding");
    }
    std::string operator()(const S::XplaneJoystickButtonBinding&) const
    {
        return qvx::source_type_joystick_button(lang);
    }
    std::string operator()(const S::XplaneJoystickAxisBinding&) const { return qvx::source_type_joystick_axis(lang); }
    std::string operator()(const S::File&) const { return qvx::source_type_file(lang); }
    std::string operator()(const S::Obj8& s) const
    {
        return or_fallback(qvx::source_type_file_obj_8(lang, obj8_desc(s.source)),
                           "Couldn't find obj8 file source message", "source-type-file-obj8");
    }
    std::string operator()(const S::Snd& s) const
    {
        // An event may be empty, and "unnamed" keeps the message from showing a gap.
        return or_fallback(qvx::source_type_file_sound_event(lang, s.event.empty() ? "unnamed" : s.event),
                           "Couldn't find sound event source message", "source-type-file-sound-event");
    }
    std::string operator()(const S::PssFile&) const { return qvx::source_type_particle_system(lang); }
    std::string operator()(const S::PssEmitter& s) const
    {
        return or_fallback(qvx::source_type_particle_system_emitter(lang, s.emitter),
                           "Couldn't find particle system emitter source message",
                           "source-type-particle-system-emitter");
    }
};

} // namespace

// Should the tag be a temporary, it lives until the end of this full expression, which covers the
// whole visit.
std::string RefSource::description() const { return description(l10n::current_language_tag()); }

std::string RefSource::description(std::string_view lang) const { return std::visit(Description { lang }, value); }

} // namespace qvxplugin::search

// ---- Hash ---------------------------------------------------------------------------

namespace {

// Folds one value into a running hash. The result depends on the order of the calls, and the added
// constant makes even a zero value change a zero seed. Unsigned arithmetic wraps, so overflow is
// harmless.
std::size_t mix(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// The skipping rule must stay the same as in `for_each_component`, or equal sources could land in
// different buckets of a hash table. "/a/b/" and "/a/./b" both start from 1 and mix in "a", then
// "b". The library's own path hash would not do, since it follows `path`'s ==, which tells these
// two apart.
std::size_t hash_path(const std::filesystem::path& path)
{
    // Over the same components the order compares, so equal sources hash alike.
    std::size_t h = path.has_root_directory() ? 1 : 0;
    for (const auto& part : path.relative_path()) {
        const auto& text = part.native();
        if (text.empty() || text == ".")
            continue;
        h = mix(h, std::hash<std::string> {}(text));
    }
    return h;
}

} // namespace

std::size_t std::hash<qvxplugin::search::RefSource>::operator()(const qvxplugin::search::RefSource& source) const noexcept
{
    using S = qvxplugin::search::RefSource;
    // Starting from the kind separates an `IgnoreList` and a `File` on the same path (seeds 1 and
    // 10). For kinds without fields the index is the whole hash.
    std::size_t h = source.value.index();
    std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            // These tests are independent and not an else chain, because a kind such as `Snd`
            // contributes both its path and a field of its own.
            if constexpr (requires { kind.path; })
                h = mix(h, hash_path(kind.path));
            if constexpr (std::is_same_v<T, S::UserMessage>)
                h = mix(h, std::hash<int> {}(kind.plugin.id()));
            if constexpr (std::is_same_v<T, S::XplaneKeyBinding>) {
                // Mixed in list order, matching the comparison, which also treats reordered
                // modifiers as different.
                for (auto m : kind.modifiers)
                    h = mix(h, static_cast<std::size_t>(m));
                h = mix(h, std::hash<std::string> {}(kind.key));
            }
            // Relies on this hash agreeing with the <=> of the OBJ8 source: positions that compare
            // equal must hash alike.
            if constexpr (std::is_same_v<T, S::Obj8>)
                h = mix(h, std::hash<xplane_parse::obj::Obj8RefSourceOwned> {}(kind.source));
            if constexpr (std::is_same_v<T, S::Snd>)
                h = mix(h, std::hash<std::string> {}(kind.event));
            if constexpr (std::is_same_v<T, S::PssEmitter>)
                h = mix(h, std::hash<std::string> {}(kind.emitter));
        },
        source.value);
    return h;
}
