/*
 * Runs a scan action by handing it to the scanner for its kind and packing the names that come
 * back into batches, each tagged with its source. run goes through the guard to run_unguarded,
 * which either wraps one list of names in a single batch or calls a helper that splits the names
 * by where in the file they were found. A scanner's error ends the action before a batch is built.
 * The other methods compare, locate or describe an action without touching its file.
 */
#include "qvxscan/scan/action.h"

#include "qvxscan/scan/file.h"
#include "qvxscan/scan/guard.h"
#include "qvxscan/scan/internal_list.h"
#include "qvxscan/scan/joystick.h"
#include "qvxscan/scan/keyboard.h"
#include "qvxscan/scan/list.h"
#include "qvxscan/scan/obj.h"
#include "qvxscan/scan/pss.h"
#include "qvxscan/scan/snd.h"
#include "support/overloaded.h"

#include <fmt/format.h>

namespace qvxscan::scan {

namespace {

using Results = support::Result<std::vector<ScanResult>>;

// Both arguments are taken by value and moved on, so a caller that moves its names in pays for no
// copy of the strings. The batch is made even when there are no names.
std::vector<ScanResult> one(std::vector<std::string> names, ScanActionSource source)
{
    std::vector<ScanResult> results;
    results.push_back({ std::move(names), std::move(source) });
    return results;
}

// A parsed file gives one batch per reference, and repeated names are not merged here: three
// references to one name give three batches, each with its own source, and a file without
// references gives none. A fall-back carries names without their references, so they share one
// plain File source.
Results scan_obj(const ScanAction::Path& path, const std::stop_token& stop)
{
    auto scan = QVX_TRY(obj::scan_obj_file_for_dataref_strings(path, stop));
    if (auto* fell_back = std::get_if<obj::ObjScan::FellBack>(&scan.outcome))
        return one(std::move(fell_back->names), ScanActionSource::File { path });
    std::vector<ScanResult> results;
    // An outcome that is not FellBack has to be Parsed, as std::get throws otherwise.
    for (auto& ref : std::get<obj::ObjScan::Parsed>(scan.outcome).refs)
        results.push_back({ { std::move(ref.name) }, ScanActionSource::Obj8 { path, ref.source().to_owned() } });
    return results;
}

// One result per (attachment, name) pair; a file that fell back gives its names at once.
Results scan_snd(const ScanAction::Path& path, const std::stop_token& stop)
{
    auto scan = QVX_TRY(snd::scan_snd_file_for_dataref_strings(path, stop));
    if (auto* fell_back = std::get_if<snd::SndScan::FellBack>(&scan.outcome))
        return one(std::move(fell_back->names), ScanActionSource::File { path });
    std::vector<ScanResult> results;
    for (auto& ref : std::get<snd::SndScan::Parsed>(scan.outcome).refs)
        results.push_back({ { std::move(ref.name) }, ScanActionSource::Snd { path, std::move(ref.attachment) } });
    return results;
}

// One result per emitter name, then always one with every name found without an emitter
// (the file-level list, or all names after a fall-back), even when there is none.
Results scan_pss(const ScanAction::Path& path, const std::stop_token& stop)
{
    auto refs = QVX_TRY(pss::scan_pss_file_for_dataref_strings(path, stop));
    std::vector<ScanResult> results;
    std::vector<std::string> without_emitter;
    // With a under emitter e1, b under none and c under e1, the batches are a with e1, c with e1,
    // and last b with the file: emitters are not grouped, and b loses its place in the order.
    for (auto& ref : refs) {
        if (ref.emitter)
            results.push_back({ { std::move(ref.name) }, ScanActionSource::PssEmitter { path, std::move(*ref.emitter) } });
        else
            without_emitter.push_back(std::move(ref.name));
    }
    results.push_back({ std::move(without_emitter), ScanActionSource::PssFile { path } });
    return results;
}

// One result per binding, then one with every bound command.
Results scan_keyboard(const ScanAction::Path& path, const std::stop_token& stop)
{
    auto bindings = QVX_TRY(keyboard::scan_keyboard_assignment_file(path, stop));
    std::vector<ScanResult> results;
    // One more than the bindings, for the closing batch of all commands.
    results.reserve(bindings.size() + 1);
    std::vector<std::string> commands;
    commands.reserve(bindings.size());
    for (auto& binding : bindings) {
        // Copied before the next statement moves the command out; the other way round, the closing
        // batch would be filled from moved-from strings.
        commands.push_back(binding.command);
        results.push_back({ { std::move(binding.command) },
                            ScanActionSource::XplaneKeyBinding { path, std::move(binding.modifiers), std::move(binding.key) } });
    }
    results.push_back({ std::move(commands), ScanActionSource::File { path } });
    return results;
}

// One result per binding, axes first (the scanner's order); the number is not carried on.
Results scan_joystick(const ScanAction::Path& path, const std::stop_token& stop)
{
    auto bindings = QVX_TRY(joystick::scan_joystick_assignment_file(path, stop));
    std::vector<ScanResult> results;
    results.reserve(bindings.size());
    for (auto& binding : bindings) {
        // Each arm is wrapped in ScanActionSource because the two kinds are unrelated types and
        // the conditional needs a common one. A kind other than Axis is taken as a button.
        ScanActionSource source = binding.kind == joystick::JoystickAssignmentKind::Axis
            ? ScanActionSource(ScanActionSource::JoystickAxis { path })
            : ScanActionSource(ScanActionSource::JoystickButton { path });
        results.push_back({ { std::move(binding.command) }, std::move(source) });
    }
    return results;
}

// Each lambda returns Results, spelled out where its body returns a plain vector, because
// std::visit needs one return type for all kinds. QVX_TRY leaves the lambda, not this function,
// and its error becomes the result of the visit. Building the batches may throw on allocation, so
// this is called through run alone.
Results run_unguarded(const ScanAction& action, const std::stop_token& stop)
{
    using A = ScanAction;
    return std::visit(
        support::Overloaded {
            [&](const A::ScanFileAsBinary& a) -> Results {
                return one(QVX_TRY(file::scan_file_for_dataref_strings(a.path, stop)), ScanActionSource::File { a.path });
            },
            [&](const A::LoadList& a) -> Results {
                return one(QVX_TRY(list::load_list_file(a.path, stop)), ScanActionSource::File { a.path });
            },
            [&](const A::LoadOwnList& a) -> Results {
                return one(QVX_TRY(list::load_own_list_file(a.path, stop)), ScanActionSource::File { a.path });
            },
            [&](const A::Obj& a) { return scan_obj(a.path, stop); },
            [&](const A::Snd& a) { return scan_snd(a.path, stop); },
            [&](const A::LoadDeprecated& a) -> Results {
                return one(QVX_TRY(list::load_deprecated_datarefs_txt(a.path, stop)),
                           ScanActionSource::DeprecatedDatarefList { a.path });
            },
            [](const A::LoadInternalList&) -> Results {
                return one(internal_list::names(), ScanActionSource::IgnoreBuiltin {});
            },
            [](const A::IgnoreList& a) -> Results { return one(a.names, ScanActionSource::IgnoreBuiltin {}); },
            [&](const A::IgnoreFile& a) -> Results {
                // Read by the same loader as LoadList; only the source kind tells the two batches
                // apart.
                return one(QVX_TRY(list::load_list_file(a.path, stop)), ScanActionSource::IgnoreList { a.path });
            },
            [&](const A::Keyboard& a) { return scan_keyboard(a.path, stop); },
            [&](const A::Joystick& a) { return scan_joystick(a.path, stop); },
            [&](const A::Pss& a) { return scan_pss(a.path, stop); },
        },
        action.value);
}

} // namespace

support::Result<std::vector<ScanResult>> ScanAction::run(const std::stop_token& stop) const
{
    return guarded("Scan action", [&] { return run_unguarded(*this, stop); });
}

// The kinds have no comparison of their own, so equality means the same kind plus the same path or
// names. LoadList and IgnoreFile of one path are unequal, since their indexes differ.
bool ScanAction::operator==(const ScanAction& other) const
{
    // Without this check, std::get below would throw for actions of different kinds.
    if (value.index() != other.value.index())
        return false;
    return std::visit(
        [&]<typename Kind>(const Kind& mine) {
            const auto& theirs = std::get<Kind>(other.value);
            // Chosen by field, so a new kind with neither path nor names would fall to the last
            // branch and equal any other action of its kind, whatever else it holds.
            if constexpr (requires { mine.path; })
                return mine.path == theirs.path;
            else if constexpr (requires { mine.names; })
                return mine.names == theirs.names;
            else
                return true;
        },
        value);
}

// The pointer leads into this action, so it holds only while the action lives and its value is not
// replaced. Callers have to allow for null.
const ScanAction::Path* ScanAction::path() const
{
    return std::visit(
        []<typename Kind>(const Kind& kind) -> const Path* {
            if constexpr (requires { kind.path; })
                return &kind.path;
            else
                return nullptr;
        },
        value);
}

// Every branch has to give a std::string for the visit to compile, which is why the one fixed text
// is wrapped in it.
std::string ScanAction::description() const
{
    return std::visit(
        support::Overloaded {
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
            [](const LoadOwnList& a) { return "Load last-run list: " + path_text(a.path); },
        },
        value);
}

} // namespace qvxscan::scan
