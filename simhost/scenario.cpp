/*
 * Runs a host script one line at a time: run_script hands each line to run_step, which splits off
 * the verb and passes the rest to the Host, to the display functions or to a step function here.
 * Failures come back as error values, the first one ends the run, and run_script adds the script's
 * name and line number. No state is kept here between steps, so windows and widgets are looked up
 * afresh. Widget steps take a longer path: they message the plug-ins for a dump file, parse it,
 * match each widget to a host window for its title, then act on screen coordinates.
 */
#include "simhost/scenario.h"

#include "simhost/display.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace simhost {
namespace {

// Upper limit for the counts of frames and wait-log. wait-log checks it while the count is still a
// long long, so its later cast to int loses nothing.
constexpr int MAX_FRAMES = 1000000;

// Gives a view into the caller's buffer, not a copy, so the text must outlive the result; the same
// holds for next_word and words.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // A carriage return is cut at the back because std::getline leaves it there when a script has
    // CRLF line ends.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Splits off the first word; `rest` keeps everything after it, trimmed.
std::string_view next_word(std::string_view& rest)
{
    rest = trim(rest);
    // Without a blank, end is npos: substr then takes everything as the word and rest becomes
    // empty. An empty rest gives an empty word, which is how callers notice a missing argument.
    auto end = rest.find_first_of(" \t");
    auto word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view {} : trim(rest.substr(end));
    return word;
}

std::vector<std::string_view> words(std::string_view rest)
{
    std::vector<std::string_view> out;
    // Trimming inside the condition ends the loop when only blanks are left, so no empty word is
    // added.
    while (!(rest = trim(rest)).empty())
        out.push_back(next_word(rest));
    return out;
}

// Decimal or 0x-hex, with an optional minus sign.
std::optional<long long> parse_integer(std::string_view text)
{
    // The sign comes off before the prefix, so "-0x10" is read as base 16 and gives -16.
    // std::from_chars does not take a 0x prefix itself, hence the prefix is removed by hand below.
    bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up: "12px" stops at the p and is refused, as are a bare "0x" and
    // a number too large for long long.
    if (text.empty() || ec != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

// Reads a dataref value as a list: "1.5" gives one number, "[1, 2]" gives two, and blank text
// gives an empty list rather than a failure.
std::optional<std::vector<double>> parse_numbers(std::string_view text)
{
    text = trim(text);
    if (text.starts_with('[') && text.ends_with(']'))
        text = text.substr(1, text.size() - 2);
    std::vector<double> out;
    while (!trim(text).empty()) {
        auto comma = text.find(',');
        auto item = trim(text.substr(0, comma));
        double value = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        // One bad item refuses the whole list, so ordinary text is never half read as numbers.
        // "1,,2" fails on its empty middle item.
        if (item.empty() || ec != std::errc {} || end != item.data() + item.size())
            return std::nullopt;
        out.push_back(value);
        text = comma == std::string_view::npos ? std::string_view {} : text.substr(comma + 1);
    }
    return out;
}

// Equal text matches at once, which is the way non-numeric values pass. Otherwise both sides must
// be number lists of the same, non-zero length.
bool values_match(std::string_view actual, std::string_view expected)
{
    if (actual == expected)
        return true;
    auto a = parse_numbers(actual);
    auto e = parse_numbers(expected);
    if (!a || !e || a->size() != e->size() || a->empty())
        return false;
    // The tolerance grows with the expected value but does not shrink below 1e-4: expecting 2000
    // allows a difference of 0.2, expecting 0.5 allows 0.0001.
    for (std::size_t i = 0; i < a->size(); ++i)
        if (std::fabs((*a)[i] - (*e)[i]) > 1e-4 * std::max(1.0, std::fabs((*e)[i])))
            return false;
    return true;
}

std::unexpected<support::Error> fail(std::string text) { return std::unexpected(support::Error(std::move(text))); }

// Writes a byte in the escapes that bytes_step reads, so text from an error message can be copied
// back into a script. 0x1B becomes \x1B: the high four bits pick the first digit, the low four the
// second.
std::string escaped_byte(unsigned char c)
{
    if (c == 0)
        return "\\0";
    if (c == '\\')
        return "\\\\";
    constexpr char HEX[] = "0123456789ABCDEF";
    return std::string { '\\', 'x', HEX[c >> 4], HEX[c & 15] };
}

// Turns a step's arguments into ints. The word count is checked first, so after a success the
// caller may index up to min - 1 without a test, and must check size() for the optional ones.
support::Result<std::vector<int>> integers(std::string_view rest, std::size_t min, std::size_t max,
                                           std::string_view usage)
{
    auto list = words(rest);
    if (list.size() < min || list.size() > max)
        return fail("usage: " + std::string(usage));
    std::vector<int> out;
    for (auto w : list) {
        auto value = parse_integer(w);
        if (!value)
            return fail("not a number: " + std::string(w) + " (usage: " + std::string(usage) + ")");
        // Checked while the value is still a long long, since the cast below would silently change
        // a number that does not fit an int.
        if (*value < INT32_MIN || *value > INT32_MAX)
            return fail("out of range: " + std::string(w));
        out.push_back(static_cast<int>(*value));
    }
    return out;
}

// The virtual key a keyboard gives a character: letters their capital, digits their own
// code, the punctuation that has a key of its own its XPLM_VK_ code (not its character code:
// '.' is 0x2E, XPLM_VK_DELETE), every other character none.
unsigned char virtual_key_of(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return c;
    switch (c) {
    case ' ': return 0x20;
    case '=': return 0xB0;
    case '-': return 0xB1;
    case ',': return 0xB7;
    case '/': return 0xB8;
    case '.': return 0xB9;
    default: return 0;
    }
}

struct KeyStroke {
    unsigned char key = 0;
    unsigned char virtual_key = 0;
    int flags = 0;
};

// <char|code|name> [virtual key] [shift] [alt] [ctrl], as the key steps take it.
support::Result<KeyStroke> parse_key(std::string_view verb, std::string_view rest)
{
    auto list = words(rest);
    if (list.empty())
        return fail("usage: " + std::string(verb) + " <char|code> [virtual key] [shift] [alt] [ctrl]");
    // Named keys: the XPLM key code and its virtual key.
    struct Named {
        std::string_view name;
        unsigned char key, virtual_key;
    };
    static constexpr Named NAMED[] = {
        { "return", 13, 0x0D }, { "escape", 27, 0x1B }, { "tab", 9, 0x09 },   { "backspace", 8, 0x08 },
        { "space", ' ', 0x20 }, { "left", 28, 0x25 },   { "right", 29, 0x27 }, { "up", 30, 0x26 },
        { "down", 31, 0x28 },   { "home", 0, 0x24 },   { "end", 0, 0x23 },    { "delete", 127, 0x2E },
    };
    // A name counts only when it is the sole word. "return shift" goes on to the code below and
    // fails there as not a key.
    for (const auto& named : NAMED)
        if (list[0] == named.name && list.size() == 1)
            return KeyStroke { named.key, named.virtual_key, 0 };
    unsigned char key = 0;
    // One character is the character itself, even a digit: "5" is the key '5' (code 53), while
    // "13" is code 13. Code 5 has to be written "05" or "0x05".
    if (list[0].size() == 1)
        key = static_cast<unsigned char>(list[0][0]);
    else if (auto code = parse_integer(list[0]); code && *code >= 0 && *code < 256)
        key = static_cast<unsigned char>(*code);
    else
        return fail("not a key: " + std::string(list[0]));
    // A character gets the virtual key a keyboard would give it, so 'a' gives 'A' (65). A numeric
    // code is used as its own virtual key until the loop below replaces it.
    unsigned char virtual_key = list[0].size() == 1 ? virtual_key_of(key) : key;
    // Flags come only from the words given: "key A" sends no Shift, unlike type_step, which adds
    // it for capitals.
    int flags = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i] == "shift")
            flags |= xplm_ShiftFlag;
        else if (list[i] == "alt" || list[i] == "option")
            flags |= xplm_OptionAltFlag;
        else if (list[i] == "ctrl" || list[i] == "control")
            flags |= xplm_ControlFlag;
        else if (auto vk = parse_integer(list[i]); i == 1 && vk && *vk >= 0 && *vk < 256)
            virtual_key = static_cast<unsigned char>(*vk);
        else
            return fail("not a virtual key or flag: " + std::string(list[i]));
    }
    return KeyStroke { key, virtual_key, flags };
}

