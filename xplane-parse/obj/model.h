// The model of an OBJ8 object file: its entries (directives, commands, point data) and the
// conditional blocks and animation subsections that nest them.
//
// Every text a model value keeps is an owned copy, so the file's text can be released as
// soon as parsing returns; values are plain and copy deeply. Numbers are 32-bit floats,
// unsigned integers 64 bits unless noted. Variants are declared in the order the command
// families are tried: geometry, action, state, animation, manipulator, conditional.
//
// Grammar: the `parse` operations exist in both error modes (util/parser.h) and are
// defined in the obj/*.cpp files next to this header.
#pragma once

#include "xplane-parse/obj/box.h"
#include "xplane-parse/util/parser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace xplane_parse::obj {

using util::Input;
using util::StatusOf;

// Forward declarations let the conditional blocks and the animation command hold vectors of types
// that contain them in turn. A vector member may name an incomplete element type, but code that
// copies, compares or destroys elements needs the full definition, which comes further down.
struct Obj8Command;
struct Obj8FileEntry;
struct Obj8Ref; // refs.h

// Every model part that can name datarefs or commands lists them, in file order, as
// `get_commands_and_datarefs()` (defined in refs.cpp; include refs.h to call it). Only the
// file's list has its dataref names trimmed of an array index.

// ---- Small value types -----------------------------------------------------------------

enum class Obj8MagnetType : std::uint8_t { Xpad, Flashlight, XpadFlashlight };

enum class Obj8TextureUsage : std::uint8_t { Normal, MaterialGloss, Gloss };

// Water has the value zero, so a value-initialised surface is Water and not "no surface". Commands
// whose surface may be missing keep it in an optional for that reason.
enum class Obj8Surface : std::uint8_t {
    Water, Concrete, Asphalt, Grass, Dirt, Gravel, Lakebed, Snow, Shoulder, Blastpad,
};

// FourArrows is the zero value and therefore what `cursor {}` holds until a parse sets it. Putting
// another cursor first would change that default.
enum class Obj8ManipulatorCursor : std::uint8_t {
    FourArrows, Hand, Button,
    RotateSmall, RotateSmallLeft, RotateSmallRight,
    RotateMedium, RotateMediumLeft, RotateMediumRight,
    RotateLarge, RotateLargeLeft, RotateLargeRight,
    UpDown, Down, Up, LeftRight, Right, Left, Arrow,
};

// GlobalLighting is the zero value, which a default-constructed Branch holds.
enum class ObjConditionalVariable : std::uint8_t { GlobalLighting, GlobalShadows, SceneryShadows, Version10 };

// The parse of the word types: the word at the start of the text, nothing after it.
struct Obj8TextureUsageRule {
    // An enum cannot have member functions, so an empty struct carries the parse for each word
    // type. No rule object needs to exist, because the function is static.
    template<class I> static StatusOf<I> parse(I& s, Obj8TextureUsage& out);
};
struct Obj8SurfaceRule {
    template<class I> static StatusOf<I> parse(I& s, Obj8Surface& out);
};
struct Obj8ManipulatorCursorRule {
    template<class I> static StatusOf<I> parse(I& s, Obj8ManipulatorCursor& out);
};
struct ObjConditionalVariableRule {
    template<class I> static StatusOf<I> parse(I& s, ObjConditionalVariable& out);
};

// ---- Keyframe tables -------------------------------------------------------------------

struct Obj8RotateKeyframeTable {
    // Keys stay in the vector in the order they were appended; the type itself neither sorts them
    // nor requires rising values.
    struct Key {
        float value;
        float angle;
        bool operator==(const Key&) const = default;
    };
    std::array<float, 3> axis {};
    // Optional here, unlike in the translate table: a rotation table without a dataref adds no
    // reference when the names are collected.
    std::optional<std::string> dataref;
    std::vector<Key> keys;
    // Absent is distinct from a loop value of 0, so test the optional and not the number.
    std::optional<float> keyframe_loop;

