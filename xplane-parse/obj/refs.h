// The datarefs and commands an OBJ8 file refers to, in file order, with the kind of use.
//
// Every reference owns its texts, so it outlives the parsed file. Dataref names are cut
// of an array index ("sim/a[3]" is "sim/a"); command names are kept exactly as written.
#pragma once

#include "xplane-parse/obj/model.h"
#include "xplane-parse/obj/ref_source.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace xplane_parse::obj {

// The kind of use, in sort order.
struct Obj8RefSource {
    struct Ice {
        bool operator==(const Ice&) const = default;
    };
    struct Light {
        bool operator==(const Light&) const = default;
    };
    struct Animation {
        bool operator==(const Animation&) const = default;
    };
    struct ManipDataref {
        std::string tooltip;
        bool operator==(const ManipDataref&) const = default;
    };
    struct ManipCommand {
        std::string tooltip;
        bool operator==(const ManipCommand&) const = default;
    };
    using Variant = std::variant<Ice, Light, Animation, ManipDataref, ManipCommand>;
    Variant value;

    [[nodiscard]] Obj8RefSourceOwned to_owned() const;
    bool operator==(const Obj8RefSource&) const = default;
};

struct Obj8RefOwned {
    std::string name;
    Obj8RefSourceOwned kind;

    [[nodiscard]] Obj8RefSource source() const;
    bool operator==(const Obj8RefOwned&) const = default;
};

struct Obj8Ref {
    std::string name;
    Obj8RefSource kind;

    [[nodiscard]] Obj8RefOwned to_owned() const;
    [[nodiscard]] Obj8RefSource source() const { return kind; }
    bool operator==(const Obj8Ref&) const = default;
};

// The name without its last array index and what follows it: the part in front of the
// last "[" digits "]" in the name; a name without such an index is returned whole.
[[nodiscard]] std::string_view dataref_trim_array(std::string_view name);

// Every reference of the file in file order, nested blocks and conditionals flattened in
// place (every branch counts, whatever its condition); dataref names trimmed. Nothing is
// merged: a name used twice is listed twice.
[[nodiscard]] std::vector<Obj8Ref> get_commands_and_datarefs(const Obj8File& file);

// The same walk for one part, names untrimmed; appended to `out`.
void append_commands_and_datarefs(const Obj8FileEntry& entry, std::vector<Obj8Ref>& out);
void append_commands_and_datarefs(const Obj8Command& command, std::vector<Obj8Ref>& out);
void append_commands_and_datarefs(const Obj8Directive& directive, std::vector<Obj8Ref>& out);
void append_commands_and_datarefs(const ObjConditional& conditional, std::vector<Obj8Ref>& out);

} // namespace xplane_parse::obj