support::Result<void> key_step(std::string_view rest)
{
    const auto stroke = QVX_TRY(parse_key("key", rest));
    display::press_key(stroke.key, stroke.virtual_key, stroke.flags);
    return {};
}

// Leaves the key held when the step ends. The key-up step in run_step releases it, and fails if no
// key is held.
support::Result<void> key_down_step(std::string_view rest)
{
    const auto stroke = QVX_TRY(parse_key("key-down", rest));
    display::hold_key(stroke.key, stroke.virtual_key, stroke.flags);
    return {};
}

// type <text>: the characters of the rest of the line, one keystroke each.
support::Result<void> type_step(std::string_view text)
{
    if (text.empty())
        return fail("usage: type <text>");
    for (char c : text) {
        auto key = static_cast<unsigned char>(c);
        display::press_key(key, virtual_key_of(key), key >= 'A' && key <= 'Z' ? xplm_ShiftFlag : 0);
    }
    return {};
}

// click-window <x> <y> <title>: the window is looked up in the host's list at the step, so
// a script reaches a window wherever it opened and whichever host window shows it now.
support::Result<void> click_window_step(std::string_view rest)
{
    constexpr std::string_view USAGE = "click-window <x> <y> <title>";
    auto x_word = next_word(rest);
    auto y_word = next_word(rest);
    // The two next_word calls leave the title in rest, so testing rest alone also catches a
    // missing x or y.
    if (rest.empty())
        return fail("usage: " + std::string(USAGE));
    auto offset = QVX_TRY(integers(std::string(x_word) + " " + std::string(y_word), 2, 2, USAGE));
    std::string titles;
    for (XPLMWindowID id : display::windows()) {
        auto title = display::window_title(id).value_or("");
        auto rect = display::window_geometry(id);
        if (rect && title.starts_with(rest)) {
            // Boxels count upwards, so the distance down from the top edge is subtracted. With
            // left 100 and top 700, "20 30" clicks at 120, 670.
            display::click(rect->left + offset[0], rect->top - offset[1]);
            return {};
        }
        // Gathers the titles passed over, so a failure can show what could have been matched.
        titles += (titles.empty() ? "\"" : ", \"") + title + "\"";
    }
    return fail("no window titled \"" + std::string(rest) + "…\" (windows: " + (titles.empty() ? "none" : titles) + ")");
}