    template<class I> static StatusOf<I> parse(I& s, Obj8RotateKeyframeTable& out);
    // Floats are compared exactly, with no tolerance. A NaN in any key or in the axis makes a
    // table unequal even to its own copy, while 0.0 and -0.0 count as equal.
    bool operator==(const Obj8RotateKeyframeTable&) const = default;
};

struct Obj8TranslateKeyframeTable {
    struct Key {
        float value;
        float x, y, z;
        bool operator==(const Key&) const = default;
    };
    // A plain string, because the reference collector reports it without a presence check. If it
    // is empty, an empty name is reported.
    std::string dataref;
    std::vector<Key> keys;
    std::optional<float> keyframe_loop;

    template<class I> static StatusOf<I> parse(I& s, Obj8TranslateKeyframeTable& out);
    bool operator==(const Obj8TranslateKeyframeTable&) const = default;
};

// ---- Conditional blocks ----------------------------------------------------------------

struct ObjConditional {
    // A branch owns its entries outright, so copying a conditional copies the whole tree below it,
    // including conditionals nested in those entries.
    struct Branch {
        ObjConditionalVariable variable {};
        // Part of the condition, together with the variable: two branches on the same variable but
        // with different flags are unequal.
        bool negated = false;
        std::vector<Obj8FileEntry> entries; // at least one
        bool operator==(const Branch&) const;
    };
    std::vector<Branch> branches;            // the IF branch, then each ELSE IF branch
    // An ELSE that holds no entries cannot be told from a missing ELSE, since no flag records that
    // the word was there.
    std::vector<Obj8FileEntry> else_entries; // empty without ELSE

    template<class I> static StatusOf<I> parse(I& s, ObjConditional& out);
    // Every branch, in order, then the ELSE entries; the conditions are not evaluated.
    [[nodiscard]] std::vector<Obj8Ref> get_commands_and_datarefs() const;
    bool operator==(const ObjConditional&) const;
};

// ---- Commands --------------------------------------------------------------------------

// Which names a manipulator line holds.
enum class ManipNames : std::uint8_t { Datarefs, Commands };

// The common shape of a manipulator line: a cursor, numbers, names, a tooltip (empty when
// the line has none). `ID` keeps the variants apart.
template<int ID, std::size_t NUMBERS, std::size_t NAMES, ManipNames KIND>
struct ManipLine {
    // Makes the kind available to code that has only the type. Code that deduces the template
    // arguments, as add_manip in refs.cpp does, has no need of it.
    static constexpr ManipNames NAMES_KIND = KIND;
    Obj8ManipulatorCursor cursor {};
    // NUMBERS may be 0, as in AttrManipCommand. The array is then empty and loops over it do
    // nothing, so do not read its first element without knowing the count.
    std::array<float, NUMBERS> numbers {};
    // File order matters, because references are reported in this order. AttrManipCommandAxis,
    // with NAMES = 2, gives two references from one line.
    std::array<std::string, NAMES> names;
    // Shared by all the names of the line: each reference made from it carries this same text.
    std::string tooltip;
    bool operator==(const ManipLine&) const = default;
};

// A command without values; `ID` keeps the variants apart.
template<int ID>
struct Bare {
    // There is nothing to compare, so two values of one Bare type are always equal. Inside a
    // variant, equality then depends only on which alternative is held.
    bool operator==(const Bare&) const = default;
};

// The ID is needed as soon as two commands take the same count. SmokeBlack is Numbers<10, 4> and
// SmokeWhite is Numbers<11, 4>; with one ID they would be a single type, listed twice in the
// variant, and std::get_if by type would no longer compile.
template<int ID, std::size_t N>
struct Numbers {
    std::array<float, N> numbers {};
    bool operator==(const Numbers&) const = default;
};

// Only the two integers from the line are kept. Nothing here ties them to the totals in
// PointCounts, so code that indexes with them has to do its own range check.
template<int ID>
struct OffsetCount {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
    bool operator==(const OffsetCount&) const = default;
};

