/*
 * Turns column labels into rendered strings and draws them in columns whose widths are set from
 * outside. Creation renders the text first and then measures it, since the starting widths come
 * from the rendered strings. After a font or scale change the strings are rendered again, while
 * the stored column widths stay until `set_column_widths` replaces them. Drawing and describing
 * walk the columns with the same running x, and the separator is positioned ahead of drawing by
 * `recompute_layout`.
 */
#include "zqxp/xplane_ui/widgets/table/header.h"

#include "zqgeometry/geometry/size.h"
#include "zqxp/font/fonts.h"
#include "zqxp/xplane_ui/style.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zqxp::xplane_ui::widgets::table {

namespace {

// Both constants index the palette returned by `get_chrome_colors`.
constexpr std::size_t HEADER_TEXT_COLOR = 43;
constexpr std::size_t SEPARATOR_COLOR = 39;

std::uint32_t ceil_u32(float value) { return zqgeometry::geometry::detail::ceil_to_u32(value); }

// Positions are summed in 64 bits and pass through here last, so a far-right column stops at the
// 32-bit limit instead of wrapping to a negative coordinate.
std::int32_t saturate_i32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// A label's width as whole pixels for placing it: truncated, NaN as 0, saturated.
std::int32_t truncate_i32(float value)
{
    // NaN fails both range comparisons below, and casting it to an integer is undefined, so it is
    // handled first.
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2147483648 as a float, the first value too large for the cast, hence
    // `>=` rather than `>`.
    if (value >= 2147483647.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

std::uint32_t columns_span(std::span<const std::uint32_t> widths, std::uint32_t col_gap)
{
    std::uint64_t sum = 0;
    for (std::uint32_t w : widths)
        sum += w;
    // The guard keeps `size() - 1` from wrapping on an empty list. Widths 40 and 60 with a gap of
    // 5 give 100 + 5 * 1 = 105.
    if (!widths.empty())
        sum += std::uint64_t { col_gap } * (widths.size() - 1);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

TableHeader TableHeader::create(SharedTableProps props, std::span<const std::string> labels,
                                std::span<const ColumnAlignment> alignments)
{
    TableHeader header;
    header.m_props = std::move(props);
    header.m_labels.assign(labels.begin(), labels.end());
    header.m_alignments.assign(alignments.begin(), alignments.end());
    // `draw` indexes the alignments by label without a check, so the two lists must have equal
    // length; missing entries become Left and surplus ones are dropped.
    header.m_alignments.resize(header.m_labels.size(), ColumnAlignment::Left);
    // `render_text` writes into existing strings by index, so they must be there before it runs.
    header.m_label_strings.resize(header.m_labels.size());
    header.render_text();
    header.m_min_widths = header.label_min_widths();
    header.m_widths = header.m_min_widths;
    return header;
}

std::vector<std::uint32_t> TableHeader::label_min_widths() const
{
    std::vector<std::uint32_t> out;
    out.reserve(m_label_strings.size());
    for (std::size_t i = 0; i < m_label_strings.size(); ++i)
        out.push_back(m_labels[i].empty() ? 0 : ceil_u32(m_label_strings[i].width()));
    return out;
}

void TableHeader::set_column_widths(std::span<const std::uint32_t> min_widths, std::span<const std::uint32_t> widths)
{
    m_min_widths.assign(min_widths.begin(), min_widths.end());
    m_widths.assign(widths.begin(), widths.end());
    m_layout_changed = true;
}

void TableHeader::render_text()
{
    // Each string is updated in place, so its index keeps matching the label's.
    font::with_font(font::FontSize::Small, [&](const font::ZQXPFont& f) {
        for (std::size_t i = 0; i < m_labels.size(); ++i)
            f.render_string_update(m_labels[i], m_label_strings[i]);
    });
    m_layout_changed = true;
}

// Sizing and separator placement both take the height from here, which keeps the line inside the
// height the header asks for.
std::uint32_t TableHeader::label_height() const
{
    std::uint32_t height = 0;
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        if (!m_labels[i].empty())
            height = std::max(height, round_to_u32(m_label_strings[i].height()));
    return height;
}

SizeConstraints TableHeader::get_size_constraints() const
{
    // The 4 is the 2 pixels above the separator plus its own 2 pixels: a 14-pixel label asks for
    // 18.
    const std::uint64_t height = std::uint64_t { label_height() } + 4;
    return { .min_size = { columns_span(label_min_widths(), m_props->col_gap),
                           static_cast<std::uint32_t>(
                               std::min<std::uint64_t>(height, std::numeric_limits<std::uint32_t>::max())) } };
}

void TableHeader::recompute_layout()
{
    // y grows upward, so going down subtracts. With the top at 100 and a label height of 14, the
    // line runs from 84 to 82, which is 18 below the top, as `get_size_constraints` reserves.
    const std::int64_t below = std::int64_t { label_height() } + 2;
    const std::int64_t top = std::int64_t { m_bounds.top } - below;
    const RectI32 line { m_bounds.left, saturate_i32(top),
                         saturate_i32(std::int64_t { m_bounds.left } + columns_span(m_widths, m_props->col_gap)),
                         saturate_i32(top - 2) };
    m_separator.update(line.cast<float>());
    m_layout_changed = false;
}

void TableHeader::draw(RectI32) const
{
    const ChromeColors& palette = get_chrome_colors();
    std::int64_t x = m_bounds.left;
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        // A column without a stored width counts as 0 wide, so its label starts at the column's
        // left edge when aligned Left.
        const std::int64_t width = i < m_widths.size() ? m_widths[i] : 0;
        if (!m_labels[i].empty()) {
            // Signed 64-bit values let the offset go negative when a label is wider than its
            // column. In an 80-pixel column a label 50.7 wide counts as 50, giving offset 15
            // centred and 30 on the right; in a 40-pixel column the offsets are -5 and -10.
            const std::int64_t w = truncate_i32(m_label_strings[i].width());
            std::int64_t offset = 0;
            if (m_alignments[i] == ColumnAlignment::Center)
                offset = (width - w) / 2; // C++ division truncates toward zero
            else if (m_alignments[i] == ColumnAlignment::Right)
                offset = width - w;
            m_label_strings[i].render(palette[HEADER_TEXT_COLOR], static_cast<float>(x + offset),
                                      static_cast<float>(m_bounds.top));
        }
        // The step is taken for empty labels too, otherwise later labels would slide left.
        x += width + m_props->col_gap;
    }
    m_separator.draw(palette[SEPARATOR_COLOR]);
}

void TableHeader::describe(WidgetDescription& out) const
{
    out.kind = "table header";
    const ChromeColors& palette = get_chrome_colors();
    auto held = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // Follows the column steps of `draw`, but reports the whole column rather than the aligned
    // text, and includes columns with an empty label.
    std::int64_t x = m_bounds.left;
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        const std::int64_t width = i < m_widths.size() ? m_widths[i] : 0;
        out.parts.push_back({ .kind = "column",
                              .bounds = { held(x), m_bounds.top, held(x + width), m_bounds.bottom },
                              .text = m_labels[i],
                              .color = palette[HEADER_TEXT_COLOR] });
        x += width + m_props->col_gap;
    }
}

void TableHeader::scale_factor_changed()
{
    // New text sizes change the height and the separator's place, so the layout has to run again.
    m_layout_changed = true;
    render_text();
}

void TableHeader::font_changed()
{
    m_layout_changed = true;
    render_text();
}

} // namespace zqxp::xplane_ui::widgets::table