// message <from> [to <signature>] <id> [param]
support::Result<void> message_step(Host& host, std::string_view rest)
{
    constexpr std::string_view USAGE = "usage: message <sender signature|xplane> [to <signature>] <id> [integer | \"text\"]";
    auto sender = next_word(rest);
    if (sender.empty())
        return fail(std::string(USAGE));
    // "xplane" is a fixed name for the simulator itself; any other sender must be the signature of
    // a plug-in that the host can find.
    XPLMPluginID from = XPLM_PLUGIN_XPLANE;
    if (sender != "xplane") {
        auto id = host.find_plugin(sender);
        if (!id)
            return fail("no plug-in with signature " + std::string(sender));
        from = *id;
    }
    std::optional<XPLMPluginID> to;
    if (rest.starts_with("to ")) {
        next_word(rest);
        auto receiver = next_word(rest);
        to = host.find_plugin(receiver);
        if (!to)
            return fail("no plug-in with signature " + std::string(receiver));
    }
    auto id_word = next_word(rest);
    auto message = parse_integer(id_word);
    if (!message)
        return fail("not a message id: " + std::string(id_word) + " (" + std::string(USAGE) + ")");
    // The parameter: a text the receiver gets as a NUL-terminated string (alive for the
    // call), or an integer cast into the pointer.
    std::string text;
    // Stays null when the step gives no parameter.
    void* param = nullptr;
    // The length test keeps a lone quote, which is both first and last character, from counting as
    // an empty text. It falls to the integer branch and is refused there.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        // The copy is held in a variable declared outside this branch because param points into it
        // until the send below returns. Backslashes are passed on as they stand; no escapes are
        // read here.
        text = std::string(rest.substr(1, rest.size() - 2));
        param = text.data();
    } else if (!rest.empty()) {
        auto value = parse_integer(rest);
        if (!value)
            return fail("not an integer or a \"text\" parameter: " + std::string(rest));
        // The number itself travels as the pointer's value; it is not the address of a number.
        param = reinterpret_cast<void*>(static_cast<std::intptr_t>(*value));
    }
    if (to)
        host.send_message_to(*to, from, static_cast<int>(*message), param);
    else
        host.send_message(from, static_cast<int>(*message), param);
    return {};
}

