/*
 * Collects the dataref and command names of a parsed object file and converts their sources
 * between two forms. The append_commands_and_datarefs overloads walk the tree depth first, calling
 * one another for entries, conditionals and nested commands, and push onto one shared output
 * vector, which keeps the names in file order. The list for a whole file then has the array index
 * cut from its dataref names; the lists for single parts do not.
 */
#include "xplane-parse/obj/refs.h"

namespace xplane_parse::obj {

namespace {

// Each kind's other form, by one overload per kind: a kind left out does not compile, and
// the order of the variants' alternatives plays no part.
using O = Obj8RefSourceOwned;
using S = Obj8RefSource;

O owned_kind(const S::Ice&) { return {O::IceDataref {}}; }
O owned_kind(const S::Light&) { return {O::LightDataref {}}; }
O owned_kind(const S::Animation&) { return {O::AnimationDataref {}}; }
O owned_kind(const S::ManipDataref& kind) { return {O::ManipulatorDataref {kind.tooltip}}; }
O owned_kind(const S::ManipCommand& kind) { return {O::ManipulatorCommand {kind.tooltip}}; }

S source_kind(const O::IceDataref&) { return {S::Ice {}}; }
S source_kind(const O::LightDataref&) { return {S::Light {}}; }
S source_kind(const O::AnimationDataref&) { return {S::Animation {}}; }
S source_kind(const O::ManipulatorDataref& kind) { return {S::ManipDataref {kind.tooltip}}; }
S source_kind(const O::ManipulatorCommand& kind) { return {S::ManipCommand {kind.tooltip}}; }

} // namespace

Obj8RefSourceOwned Obj8RefSource::to_owned() const
{
    return std::visit([](const auto& kind) { return owned_kind(kind); }, value);
}

Obj8RefSource Obj8RefOwned::source() const
{
    // Inside the lambda, `kind` is the held alternative and hides the member of the same name,
    // which is what `kind.value` after it refers to.
    return std::visit([](const auto& kind) { return source_kind(kind); }, kind.value);
}

Obj8RefOwned Obj8Ref::to_owned() const { return {name, kind.to_owned()}; }

// Cuts the name at the last bracket pair that holds only digits, along with whatever follows it.
// "a[2]b" gives "a", "a[0][1]" gives "a[0]", and "a[1][x]" gives "a", because the search moves
// left when "[x]" fails. The result is a view into the argument and must not outlive it.
std::string_view dataref_trim_array(std::string_view name)
{
    // By hand rather than with a pattern engine: names come from files, and a backtracking
    // engine recursing over a long name can exhaust the scanner thread's stack.
    for (std::size_t k = name.rfind('['); k != std::string_view::npos; k = k == 0 ? std::string_view::npos : name.rfind('[', k - 1)) {
        // The loop header ends the search at k == 0, since k - 1 would wrap around to npos there
        // and the search would start again from the end of the name.
        std::size_t j = k + 1;
        while (j < name.size() && name[j] >= '0' && name[j] <= '9')
            ++j;
        // At least one digit is required, so "a[]" stays whole. The test against size() covers a
        // name that ends inside the bracket, such as "a[12".
        if (j > k + 1 && j < name.size() && name[j] == ']')
            return name.substr(0, k);
    }
    return name;
}

namespace {

using C = Obj8Command;

// The name is copied, so the reference does not depend on the string it was read from.
void add(std::vector<Obj8Ref>& out, std::string_view name, S::Variant kind)
{
    out.push_back({std::string(name), {std::move(kind)}});
}

template<int ID, std::size_t NUMBERS, std::size_t NAMES, ManipNames KIND>
void add_manip(std::vector<Obj8Ref>& out, const ManipLine<ID, NUMBERS, NAMES, KIND>& line)
{
    // One reference for each name, all with the same tooltip; the kind is settled at compile time
    // from the KIND of the line.
    for (const std::string& name : line.names) {
        if constexpr (KIND == ManipNames::Commands)
            add(out, name, S::ManipCommand {line.tooltip});
        else
            add(out, name, S::ManipDataref {line.tooltip});
    }
}

// std::is_same_v can test for one ManipLine only. This trait matches them all, so a new ManipLine
// alias in the command variant is reported without another branch.
template<class T> struct IsManipLine : std::false_type {};
template<int ID, std::size_t NUMBERS, std::size_t NAMES, ManipNames KIND>
struct IsManipLine<ManipLine<ID, NUMBERS, NAMES, KIND>> : std::true_type {};

// Every kind except ManipCommand counts as a dataref, so a kind added later would be trimmed
// unless it is excluded here.
bool is_dataref_kind(const S& source) { return !std::holds_alternative<S::ManipCommand>(source.value); }

} // namespace

// Alternatives without a branch fall through and add nothing, with no compile error. A new command
// struct that holds a dataref therefore needs its own branch here.
void append_commands_and_datarefs(const Obj8Command& command, std::vector<Obj8Ref>& out)
{
    std::visit(
        [&]<class T>(const T& v) {
            if constexpr (std::is_same_v<T, C::LightSpillCustom>) {
                add(out, v.dataref, S::Light {});
            } else if constexpr (std::is_same_v<T, C::AttrLightLevel>) {
                if (v.dataref)
                    add(out, *v.dataref, S::Light {});
            } else if constexpr (std::is_same_v<T, C::AnimBegin>) {
                // Nested commands go to the same vector at this point, which keeps their names
                // between those of the commands before and after the animation.
                for (const Obj8Command& inner : v.commands)
                    append_commands_and_datarefs(inner, out);
            } else if constexpr (std::is_same_v<T, C::If>) {
                append_commands_and_datarefs(v.conditional, out);
            } else if constexpr (std::is_same_v<T, C::AnimRotate> || std::is_same_v<T, C::AnimTrans>) {
                if (v.dataref)
                    add(out, *v.dataref, S::Animation {});
            } else if constexpr (std::is_same_v<T, C::AnimShow> || std::is_same_v<T, C::AnimHide>) {
                add(out, v.dataref, S::Animation {});
            } else if constexpr (std::is_same_v<T, C::AnimRotateBegin>) {
                if (v.table.dataref)
                    add(out, *v.table.dataref, S::Animation {});
            } else if constexpr (std::is_same_v<T, C::AnimTransBegin>) {
                add(out, v.table.dataref, S::Animation {});
            } else if constexpr (IsManipLine<T>::value) {
                add_manip(out, v);
            } else if constexpr (std::is_same_v<T, C::AttrAxisDetented>) {
                add(out, v.dataref, S::ManipDataref {});
            } else if constexpr (std::is_same_v<T, C::AttrManipDragRotate>) {
                add(out, v.dataref, S::ManipDataref {v.tooltip});
                if (v.second_dataref)
                    add(out, *v.second_dataref, S::ManipDataref {v.tooltip});
            }
        },
        command.value);
}

void append_commands_and_datarefs(const Obj8Directive& directive, std::vector<Obj8Ref>& out)
{
    using D = Obj8Directive;
    if (const auto* thermal = std::get_if<D::ThermalSource>(&directive.value)) {
        add(out, thermal->first_dataref, S::Ice {});
        add(out, thermal->second_dataref, S::Ice {});
    } else if (const auto* thermal2 = std::get_if<D::ThermalSource2>(&directive.value)) {
        // The middle value, number or dataref, is not reported.
        add(out, thermal2->dataref, S::Ice {});
    } else if (const auto* wiper = std::get_if<D::WiperParam>(&directive.value)) {
        add(out, wiper->dataref, S::Ice {});
    }
}

void append_commands_and_datarefs(const ObjConditional& conditional, std::vector<Obj8Ref>& out)
{
    // All branches are walked because a name counts as used whether or not its condition would
    // hold.
    for (const auto& branch : conditional.branches) {
        for (const auto& entry : branch.entries)
            append_commands_and_datarefs(entry, out);
    }
    for (const auto& entry : conditional.else_entries)
        append_commands_and_datarefs(entry, out);
}

void append_commands_and_datarefs(const Obj8FileEntry& entry, std::vector<Obj8Ref>& out)
{
    // Point data matches neither accessor and adds nothing. An entry holds one alternative only,
    // so the order of these two tests does not affect the result.
    if (const auto* command = entry.command())
        append_commands_and_datarefs(*command, out);
    else if (const auto* directive = entry.directive())
        append_commands_and_datarefs(*directive, out);
}

std::vector<Obj8Ref> get_commands_and_datarefs(const Obj8File& file)
{
    std::vector<Obj8Ref> refs;
    for (const auto& entry : file.body.entries)
        append_commands_and_datarefs(entry, refs);
    // Trimmed in one pass over the flattened list.
    for (Obj8Ref& ref : refs) {
        // Command names keep their brackets. The trimmed view points into ref.name, so it is
        // copied to a new string before the old one is replaced.
        if (is_dataref_kind(ref.kind))
            ref.name = std::string(dataref_trim_array(ref.name));
    }
    return refs;
}

namespace {

// Picks the overload by the type of the part and leaves names untrimmed: "a[3]" stays "a[3]" here
// but becomes "a" in the file's list.
template<class T>
std::vector<Obj8Ref> collect(const T& part)
{
    std::vector<Obj8Ref> refs;
    append_commands_and_datarefs(part, refs);
    return refs;
}

} // namespace

// The obj:: qualifier is needed: inside the member, the bare name would find the member itself,
// which takes no argument, and not the free function.
std::vector<Obj8Ref> Obj8File::get_commands_and_datarefs() const { return obj::get_commands_and_datarefs(*this); }
std::vector<Obj8Ref> Obj8FileEntry::get_commands_and_datarefs() const { return collect(*this); }
std::vector<Obj8Ref> Obj8Command::get_commands_and_datarefs() const { return collect(*this); }
std::vector<Obj8Ref> Obj8Directive::get_commands_and_datarefs() const { return collect(*this); }
std::vector<Obj8Ref> ObjConditional::get_commands_and_datarefs() const { return collect(*this); }

} // namespace xplane_parse::obj
