// The manipulator family: how the mouse works an object, with the datarefs and commands it
// names and a tooltip.
#include "xplane-parse/obj/rules.h"

namespace xplane_parse::obj {

using namespace rules;
using C = Obj8Command;
using Cursor = Obj8ManipulatorCursor;

// Longer words are tried before the shorter words that are their prefixes.
template<class I>
StatusOf<I> Obj8ManipulatorCursorRule::parse(I& s, Obj8ManipulatorCursor& out)
{
    // With "rotate_small" ahead of "rotate_small_left", the shorter word would match and leave
    // "_left" where the first number belongs. The same holds for "up_down" before "up" and
    // "left_right" before "left". A new cursor has to be placed by this rule, and the array size
    // raised with it.
    static constexpr std::array<Word<Cursor>, 19> WORDS {{
        {"four_arrows", Cursor::FourArrows},
        {"hand", Cursor::Hand},
        {"button", Cursor::Button},
        {"rotate_small_left", Cursor::RotateSmallLeft},
        {"rotate_small_right", Cursor::RotateSmallRight},
        {"rotate_small", Cursor::RotateSmall},
        {"rotate_medium_left", Cursor::RotateMediumLeft},
        {"rotate_medium_right", Cursor::RotateMediumRight},
        {"rotate_medium", Cursor::RotateMedium},
        {"rotate_large_left", Cursor::RotateLargeLeft},
        {"rotate_large_right", Cursor::RotateLargeRight},
        {"rotate_large", Cursor::RotateLarge},
        {"up_down", Cursor::UpDown},
        {"down", Cursor::Down},
        {"up", Cursor::Up},
        {"left_right", Cursor::LeftRight},
        {"right", Cursor::Right},
        {"left", Cursor::Left},
        {"arrow", Cursor::Arrow},
    }};
    return one_of(s, WORDS, out);
}

namespace rules {
namespace {

// Decides what a bad parameter means once the keyword and its blank have matched: a final failure,
// or an error after which the surrounding alt goes on to its next rule.
enum class Shape : std::uint8_t {
    Committed,   // keyword, blanks, then committed parameters
    BlankNoCommit, // keyword, blanks, parameters that only err
};

// <keyword> <cursor> <numbers...> <names...> <tooltip>
template<class T, class I>
StatusOf<I> manip_line(I& s, Obj8Command& out, std::string_view kw, Shape shape, std::string_view label_text = {})
{
    // T sets the layout: the sizes of its numbers and names decide how many of each are read. It
    // also needs a cursor and a tooltip; a command that lacks one of these needs a rule of its
    // own, as in group_c.
    auto rule = [&](I& s) {
        // The blank is demanded before any commit. "ATTR_manip_command_axis" therefore only errs
        // in the ATTR_manip_command rule, on the underscore, and still reaches its own rule.
        // Committing right after the keyword would cut off each longer keyword tried later.
        QVX_PARSE(keyword_space(s, kw));
        auto parameters = [&](I& s) {
            // Built locally and handed to out as the last step, so a line that fails midway does
            // not leave a partial command there.
            T v;
            QVX_PARSE(Obj8ManipulatorCursorRule::parse(s, v.cursor));
            QVX_PARSE(float_params(s, v.numbers));
            for (std::string& name : v.names)
                QVX_PARSE(dataref_param(s, name));
            std::string_view tooltip;
            // The tooltip may be missing, so no status is checked. It comes last because it takes
            // the rest of the line, and it is copied out of the view into the command.
            tooltip_opt_param(s, tooltip);
            v.tooltip.assign(tooltip);
            return set(s, out, std::move(v));
        };
        if (shape == Shape::Committed)
            return commit(s, parameters);
        return parameters(s);
    };
    // Without a label text the rule runs bare and adds no label of its own to a failure's report.
    if (label_text.empty())
        return rule(s);
    return label(s, label_text, rule);
}

// The first of three groups tried in order. An error in its last rule passes the text on to
// group_b; a failure after a commit ends the search in all three.
template<class I>
StatusOf<I> group_a(I& s, Obj8Command& out)
{
    return alt(
        s,
        [&](I& s) { return bare<C::AttrManipNone>(s, "ATTR_manip_none", out); },
        [&](I& s) { return manip_line<C::AttrManipDragXy>(s, out, "ATTR_manip_drag_xy", Shape::Committed); },
        [&](I& s) {
            return manip_line<C::AttrManipDragAxis>(s, out, "ATTR_manip_drag_axis", Shape::Committed, "ATTR_manip_drag_axis");
        },
        [&](I& s) {
            return manip_line<C::AttrManipCommand>(s, out, "ATTR_manip_command", Shape::Committed, "ATTR_manip_command");
        },
        [&](I& s) {
            return manip_line<C::AttrManipCommandAxis>(s, out, "ATTR_manip_command_axis", Shape::Committed,
                                                       "ATTR_manip_command_axis");
        },
        [&](I& s) {
            return label(s, "ATTR_manip_noop", [&](I& s) { return bare<C::AttrManipNoop>(s, "ATTR_manip_noop", out); });
        },
        [&](I& s) { return manip_line<C::AttrManipPush>(s, out, "ATTR_manip_push", Shape::Committed); },
        [&](I& s) { return manip_line<C::AttrManipRadio>(s, out, "ATTR_manip_radio", Shape::Committed); },
        [&](I& s) { return manip_line<C::AttrManipToggle>(s, out, "ATTR_manip_toggle", Shape::Committed); });
}

// Mostly committed lines, but the wheel and the left-right axis switch only err on bad parameters,
// so group_c is still tried after them.
template<class I>
StatusOf<I> group_b(I& s, Obj8Command& out)
{
    return alt(
        s,
        [&](I& s) { return manip_line<C::AttrManipDelta>(s, out, "ATTR_manip_delta", Shape::Committed); },
        [&](I& s) { return manip_line<C::AttrManipWrap>(s, out, "ATTR_manip_wrap", Shape::Committed); },
        [&](I& s) { return manip_line<C::AttrManipDragAxisPix>(s, out, "ATTR_manip_drag_axis_pix", Shape::Committed); },
        // ATTR_manip_wheel <number>: open, every mismatch only errs.
        [&](I& s) {
            C::AttrManipWheel v;
            // Reads the keyword and its number in one step. There is no cursor, name or tooltip to
            // follow, so manip_line does not fit.
            QVX_PARSE(keyword_float(s, "ATTR_manip_wheel", v.numbers[0]));
            return set(s, out, v);
        },
        [&](I& s) { return manip_line<C::AttrManipCommandKnob>(s, out, "ATTR_manip_command_knob", Shape::Committed); },
        [&](I& s) {
            // This keyword is the front part of the one ending in "up_down2" in group_c. For that
            // text the next character is "2" and not a blank, so this rule errs before its commit
            // and the longer keyword is reached. The left-right pair and the two command knobs
            // work the same way.
            return manip_line<C::AttrManipCommandSwitchUpDown>(s, out, "ATTR_manip_command_switch_up_down", Shape::Committed);
        },
        [&](I& s) {
            return manip_line<C::AttrManipCommandSwitchLeftRight>(s, out, "ATTR_manip_command_switch_left_right",
                                                                  Shape::Committed);
        },
        [&](I& s) { return manip_line<C::AttrManipAxisKnob>(s, out, "ATTR_manip_axis_knob", Shape::Committed); },
        [&](I& s) {
            return manip_line<C::AttrManipAxisSwitchUpDown>(s, out, "ATTR_manip_axis_switch_up_down", Shape::Committed);
        },
        [&](I& s) {
            // The one manip_line call that does not commit. Changing the shape to Committed would
            // turn a bad cursor, number or name here from an error into a final failure.
            return manip_line<C::AttrManipAxisSwitchLeftRight>(s, out, "ATTR_manip_axis_switch_left_right",
                                                               Shape::BlankNoCommit);
        });
}

// Holds the keywords ending in "2" and the commands whose parameters do not follow the cursor,
// numbers, names, tooltip layout of manip_line.
template<class I>
StatusOf<I> group_c(I& s, Obj8Command& out)
{
    return alt(
        s,
        // ATTR_manip_keyframe <number> <number>: the first number follows the blanks directly.
        [&](I& s) {
            return label(s, "ATTR_manip_keyframe", [&](I& s) {
                QVX_PARSE(keyword_space(s, "ATTR_manip_keyframe"));
                // From here on a missing or bad number is final, because the keyword and its blank
                // have already identified the command.
                return commit(s, [&](I& s) {
                    C::AttrManipKeyframe v;
                    QVX_PARSE(number(s, v.numbers[0]));
                    QVX_PARSE(float_param(s, v.numbers[1]));
                    return set(s, out, v);
                });
            });
        },
        [&](I& s) {
            return manip_line<C::AttrManipCommandSwitchLeftRight2>(s, out, "ATTR_manip_command_switch_left_right2",
                                                                   Shape::Committed, "ATTR_manip_command_switch_left_right2");
        },
        [&](I& s) {
            return manip_line<C::AttrManipCommandSwitchUpDown2>(s, out, "ATTR_manip_command_switch_up_down2",
                                                                Shape::Committed);
        },
        [&](I& s) { return manip_line<C::AttrManipCommandKnob2>(s, out, "ATTR_manip_command_knob2", Shape::Committed); },
        // ATTR_axis_detented <5 numbers> <dataref>: no cursor and no tooltip.
        [&](I& s) {
            return label(s, "ATTR_axis_detented", [&](I& s) {
                QVX_PARSE(keyword_space(s, "ATTR_axis_detented"));
                return commit(s, [&](I& s) {
                    C::AttrAxisDetented v;
                    QVX_PARSE(number(s, v.numbers[0]));
                    // Fills the remaining numbers from index 1; index 0 was read just above,
                    // directly behind the keyword's blanks.
                    QVX_PARSE(float_params(s, v.numbers, 1));
                    QVX_PARSE(dataref_param(s, v.dataref));
                    return set(s, out, std::move(v));
                });
            });
        },
        [&](I& s) {
            C::AttrAxisDetentRange v;
            // Shares its beginning with ATTR_axis_detented, but the two part after "detent", so
            // neither can match the other's line. This one does not commit, and bad numbers only
            // err.
            QVX_PARSE(keyword(s, "ATTR_axis_detent_range"));
            QVX_PARSE(float_params(s, v.numbers));
            return set(s, out, v);
        },
        // ATTR_manip_drag_rotate <cursor> <13 numbers> <dataref> [dataref] <tooltip>
        [&](I& s) {
            QVX_PARSE(keyword_space(s, "ATTR_manip_drag_rotate"));
            return commit(s, [&](I& s) {
                C::AttrManipDragRotate v;
                QVX_PARSE(Obj8ManipulatorCursorRule::parse(s, v.cursor));
                QVX_PARSE(float_params(s, v.numbers));
                QVX_PARSE(dataref_param(s, v.dataref));
                // The second dataref is optional, which manip_line cannot express, and its status
                // is ignored when it is absent. It has to be tried before the tooltip, which would
                // otherwise swallow it with the rest of the line.
                dataref_opt_param(s, v.second_dataref);
                std::string_view tooltip;
                tooltip_opt_param(s, tooltip);
                v.tooltip.assign(tooltip);
                return set(s, out, std::move(v));
            });
        });
}

} // namespace

template<class I>
StatusOf<I> manipulator_family(I& s, Obj8Command& out)
{
    // "ATTR_manip_...", "ATTR_axis_...".
    static constexpr FirstBytes AFTER_PREFIX {"ma"};
    // Looks at the letter behind "ATTR_": "m" and "a" go on to the groups, while another letter,
    // as in "ATTR_x", is refused without trying their rules. A manipulator keyword that continues
    // with a new letter needs it added to the set.
    if (cannot_start(s, "ATTR_", AFTER_PREFIX))
        return error(s, ErrorKind::Tag);
    return alt(
        s, [&](I& s) { return group_a(s, out); }, [&](I& s) { return group_b(s, out); },
        [&](I& s) { return group_c(s, out); });
}

// The three groups need no instantiation of their own, since they are used in this source file
// alone and come with the family.
#define QVX_MANIPULATOR(I) template StatusOf<I> manipulator_family(I&, Obj8Command&)
QVX_INSTANTIATE_OBJ_RULE(QVX_MANIPULATOR);

} // namespace rules

// Written outside rules, in the namespace that holds Obj8ManipulatorCursorRule.
#define QVX_CURSOR(I) template StatusOf<I> Obj8ManipulatorCursorRule::parse(I&, Obj8ManipulatorCursor&)
QVX_INSTANTIATE_OBJ_RULE(QVX_CURSOR);

} // namespace xplane_parse::obj