// The title of the live host window with this rectangle; of two with the same one, the
// visible one, then the later one (the later is drawn above).
std::string title_at(const DumpedWidget& widget)
{
    std::string title;
    bool visible = false;
    for (XPLMWindowID id : display::windows()) {
        auto rect = display::window_geometry(id);
        // All four sides must agree, since the rectangle is the only link between a dumped widget
        // and a host window.
        if (!rect || rect->left != widget.window_left || rect->top != widget.window_top
            || rect->right != widget.window_right || rect->bottom != widget.window_bottom)
            continue;
        const bool shown = XPLMGetWindowIsVisible(id) != 0;
        // A later window replaces the one held unless it is hidden and the held one is visible.
        // Visible A then hidden B keeps A; hidden A then hidden B gives B; visible A then visible
        // B gives B.
        if (shown || !visible) {
            title = display::window_title(id).value_or("");
            visible = shown;
        }
    }
    return title;
}

// Asks every enabled plug-in for its widget trees and reads what they wrote.
support::Result<std::vector<DumpedWidget>> dumped_widgets(Host& host)
{
    // The process id keeps hosts that run at the same time with the same log directory from using
    // one another's file.
    auto path = host.log_path().parent_path() / ("widgets-" + std::to_string(::getpid()) + ".txt");
    std::error_code ignored;
    // Removes the file of an earlier widget step. Left in place, it would be read as the answer
    // when no plug-in replies this time. The error is ignored because the file is often simply not
    // there.
    std::filesystem::remove(path, ignored);
    std::string text = path.string();
    // The path is passed as a pointer into text, which has to live through the call. The file is
    // opened straight afterwards, so a plug-in must have written it by the time it returns from
    // the message.
    host.send_message(XPLM_PLUGIN_XPLANE, WIDGET_DUMP_MESSAGE, text.data());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("no plug-in wrote its widgets (is the test variant of the plug-in loaded?)");
    std::stringstream dump;
    dump << in.rdbuf();
    auto widgets = parse_widget_dump(dump.str());
    // The dump gives only rectangles for windows, so the titles are looked up from the host's own
    // list while its windows still stand where the dump found them.
    for (auto& widget : widgets)
        widget.window_title = title_at(widget);
    return widgets;
}

// A widget step's words: an optional `in "<title prefix>"`, then the text.
struct WidgetQuery {
    std::optional<std::string> window;
    std::string text;
};

support::Result<WidgetQuery> widget_query(std::string_view verb, std::string_view rest)
{
    const std::string usage = "usage: " + std::string(verb) + " [in \"<window title>\"] <text>";
    WidgetQuery query;
    if (rest.starts_with("in \"")) {
        // The search starts at 4, just past the opening quote. For: in "Dataref double" 1.5, the
        // window prefix becomes Dataref double and the text 1.5. Without a closing quote the step
        // fails instead of taking the line as plain text.
        auto close = rest.find('"', 4);
        if (close == std::string_view::npos)
            return fail(usage);
        query.window = std::string(rest.substr(4, close - 4));
        rest = trim(rest.substr(close + 1));
    }
    if (rest.empty())
        return fail(usage);
    query.text = std::string(rest);
    return query;
}

