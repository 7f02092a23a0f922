/*
 * Turns a toolkit window into tab-separated lines by walking its widget tree recursively. The walk
 * borrows the window's state, writes the window line, then appends to one string passed down by
 * reference: a widget's own line, its drawn parts, and its children one depth further down.
 * Widgets describe themselves, and a class name from run-time type information fills in a missing
 * kind. Objects that are in use are left out, not waited for.
 */
#include "qvxplugin/testing/widget_dump.h"

#include <fmt/format.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qvxplugin::testing {
namespace {

using zqxp::xplane_ui::RectI32;
using zqxp::xplane_ui::SharedWidget;
using zqxp::xplane_ui::Widget;
using zqxp::xplane_ui::WidgetDescription;

// A widget that does not say what it is: its class name without the namespaces.
std::string class_name(const Widget& widget)
{
    const char* mangled = typeid(widget).name();
    int status = 0;
    // The demangled text is allocated with malloc, so it has to be released with free.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                       &std::free);
    std::string name = status == 0 && plain ? plain.get() : mangled;
    // Template arguments go first because they may hold `::` themselves: `a::List<b::Item>`
    // becomes `a::List` and then `List`, where the other order would leave `Item>`.
    if (auto template_start = name.find('<'); template_start != std::string::npos)
        name.erase(template_start);
    if (auto last = name.rfind("::"); last != std::string::npos)
        name.erase(0, last + 2);
    return name;
}

std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        // The backslash is escaped too, so that a backslash followed by n in the text stays
        // distinct from a line feed.
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::string color_text(const std::optional<std::array<float, 3>>& color)
{
    return color ? fmt::format("{:.3f} {:.3f} {:.3f}", (*color)[0], (*color)[1], (*color)[2]) : std::string("-");
}

std::string rect_text(RectI32 r) { return fmt::format("{} {} {} {}", r.left, r.top, r.right, r.bottom); }

void dump(const SharedWidget& shared, int depth, std::string& out)
{
    auto widget = zqxp::xplane_ui::borrow_widget(shared);
    // A widget in use is skipped together with everything below it.
    if (!widget)
        return;
    WidgetDescription description;
    (*widget)->describe(description);
    if (description.kind.empty())
        description.kind = class_name(**widget);
    out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\n", depth, description.kind, rect_text((*widget)->get_bounds()),
                       color_text(description.color), (*widget)->has_keyboard_focus() ? 1 : 0, escaped(description.text));
    for (const auto& part : description.parts)
        out += fmt::format("{}\t{}\t{}\t{}\t0\t{}\n", depth + 1, part.kind, rect_text(part.bounds), color_text(part.color),
                           escaped(part.text));
    for (const auto& child : description.children)
        dump(child, depth + 1, out);
}

} // namespace

std::string dump_widget_tree(const zqxp::xplane_ui::window::Window& window)
{
    std::string out;
    auto state = window.internal().try_borrow();
    if (!state)
        return out;
    out += "window " + rect_text((*state)->xplm_window().geometry()) + "\n";
    dump((*state)->root(), 0, out);
    return out;
}

} // namespace qvxplugin::testing
