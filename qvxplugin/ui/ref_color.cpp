/*
 * Turns the stamps kept in a record's state into a colour. `ref_color` borrows the state, `fade`
 * maps a stamp's age to a weight between 1 and 0, and `lerp` moves the resting colour that far
 * towards a palette entry. Nothing is remembered between calls: the caller supplies the palette
 * choice and the time. A state that is in use gives a resting colour, or no stamp in
 * `change_stamp`.
 */
#include "qvxplugin/ui/ref_color.h"

#include "qvxplugin/plugin.h"
#include "support/log.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <type_traits>
#include <variant>

namespace qvxplugin::ui {
namespace {

constexpr float FADE_SECONDS = 10.0f;
constexpr RefColor WHITE { 1.0f, 1.0f, 1.0f };

constexpr RefColor bytes(int r, int g, int b)
{
    return { static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f };
}

constexpr RefPalette NORMAL {
    .small_change = { 0.2f, 1.0f, 1.0f },
    .big_change = { 0.9f, 0.4f, 1.0f },
    .idle_command = { 0.0f, 1.0f, 0.0f },
    .active_command = { 1.0f, 1.0f, 0.0f },
    .no_value = { 1.0f, 0.3f, 0.3f },
};

constexpr RefPalette REDUCED {
    .small_change = bytes(86, 180, 233),
    .big_change = bytes(0, 114, 178),
    .idle_command = bytes(240, 228, 66),
    .active_command = bytes(213, 94, 0),
    .no_value = bytes(204, 121, 167),
};

// `f` is not clamped; the range 0 to 1 comes from `fade`.
RefColor lerp(const RefColor& a, const RefColor& b, float f)
{
    return { a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f };
}

} // namespace

const RefPalette& ref_palette(bool reduce) { return reduce ? REDUCED : NORMAL; }

bool reduce_colours(const support::Weak<QVXPlugin>& weak)
{
    auto plugin = weak.lock();
    if (!plugin)
        return false;
    auto object = plugin->try_borrow();
    if (!object)
        return false;
    auto prefs = (*object)->get_prefs().try_borrow();
    return prefs && (*prefs)->color_scheme == prefs::ColorScheme::Colorblind;
}

float fade(const std::optional<search::Instant>& instant, search::Instant now)
{
    if (!instant)
        return 0.0f;
    // A stamp later than `now` counts as age zero; a negative age would give a weight above 1 and
    // push `lerp` past the palette colour.
    const auto elapsed = now > *instant ? now - *instant : search::Clock::duration::zero();
    // Whole seconds and the rest are converted apart and then added: 2.5 s becomes 2 + 0.5, and
    // the weight is 1 - 0.25 = 0.75.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    const float seconds = static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
    return 1.0f - std::min(1.0f, seconds / FADE_SECONDS);
}

RefColor ref_color(const search::RefRecord& record, bool reduce, search::Instant now)
{
    const RefPalette& palette = ref_palette(reduce);
    if (const auto* dataref = std::get_if<search::RefValue::Dataref>(&record.value.value)) {
        auto state = dataref->state.try_borrow();
        if (!state) {
            // Never happens on the main thread's single pass; rest is the harmless answer.
            QVX_DEBUG("Value of {} in use; drawn at rest", record.name);
            return WHITE;
        }
        if ((*state)->value.is_ignored())
            return palette.no_value;
        const RefColor small = lerp(WHITE, palette.small_change, fade((*state)->last_change, now));
        // The big change is mixed over the small one, so a fresh big change hides the cyan
        // completely. In the normal palette, a small change at age 0 and a big one at 5 s give the
        // midpoint of { 0.2, 1, 1 } and { 0.9, 0.4, 1 }, which is { 0.55, 0.7, 1 }.
        return lerp(small, palette.big_change, fade((*state)->last_big_change, now));
    }
    if (const auto* command = std::get_if<search::RefValue::Command>(&record.value.value)) {
        auto state = command->state.try_borrow();
        const float active = state ? fade((*state)->last_activation, now) : 0.0f;
        return lerp(palette.idle_command, palette.active_command, active);
    }
    return palette.no_value; // deprecated
}

std::optional<search::Instant> change_stamp(const search::RefRecord& record)
{
    return std::visit(
        [](const auto& value) -> std::optional<search::Instant> {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, search::RefValue::Dataref>) {
                if (auto state = value.state.try_borrow())
                    return (*state)->last_change;
            } else if constexpr (std::is_same_v<V, search::RefValue::Command>) {
                if (auto state = value.state.try_borrow())
                    return (*state)->last_activation;
            }
            return std::nullopt;
        },
        record.value.value);
}

} // namespace qvxplugin::ui