// The end of an error message that names the window prefix, or nothing when the step searched in
// all windows.
std::string where(const WidgetQuery& query)
{
    return query.window ? " in a window titled \"" + *query.window + "…\"" : std::string();
}

// Takes a fresh dump, then drops the widgets of other windows. A widget whose rectangle fits no
// host window has an empty title and so drops out when a prefix is given.
support::Result<std::vector<DumpedWidget>> widgets_for(Host& host, const WidgetQuery& query)
{
    auto widgets = QVX_TRY(dumped_widgets(host));
    if (query.window)
        std::erase_if(widgets, [&](const DumpedWidget& w) { return !w.window_title.starts_with(*query.window); });
    return widgets;
}

// The one widget showing the text.
support::Result<DumpedWidget> find_widget(Host& host, const WidgetQuery& query)
{
    auto widgets = QVX_TRY(widgets_for(host, query));
    // Points into widgets, which must not change until the chosen one has been copied into the
    // result.
    std::vector<const DumpedWidget*> found;
    for (const auto& widget : widgets)
        if (widget.text == query.text)
            found.push_back(&widget);
    if (found.empty())
        return fail("no widget has the text \"" + query.text + "\"" + where(query));
    // Several matches are an error, not a reason to take the first, because a click could land on
    // the wrong widget. A script narrows the search with an in "<title>" prefix.
    if (found.size() > 1)
        return fail(std::to_string(found.size()) + " widgets have the text \"" + query.text + "\"" + where(query));
    return *found.front();
}

support::Result<void> widget_step(Host& host, std::string_view verb, std::string_view rest)
{
    auto query = QVX_TRY(widget_query(verb, rest));
    // Handled apart from the mouse steps because here several widgets may share the text; those
    // steps need exactly one.
    if (verb == "expect-text") {
        auto widgets = QVX_TRY(widgets_for(host, query));
        for (const auto& widget : widgets)
            if (widget.text == query.text)
                return {};
        std::string seen;
        // Widgets without text are left out of the list, which is there to show what the script
        // could have matched.
        for (const auto& widget : widgets)
            if (!widget.text.empty())
                seen += (seen.empty() ? "\"" : ", \"") + widget.text + "\"";
        return fail("no widget has the text \"" + query.text + "\"" + where(query) + " (texts: "
                    + (seen.empty() ? "none" : seen) + ")");
    }
    const auto w = QVX_TRY(find_widget(host, query));
    // The middle of the widget in whole boxels: left 100 and right 201 give 150. The position
    // comes from the dump taken for this step, so a moved window is followed.
    const int x = (w.left + w.right) / 2;
    const int y = (w.top + w.bottom) / 2;
    if (verb == "click-widget")
        display::click(x, y);
    else if (verb == "press-widget")
        display::mouse_down(x, y);
    else
        display::mouse_up(x, y);
    return {};
}

