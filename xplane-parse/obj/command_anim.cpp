// The animation family: subsections, one-line animations and the two keyframe tables.
#include "xplane-parse/obj/rules.h"

namespace xplane_parse::obj {

using namespace rules;
using C = Obj8Command;

// ANIM_rotate_begin <x> <y> <z> [dataref]
//   ANIM_rotate_key <value> <angle> | ANIM_keyframe_loop <value>   (one or more)
// ANIM_rotate_end [ANIM_keyframe_loop <value>]
// Commits right after the begin keyword. Loop lines never commit in a rotation table.
template<class I>
StatusOf<I> Obj8RotateKeyframeTable::parse(I& s, Obj8RotateKeyframeTable& out)
{
    // Clears what an earlier use of the object left behind. The rules below write straight into
    // out, so after a failure it can hold a partial table; animation_family therefore passes a
    // local one.
    out = {};
    return label(s, "ANIM_rotate_begin/end block", [&](I& s) {
        QVX_PARSE(keyword(s, "ANIM_rotate_begin"));
        std::optional<float> inner_loop;
        // The commit spans the axis, the dataref and the rows, but not the end keyword. A bad axis
        // number or a table without rows is a final failure, while a missing ANIM_rotate_end only
        // errs.
        QVX_PARSE(commit(s, [&](I& s) {
            QVX_PARSE(float_params(s, out.axis));
            dataref_opt_param(s, out.dataref);
            space_or_comment(s);
            start_list(out.keys);
            // Stops at the first line that neither alternative accepts, normally ANIM_rotate_end.
            // At least one row is required, and a loop line alone satisfies that, so keys may be
            // empty after a successful parse.
            return many1(s, [&](I& s) {
                return alt(
                    s,
                    [&](I& s) {
                        QVX_PARSE(label(s, "ANIM_rotate_key", [&](I& s) {
                            QVX_PARSE(keyword(s, "ANIM_rotate_key"));
                            // Without this commit a key with a bad number would merely end the
                            // list of rows, and the error would surface as a missing end keyword.
                            return commit(s, [&](I& s) {
                                Key key {};
                                QVX_PARSE(float_param(s, key.value));
                                QVX_PARSE(float_param(s, key.angle));
                                // Appended once both numbers are read, so a broken row never
                                // leaves a half-filled key.
                                out.keys.push_back(key);
                                return ok(s);
                            });
                        }));
                        space_or_comment(s);
                        return ok(s);
                    },
                    [&](I& s) {
                        float loop = 0.0f;
                        // Errs without committing. A malformed loop line after at least one good
                        // row ends the list, and the table then errs at the end keyword.
                        QVX_PARSE(keyword_space(s, "ANIM_keyframe_loop"));
                        QVX_PARSE(number(s, loop));
                        // A later loop line overwrites an earlier one: rows with 360 and then 180
                        // leave 180.
                        inner_loop = loop;
                        space_or_comment(s);
                        return ok(s);
                    });
            });
        }));
        space_or_comment(s);
        QVX_PARSE(keyword(s, "ANIM_rotate_end"));
        std::optional<float> trailing_loop;
        // The blanks and comments in front of the trailing loop line are part of the optional
        // attempt, not of the table itself.
        QVX_PARSE(opt(s, [&](I& s) {
            float loop = 0.0f;
            space_or_comment(s);
            QVX_PARSE(keyword_space(s, "ANIM_keyframe_loop"));
            QVX_PARSE(number(s, loop));
            trailing_loop = loop;
            return ok(s);
        }));
        // A loop value inside the table wins over the one behind it: 360 inside and 90 after the
        // end gives 360. The trailing value counts only when no inner line was read, and with
        // neither the field stays empty.
        out.keyframe_loop = inner_loop ? inner_loop : trailing_loop;
        return ok(s);
    });
}

// ANIM_trans_begin <dataref>
//   ANIM_trans_key <value> <x> <y> <z> | ANIM_keyframe_loop <value>   (one or more)
// ANIM_trans_end [ANIM_keyframe_loop <value>]
// Commits after the begin keyword's blanks; a loop line commits after its keyword's blanks,
// inside the table and after it.
template<class I>
StatusOf<I> Obj8TranslateKeyframeTable::parse(I& s, Obj8TranslateKeyframeTable& out)
{
    // Starts from an empty table for the same reason as the rotation table: keys are appended
    // directly to out.
    out = {};
    return label(s, "ANIM_trans_begin/end", [&](I& s) {
        QVX_PARSE(keyword_space(s, "ANIM_trans_begin"));
        std::optional<float> inner_loop;
        // Shared by the loop lines inside the table and the one after its end. The target is
        // written only after the number has been read, and because of the commit a bad number
        // fails the whole table in both places.
        auto loop_line = [](I& s, std::optional<float>& loop) {
            QVX_PARSE(keyword_space(s, "ANIM_keyframe_loop"));
            return commit(s, [&](I& s) {
                float value = 0.0f;
                QVX_PARSE(number(s, value));
                loop = value;
                return ok(s);
            });
        };
        QVX_PARSE(commit(s, [&](I& s) {
            QVX_PARSE(rules::token(s, out.dataref));
            space_or_comment(s);
            start_list(out.keys);
            return many1(s, [&](I& s) {
                QVX_PARSE(alt(
                    s,
                    [&](I& s) {
                        return label(s, "ANIM_trans_key", [&](I& s) {
                            QVX_PARSE(keyword_space(s, "ANIM_trans_key"));
                            return commit(s, [&](I& s) {
                                Key key {};
                                // number, not float_param, because keyword_space has already taken
                                // the blanks; the three coordinates bring their own.
                                QVX_PARSE(number(s, key.value));
                                QVX_PARSE(float_param(s, key.x));
                                QVX_PARSE(float_param(s, key.y));
                                QVX_PARSE(float_param(s, key.z));
                                out.keys.push_back(key);
                                return ok(s);
                            });
                        });
                    },
                    [&](I& s) { return loop_line(s, inner_loop); }));
                space_or_comment(s);
                return ok(s);
            });
        }));
        // Lies outside the commit, so a missing end keyword errs and the alternatives in
        // animation_family still get their turn. The blanks before it were skipped after the last
        // row.
        QVX_PARSE(keyword(s, "ANIM_trans_end"));
        std::optional<float> trailing_loop;
        QVX_PARSE(opt(s, [&](I& s) {
            space_or_comment(s);
            return loop_line(s, trailing_loop);
        }));
        // Same precedence as in the rotation table: the last inner loop value, else the trailing
        // one, else none.
        out.keyframe_loop = inner_loop ? inner_loop : trailing_loop;
        return ok(s);
    });
}

namespace rules {

// Several keywords extend others, such as ANIM_rotate_begin and ANIM_rotate. The short ones demand
// a blank before they commit, so they cannot capture the longer ones.
template<class I>
StatusOf<I> animation_family(I& s, Obj8Command& out)
{
    if constexpr (IS_QUICK<I>) {
        // Holds for the quick pass as long as each rule below begins with ANIM_; the detailed pass
        // tries them all to gather its entries.
        if (!s.rest.starts_with("ANIM_"))
            return error(s, ErrorKind::Tag);
    }
    return alt(
        s,
        [&](I& s) {
            C::AnimRotateBegin v;
            QVX_PARSE(Obj8RotateKeyframeTable::parse(s, v.table));
            return set(s, out, std::move(v));
        },
        [&](I& s) {
            C::AnimTransBegin v;
            QVX_PARSE(Obj8TranslateKeyframeTable::parse(s, v.table));
            return set(s, out, std::move(v));
        },
        // ANIM_begin, commands, ANIM_end: commits around the commands.
        [&](I& s) {
            return label(s, "ANIM subsection", [&](I& s) {
                C::AnimBegin v;
                QVX_PARSE(keyword(s, "ANIM_begin"));
                space_or_comment(s);
                start_list(v.commands);
                // The body recurses: Obj8Command::parse can come back to this rule for an
                // ANIM_begin within another. Zero commands are accepted, so an empty subsection is
                // valid. A committed failure in an inner command fails the enclosing subsections
                // too.
                QVX_PARSE(commit(s, [&](I& s) {
                    return nested(s, [&](I& s) {
                        return many0(s, [&](I& s) {
                            // The slot is made first and filled in place. The attempt that meets
                            // ANIM_end errs, and its slot is removed again: two commands take
                            // three attempts and leave two entries. Without pop_back the list
                            // would end in an unfilled command.
                            auto status = Obj8Command::parse(s, v.commands.emplace_back());
                            if (!status.is_ok()) {
                                v.commands.pop_back();
                                return status;
                            }
                            space_or_comment(s);
                            return status;
                        });
                    });
                }));
                // Read after the commit has ended, so a subsection that is never closed errs here
                // rather than failing outright.
                QVX_PARSE(keyword(s, "ANIM_end"));
                space_or_comment(s);
                return set(s, out, std::move(v));
            });
        },
        // ANIM_rotate <x> <y> <z> <a1> <a2> [<v1> [<v2>]] [dataref [<integer, dropped>]]
        [&](I& s) {
            return label(s, "ANIM_rotate", [&](I& s) {
                QVX_PARSE(keyword_space(s, "ANIM_rotate"));
                return commit(s, [&](I& s) {
                    C::AnimRotate v;
                    QVX_PARSE(number(s, v.numbers[0]));
                    // Starts at index 1, since the first number was read without leading blanks
                    // just above.
                    QVX_PARSE(float_params(s, v.numbers, 1));
                    // The optional values are taken by position. "ANIM_rotate 0 1 0 0 90 0 1 a/b"
                    // fills numbers with 0 1 0 0 90, then first_value 0, last_value 1 and the
                    // dataref a/b. A single extra number becomes first_value.
                    QVX_PARSE(float_opt_param(s, v.first_value));
                    QVX_PARSE(float_opt_param(s, v.last_value));
                    dataref_opt_param(s, v.dataref);
                    std::optional<std::uint64_t> dropped;
                    // Read so that the integer does not remain in front of the next command; its
                    // value is not kept.
                    QVX_PARSE(usize_opt_param(s, dropped));
                    return set(s, out, std::move(v));
                });
            });
        },
        // ANIM_trans <x1> <y1> <z1> <x2> <y2> <z2> [<v1> [<v2>]] [dataref | none]
        [&](I& s) {
            QVX_PARSE(keyword_space(s, "ANIM_trans"));
            return commit(s, [&](I& s) {
                C::AnimTrans v;
                QVX_PARSE(number(s, v.numbers[0]));
                QVX_PARSE(float_params(s, v.numbers, 1));
                QVX_PARSE(float_opt_param(s, v.first_value));
                QVX_PARSE(float_opt_param(s, v.last_value));
                // The token "none" says there is no dataref; a longer name that merely
                // begins with it is a dataref like any other.
                std::optional<std::string_view> name;
                // Fetched as a view so that the word can be compared before a string is made:
                // "none" leaves v.dataref empty, "none/x" is stored.
                util::dataref_opt_param(s, name);
                if (name && *name != "none")
                    v.dataref.emplace(*name);
                return set(s, out, std::move(v));
            });
        },
        [&](I& s) {
            // Has neither label nor commit, so a bad parameter errs and the ANIM_hide rule is
            // still tried; the same mistake in ANIM_hide is final.
            C::AnimShow v;
            QVX_PARSE(keyword(s, "ANIM_show"));
            QVX_PARSE(float_params(s, v.numbers));
            QVX_PARSE(dataref_param(s, v.dataref));
            return set(s, out, std::move(v));
        },
        [&](I& s) {
            return label(s, "ANIM_hide", [&](I& s) {
                QVX_PARSE(keyword_space(s, "ANIM_hide"));
                return commit(s, [&](I& s) {
                    C::AnimHide v;
                    QVX_PARSE(number(s, v.numbers[0]));
                    QVX_PARSE(float_params(s, v.numbers, 1));
                    QVX_PARSE(dataref_param(s, v.dataref));
                    return set(s, out, std::move(v));
                });
            });
        });
}

// Needed for each input type, because Obj8Command::parse calls this family from another source
// file.
#define QVX_ANIMATION(I) template StatusOf<I> animation_family(I&, Obj8Command&)
QVX_INSTANTIATE_OBJ_RULE(QVX_ANIMATION);

} // namespace rules

// The table parsers are class members of the outer namespace, so they are instantiated after rules
// is closed.
#define QVX_ROTATE_TABLE(I) template StatusOf<I> Obj8RotateKeyframeTable::parse(I&, Obj8RotateKeyframeTable&)
#define QVX_TRANSLATE_TABLE(I) template StatusOf<I> Obj8TranslateKeyframeTable::parse(I&, Obj8TranslateKeyframeTable&)
QVX_INSTANTIATE_OBJ_RULE(QVX_ROTATE_TABLE);
QVX_INSTANTIATE_OBJ_RULE(QVX_TRANSLATE_TABLE);

} // namespace xplane_parse::obj
