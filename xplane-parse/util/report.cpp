#include "xplane-parse/util/report.h"

#include <fmt/format.h>

#include <algorithm>

namespace xplane_parse::util {

namespace {

bool is_trailing_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

char printable(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (c == '\t')
        return ' ';
    if (u < 0x20 || u == 0x7F)
        return '?';
    return c;
}

struct QuotedLine {
    std::string text;
    std::size_t caret_column; // from 1
};

// `column` counts bytes from 1 and may lie past the trimmed line's end.
QuotedLine quote(std::string_view line, std::size_t column)
{
    std::size_t start = 0;
    std::size_t end = line.size();
    if (line.size() > MAX_QUOTED_LINE) {
        const std::size_t at = column - 1;
        start = at > MAX_QUOTED_LINE / 2 ? at - MAX_QUOTED_LINE / 2 : 0;
        start = std::min(start, line.size());
        while (start < line.size() && is_continuation(line[start]))
            ++start;
        end = std::min(line.size(), start + MAX_QUOTED_LINE);
        while (end > start && end < line.size() && is_continuation(line[end]))
            --end;
    }
    QuotedLine out;
    if (start > 0)
        out.text += "...";
    for (std::size_t i = start; i < end; ++i)
        out.text += printable(line[i]);
    if (end < line.size())
        out.text += "...";
    const std::size_t shift = start > 0 ? 3 : 0;
    out.caret_column = column > start ? column - start + shift : 1 + shift;
    return out;
}

// The character at `rest`, as text: a whole UTF-8 sequence, control bytes made printable.
std::string character_at(std::string_view rest)
{
    std::size_t n = 1;
    while (n < rest.size() && n < 4 && is_continuation(rest[n]))
        ++n;
    std::string out(rest.substr(0, n));
    for (char& c : out)
        c = printable(c);
    return out;
}

std::string_view entry_name(const ReportEntry& entry)
{
    return entry.type == ReportEntry::Type::Label ? entry.label : kind_name(entry.kind);
}

} // namespace

std::string render_report(std::string_view text, std::span<const ReportEntry> entries)
{
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ReportEntry& entry = entries[i];
        if (text.empty()) {
            if (entry.type == ReportEntry::Type::Expected)
                out += fmt::format("{}: expected '{}', got empty input\n\n", i, printable(entry.expected));
            else
                out += fmt::format("{}: in {}, got empty input\n\n", i, entry_name(entry));
            continue;
        }

        // An entry points into the text; clamp defensively all the same.
        const char* begin = text.data();
        std::size_t offset = 0;
        if (entry.position >= begin && entry.position <= begin + text.size())
            offset = static_cast<std::size_t>(entry.position - begin);
        const std::string_view prefix = text.substr(0, offset);
        const std::size_t line_number = 1 + static_cast<std::size_t>(std::count(prefix.begin(), prefix.end(), '\n'));
        const std::size_t last_break = prefix.rfind('\n');
        const std::size_t line_begin = last_break == std::string_view::npos ? 0 : last_break + 1;
        std::size_t line_end = text.find('\n', line_begin);
        if (line_end == std::string_view::npos)
            line_end = text.size();
        std::string_view line = text.substr(line_begin, line_end - line_begin);
        while (!line.empty() && is_trailing_space(line.back()))
            line.remove_suffix(1);

        const QuotedLine quoted = quote(line, offset - line_begin + 1);
        const std::string caret = std::string(quoted.caret_column - 1, ' ') + "^";
        if (entry.type == ReportEntry::Type::Expected) {
            const std::string_view rest = text.substr(offset);
            if (rest.empty())
                out += fmt::format("{}: at line {}:\n{}\n{}\nexpected '{}', got end of input\n\n", i,
                                   line_number, quoted.text, caret, printable(entry.expected));
            else
                out += fmt::format("{}: at line {}:\n{}\n{}\nexpected '{}', found {}\n\n", i, line_number,
                                   quoted.text, caret, printable(entry.expected), character_at(rest));
        } else {
            out += fmt::format("{}: at line {}, in {}:\n{}\n{}\n\n", i, line_number, entry_name(entry),
                               quoted.text, caret);
        }
    }
    return out;
}

} // namespace xplane_parse::util
