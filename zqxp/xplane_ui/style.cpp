/*
 * Turns the host's version into one of two palettes that are built at compile time.
 * get_chrome_colors() runs the whole path: CHROME_STYLE.get() asks the host for its version and
 * stores a style, and chrome_colors_for() maps that style to a reference to one of the constants.
 * The style is the only state that changes, and it is written once, so the first call in the
 * process settles the colours for the rest of its life. That first call has to come when the host
 * can already answer a version query.
 */
#include "zqxp/xplane_ui/style.h"

#include "support/contract.h"
#include "support/log.h"
#include "xplm-zq/xplm/utilities.h"

namespace zqxp::xplane_ui {
namespace {

using Rgb8 = std::array<std::uint8_t, 3>;

// The array type rejects a row too many but not a missing one: the rows after the gap would move
// up one position and the last entry would turn black. Dividing by 255 maps 0 to 0.0 and 255 to
// exactly 1.0; 122 becomes about 0.478.
constexpr ChromeColors palette(const std::array<Rgb8, ChromeColors::COUNT>& bytes)
{
    ChromeColors out {};
    for (std::size_t i = 0; i < ChromeColors::COUNT; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            out.colors[i][c] = static_cast<float>(bytes[i][c]) / 255.0f;
    return out;
}

// The 8-bit values of each entry, by position.
constexpr ChromeColors XPLANE_11_PALETTE = palette({{
    { 255, 255, 255 }, // 0
    { 192, 193, 194 }, // 1
    { 255, 255, 255 }, // 2
    { 170, 170, 170 }, // 3
    { 0, 122, 186 }, // 4
    { 0, 163, 249 }, // 5
    { 89, 200, 252 }, // 6
    { 113, 127, 128 }, // 7
    { 69, 79, 90 }, // 8
    { 111, 120, 129 }, // 9
    { 135, 146, 156 }, // 10
    { 44, 50, 56 }, // 11
    { 255, 255, 255 }, // 12
    { 0, 0, 0 }, // 13
    { 255, 255, 255 }, // 14
    { 69, 79, 90 }, // 15
    { 111, 120, 129 }, // 16
    { 111, 120, 129 }, // 17
    { 255, 255, 255 }, // 18
    { 0, 0, 0 }, // 19
    { 255, 120, 120 }, // 20
    { 0, 122, 186 }, // 21
    { 5, 9, 13 }, // 22
    { 255, 255, 255 }, // 23
    { 0, 122, 186 }, // 24
    { 255, 255, 255 }, // 25
    { 69, 79, 90 }, // 26
    { 111, 120, 129 }, // 27
    { 0, 122, 186 }, // 28
    { 255, 255, 255 }, // 29
    { 111, 120, 129 }, // 30
    { 69, 79, 90 }, // 31
    { 0, 122, 186 }, // 32
    { 111, 120, 129 }, // 33
    { 96, 101, 108 }, // 34
    { 255, 255, 255 }, // 35
    { 0, 122, 186 }, // 36
    { 111, 120, 129 }, // 37
    { 0, 122, 186 }, // 38
    { 2, 129, 179 }, // 39
    { 2, 129, 179 }, // 40
    { 2, 129, 179 }, // 41
    { 2, 129, 179 }, // 42
    { 255, 255, 255 }, // 43
    { 0, 0, 0 }, // 44
    { 0, 122, 186 }, // 45
    { 255, 255, 255 }, // 46
    { 255, 255, 255 }, // 47
    { 255, 255, 255 }, // 48
}});

// Positions mean the same here as in the palette above, so a row added or moved in one must be
// added or moved in the other.
constexpr ChromeColors OTHER_PALETTE = palette({{
    { 255, 255, 255 }, // 0
    { 192, 193, 194 }, // 1
    { 255, 255, 255 }, // 2
    { 255, 255, 255 }, // 3
    { 2, 129, 179 }, // 4
    { 4, 155, 206 }, // 5
    { 84, 198, 244 }, // 6
    { 1, 65, 90 }, // 7
    { 108, 117, 125 }, // 8
    { 139, 148, 152 }, // 9
    { 179, 188, 189 }, // 10
    { 52, 58, 64 }, // 11
    { 255, 255, 255 }, // 12
    { 0, 0, 0 }, // 13
    { 255, 255, 255 }, // 14
    { 52, 58, 64 }, // 15
    { 166, 175, 176 }, // 16
    { 166, 175, 176 }, // 17
    { 255, 255, 255 }, // 18
    { 3, 16, 16 }, // 19
    { 255, 180, 180 }, // 20
    { 2, 129, 179 }, // 21
    { 21, 25, 26 }, // 22
    { 255, 255, 255 }, // 23
    { 2, 129, 179 }, // 24
    { 2, 129, 179 }, // 25
    { 108, 117, 125 }, // 26
    { 255, 255, 255 }, // 27
    { 2, 129, 179 }, // 28
    { 255, 255, 255 }, // 29
    { 41, 47, 54 }, // 30
    { 179, 188, 189 }, // 31
    { 2, 129, 179 }, // 32
    { 41, 47, 54 }, // 33
    { 109, 113, 117 }, // 34
    { 255, 255, 255 }, // 35
    { 2, 129, 179 }, // 36
    { 179, 188, 189 }, // 37
    { 179, 188, 189 }, // 38
    { 109, 113, 117 }, // 39
    { 2, 129, 179 }, // 40
    { 255, 255, 255 }, // 41
    { 193, 194, 195 }, // 42
    { 255, 255, 255 }, // 43
    { 0, 0, 0 }, // 44
    { 2, 129, 179 }, // 45
    { 255, 255, 255 }, // 46
    { 255, 255, 255 }, // 47
    { 255, 255, 255 }, // 48
}});

} // namespace

// Constructing it asks the host nothing; the query waits for the first get().
LazyChromeStyle CHROME_STYLE;

const ChromeColor& ChromeColors::operator[](std::size_t index) const
{
    // A negative value converted to std::size_t becomes huge and fails this check too.
    if (!QVX_REQUIRE(index < COUNT, "chrome colour {} is past the palette's {}", index, COUNT))
        return colors[0];
    return colors[index];
}

ChromeStyle chrome_style_for_version(int xplane_version)
{
    // Both ends are included: 11000 and 11999 give XPlane11, while 10510 and 12000 both give
    // Other.
    return xplane_version >= 11000 && xplane_version <= 11999 ? ChromeStyle::XPlane11 : ChromeStyle::Other;
}

const ChromeColors& chrome_colors_for(ChromeStyle style)
{
    return style == ChromeStyle::XPlane11 ? XPLANE_11_PALETTE : OTHER_PALETTE;
}

ChromeStyle LazyChromeStyle::get()
{
    // Threads that arrive during the first call wait for it to finish. If the lambda throws, the
    // flag stays unset and the next get() tries again. The write to m_style is ordered before the
    // read below, so that read needs no lock.
    std::call_once(m_once, [this] {
        const auto versions = xplm_zq::xplm::utilities::get_versions();
        QVX_TRACE("XP version: {}, XPLM version: {}", versions.xplane_version, versions.xplm_version);
        m_style = chrome_style_for_version(versions.xplane_version);
    });
    return m_style;
}

const ChromeColors& get_chrome_colors()
{
    return chrome_colors_for(CHROME_STYLE.get());
}

} // namespace zqxp::xplane_ui