// One command, held as one alternative of a variant. Nesting goes through two alternatives:
// AnimBegin holds further commands, and If holds whole file entries. The ID arguments are only
// tags and must not be used as variant indexes: AttrManipNone is Bare<55> but is alternative 54.
struct Obj8Command {
    // geometry
    using Tris = OffsetCount<0>;
    using TrisBreak = Bare<1>;
    using Lines = OffsetCount<2>;
    using Lights = OffsetCount<3>;
    // The name of a light is not a dataref. The names in LightNamed, LightCustom and LightParam
    // are therefore left out of the collected references.
    struct LightNamed {
        std::string name;
        std::array<float, 3> numbers {};
        bool operator==(const LightNamed&) const = default;
    };
    struct LightCustom {
        std::string name;
        std::array<float, 12> numbers {};
        bool operator==(const LightCustom&) const = default;
    };
    struct LightParam {
        std::string name;
        std::array<float, 3> numbers {};
        bool operator==(const LightParam&) const = default;
    };
    // Unlike the other light commands this one ends in a dataref, which is always reported, with
    // the light kind as its source.
    struct LightSpillCustom {
        std::array<float, 12> numbers {};
        std::string dataref;
        bool operator==(const LightSpillCustom&) const = default;
    };
    struct Magnet {
        std::string name;
        // Holds Xpad, the zero value, until it is set.
        Obj8MagnetType type {};
        std::array<float, 6> numbers {};
        bool operator==(const Magnet&) const = default;
    };
    struct Emitter {
        std::string name;
        std::array<float, 6> numbers {};
        // An absent index differs from index 0, and the comparison keeps the two apart.
        std::optional<std::uint64_t> index;
        bool operator==(const Emitter&) const = default;
    };
    // action
    using SmokeBlack = Numbers<10, 4>;
    using SmokeWhite = Numbers<11, 4>;
    // state
    using AttrLod = Numbers<12, 2>;
    using AttrAmbientRgb = Numbers<13, 3>;
    using AttrSpecularRgb = Numbers<14, 3>;
    using AttrEmissionRgb = Numbers<15, 3>;
    using AttrDiffuseRgb = Numbers<16, 3>;
    using AttrShininessRgb = Numbers<17, 3>;
    using AttrEmissiveRgb = Numbers<18, 3>;
    using AttrShinyRat = Numbers<19, 1>;
    using AttrReset = Bare<20>;
    // A struct of its own because Numbers stores 32-bit floats, which hold whole numbers exactly
    // only up to 16777216, while this value is an unsigned integer.
    struct AttrPolyOs {
        std::uint64_t value = 0;
        bool operator==(const AttrPolyOs&) const = default;
    };
    using AttrCockpit = Bare<22>;
    using AttrNoCockpit = Bare<23>;
    using AttrCockpitLitOnly = Bare<24>;
    struct AttrCockpitRegion {
        std::uint64_t region = 0;
        bool operator==(const AttrCockpitRegion&) const = default;
    };
    struct AttrCockpitDevice {
        std::string device;
        std::uint64_t bus = 0;
        // The type is unsigned and cannot hold -1, so the empty optional stands for it. Channel 0
        // remains an ordinary value.
        std::optional<std::uint64_t> lighting_channel; // absent for "-1"
        bool auto_adjust = false;
        bool operator==(const AttrCockpitDevice&) const = default;
    };
    using AttrHudGlass = Bare<27>;
    using AttrHudReset = Bare<28>;
    // The dataref and the value are separate optionals, so the type can express both, either or
    // neither. Check each one before reading it.
    struct AttrLightLevel {
        std::array<float, 2> numbers {};
        std::optional<std::string> dataref;
        std::optional<float> value;
        bool operator==(const AttrLightLevel&) const = default;
    };
    using AttrLightLevelReset = Bare<30>;
    using AttrShadowBlend = Numbers<31, 1>;
    using AttrDraped = Bare<32>;
    using AttrNoDraped = Bare<33>;
    using AttrShadow = Bare<34>;
    using AttrNoShadow = Bare<35>;
    using AttrSolidCamera = Bare<36>;
    using AttrNoSolidCamera = Bare<37>;
    using AttrDrawEnable = Bare<38>;
    using AttrDrawDisable = Bare<39>;
    // An empty optional means that no surface was given; it is not replaced by a default surface.
    struct AttrHard {
        std::optional<Obj8Surface> surface;
        bool operator==(const AttrHard&) const = default;
    };
    using AttrNoHard = Bare<41>;
    // The same shape as AttrHard but a separate type, so that a visitor can tell the two commands
    // apart.
    struct AttrHardDeck {
        std::optional<Obj8Surface> surface;
        bool operator==(const AttrHardDeck&) const = default;
    };
    using AttrBlend = Bare<43>;
    using AttrNoBlend = Bare<44>;
    using AttrCull = Bare<45>;
    using AttrNoCull = Bare<46>;
    // animation
    struct AnimBegin {
        // Only commands fit here. A directive or point data can sit inside an animation only
        // through a nested If, whose branches hold file entries. Functions that walk this vector
        // recurse once for each level of nesting.
        std::vector<Obj8Command> commands;
        bool operator==(const AnimBegin&) const;
    };
    // The two values and the dataref are each optional on their own. Without a dataref the command
    // adds nothing to the collected references.
    struct AnimRotate {
        std::array<float, 5> numbers {};
        std::optional<float> first_value;
        std::optional<float> last_value;
        std::optional<std::string> dataref;
        bool operator==(const AnimRotate&) const = default;
    };
    // Differs from AnimRotate in its six numbers instead of five; the optional tail follows the
    // same rules.
    struct AnimTrans {
        std::array<float, 6> numbers {};
        std::optional<float> first_value;
        std::optional<float> last_value;
        std::optional<std::string> dataref;
        bool operator==(const AnimTrans&) const = default;
    };
    // AnimShow and AnimHide have the same fields, so only the type tells which of them a line was.
    // The dataref is required in both and always reported.
    struct AnimShow {
        std::array<float, 2> numbers {};
        std::string dataref;
        bool operator==(const AnimShow&) const = default;
    };
    struct AnimHide {
        std::array<float, 2> numbers {};
        std::string dataref;
        bool operator==(const AnimHide&) const = default;
    };
    // Wraps the table so that the keyframes can have a parse of their own, separate from the
    // choice of command.
    struct AnimRotateBegin {
        Obj8RotateKeyframeTable table;
        bool operator==(const AnimRotateBegin&) const = default;
    };
    struct AnimTransBegin {
        Obj8TranslateKeyframeTable table;
        bool operator==(const AnimTransBegin&) const = default;
    };
    // manipulators
    using AttrManipNone = Bare<55>;
    using AttrManipDragXy = ManipLine<56, 6, 2, ManipNames::Datarefs>;
    using AttrManipDragAxis = ManipLine<57, 5, 1, ManipNames::Datarefs>;
    using AttrManipCommand = ManipLine<58, 0, 1, ManipNames::Commands>;
    using AttrManipCommandAxis = ManipLine<59, 3, 2, ManipNames::Commands>;
    using AttrManipNoop = Bare<60>;
    using AttrManipPush = ManipLine<61, 2, 1, ManipNames::Datarefs>;
    using AttrManipRadio = ManipLine<62, 1, 1, ManipNames::Datarefs>;
    using AttrManipToggle = ManipLine<63, 2, 1, ManipNames::Datarefs>;
    using AttrManipDelta = ManipLine<64, 4, 1, ManipNames::Datarefs>;
    using AttrManipWrap = ManipLine<65, 4, 1, ManipNames::Datarefs>;
    using AttrManipDragAxisPix = ManipLine<66, 5, 1, ManipNames::Datarefs>;
    using AttrManipWheel = Numbers<67, 1>;
    using AttrManipCommandKnob = ManipLine<68, 0, 2, ManipNames::Commands>;
    using AttrManipCommandSwitchUpDown = ManipLine<69, 0, 2, ManipNames::Commands>;
    using AttrManipCommandSwitchLeftRight = ManipLine<70, 0, 2, ManipNames::Commands>;
    using AttrManipAxisKnob = ManipLine<71, 4, 1, ManipNames::Datarefs>;
    using AttrManipAxisSwitchUpDown = ManipLine<72, 4, 1, ManipNames::Datarefs>;
    using AttrManipAxisSwitchLeftRight = ManipLine<73, 4, 1, ManipNames::Datarefs>;
    using AttrManipKeyframe = Numbers<74, 2>;
    using AttrManipCommandSwitchLeftRight2 = ManipLine<75, 0, 1, ManipNames::Commands>;
    using AttrManipCommandSwitchUpDown2 = ManipLine<76, 0, 1, ManipNames::Commands>;
    using AttrManipCommandKnob2 = ManipLine<77, 0, 1, ManipNames::Commands>;
    // Not a ManipLine, because it has neither a cursor nor a tooltip. Its dataref is still
    // reported as a manipulator's, with an empty tooltip.
    struct AttrAxisDetented {
        std::array<float, 5> numbers {};
        std::string dataref;
        bool operator==(const AttrAxisDetented&) const = default;
    };
    using AttrAxisDetentRange = Numbers<79, 3>;
    // Not a ManipLine either: the second dataref may be missing, and the names array there has a
    // fixed length. When both are present they are reported in field order with the same tooltip.
    struct AttrManipDragRotate {
        Obj8ManipulatorCursor cursor {};
        std::array<float, 13> numbers {};
        std::string dataref;
        std::optional<std::string> second_dataref;
        std::string tooltip;
        bool operator==(const AttrManipDragRotate&) const = default;
    };
    // conditional
    struct If {
        // Held directly and not boxed. The recursion ends at the vectors inside ObjConditional,
        // which keep their elements on the heap, so the size stays finite.
        ObjConditional conditional;
        bool operator==(const If&) const = default;
    };

