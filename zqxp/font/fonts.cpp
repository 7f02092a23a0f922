/*
 * Turns the host's preference text into font parameters and builds the fonts the UI draws with.
 * load_font_parameters reads the file under a size cap and passes its text to
 * parse_font_parameters, which bounds the scale and classifies the multiplier. init_fonts builds
 * each size at each scale factor into FONT_MAP, then copies the handles of one factor into the
 * three slots, which with_font reads. The table and each slot have their own locks, and
 * release_fonts empties them all.
 */
#include "zqxp/font/fonts.h"

#include "support/contract.h"
#include "support/log.h"
#include "support/regular_file.h"
#include "zqxp/paths.h"

#include <charconv>
#include <cmath>

namespace zqxp::font {
namespace {

namespace log = support::log;

// The font table and its parameters log as the font subsystem itself.
constexpr std::string_view LOG_TARGET = "zqxp::font";

} // namespace


FontSlot LARGE_FONT;
FontSlot MAIN_FONT;
FontSlot SMALL_FONT;
FontMap FONT_MAP;

namespace {

// With these bounds Large runs from 9 UI pixels (8.5 rounded) to 68.
constexpr float MIN_FONT_SCALE = 0.5f;
constexpr float MAX_FONT_SCALE = 4.0f;

constexpr std::string_view FONT_SCALE = "font_scale";
constexpr std::string_view PIXEL_MULTIPLIER = "pixel_multiplier";
// The host writes a few kilobytes; anything larger is not its file.
constexpr std::size_t MISC_PREFS_SIZE_CAP = 16 * support::MiB;

// The second piece of a line split at single blanks, or nothing when the line has no blank.
std::optional<std::string_view> second_piece(std::string_view line)
{
    // "font_scale 1.25 x" gives "1.25"; with two blanks after the key the piece is empty, which is
    // not the same as nothing: parse_float then fails the read.
    auto first = line.find(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    auto rest = line.substr(first + 1);
    return rest.substr(0, rest.find(' '));
}

// A whole piece as a number, whatever the C locale says.
support::Result<float> parse_float(std::string_view key, std::string_view piece)
{
    std::string_view digits = piece;
    // std::from_chars takes a leading minus but no plus, so "+1.5" needs its sign removed first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that does not fit: "1.5x" would pass as 1.5 without
    // the check on the end. "inf" and "nan" do parse, and bounded_font_scale deals with them.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return std::unexpected(support::Error("invalid float literal")
                                   .context(fmt::format("Error reading the {} value \"{}\"", key, piece)));
    return value;
}

} // namespace

float bounded_font_scale(float font_scale)
{
    // This must come before the clamp, which would return a NaN unchanged. So -1 and NaN give 1,
    // while 0.2 gives 0.5 and 9 gives 4.
    if (!std::isfinite(font_scale) || font_scale <= 0.0f) {
        log::write_to(log::Level::Warn, LOG_TARGET, "Ignoring font_scale {}: it must be a positive number; using 1",
                      font_scale);
        return 1.0f;
    }
    float bounded = std::clamp(font_scale, MIN_FONT_SCALE, MAX_FONT_SCALE);
    if (bounded != font_scale)
        log::write_to(log::Level::Warn, LOG_TARGET, "font_scale {} is outside {} to {}; using {}", font_scale,
                      MIN_FONT_SCALE, MAX_FONT_SCALE, bounded);
    return bounded;
}

float font_pixels(FontSize size, float font_scale) { return std::round(base_pixels(size) * font_scale); }

support::Result<FontParameters> parse_font_parameters(std::string_view text)
{
    // A key that does not occur in the text keeps its default: scale 1.0, 200%.
    FontParameters params;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still parsed; emptying the text then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // With Windows line ends the value would otherwise read "1.25\r" and fail as a number.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        std::string_view key;
        if (line.starts_with(FONT_SCALE))
            key = FONT_SCALE;
        else if (line.starts_with(PIXEL_MULTIPLIER))
            key = PIXEL_MULTIPLIER;
        else
            continue;
        auto piece = second_piece(line);
        if (!piece) {
            log::write_to(log::Level::Warn, LOG_TARGET,
                          "Ignoring the line \"{}\" of Miscellaneous.prf: it has no value", line);
            continue;
        }
        float value = QVX_TRY(parse_float(key, *piece));
        if (key == FONT_SCALE)
            params.font_scale = bounded_font_scale(value);
        else
            params.scale_factor = classify_pixel_multiplier(value);
    }
    return params;
}

