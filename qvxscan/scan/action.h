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

#include "qvxplugin/search/key_modifier.h"
#include "qvxplugin/search/ref_source.h"
#include "qvxscan/scan/path_text.h"
#include "support/error.h"
#include "xplane-parse/obj/ref_source.h"

#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qvxscan::scan {

// Where the names of one batch were found. Each kind maps onto the catalogue's RefSource
// kind of the same name (the joystick kinds onto XplaneJoystickAxisBinding and
// XplaneJoystickButtonBinding), its payload carried over unchanged.
struct ScanActionSource {
    using Path = std::filesystem::path;

    // The kinds, in tag order.
    struct IgnoreBuiltin { };                   // the built-in ignore list
    struct File { Path path; };                 // a list or binary file, or a parse fall-back
    struct DeprecatedDatarefList { Path path; }; // X-Plane's DataRefs.txt, its deprecated lines
    struct IgnoreList { Path path; };           // an ignore file
    struct XplaneKeyBinding {                   // one key binding of X-Plane's key preferences
        Path path;
        std::vector<qvxplugin::search::KeyModifier> modifiers; // Shift, Option, Control order
        std::string key;
    };
    struct JoystickAxis { Path path; };         // one axis binding of the joystick preferences
    struct JoystickButton { Path path; };       // one button binding
    struct Obj8 {                               // a reference of an object file
        Path path;
        xplane_parse::obj::Obj8RefSourceOwned source;
    };
    struct Snd {                                // a sound attachment that refers to the names
        Path path;
        std::string event;
    };
    struct PssEmitter {                         // the DATAREFS list of a named emitter
        Path path;
        std::string emitter;
    };
    struct PssFile { Path path; };              // the file's own list, and names without emitter

    using Variant = std::variant<IgnoreBuiltin, File, DeprecatedDatarefList, IgnoreList, XplaneKeyBinding,
                                 JoystickAxis, JoystickButton, Obj8, Snd, PssEmitter, PssFile>;
    Variant value;

    template<typename Kind>
        requires std::is_constructible_v<Variant, Kind&&>
    ScanActionSource(Kind&& kind) // NOLINT: a source is made from its kind
        : value(std::forward<Kind>(kind))
    {
    }

    bool operator==(const ScanActionSource& other) const;

    [[nodiscard]] qvxplugin::search::RefSource to_ref_source() const;
};

// One batch: names in the order found (perhaps none) and where they were found.
struct ScanResult {
    std::vector<std::string> names;
    ScanActionSource source;
    bool operator==(const ScanResult&) const = default;
};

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

    // Reads what the action names and returns its batches, or the scanner's error unchanged
    // (and then no batch at all). Parsed object, sound and key-binding files give one batch
    // per name; list files, binary scans, the built-in list and a particle system's names
    // without emitter one batch for all. Never throws: a failure to allocate becomes an error.
    [[nodiscard]] support::Result<std::vector<ScanResult>> run() const;

    // What the action does, for the scanner's log lines: "Scan file as binary: /x/lin.xpl",
    // "Load internal list", "Scan ignore list (3 items)".
    [[nodiscard]] std::string description() const;
};

} // namespace qvxscan::scan