    using Variant = std::variant<
        Tris, TrisBreak, Lines, Lights, LightNamed, LightCustom, LightParam, LightSpillCustom, Magnet, Emitter,
        SmokeBlack, SmokeWhite,
        AttrLod, AttrAmbientRgb, AttrSpecularRgb, AttrEmissionRgb, AttrDiffuseRgb, AttrShininessRgb,
        AttrEmissiveRgb, AttrShinyRat, AttrReset, AttrPolyOs, AttrCockpit, AttrNoCockpit, AttrCockpitLitOnly,
        AttrCockpitRegion, AttrCockpitDevice, AttrHudGlass, AttrHudReset, AttrLightLevel, AttrLightLevelReset,
        AttrShadowBlend, AttrDraped, AttrNoDraped, AttrShadow, AttrNoShadow, AttrSolidCamera, AttrNoSolidCamera,
        AttrDrawEnable, AttrDrawDisable, AttrHard, AttrNoHard, AttrHardDeck, AttrBlend, AttrNoBlend, AttrCull,
        AttrNoCull,
        AnimBegin, AnimRotate, AnimTrans, AnimShow, AnimHide, AnimRotateBegin, AnimTransBegin,
        AttrManipNone, AttrManipDragXy, AttrManipDragAxis, AttrManipCommand, AttrManipCommandAxis, AttrManipNoop,
        AttrManipPush, AttrManipRadio, AttrManipToggle, AttrManipDelta, AttrManipWrap, AttrManipDragAxisPix,
        AttrManipWheel, AttrManipCommandKnob, AttrManipCommandSwitchUpDown, AttrManipCommandSwitchLeftRight,
        AttrManipAxisKnob, AttrManipAxisSwitchUpDown, AttrManipAxisSwitchLeftRight, AttrManipKeyframe,
        AttrManipCommandSwitchLeftRight2, AttrManipCommandSwitchUpDown2, AttrManipCommandKnob2, AttrAxisDetented,
        AttrAxisDetentRange, AttrManipDragRotate,
        If>;

