// The process's fonts: the parameters read from the host's "Miscellaneous.prf", the table of
// built fonts (FONT_MAP: three sizes at four scale factors) and the three current fonts
// (LARGE_FONT, MAIN_FONT, SMALL_FONT) that every widget draws and measures with.
//
//     auto params = QVX_TRY(load_font_parameters());
//     QVX_TRY_VOID(init_fonts(params.scale_factor, params.font_scale));
//     with_font(FontSize::Main, [&](const ZQXPFont& font) { width = font.measure_string(text).width; });
//
// Each table sits behind its own read-write lock; all calls happen on the main thread in
// practice. Fonts are held by shared handles: a rebuild replaces the table's and slots'
// handles, and a font (with its atlas texture) goes when the last holder lets go.
#pragma once

#include "support/error.h"
#include "zqxp/font/font.h"
#include "zqxp/font/font_size.h"
#include "zqxp/font/scale_factor.h"

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <utility>

namespace zqxp::font {

struct FontParameters {
    float font_scale = 1.0f;
    ScaleFactor scale_factor = ScaleFactor::Scale200;
    bool operator==(const FontParameters&) const = default;
};

// Reads the host's "Miscellaneous.prf": the path, opening, reading and a value that does not
// parse are errors; the file's other lines are ignored.
[[nodiscard]] support::Result<FontParameters> load_font_parameters();

// The same over the file's text. Lines beginning with "font_scale" or "pixel_multiplier" are
// split at single blanks and their second piece read as a number; a later line overrides an
// earlier one. A line without a blank is ignored with a WARN; a second piece that is not a
// number (a word, or empty after two blanks) fails the whole read.
[[nodiscard]] support::Result<FontParameters> parse_font_parameters(std::string_view text);

// The font scale the fonts are built with. The value comes from a file the user can edit and
// decides how large every atlas grows: a non-finite or non-positive value is refused (1.0),
// others are held to 0.5 ... 4.0, each with a WARN.
[[nodiscard]] float bounded_font_scale(float font_scale);

// A size's pixels at a font scale, rounded half away from zero: Main at 1.25 is 18.
[[nodiscard]] float font_pixels(FontSize size, float font_scale);

using FontHandle = std::shared_ptr<const ZQXPFont>;

// One current font: empty until the first init_fonts.
class FontSlot {
public:
    [[nodiscard]] FontHandle get() const
    {
        std::shared_lock lock(m_lock);
        return m_font;
    }
    void set(FontHandle font)
    {
        std::unique_lock lock(m_lock);
        m_font = std::move(font);
    }

private:
    mutable std::shared_mutex m_lock;
    FontHandle m_font;
};

extern FontSlot LARGE_FONT;
extern FontSlot MAIN_FONT;
extern FontSlot SMALL_FONT;

[[nodiscard]] FontSlot& font_slot(FontSize size);

// Every built font by (size, scale factor).
class FontMap {
public:
    [[nodiscard]] FontHandle get(FontSize size, ScaleFactor factor) const;
    [[nodiscard]] std::size_t size() const;

private:
    friend support::Result<void> init_fonts(ScaleFactor, float);
    friend void release_fonts();
    mutable std::shared_mutex m_lock;
    std::map<std::pair<FontSize, ScaleFactor>, FontHandle> m_fonts;
};

extern FontMap FONT_MAP;

// Builds the fonts of each size at each scale factor into FONT_MAP under its write lock (200%
// and Unknown draw alike and share one font), then puts the three of `scale_factor` into the
// slots. On the first font that cannot be made
// the call ends with its error: the map keeps the fonts made so far and the slots their
// previous fonts.
[[nodiscard]] support::Result<void> init_fonts(ScaleFactor scale_factor, float font_scale);

// Empties the map and the slots. The plug-in calls it at stop, while OpenGL is still loaded,
// so the atlas textures are deleted in the context that made them.
void release_fonts();

// Calls f with the current font of `size` (the slot held for reading only as long as the
// handle is copied) and returns its result. The fonts are built at start-up before any
// widget exists; an empty slot is a defect of the caller: f is not called and the result
// is a default value.
template<typename F>
auto with_font(FontSize size, F&& f) -> decltype(f(std::declval<const ZQXPFont&>()));

namespace detail {
void empty_font_slot(FontSize size);
}

template<typename F>
auto with_font(FontSize size, F&& f) -> decltype(f(std::declval<const ZQXPFont&>()))
{
    FontHandle font = font_slot(size).get();
    if (!font) {
        detail::empty_font_slot(size);
        using R = decltype(f(std::declval<const ZQXPFont&>()));
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R {};
    }
    return f(*font);
}

} // namespace zqxp::font
