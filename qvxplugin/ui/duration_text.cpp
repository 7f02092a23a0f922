/*
 * Turns a fixed length, an elapsed time or "never" into words and keeps the elapsed kind current
 * on screen. Both setting a value and the per-frame update end in one render step, which reads the
 * clock and the host's language afresh.
 */
#include "qvxplugin/ui/duration_text.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"

#include <fmt/format.h>

namespace qvxplugin::ui {

std::string seconds_text(std::chrono::nanoseconds duration)
{
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanos = duration - whole;
    // The cast truncates toward zero, so both parts carry the same sign: 90.5 s splits into 90 and
    // 0.5, and -1.5 s into -1 and -0.5, giving "-1.5s".
    const float seconds = static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
    // fmt writes the point whatever locale another plug-in has set.
    return fmt::format("{:.1f}s", seconds);
}

std::string duration_text(const DurationValue& value, Instant now, std::string_view lang)
{
    if (const auto* fixed = std::get_if<DurationValue::Fixed>(&value.value))
        return seconds_text(fixed->duration);
    if (const auto* since = std::get_if<DurationValue::Since>(&value.value)) {
        // An instant not in the past counts as no time at all.
        const auto elapsed = now > since->instant ? now - since->instant : Clock::duration::zero();
        // Only exactly zero reads "now"; 40 ms already gives "0.0s".
        if (elapsed == Clock::duration::zero())
            return l10n::qvx::duration_field_now(lang);
        return seconds_text(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
    }
    return l10n::qvx::duration_field_never(lang);
}

DurationTextWidget DurationTextWidget::create(DurationValue value)
{
    DurationTextWidget widget(value);
    widget.update_displayed_value();
    return widget;
}

void DurationTextWidget::set_duration(DurationValue value)
{
    if (value == m_value)
        return;
    m_value = value;
    update_displayed_value();
}

void DurationTextWidget::update_displayed_value()
{
    m_text.set_text(duration_text(m_value, Clock::now(), l10n::current_language_tag()));
}

void DurationTextWidget::update(RectI32)
{
    // Fixed and Never do not depend on the clock, so set_duration's render stays right for them.
    if (std::holds_alternative<DurationValue::Since>(m_value.value))
        update_displayed_value();
}

} // namespace qvxplugin::ui
