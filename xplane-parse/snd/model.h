// The model of an X-Plane aircraft sound (.snd) file and the names it refers to.
//
// Parsing a file (what the scanner does):
//
//     auto file = snd::SndFile::parse_or_error(text);
//     if (!file)
//         log(file.error().message());   // "Error parsing file:\n" + report; then fall back
//     else
//         for (snd::SndRef& ref : file->get_datarefs_and_commands()) ...   // (attachment, name)
//
// A parse yields the whole model or an error, never a part of one. Every text the model
// keeps is an owned copy, so the file's text can be released as soon as parsing returns.
// Numbers are 32-bit floats, unsigned integers 64 bits.
//
// A sound attachment without a name writes "missing attachment name" to standard error in
// each parse pass that reaches it; nothing else here writes anywhere.
//
// Grammar: the `parse` operations exist in both error modes (util/parser.h) and are defined
// in the snd/*.cpp files next to this header.
#pragma once

#include "xplane-parse/util/parser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>
#include <version>

// The fuzz build (clang 14) lacks std::expected: it drives `SndFile::parse` in both modes
// itself, and the error-returning entry is left out of it.
#if defined(__cpp_lib_expected)
#include "support/error.h"
#endif

namespace xplane_parse::snd {

using util::Input;
using util::StatusOf;

// ---- Conditions ------------------------------------------------------------------------

enum class SndFileConditionMode : std::uint8_t {
    Current,  // no prefix: the dataref's value
    Delta,    // "DELTA=": its change
    AbsDelta, // "ABS_DELTA=": the size of its change
};

enum class SndFileConditionOperator : std::uint8_t {
    Equal,          // ==
    NotEqual,       // !=
    Less,           // <
    LessOrEqual,    // <=
    Greater,        // >
    GreaterOrEqual, // >=
};

// [DELTA= | ABS_DELTA=]<dataref> <operator> <number>; blanks must separate the dataref from
// the operator, which would otherwise be read as part of the name.
struct SndFileCondition {
    SndFileConditionMode mode {};
    std::string dataref;
    SndFileConditionOperator op {};
    float value = 0.0f;

    template<class I> static StatusOf<I> parse(I& s, SndFileCondition& out);
    bool operator==(const SndFileCondition&) const = default;
};

// ---- Sound attachments -----------------------------------------------------------------

// One directive of an attachment, variants in the order they are tried. (The nested value
// types have no member initialisers, which a nested type cannot use for the default of a
// variant; they are value-initialised wherever they are made.)
struct SndFileAttachmentDirective {
    template<int ID>
    struct Angle {
        float degrees;
        bool operator==(const Angle&) const = default;
    };
    template<int ID>
    struct Flag {
        bool operator==(const Flag&) const = default;
    };
    template<int ID>
    struct Condition {
        SndFileCondition condition;
        bool operator==(const Condition&) const = default;
    };
    template<int ID>
    struct Command {
        std::string command;
        bool operator==(const Command&) const = default;
    };
    struct ParamDrefIdx {
        std::uint64_t index;
        bool operator==(const ParamDrefIdx&) const = default;
    };

    using VehThe = Angle<0>;                    // VEH_THE <number>
    using VehPsi = Angle<1>;                    // VEH_PSI <number>
    using VehPhi = Angle<2>;                    // VEH_PHI <number>
    using EventAllowedForAi = Flag<3>;          // EVENT_ALLOWED_FOR_AI
    using EventStartCond = Condition<5>;        // EVENT_START_COND <condition>
    using EventEndCond = Condition<6>;          // EVENT_END_COND <condition>
    using EventAlways = Flag<7>;                // EVENT_ALWAYS
    using CueTriggerCond = Condition<8>;        // CUE_TRIGGER_COND <condition>
    using EventCmndDown = Command<9>;           // EVENT_CMND_DOWN <command>
    using EventCmndUp = Command<10>;            // EVENT_CMND_UP <command>
    using EventCmndHoldCue = Command<11>;       // EVENT_CMND_HOLD_CUE <command>
    using EventCmndHoldStop = Command<12>;      // EVENT_CMND_HOLD_STOP <command>
    using EventAutoEndFromStartCond = Flag<13>; // EVENT_AUTO_END_FROM_START_COND
    using EventPolyphonic = Flag<14>;           // EVENT_POLYPHONIC

    using Variant = std::variant<VehThe, VehPsi, VehPhi, EventAllowedForAi, ParamDrefIdx, EventStartCond,
                                 EventEndCond, EventAlways, CueTriggerCond, EventCmndDown, EventCmndUp,
                                 EventCmndHoldCue, EventCmndHoldStop, EventAutoEndFromStartCond, EventPolyphonic>;
    Variant value;

