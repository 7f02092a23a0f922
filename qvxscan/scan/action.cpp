#include "qvxscan/scan/action.h"

#include "support/conversion.h"

#include <fmt/format.h>

namespace qvxscan::scan {
namespace {

template<typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

} // namespace

std::string path_text(const std::filesystem::path& path)
{
    return support::conversion::string_from_bytes_lossy(path.native());
}

bool ScanAction::operator==(const ScanAction& other) const
{
    if (value.index() != other.value.index())
        return false;
    return std::visit(
        [&]<typename Kind>(const Kind& mine) {
            const auto& theirs = std::get<Kind>(other.value);
            if constexpr (requires { mine.path; })
                return mine.path == theirs.path;
            else if constexpr (requires { mine.names; })
                return mine.names == theirs.names;
            else
                return true;
        },
        value);
}

std::string ScanAction::description() const
{
    return std::visit(
        Overloaded {
            [](const ScanFileAsBinary& a) { return "Scan file as binary: " + path_text(a.path); },
            [](const LoadList& a) { return "Load list: " + path_text(a.path); },
            [](const Obj& a) { return "Scan OBJ file: " + path_text(a.path); },
            [](const Snd& a) { return "Scan SND file: " + path_text(a.path); },
            [](const LoadDeprecated& a) { return "Load deprecated datarefs: " + path_text(a.path); },
            [](const LoadInternalList&) { return std::string("Load internal list"); },
            [](const IgnoreList& a) { return fmt::format("Scan ignore list ({} items)", a.names.size()); },
            [](const IgnoreFile& a) { return "Scan ignore file: " + path_text(a.path); },
            [](const Keyboard& a) { return "Scan keyboard assignments: " + path_text(a.path); },
            [](const Joystick& a) { return "Scan joystick assignments: " + path_text(a.path); },
            [](const Pss& a) { return "Scan particle file: " + path_text(a.path); },
        },
        value);
}

} // namespace qvxscan::scan
