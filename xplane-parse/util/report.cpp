#include "xplane-parse/util/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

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

// An entry with no input left at its place: at the end of the text, or in an empty one.
std::string empty_input(std::size_t i, const ReportEntry& entry)
{
    if (entry.type == ReportEntry::Type::Expected)
        return fmt::format("{}: expected '{}', got empty input\n\n", i, printable(entry.expected));
    return fmt::format("{}: in {}, got empty input\n\n", i, entry_name(entry));
}

// Where an entry stands in a non-empty text.
struct Place {
    std::size_t offset;      // of the entry, clamped into the text
    std::size_t line_number; // from 1
    std::size_t line_begin;  // offset of the line's first byte
    std::string_view line;   // without its break and trailing white space
};

// The places of all entries, found in one walk over the text up to the furthest entry:
// the entries are visited in offset order, and a line's end is looked for once however
// many entries stand on it. Counting lines from the start for every entry made the report
// of a failure near the end of a large file cost seconds (bench/report_bench.cpp).
std::vector<Place> places_of(std::string_view text, std::span<const ReportEntry> entries)
{
    std::vector<Place> places(entries.size());
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An entry points into the text; clamp defensively all the same.
        const char* begin = text.data();
        const char* position = entries[i].position;
        places[i].offset = position >= begin && position <= begin + text.size()
                             ? static_cast<std::size_t>(position - begin)
                             : 0;
        order[i] = i;
    }
    std::ranges::sort(order, {}, [&](std::size_t i) { return places[i].offset; });

    std::size_t counted = 0; // the line breaks before this offset are counted
    std::size_t line_number = 1;
    std::size_t line_begin = 0;
    std::optional<std::string_view> line; // of line_begin, once looked for
    for (const std::size_t i : order) {
        Place& place = places[i];
        const std::string_view gap = text.substr(counted, place.offset - counted);
        if (const std::size_t last_break = gap.rfind('\n'); last_break != std::string_view::npos) {
            line_number += static_cast<std::size_t>(std::count(gap.begin(), gap.end(), '\n'));
            line_begin = counted + last_break + 1;
            line.reset();
        }
        counted = place.offset;
        if (!line) {
            std::size_t line_end = text.find('\n', line_begin);
            if (line_end == std::string_view::npos)
                line_end = text.size();
            std::string_view trimmed = text.substr(line_begin, line_end - line_begin);
            while (!trimmed.empty() && is_trailing_space(trimmed.back()))
                trimmed.remove_suffix(1);
            line = trimmed;
        }
        place.line_number = line_number;
        place.line_begin = line_begin;
        place.line = *line;
    }
    return places;
}

} // namespace

std::string render_report(std::string_view text, std::span<const ReportEntry> entries)
{
    std::string out;
    if (text.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            out += empty_input(i, entries[i]);
        return out;
    }

    const std::vector<Place> places = places_of(text, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ReportEntry& entry = entries[i];
        const Place& place = places[i];
        if (place.offset == text.size()) {
            // Nothing is left to point at: quoting the last line (empty after a final line
            // break) would only show a caret under nothing.
            out += empty_input(i, entry);
            continue;
        }
        const QuotedLine quoted = quote(place.line, place.offset - place.line_begin + 1);
        const std::string caret = std::string(quoted.caret_column - 1, ' ') + "^";
        if (entry.type == ReportEntry::Type::Expected) {
            out += fmt::format("{}: at line {}:\n{}\n{}\nexpected '{}', found {}\n\n", i, place.line_number,
                               quoted.text, caret, printable(entry.expected), character_at(text.substr(place.offset)));
        } else {
            out += fmt::format("{}: at line {}, in {}:\n{}\n{}\n\n", i, place.line_number, entry_name(entry),
                               quoted.text, caret);
        }
    }
    return out;
}

} // namespace xplane_parse::util
