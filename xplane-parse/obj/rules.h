// Internal to the OBJ8 grammar: the command families that Obj8Command::parse tries, and the
// small helpers the grammar files share. Each family is defined in its own file and
// instantiated there for both modes.
#pragma once

#include "xplane-parse/obj/model.h"
#include "xplane-parse/util/lexical.h"

#include <string>
#include <string_view>

namespace xplane_parse::obj::rules {

using namespace xplane_parse::util;

template<class I> StatusOf<I> geometry_family(I& s, Obj8Command& out);
template<class I> StatusOf<I> action_family(I& s, Obj8Command& out);
template<class I> StatusOf<I> state_family(I& s, Obj8Command& out);
template<class I> StatusOf<I> animation_family(I& s, Obj8Command& out);
template<class I> StatusOf<I> manipulator_family(I& s, Obj8Command& out);

// The lists of repeated items start with room for a few, as the repetitions of the
// grammar do; never sized from a count read in the file.
inline constexpr std::size_t LIST_START = 4;

template<class T>
void start_list(std::vector<T>& list)
{
    list.clear();
    list.reserve(LIST_START);
}

// Stores a finished value and succeeds.
template<class I, class Target, class T>
StatusOf<I> set(I& s, Target& out, T&& value)
{
    out.value = std::forward<T>(value);
    return ok(s);
}

// A keyword without values: the variant is produced as soon as the keyword matches,
// whatever follows it.
template<class T, class I, class Target>
StatusOf<I> bare(I& s, std::string_view kw, Target& out)
{
    QVX_PARSE(keyword(s, kw));
    return set(s, out, T {});
}

// A token copied into owned text.
template<class I>
StatusOf<I> dataref_param(I& s, std::string& out)
{
    std::string_view text;
    QVX_PARSE(util::dataref_param(s, text));
    out.assign(text);
    return ok(s);
}

template<class I>
StatusOf<I> token(I& s, std::string& out)
{
    std::string_view text;
    QVX_PARSE(util::token(s, text));
    out.assign(text);
    return ok(s);
}

template<class I>
void dataref_opt_param(I& s, std::optional<std::string>& out)
{
    std::optional<std::string_view> text;
    util::dataref_opt_param(s, text);
    if (text)
        out.emplace(*text);
    else
        out.reset();
}

// Quick-mode shortcut for an alternation whose every alternative begins with a keyword:
// when the text's first byte starts none of them, each alternative would err at its
// keyword, so the whole choice errs. Quick errors carry nothing, so skipping the attempts
// changes no outcome; the detailed mode always runs the attempts to gather their entries.
struct FirstBytes {
    bool bytes[256] {};
    constexpr FirstBytes(std::string_view starts)
    {
        for (char c : starts)
            bytes[static_cast<unsigned char>(c)] = true;
    }
};

template<class I>
bool cannot_start(const I& s, const FirstBytes& first)
{
    if constexpr (IS_QUICK<I>)
        return s.empty() || !first.bytes[static_cast<unsigned char>(s.peek())];
    else
        return false;
}

// The same for a family whose keywords all begin with `prefix`: the byte after it must be
// one that some keyword has there.
template<class I>
bool cannot_start(const I& s, std::string_view prefix, const FirstBytes& next)
{
    if constexpr (IS_QUICK<I>)
        return !s.rest.starts_with(prefix) || s.rest.size() == prefix.size() ||
               !next.bytes[static_cast<unsigned char>(s.rest[prefix.size()])];
    else
        return false;
}

} // namespace xplane_parse::obj::rules

#define QVX_INSTANTIATE_OBJ_RULE(signature_of) QVX_INSTANTIATE_RULE(signature_of)
