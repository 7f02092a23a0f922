// The model of an X-Plane particle-system (.pss) file and the datarefs it names.
//
// Parsing a file (what the scanner does):
//
//     auto file = xplane_parse::parse_or_error<pss::PssFile>(text);   // parseable.h
//     if (!file)
//         log(file.error().message());   // "Error parsing file:\n" + report; then fall back
//     else
//         for (pss::PssRef& ref : file->get_datarefs_and_commands()) ...
//
// A parse yields the whole model or an error, never a part of one. Every text the model
// keeps is an owned copy, so the file's text can be released as soon as parsing returns.
// Numbers are 32-bit floats, unsigned integers 64 bits unless noted. Only the emitters'
// and the file's dataref lists name anything; the rest is read in full so that a malformed
// file is refused (and the scanner falls back to reading its bytes), and kept as read.
//
// A dataref list whose count differs from its DREF lines writes one line to standard
// error in each parse pass that reaches it (the line is part of the file format's
// diagnostics); nothing else here writes anywhere.
//
// Grammar: the `parse` operations exist in both error modes (util/parser.h) and are defined
// in the pss/*.cpp files next to this header.
#pragma once

#include "xplane-parse/util/parser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace xplane_parse::pss {

using util::Input;
using util::StatusOf;

// ---- Keyframe blocks -------------------------------------------------------------------
//
// <slot word>
// [SLOT <n>] INTERP_MODE <mode> <row>...     (one or more tables)
// END_KEYFRAME_TABLE
//
// A row is two to four numbers on one line; line ends are otherwise white space like any
// other. The numbers are kept as read: nothing interprets them.

enum class PssInterpMode : std::uint8_t { CubicAvg, Linear, CatmullRom };

// The slot types of a PARTICLE block's keyframe blocks.
enum class PssParticleKeyFrameType : std::uint8_t {
    AlphaCurve, AnimCellKf, DragCurve, Elasticity, Emissive, GravityCurve, IntensityCurve, LengthCurve,
    SizeCurve, SpinCurve, Tint, Turbulence,
};

// The slot types of an EFFECT_EMITTER block's keyframe blocks, in the order their words are
// tried: X, Y, Z, PSI, THE, LEVEL.
enum class PssEffectKeyFrameType : std::uint8_t { X, Y, Z, Psi, The, Level };

// The slot types of a SUB_EMITTER block's keyframe blocks, in the order their words are
// tried.
enum class PssEmitterKeyFrameType : std::uint8_t {
    EmitRate, TimeToLive, Dx, Dy, Dz, Dlon, Dlat, Drad, InitialSize, InitialRotation, InitialAlpha,
    InitialSpeed, RotationSpeed, InitialHeading, InitialPitch,
};

struct PssKeyframeTableEntry {
    float first = 0.0f;
    float second = 0.0f;
    std::optional<float> third;
    std::optional<float> fourth; // only with a third
    bool operator==(const PssKeyframeTableEntry&) const = default;
};

struct PssKeyframeTable {
    std::optional<std::uint64_t> slot; // absent without a SLOT line
    PssInterpMode interp_mode {};
    std::vector<PssKeyframeTableEntry> entries; // at least one

    template<class I> static StatusOf<I> parse(I& s, PssKeyframeTable& out);
    bool operator==(const PssKeyframeTable&) const = default;
};

// One keyframe block; `SlotType` is one of the three slot-type enumerations above, which
// decides the words it starts with. Several blocks of one slot type may stand in a block;
// nothing merges them.
template<class SlotType>
struct PssKeyframe {
    SlotType slot_type {};
    std::vector<PssKeyframeTable> tables; // at least one

    // From the slot word to just after "END_KEYFRAME_TABLE".
    template<class I> static StatusOf<I> parse(I& s, PssKeyframe& out);
    bool operator==(const PssKeyframe&) const = default;
};

// ---- Blocks ----------------------------------------------------------------------------

// A PARTICLE block: a particle type. Its properties and keyframe blocks are checked and
// dropped; only the name is kept, exactly as its line holds it (trailing blanks and "#"
// included).
struct PssParticle {
    std::string name;

    // From "PARTICLE" to just after "END_PARTICLE".
    template<class I> static StatusOf<I> parse(I& s, PssParticle& out);
    bool operator==(const PssParticle&) const = default;
};