    // A default-constructed command is not empty: it holds Tris with offset 0 and count 0. The
    // parse status, not this value, tells whether a command was read.
    Variant value;

    // One command at the start of the text; nothing after its last value is consumed.
    template<class I> static StatusOf<I> parse(I& s, Obj8Command& out);
    // Includes the references of nested commands and conditionals. Dataref names keep their array
    // index here.
    [[nodiscard]] std::vector<Obj8Ref> get_commands_and_datarefs() const;
    bool operator==(const Obj8Command&) const = default;
};

// ---- Directives ------------------------------------------------------------------------

template<int ID>
struct PathValue {
    // The text is kept as a plain string; the type does not tell an empty path from a missing one.
    std::string path;
    bool operator==(const PathValue&) const = default;
};

// Used for the two layer group directives, whose IDs 14 and 26 keep them apart.
template<int ID>
struct NameNumber {
    std::string name;
    float number = 0.0f;
    bool operator==(const NameNumber&) const = default;
};

// The default is the number 0, because float is the first alternative.
struct NumberOrDataref {
    std::variant<float, std::string> value; // Number, or a dataref
    bool operator==(const NumberOrDataref&) const = default;
};

// The IDs of Bare and Numbers start at 100 here since those templates are shared with the
// commands. BlendGlass as Bare<30> would be the same type as AttrLightLevelReset; as Bare<130> it
// is distinct. PathValue and NameNumber are used by directives alone and keep small IDs.
struct Obj8Directive {
    using ParticleSystem = PathValue<0>;
    // Not a PathValue, because the path itself may be missing.
    struct Texture {
        std::optional<std::string> path;
        bool operator==(const Texture&) const = default;
    };
    using TextureLit = PathValue<2>;
    using TextureNormal = PathValue<3>;
    struct TextureMap {
        Obj8TextureUsage usage {};
        std::string path;
        bool operator==(const TextureMap&) const = default;
    };
    using RainScale = Numbers<105, 1>;
    using RainFriction = PathValue<6>;
    using ThermalTexture = PathValue<7>;
    struct ThermalSource {
        std::string first_dataref;
        std::string second_dataref;
        bool operator==(const ThermalSource&) const = default;
    };
    struct ThermalSource2 {
        std::uint64_t index = 0;
        NumberOrDataref value;
        std::string dataref;
        bool operator==(const ThermalSource2&) const = default;
    };
    using WiperTexture = PathValue<10>;
    struct WiperParam {
        std::string dataref;
        std::array<float, 3> numbers {};
        bool operator==(const WiperParam&) const = default;
    };
    // Integers and not Numbers<…, 4>, since a float would round larger counts: 16777217 would
    // become 16777216.
    struct PointCounts {
        std::array<std::uint64_t, 4> counts {};
        bool operator==(const PointCounts&) const = default;
    };
    using SlungLoadWeight = Numbers<113, 1>;
    using AttrLayerGroup = NameNumber<14>;
    using CockpitRegion = Numbers<115, 4>;
    using GlobalLuminance = Numbers<116, 1>;
    using GlobalNoBlend = Numbers<117, 1>;
    using GlobalShadowBlend = Numbers<118, 1>;
    using GlobalSpecular = Numbers<119, 1>;
    using GlobalTint = Numbers<120, 2>;
    using GlobalNoShadow = Bare<121>;
    using SlopeLimit = Numbers<122, 4>;
    using Tilted = Bare<123>;
    using RequireWet = Bare<124>;
    using RequireDry = Bare<125>;
    using AttrLayerGroupDraped = NameNumber<26>;
    // The distance is 32 bits wide, unlike the other unsigned values of the model, so its largest
    // value is 4294967295.
    struct AttrLodDraped {
        std::uint32_t distance = 0;
        bool operator==(const AttrLodDraped&) const = default;
    };
    using GlobalCockpitLit = Bare<128>;
    using NormalMetalness = Bare<129>;
    using BlendGlass = Bare<130>;

