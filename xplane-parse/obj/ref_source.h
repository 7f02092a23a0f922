// Where in an OBJ8 file a dataref or command name was used; the catalogue keeps it inside
// the object-file kind of a reference source, orders sources by it and prints it.
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace xplane_parse::obj {

struct Obj8RefSourceOwned {
    struct IceDataref { // named by a directive (THERMAL_source, THERMAL_source2, WIPER_param)
        auto operator<=>(const IceDataref&) const = default;
    };
    struct LightDataref { // LIGHT_SPILL_CUSTOM, ATTR_light_level
        auto operator<=>(const LightDataref&) const = default;
    };
    struct AnimationDataref { // the animation commands
        auto operator<=>(const AnimationDataref&) const = default;
    };
    struct ManipulatorDataref { // a dataref a manipulator changes
        std::string tooltip;    // empty when the manipulator has none
        auto operator<=>(const ManipulatorDataref&) const = default;
    };
    struct ManipulatorCommand { // a command a manipulator runs
        std::string tooltip;
        auto operator<=>(const ManipulatorCommand&) const = default;
    };

    // The alternatives in the order of their kind numbers, 0 to 4 (kind_index).
    using Variant = std::variant<IceDataref, LightDataref, AnimationDataref, ManipulatorDataref, ManipulatorCommand>;
    Variant value;

    // By kind number; two manipulator sources of one kind then by their
    // tooltips' bytes as unsigned, a proper prefix first.
    std::strong_ordering operator<=>(const Obj8RefSourceOwned& other) const;
    bool operator==(const Obj8RefSourceOwned&) const = default;

    // The kind number: sources are ordered and hashed by it, so it must stay fixed (below).
    [[nodiscard]] std::size_t kind_index() const { return value.index(); }
    // The tooltip of the manipulator kinds; empty for the others.
    [[nodiscard]] std::string_view tooltip() const;
};

// The kind numbers; reordering the variant must not silently renumber the kinds.
static_assert(std::is_same_v<std::variant_alternative_t<0, Obj8RefSourceOwned::Variant>, Obj8RefSourceOwned::IceDataref>);
static_assert(std::is_same_v<std::variant_alternative_t<1, Obj8RefSourceOwned::Variant>, Obj8RefSourceOwned::LightDataref>);
static_assert(std::is_same_v<std::variant_alternative_t<2, Obj8RefSourceOwned::Variant>, Obj8RefSourceOwned::AnimationDataref>);
static_assert(std::is_same_v<std::variant_alternative_t<3, Obj8RefSourceOwned::Variant>, Obj8RefSourceOwned::ManipulatorDataref>);
static_assert(std::is_same_v<std::variant_alternative_t<4, Obj8RefSourceOwned::Variant>, Obj8RefSourceOwned::ManipulatorCommand>);

// The standard debug form of a tagged variant: the kind's name, and for the manipulator
// kinds its one field, `ManipulatorDataref { tooltip: "a \"b\"" }`; `alternate` puts the
// field on its own indented line.
[[nodiscard]] std::string debug_text(const Obj8RefSourceOwned& source, bool alternate = false);

} // namespace xplane_parse::obj

template<>
struct std::hash<xplane_parse::obj::Obj8RefSourceOwned> {
    std::size_t operator()(const xplane_parse::obj::Obj8RefSourceOwned& source) const noexcept
    {
        const std::size_t tooltip = std::hash<std::string_view> {}(source.tooltip());
        return tooltip * 31 + source.kind_index();
    }
};