// expect-bytes <name> "<text>" [more]: the first bytes of a byte-data dataref.
support::Result<void> bytes_step(Host& host, std::string_view rest)
{
    constexpr std::string_view USAGE = "usage: expect-bytes <name> \"<text>\" [more]";
    auto name = next_word(rest);
    if (name.empty() || !rest.starts_with('"'))
        return fail(std::string(USAGE));
    std::string expected;
    // Starts after the opening quote. The loop stops on the closing quote or at the end of the
    // line, and i tells the two apart afterwards.
    std::size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        char c = rest[i];
        if (c != '\\') {
            expected += c;
            continue;
        }
        // Steps from the backslash to the character it escapes; a backslash that ends the line has
        // none.
        if (++i == rest.size())
            return fail(std::string(USAGE));
        char e = rest[i];
        // Takes the single digit only, so \01 is a NUL followed by the character 1.
        if (e == '0') {
            expected += '\0';
        } else if (e == 'x' && i + 2 < rest.size()) {
            auto byte = parse_integer("0x" + std::string(rest.substr(i + 1, 2)));
            if (!byte)
                return fail("not a byte: \\x" + std::string(rest.substr(i + 1, 2)));
            expected += static_cast<char>(*byte);
            i += 2;
        } else {
            expected += e;
        }
    }
    if (i == rest.size())
        return fail(std::string(USAGE));
    // Text after the closing quote is added without the blanks between: "N999\0" 57 expects the
    // seven bytes N, 9, 9, 9, NUL, 5, 7.
    expected += trim(rest.substr(i + 1));
    auto actual = host.dataref_bytes(name);
    if (!actual)
        return fail("expected dataref " + std::string(name) + " to hold bytes, but there is no such byte dataref");
    // Makes the bytes readable in the error. A backslash is escaped too, so a real one can't be
    // confused with the start of an escape.
    auto shown = [](std::string_view bytes) {
        std::string out;
        for (unsigned char c : bytes)
            out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, char(c)) : escaped_byte(c);
        return out;
    };
    // Only the beginning is compared, so whatever follows in a longer dataref is ignored. One that
    // holds fewer bytes than expected fails.
    if (!actual->starts_with(expected))
        return fail("expected dataref " + std::string(name) + " to start with \"" + shown(expected) + "\", but it holds \""
                    + shown(*actual) + "\"");
    return {};
}

support::Result<void> window_step(std::string_view title)
{
    std::string titles;
    for (auto window : display::windows()) {
        auto name = display::window_title(window).value_or("");
        if (name == title && XPLMGetWindowIsVisible(window))
            return {};
        // Hidden windows are listed too, so when the error's list contains the very title asked
        // for, the window exists but is not visible.
        titles += (titles.empty() ? "\"" : ", \"") + name + "\"";
    }
    return fail("no visible window has the title \"" + std::string(title) + "\" (windows: "
                + (titles.empty() ? "none" : titles) + ")");
}

// Compares the start of the title where window_step wants all of it, so numbered variants such as
// "Watch (2)" are caught by "Watch". Hidden windows do not count.
support::Result<void> no_window_step(std::string_view title)
{
    for (auto window : display::windows()) {
        auto name = display::window_title(window).value_or("");
        if (name.starts_with(title) && XPLMGetWindowIsVisible(window))
            return fail("a visible window has the title \"" + name + "\"");
    }
    return {};
}

support::Result<void> pixel_step(std::string_view rest)
{
    auto p = QVX_TRY(integers(rest, 5, 6, "expect-pixel <x> <y> <r> <g> <b> [tolerance]"));
    // Without a sixth number the colour has to match exactly.
    const int tolerance = p.size() > 5 ? p[5] : 0;
    auto actual = display::pixel(p[0], p[1]);
    if (!actual)
        return fail("no pixel at " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " (no OpenGL, or outside the screen)");
    for (int i = 0; i < 3; ++i)
        if (std::abs(int((*actual)[i]) - p[2 + i]) > tolerance)
            return fail("expected the pixel at " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " to be "
                        + std::to_string(p[2]) + " " + std::to_string(p[3]) + " " + std::to_string(p[4]) + ", but it is "
                        + std::to_string((*actual)[0]) + " " + std::to_string((*actual)[1]) + " "
                        + std::to_string((*actual)[2]));
    return {};
}

} // namespace