support::Result<FontParameters> load_font_parameters()
{
    auto path = QVX_TRY(paths::get_misc_prefs_path());
    // The host's file, but a user can put anything in its place: a FIFO or a link to a
    // device must fail the read at once rather than block or fill the memory.
    const auto content = support::read_file(path, MISC_PREFS_SIZE_CAP);
    if (!content)
        return std::unexpected(content.error().context("Error reading " + path.string()));
    return parse_font_parameters(*content);
}

// Main, and a value outside the enumerators, leave the switch and share the last return.
FontSlot& font_slot(FontSize size)
{
    switch (size) {
    case FontSize::Large:
        return LARGE_FONT;
    case FontSize::Small:
        return SMALL_FONT;
    case FontSize::Main:
        break;
    }
    return MAIN_FONT;
}

// The handle is copied under the lock, so the font stays alive for the caller even if a rebuild
// clears the table afterwards. Null when the pair has not been built.
FontHandle FontMap::get(FontSize size, ScaleFactor factor) const
{
    std::shared_lock lock(m_lock);
    auto at = m_fonts.find({ size, factor });
    return at == m_fonts.end() ? nullptr : at->second;
}

std::size_t FontMap::size() const
{
    std::shared_lock lock(m_lock);
    return m_fonts.size();
}

support::Result<void> init_fonts(ScaleFactor scale_factor, float font_scale)
{
    // Callers may pass a scale that did not come from the file; one already bounded passes
    // unchanged and logs nothing.
    font_scale = bounded_font_scale(font_scale);
    std::unique_lock lock(FONT_MAP.m_lock);
    FONT_MAP.m_fonts.clear();
    for (FontSize size : ALL_FONT_SIZES) {
        const float px = font_pixels(size, font_scale);
        // Starts empty for each size, so a font is never shared between sizes. Sharing looks only
        // one step back and relies on ALL_SCALE_FACTORS keeping equal multipliers adjacent: 1,
        // 1.5, 2, 2 gives four entries and three fonts.
        FontHandle previous;
        for (ScaleFactor factor : ALL_SCALE_FACTORS) {
            log::write_to(log::Level::Trace, LOG_TARGET, "Building font for {}, scaled to {}, at {}x", size, px,
                          factor);
            // Unknown draws at 200% too: the same font, built once.
            if (previous && previous->scale() == multiplier(factor)) {
                FONT_MAP.m_fonts.emplace(std::pair { size, factor }, previous);
                continue;
            }
            auto font = QVX_TRY(ZQXPFont::create(px, multiplier(factor)));
            QVX_TRY_VOID(font.build_with_scale_factor(multiplier(factor)));
            previous = std::make_shared<const ZQXPFont>(std::move(font));
            FONT_MAP.m_fonts.emplace(std::pair { size, factor }, previous);
        }
    }
    // Runs only once every font is built, so an earlier error return leaves the slots untouched.
    // The lookup finds its key because the loops above filled every pair.
    for (FontSize size : ALL_FONT_SIZES)
        font_slot(size).set(FONT_MAP.m_fonts.at({ size, scale_factor }));
    return {};
}

// Table and slots share handles, so both must be emptied before a font can go; a string that still
// holds an atlas texture keeps that texture alive.
void release_fonts()
{
    {
        std::unique_lock lock(FONT_MAP.m_lock);
        FONT_MAP.m_fonts.clear();
    }
    for (FontSize size : ALL_FONT_SIZES)
        font_slot(size).set(nullptr);
}

namespace detail {

void empty_font_slot(FontSize size) { QVX_CONTRACT_BROKEN("the {} font was used before the fonts were built", size); }

} // namespace detail

} // namespace zqxp::font
