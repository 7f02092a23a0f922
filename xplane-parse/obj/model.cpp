#include "xplane-parse/obj/model.h"

namespace xplane_parse::obj {

// Defined here, where the recursive types are complete; written out rather than defaulted
// because clang 14 crashes while deducing whether a defaulted comparison is noexcept when
// it recurses through its own type.
bool ObjConditional::Branch::operator==(const Branch& other) const
{
    return variable == other.variable && negated == other.negated && entries == other.entries;
}

bool ObjConditional::operator==(const ObjConditional& other) const
{
    return branches == other.branches && else_entries == other.else_entries;
}

bool Obj8Command::AnimBegin::operator==(const AnimBegin& other) const { return commands == other.commands; }

} // namespace xplane_parse::obj