    using Variant = std::variant<
        ParticleSystem, Texture, TextureLit, TextureNormal, TextureMap, RainScale, RainFriction, ThermalTexture,
        ThermalSource, ThermalSource2, WiperTexture, WiperParam, PointCounts, SlungLoadWeight, AttrLayerGroup,
        CockpitRegion, GlobalLuminance, GlobalNoBlend, GlobalShadowBlend, GlobalSpecular, GlobalTint,
        GlobalNoShadow, SlopeLimit, Tilted, RequireWet, RequireDry, AttrLayerGroupDraped, AttrLodDraped,
        GlobalCockpitLit, NormalMetalness, BlendGlass>;

    // By default a ParticleSystem with an empty path, so a default directive looks like a real
    // one.
    Variant value;

    template<class I> static StatusOf<I> parse(I& s, Obj8Directive& out);
    // Empty for all but three alternatives: ThermalSource, ThermalSource2 and WiperParam.
    [[nodiscard]] std::vector<Obj8Ref> get_commands_and_datarefs() const;
    bool operator==(const Obj8Directive&) const = default;
};

// ---- Point data ------------------------------------------------------------------------

struct Obj8PointData {
    using Vt = Numbers<200, 8>;
    using Vline = Numbers<201, 6>;
    using Vlight = Numbers<202, 6>;
    struct Idx {
        std::uint64_t index = 0;
        bool operator==(const Idx&) const = default;
    };
    // One line of ten indices stays one entry. It does not compare equal to ten Idx entries with
    // the same numbers, so code that counts indices must handle both forms.
    struct Idx10 {
        std::array<std::uint64_t, 10> indices {};
        bool operator==(const Idx10&) const = default;
    };