std::vector<DumpedWidget> parse_widget_dump(std::string_view dump)
{
    std::vector<DumpedWidget> out;
    // The rectangle of the latest window line, copied into each widget that follows until another
    // window line replaces it; all zero before the first one.
    std::array<int, 4> window {};
    while (!dump.empty()) {
        auto end = dump.find('\n');
        std::string_view line = dump.substr(0, end);
        dump = end == std::string_view::npos ? std::string_view {} : dump.substr(end + 1);
        if (line.starts_with("window ")) {
            auto sides = words(line.substr(7));
            // The sides are read into a separate array and taken over only when all four are good,
            // so a broken line can't leave a mix of old and new sides.
            std::array<int, 4> rect {};
            bool numbers = sides.size() == 4;
            for (std::size_t i = 0; numbers && i < 4; ++i) {
                auto value = parse_integer(sides[i]);
                numbers = value && *value >= INT32_MIN && *value <= INT32_MAX;
                rect[i] = numbers ? static_cast<int>(*value) : 0;
            }
            if (numbers)
                window = rect;
            continue;
        }
        // Splits at every tab and keeps empty fields, unlike words, because a field's meaning
        // depends on its position.
        std::vector<std::string_view> fields;
        for (std::size_t at = 0;;) {
            auto tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
            if (tab == std::string_view::npos)
                break;
            at = tab + 1;
        }
        // Depth, kind, rectangle, a field that is not read, focus and text. A tab inside the text
        // has to come escaped as \t; a raw one would make a seventh field and the line would be
        // skipped.
        if (fields.size() != 6)
            continue;
        auto depth = parse_integer(fields[0]);
        auto rect = words(fields[2]);
        if (!depth || rect.size() != 4)
            continue;
        DumpedWidget widget;
        widget.depth = static_cast<int>(*depth);
        widget.kind = std::string(fields[1]);
        // Lists the members in the order the dump gives the sides, so one loop can fill them all.
        int* sides[] { &widget.left, &widget.top, &widget.right, &widget.bottom };
        bool numbers = true;
        for (int i = 0; i < 4; ++i) {
            auto value = parse_integer(rect[i]);
            numbers = numbers && value;
            *sides[i] = value ? static_cast<int>(*value) : 0;
        }
        if (!numbers)
            continue;
        widget.focus = fields[4] == "1";
        widget.window_left = window[0];
        widget.window_top = window[1];
        widget.window_right = window[2];
        widget.window_bottom = window[3];
        // Undoes the escapes in one pass. The character after a backslash is used up with it, so
        // two backslashes and an n give a backslash and an n, not a line break. A lone backslash
        // at the end is kept.
        for (std::size_t i = 0; i < fields[5].size(); ++i) {
            char c = fields[5][i];
            if (c == '\\' && i + 1 < fields[5].size()) {
                char e = fields[5][++i];
                widget.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                widget.text += c;
            }
        }
        out.push_back(std::move(widget));
    }
    return out;
}