// A SUB_EMITTER block inside an emitter: exactly one PARTICLE_TYPE line, keyframe blocks and
// three options, in any order; of a repeated option the last line counts.
struct PssSubEmitter {
    std::uint64_t particle_type = 0;
    std::vector<PssKeyframe<PssEmitterKeyFrameType>> keyframes;
    std::optional<bool> hide_until_collide;
    std::optional<bool> randomize_roll;
    std::optional<float> thinning;

    // From "SUB_EMITTER" to just after "END_SUB_EMITTER".
    template<class I> static StatusOf<I> parse(I& s, PssSubEmitter& out);
    bool operator==(const PssSubEmitter&) const = default;
};

// An EMITTER block. The emission mode (STREAM or BURST) is checked and dropped.
struct PssEmitter {
    // Always the NAME line's text after a parse; a model built otherwise may lack one, and
    // its datarefs are then reported without an emitter.
    std::optional<std::string> name;
    // The names of its DATAREFS list in file order; DREF lines without a name are left out.
    std::vector<std::string> datarefs;
    std::vector<PssSubEmitter> sub_emitters; // one or more

    // From "EMITTER" to just after "END_EMITTER".
    template<class I> static StatusOf<I> parse(I& s, PssEmitter& out);
    bool operator==(const PssEmitter&) const = default;
};

// The file-level DATAREFS list.
struct PssDatarefList {
    // One per DREF line in file order; the empty text for a line without a name.
    std::vector<std::string> datarefs;

    // From "DATAREFS" past the last DREF line and the white space after it.
    template<class I> static StatusOf<I> parse(I& s, PssDatarefList& out);
    bool operator==(const PssDatarefList&) const = default;
};

// A one-line file directive: TEXTURE [path], TEX_CELLS_X <n>, TEX_CELLS_Y <n>.
struct PssDirective {
    struct Texture {
        std::string path; // empty when the line gives none
        bool operator==(const Texture&) const = default;
    };
    struct TexCellsX {
        std::uint64_t count = 0;
        bool operator==(const TexCellsX&) const = default;
    };
    struct TexCellsY {
        std::uint64_t count = 0;
        bool operator==(const TexCellsY&) const = default;
    };
    using Variant = std::variant<Texture, TexCellsX, TexCellsY>;
    Variant value;

    template<class I> static StatusOf<I> parse(I& s, PssDirective& out);
    bool operator==(const PssDirective&) const = default;
};

struct PssEffectEmitter {
    std::string name;
    std::uint32_t emitter_type = 0; // not range-checked
    std::vector<PssKeyframe<PssEffectKeyFrameType>> keyframes; // at least one

    // From "EFFECT_EMITTER" to just after "END_EFFECT_EMITTER".
    template<class I> static StatusOf<I> parse(I& s, PssEffectEmitter& out);
    bool operator==(const PssEffectEmitter&) const = default;
};

// An EFFECT block: NAME, DURATION and LOOP lines in that order, then its emitters.
struct PssEffect {
    std::string name;
    float duration = 0.0f; // as read: negative values, NaN and infinities included
    bool loop = false;
    std::vector<PssEffectEmitter> effect_emitters;

    // From "EFFECT" to just after "END_EFFECT".
    template<class I> static StatusOf<I> parse(I& s, PssEffect& out);
    bool operator==(const PssEffect&) const = default;
};

// ---- File ------------------------------------------------------------------------------

// One dataref name the file refers to.
struct PssRef {
    std::string name; // as written in the file; the file-level list may give an empty one
    std::optional<std::string> emitter; // the emitter whose list holds it; absent for the file's list
    bool operator==(const PssRef&) const = default;
};

struct PssFile {
    std::vector<PssDirective> directives;
    std::vector<PssParticle> particles;
    std::vector<PssEmitter> emitters;
    std::optional<PssDatarefList> datarefs; // the last file-level list, when there is one
    std::vector<PssEffect> effects;

    // A whole file: "A" or "I", a line end, "1200" or "1000", a line end, "PARTICLE_SYSTEM",
    // one or more entries, "END_PARTICLE_SYSTEM" and nothing after it but white space.
    // Call it through parse_or_error (parseable.h).
    template<class I> static StatusOf<I> parse(I& s, PssFile& out);

    // Every emitter's datarefs in file order, each with the emitter's name, then the
    // file-level list's names without an emitter. Nothing is filtered or merged: a name
    // used twice is listed twice. The references own their texts.
    [[nodiscard]] std::vector<PssRef> get_datarefs_and_commands() const;

    bool operator==(const PssFile&) const = default;
};

} // namespace xplane_parse::pss