    // One directive; nothing after its last value is consumed. Labelled "attachment".
    template<class I> static StatusOf<I> parse(I& s, SndFileAttachmentDirective& out);
    // The dataref of a condition or the command of a command directive; none for the others.
    [[nodiscard]] std::optional<std::string_view> referenced_name() const;
    bool operator==(const SndFileAttachmentDirective&) const = default;
};

// EVENT_NAME <token> or SNAPSHOT_NAME <token>.
struct SndFileAttachmentName {
    struct EventName {
        std::string name;
        bool operator==(const EventName&) const = default;
    };
    struct SnapshotName {
        std::string name;
        bool operator==(const SnapshotName&) const = default;
    };
    std::variant<EventName, SnapshotName> value;

    // The name, of either kind.
    [[nodiscard]] const std::string& text() const;
    bool operator==(const SndFileAttachmentName&) const = default;
};

// VEH_PART engine <n> | tire <n> | cockpit <n, dropped>. Value-initialised as above.
struct SndFileVehPart {
    struct Engine {
        std::uint64_t index;
        bool operator==(const Engine&) const = default;
    };
    struct Tire {
        std::uint64_t index;
        bool operator==(const Tire&) const = default;
    };
    struct Cockpit {
        bool operator==(const Cockpit&) const = default;
    };
    std::variant<Engine, Tire, Cockpit> value;
    bool operator==(const SndFileVehPart&) const = default;
};

// VEH_XYZ <x> <y> <z>, or a VEH_PART.
struct SndFileAttachmentLocation {
    struct VehXyz {
        std::array<float, 3> xyz;
        bool operator==(const VehXyz&) const = default;
    };
    std::variant<VehXyz, SndFileVehPart> value;
    bool operator==(const SndFileAttachmentLocation&) const = default;
};

// BEGIN_SOUND_ATTACHMENT ... END_SOUND_ATTACHMENT. Of several names or locations the last
// counts; a block without a name does not parse.
struct SndFileAttachment {
    SndFileAttachmentName name;
    std::vector<SndFileAttachmentDirective> directives; // in file order
    std::optional<SndFileAttachmentLocation> location;

    template<class I> static StatusOf<I> parse(I& s, SndFileAttachment& out);
    bool operator==(const SndFileAttachment&) const = default;
};

// ---- Sound spaces ----------------------------------------------------------------------

// BEGIN_SOUND_SPACE ... END_SOUND_SPACE: a numbered region of the aircraft, a sphere or a
// box (at most one), with an optional blend depth. Each line may stand once.
struct SndFileSoundSpace {
    std::uint64_t sound_index = 0;
    std::optional<float> blend_depth;
    std::optional<std::array<float, 4>> sphere;
    std::optional<std::array<float, 6>> aabb;

    template<class I> static StatusOf<I> parse(I& s, SndFileSoundSpace& out);
    bool operator==(const SndFileSoundSpace&) const = default;
};

// ---- File ------------------------------------------------------------------------------

// One name a sound file refers to, with the attachment that uses it.
struct SndRef {
    std::string attachment; // the attachment's event or snapshot name
    std::string name;       // a condition's dataref or a directive's command, as written
    bool operator==(const SndRef&) const = default;
};

struct SndFile {
    std::vector<SndFileSoundSpace> sound_spaces; // in file order
    std::vector<SndFileAttachment> attachments;  // in file order
    std::optional<std::string> requires_bank;    // of the first REQUIRES_BANK line
    std::optional<std::array<float, 2>> ref_point_acf; // of the first REF_POINT_ACF line
    bool disable_legacy_alert_sounds = false;

    // A whole file's text: the model, or an error whose message is "Error parsing file:\n"
    // followed by the report, or "Incompletely parsed file". Runs as parse_or_error does
    // for the other file kinds (parseable.h): a quick pass, and a detailed one only for a
    // file that does not parse.
#if defined(__cpp_lib_expected)
    [[nodiscard]] static support::Result<SndFile> parse_or_error(std::string_view text,
                                                                 const util::StopCheck* stop = nullptr);
#endif

    // A <line end> 1000 <line end> ACF_SOUNDS, then file directives, then sound spaces and
    // attachments, each followed by white space and comments. Stops at the first line that
    // none of them takes; parse_or_error refuses the text left there.
    template<class I> static StatusOf<I> parse(I& s, SndFile& out);

    // For each attachment in file order, one reference per condition or command directive,
    // in directive order. Nothing is filtered or merged. The references own their texts.
    [[nodiscard]] std::vector<SndRef> get_datarefs_and_commands() const;

    bool operator==(const SndFile&) const = default;
};

// Appends the references of one attachment (get_datarefs_and_commands, one step).
void extend_with_attachment_refs(const SndFileAttachment& attachment, std::vector<SndRef>& out);

} // namespace xplane_parse::snd