    using Variant = std::variant<Vt, Vline, Vlight, Idx, Idx10>;
    // Stored in place inside Obj8FileEntry. The largest alternative, Idx10, takes 10 × 8 = 80
    // bytes; a larger one would make every file entry grow, directives and commands included.
    Variant value;

    template<class I> static StatusOf<I> parse(I& s, Obj8PointData& out);
    bool operator==(const Obj8PointData&) const = default;
};

// ---- File ------------------------------------------------------------------------------

struct Obj8FileEntry {
    // Directives and commands are boxed: see box.h. Read an entry through the accessors.
    using Variant = std::variant<Box<Obj8Directive>, Box<Obj8Command>, Obj8PointData>;
    Variant value;

    // The three accessors return null when the entry holds something else. A pointer they return
    // belongs to the entry and must not be used after the entry is assigned to or destroyed.
    [[nodiscard]] const Obj8Directive* directive() const { return unboxed<Obj8Directive>(); }
    [[nodiscard]] const Obj8Command* command() const { return unboxed<Obj8Command>(); }
    [[nodiscard]] const Obj8PointData* point_data() const { return std::get_if<Obj8PointData>(&value); }

    // One entry (a directive, a command, point data, tried in that order), then the white
    // space and comments after it.
    template<class I> static StatusOf<I> parse(I& s, Obj8FileEntry& out);
    // Point data names nothing, so such an entry gives an empty list.
    [[nodiscard]] std::vector<Obj8Ref> get_commands_and_datarefs() const;
    bool operator==(const Obj8FileEntry&) const = default;

private:
    template<class T>
    const T* unboxed() const
    {
        // Null when the entry holds another alternative, which is the first of the two cases to
        // rule out.
        const auto* boxed = std::get_if<Box<T>>(&value);
        // A box can be without a value, so has_value() must come before the dereference. The first
        // star reaches the box, the second the part inside it, and the address of that part is
        // returned.
        return boxed && boxed->has_value() ? &**boxed : nullptr;
    }
};

// Only the top level of the file. Entries inside conditionals and commands inside animations are
// not counted in entries.size().
struct Obj8FileBody {
    std::vector<Obj8FileEntry> entries;

    // Entries until one does not match; the rest is left to the caller.
    template<class I> static StatusOf<I> parse(I& s, Obj8FileBody& out);
    bool operator==(const Obj8FileBody&) const = default;
};

struct Obj8File {
    Obj8FileBody body; // the header's values are not kept

    // The header, then the body. parse_or_error (parseable.h) accepts it only when no
    // text remains.
    template<class I> static StatusOf<I> parse(I& s, Obj8File& out);
    // "A" or "I", a line end, "800", a line end, "OBJ", then white space and comments.
    template<class I> static StatusOf<I> parse_header(I& s);
    // Every reference of the file, dataref names trimmed of their array index.
    [[nodiscard]] std::vector<Obj8Ref> get_commands_and_datarefs() const;
    // Only bodies are compared: a file that starts with "A" equals one that starts with "I" if
    // their entries match.
    bool operator==(const Obj8File&) const = default;
};

} // namespace xplane_parse::obj
