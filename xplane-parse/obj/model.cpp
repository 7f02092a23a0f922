#include "xplane-parse/obj/model.h"

namespace xplane_parse::obj {

// Defined here, where the recursive types are complete.
bool ObjConditional::Branch::operator==(const Branch&) const = default;
bool ObjConditional::operator==(const ObjConditional&) const = default;
bool Obj8Command::AnimBegin::operator==(const AnimBegin&) const = default;

} // namespace xplane_parse::obj
