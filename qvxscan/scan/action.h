// Scan actions: one self-contained unit of scan work each, and the batches of names they give.
//
// A planner (qvxscan/plan/) looks at the disk and turns one scan request into a list of
// `ScanAction`s; its caller runs them one after the other, in plan order. Each action reads
// one file (or the built-in ignore list, or the names it carries) and returns `ScanResult`
// batches, each with the one place its names were found. The caller turns each batch's
// `ScanActionSource` into a source of its own (the plug-in: the catalogue's `RefSource`,
// qvxplugin/threaded_scanner.h) and adds the names: the scanner thread by way of its result
// channel, the start-up scan directly.
//
//     for (const ScanAction& action : QVX_TRY(plan::xplane::plan_xplane_scan(root)))
//         if (auto results = action.run())
//             for (ScanResult& result : *results)
//                 refs.add(std::move(result.names), to_ref_source(result.source));
//
// Actions and results are plain values that own their paths and texts; nothing refers back
// into a scanned file. Running an action twice reads its file twice.
#pragma once

#include "qvxscan/scan/keyboard.h"
#include "qvxscan/scan/path_text.h"
#include "support/error.h"
#include "xplane-parse/obj/ref_source.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qvxscan::scan {

// Where the names of one batch were found. A plain description, each kind with what its
// user needs to see where a name came from; the plug-in maps each onto the catalogue's
// source kind of the same name.
struct ScanActionSource {
    using Path = std::filesystem::path;

    // The kinds, in tag order.
    struct IgnoreBuiltin {                      // the built-in ignore list
        bool operator==(const IgnoreBuiltin&) const = default;
    };
    struct File {                               // a list or binary file, or a parse fall-back
        Path path;
        bool operator==(const File&) const = default;
    };
    struct DeprecatedDatarefList {              // X-Plane's DataRefs.txt, its deprecated lines
        Path path;
        bool operator==(const DeprecatedDatarefList&) const = default;
    };
    struct IgnoreList {                         // an ignore file
        Path path;
        bool operator==(const IgnoreList&) const = default;
    };
    struct XplaneKeyBinding {                   // one key binding of X-Plane's key preferences
        Path path;
        std::vector<keyboard::KeyModifier> modifiers; // Shift, Option, Control order
        std::string key;
        bool operator==(const XplaneKeyBinding&) const = default;
    };
    struct JoystickAxis {                       // one axis binding of the joystick preferences
        Path path;
        bool operator==(const JoystickAxis&) const = default;
    };
    struct JoystickButton {                     // one button binding
        Path path;
        bool operator==(const JoystickButton&) const = default;
    };
    struct Obj8 {                               // a reference of an object file
        Path path;
        xplane_parse::obj::Obj8RefSourceOwned source;
        bool operator==(const Obj8&) const = default;
    };
    struct Snd {                                // a sound attachment that refers to the names
        Path path;
        std::string event;
        bool operator==(const Snd&) const = default;
    };
    struct PssEmitter {                         // the DATAREFS list of a named emitter
        Path path;
        std::string emitter;
        bool operator==(const PssEmitter&) const = default;
    };
    struct PssFile {                            // the file's own list, and names without emitter
        Path path;
        bool operator==(const PssFile&) const = default;
    };

    using Variant = std::variant<IgnoreBuiltin, File, DeprecatedDatarefList, IgnoreList, XplaneKeyBinding,
                                 JoystickAxis, JoystickButton, Obj8, Snd, PssEmitter, PssFile>;
    Variant value;

    template<typename Kind>
        requires std::is_constructible_v<Variant, Kind&&>
    ScanActionSource(Kind&& kind) // NOLINT: a source is made from its kind
        : value(std::forward<Kind>(kind))
    {
    }

    bool operator==(const ScanActionSource&) const = default;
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
    struct LoadOwnList { Path path; };        // a last-run list: a line that is not UTF-8 is skipped

    using Variant = std::variant<ScanFileAsBinary, LoadList, Obj, Snd, LoadDeprecated, LoadInternalList,
                                 IgnoreList, IgnoreFile, Keyboard, Joystick, Pss, LoadOwnList>;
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
    // A stop requested part way ends it with stopped_error() (stop.h).
    [[nodiscard]] support::Result<std::vector<ScanResult>> run(const std::stop_token& stop = {}) const;

    // The file the action reads; none for the built-in list and for names it carries.
    [[nodiscard]] const Path* path() const;

    // What the action does, for the scanner's log lines: "Scan file as binary: /x/lin.xpl",
    // "Load internal list", "Scan ignore list (3 items)".
    [[nodiscard]] std::string description() const;
};

} // namespace qvxscan::scan
