#include "xplane-parse/obj/ref_source.h"

#include <fmt/format.h>

namespace xplane_parse::obj {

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

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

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
            if constexpr (requires { kind.tooltip; }) {
                if (alternate)
                    return fmt::format("{} {{\n    tooltip: {},\n}}", name, quoted(kind.tooltip));
                return fmt::format("{} {{ tooltip: {} }}", name, quoted(kind.tooltip));
            } else {
                return std::string(name);
            }
        },
        source.value);
}

} // namespace xplane_parse::obj
