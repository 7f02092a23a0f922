/*
 * Orders the sources of references and writes their debug text. The ordering takes the variant's
 * index first and then the result of tooltip(), which is empty for kinds without that field, so
 * two such sources of one kind rank equal. debug_text visits the held kind, gets its printed name
 * from the kind_name overloads and adds the quoted tooltip where the kind has one.
 */
#include "xplane-parse/obj/ref_source.h"

#include "support/debug_text.h"

#include <fmt/format.h>

namespace xplane_parse::obj {

// The view points into this object, so it must not outlive the source or a change to it.
std::string_view Obj8RefSourceOwned::tooltip() const
{
    if (const auto* d = std::get_if<ManipulatorDataref>(&value))
        return d->tooltip;
    if (const auto* c = std::get_if<ManipulatorCommand>(&value))
        return c->tooltip;
    return {};
}

std::strong_ordering Obj8RefSourceOwned::operator<=>(const Obj8RefSourceOwned& other) const
{
    // A LightDataref (1) sorts before a ManipulatorCommand (4) whatever the tooltip says.
    if (auto by_kind = value.index() <=> other.value.index(); by_kind != 0)
        return by_kind;
    // std::string compares its bytes as unsigned (char_traits<char>::compare), the shorter
    // first when one is a prefix of the other.
    const int by_tooltip = tooltip().compare(other.tooltip());
    return by_tooltip < 0 ? std::strong_ordering::less
         : by_tooltip > 0 ? std::strong_ordering::greater
                          : std::strong_ordering::equal;
}

namespace {

using support::debug_quoted;

using O = Obj8RefSourceOwned;

std::string_view kind_name(const O::IceDataref&) { return "IceDataref"; }
std::string_view kind_name(const O::LightDataref&) { return "LightDataref"; }
std::string_view kind_name(const O::AnimationDataref&) { return "AnimationDataref"; }
std::string_view kind_name(const O::ManipulatorDataref&) { return "ManipulatorDataref"; }
std::string_view kind_name(const O::ManipulatorCommand&) { return "ManipulatorCommand"; }

} // namespace

std::string debug_text(const Obj8RefSourceOwned& source, bool alternate)
{
    return std::visit(
        [&](const auto& kind) -> std::string {
            const std::string_view name = kind_name(kind);
            // Tests for the field itself, so kinds without a tooltip print as a bare name with no
            // braces.
            if constexpr (requires { kind.tooltip; }) {
                if (alternate)
                    return fmt::format("{} {{\n    tooltip: {},\n}}", name, debug_quoted(kind.tooltip));
                return fmt::format("{} {{ tooltip: {} }}", name, debug_quoted(kind.tooltip));
            } else {
                return std::string(name);
            }
        },
        source.value);
}

} // namespace xplane_parse::obj
