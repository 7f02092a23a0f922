// Scan actions: one self-contained unit of scan work each, and the batches of names they give.
//
// A planner (qvxscan/plan/) looks at the disk and turns one scan request into a list of
// `ScanAction`s; its caller runs them one after the other, in plan order. Each action reads
// one file (or the built-in ignore list, or the names it carries) and returns `ScanResult`
// batches, each with the one place its names were found. The caller turns each batch's
// `ScanActionSource` into the catalogue's `RefSource` with `to_ref_source` and adds the
// names: the scanner thread by way of its result channel, the start-up scan directly.
//
//     for (const ScanAction& action : QVX_TRY(plan::xplane::plan_xplane_scan(root)))
//         if (auto results = action.run())
//             for (ScanResult& result : *results)
//                 refs.add(std::move(result.names), result.source.to_ref_source());
//
// Actions and results are plain values that own their paths and texts; nothing refers back
// into a scanned file. Running an action twice reads its file twice.
#pragma once

#include "support/error.h"

#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qvxscan::scan {

// A path as text for log lines and descriptions: bytes that are not valid UTF-8 become
// U+FFFD.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

struct ScanAction {
    using Path = std::filesystem::path;

    // The kinds, in tag order.
    struct ScanFileAsBinary { Path path; };   // any file's bytes, for name-like runs
    struct LoadList { Path path; };           // a list file, one name per line
    struct Obj { Path path; };                // an OBJ8 object file
    struct Snd { Path path; };                // a sound file
    struct LoadDeprecated { Path path; };     // X-Plane's DataRefs.txt, its deprecated lines only
    struct LoadInternalList { };              // the built-in ignore list
    struct IgnoreList { std::vector<std::string> names; }; // the names it carries
    struct IgnoreFile { Path path; };         // an ignore file, one name per line
    struct Keyboard { Path path; };           // X-Plane's key binding preferences
    struct Joystick { Path path; };           // X-Plane's joystick preferences
    struct Pss { Path path; };                // a particle-system file

    using Variant = std::variant<ScanFileAsBinary, LoadList, Obj, Snd, LoadDeprecated, LoadInternalList,
                                 IgnoreList, IgnoreFile, Keyboard, Joystick, Pss>;
    Variant value;

    template<typename Kind>
        requires std::is_constructible_v<Variant, Kind&&>
    ScanAction(Kind&& kind) // NOLINT: an action is made from its kind
        : value(std::forward<Kind>(kind))
    {
    }

    template<typename Kind>
    [[nodiscard]] bool is() const
    {
        return std::holds_alternative<Kind>(value);
    }

    bool operator==(const ScanAction& other) const;

    // What the action does, for the scanner's log lines: "Scan file as binary: /x/lin.xpl",
    // "Load internal list", "Scan ignore list (3 items)".
    [[nodiscard]] std::string description() const;
};

} // namespace qvxscan::scan