// Finds the step by its verb and reports its outcome. The line is trimmed first and next_word
// trims again, so the functions called from here get their arguments without blanks around them.
support::Result<void> run_step(Host& host, std::string_view line)
{
    std::string_view rest = trim(line);
    if (rest.empty() || rest.starts_with('#'))
        return {};
    auto verb = next_word(rest);

    if (verb == "frames") {
        auto n = QVX_TRY(integers(rest, 1, 1, "frames <count>"));
        if (n[0] < 0 || n[0] > MAX_FRAMES)
            return fail("frames: the count must be 0 to " + std::to_string(MAX_FRAMES));
        host.run_frames(n[0]);
        return {};
    }
    if (verb == "wait-log") {
        auto count = next_word(rest);
        auto n = parse_integer(count);
        // The count was split off first, so an empty rest means that the text to wait for is
        // missing.
        if (!n || rest.empty())
            return fail("usage: wait-log <max frames> <text>");
        if (*n < 0 || *n > MAX_FRAMES)
            return fail("wait-log: the count must be 0 to " + std::to_string(MAX_FRAMES));
        std::string text(rest);
        // Frames run until the log holds the text or the count is used up; the last argument names
        // the awaited thing for the error.
        auto waited = host.run_until([&] { return host.log_contains(text); }, static_cast<int>(*n),
                                     "\"" + text + "\" in Log.txt");
        if (!waited)
            return std::unexpected(std::move(waited.error()));
        return {};
    }
    if (verb == "move") {
        auto p = QVX_TRY(integers(rest, 2, 2, "move <x> <y>"));
        display::mouse_move(p[0], p[1]);
        return {};
    }
    if (verb == "click" || verb == "right-click") {
        auto p = QVX_TRY(integers(rest, 2, 2, std::string(verb) + " <x> <y>"));
        verb == "click" ? display::click(p[0], p[1]) : display::right_click(p[0], p[1]);
        return {};
    }
    if (verb == "click-window")
        return click_window_step(rest);
    if (verb == "drag") {
        auto p = QVX_TRY(integers(rest, 4, 4, "drag <x1> <y1> <x2> <y2>"));
        // The order makes it a drag: the button goes down at the first point, moves while held,
        // and is released at the second.
        display::mouse_down(p[0], p[1]);
        display::mouse_drag(p[2], p[3]);
        display::mouse_up(p[2], p[3]);
        return {};
    }
    if (verb == "wheel") {
        auto p = QVX_TRY(integers(rest, 3, 4, "wheel <x> <y> <clicks> [axis]"));
        display::wheel(p[0], p[1], p[2], p.size() > 3 ? p[3] : 0);
        return {};
    }
    if (verb == "key")
        return key_step(rest);
    if (verb == "key-down")
        return key_down_step(rest);
    if (verb == "key-up") {
        if (!display::key_held())
            return fail("key-up without a key held down (key-down)");
        display::release_key();
        return {};
    }
    if (verb == "vr") {
        if (rest == "enter")
            host.enter_vr();
        else if (rest == "exit")
            host.exit_vr();
        else
            return fail("usage: vr enter|exit");
        return {};
    }
    if (verb == "menu")
        return host.click_menu(rest);
    if (verb == "message")
        return message_step(host, rest);
    // Both steps share the parsing. The value is the whole rest of the line, so an array such as
    // [1, 2] keeps its inner blank and needs no quotes.
    if (verb == "set-dataref" || verb == "expect-dataref") {
        auto name = next_word(rest);
        if (name.empty() || rest.empty())
            return fail("usage: " + std::string(verb) + " <name> <value>");
        if (verb == "set-dataref")
            return host.set_dataref(name, rest);
        auto actual = host.dataref_text(name);
        if (!actual)
            return fail("expected dataref " + std::string(name) + " to be " + std::string(rest) + ", but there is no such dataref");
        if (!values_match(*actual, rest))
            return fail("expected dataref " + std::string(name) + " to be " + std::string(rest) + ", but it is " + *actual);
        return {};
    }
    if (verb == "command-once")
        return host.command_once(rest);
    if (verb == "command-begin")
        return host.command_begin(rest);
    if (verb == "command-end")
        return host.command_end(rest);
    if (verb == "screenshot") {
        if (rest.empty())
            return fail("usage: screenshot <file.png>");
        if (!display::save_screenshot(std::filesystem::path(rest)))
            return fail("could not write the screenshot " + std::string(rest));
        return {};
    }
    if (verb == "expect-log") {
        if (rest.empty())
            return fail("usage: expect-log <text>");
        return host.expect_log(rest);
    }
    if (verb == "reload-plugins") {
        host.request_plugin_reload();
        host.after_host_call();
        return {};
    }
    if (verb == "window") {
        if (rest.empty())
            return fail("usage: window <title>");
        return window_step(rest);
    }
    if (verb == "expect-pixel")
        return pixel_step(rest);
    if (verb == "no-window") {
        if (rest.empty())
            return fail("usage: no-window <title>");
        return no_window_step(rest);
    }
    if (verb == "click-widget" || verb == "press-widget" || verb == "release-widget" || verb == "expect-text")
        return widget_step(host, verb, rest);
    if (verb == "type")
        return type_step(rest);
    if (verb == "expect-bytes")
        return bytes_step(host, rest);
    // An unknown verb is an error, so a misspelt step can't pass unnoticed as if it had been
    // skipped.
    return fail("unknown step \"" + std::string(verb) + "\"");
}

support::Result<void> run_script(Host& host, std::istream& script, std::string_view name)
{
    std::string line;
    // Blank lines and comments are counted too, so the number in an error is the line's place in
    // the script. Steps after a failed one are not run.
    for (int number = 1; std::getline(script, line); ++number) {
        auto result = run_step(host, line);
        if (!result)
            return std::unexpected(std::move(result.error()).context(std::string(name) + ":" + std::to_string(number)));
    }
    return {};
}

} // namespace simhost
