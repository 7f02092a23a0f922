// The colour of a reference record's name and value: a dataref tinted by how recently its
// value changed (cyan) and changed by much (violet), a command by how recently it was
// active (yellow over its resting green), each fading linearly back to rest over 10 s; a
// withheld or deprecated value in the no-value colour. A reduced palette serves colour-blind
// users (the callers pass `reduce` exactly when the preferences' colour scheme says so).
//
// Runs for every visible line on every frame: allocates nothing and reads the clock once.
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/style.h"

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui {

using RefColor = zqxp::xplane_ui::ChromeColor;

struct RefPalette {
    RefColor small_change; // a dataref that just changed
    RefColor big_change;   // … by more than 1 %
    RefColor idle_command; // a command at rest
    RefColor active_command;
    RefColor no_value; // withheld, or deprecated
};

// The two palettes: exact decimals, and byte values / 255 for colour-blind users.
[[nodiscard]] const RefPalette& ref_palette(bool reduce);
// What a line passes as `reduce`: whether the plug-in object's colour scheme is the
// colour-blind one (no, once the object is gone or while it or its preferences are in use).
[[nodiscard]] bool reduce_colours(const support::Weak<QVXPlugin>& plugin);

// 1 for an instant now or later, falling linearly to 0 at 10 s before `now`; 0 for none.
[[nodiscard]] float fade(const std::optional<search::Instant>& instant, search::Instant now);

// The stamp a shown value follows: a dataref's last change, a command's last activation;
// none for a deprecated name.
[[nodiscard]] std::optional<search::Instant> change_stamp(const search::RefRecord& record);

[[nodiscard]] RefColor ref_color(const search::RefRecord& record, bool reduce, search::Instant now);
[[nodiscard]] inline RefColor ref_color(const search::RefRecord& record, bool reduce)
{
    return ref_color(record, reduce, search::Clock::now());
}

} // namespace qvxplugin::ui
