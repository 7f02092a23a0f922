// The update-rate submenu of the Plugins submenu: how often the catalogue refreshes dataref
// values, 1 to 50 times a second or on every frame. Exactly one of its seven items carries a
// mark, the one nearest to the preferences' rate, whichever way the rate was set (this
// submenu, the own dataref "tavrenko/quorvex/update_rate", a preferences file).
#pragma once

#include "support/error.h"
#include "support/shared.h"
#include "xplm/menu.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::menu {

// The items' rates in menu order (values per second; 0 is every frame).
inline constexpr std::array<float, 7> UPDATE_RATES { 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 50.0f, 0.0f };

// The index of the entry of `rates` nearest to `rate`: the smallest distance, each computed in
// 32-bit float arithmetic, the later entry on equal distance. Beyond 2^30 the distances to all
// seven rates round to one value, so the last entry ("Full") wins; so does +inf. A NaN rate
// (never stored) gives the last entry too.
[[nodiscard]] std::size_t nearest_rate(std::span<const float> rates, float rate);

class UpdateRateMenu {
public:
    // One item: its rate and the item, which the submenu owns.
    struct Entry {
        float rate = 0.0f;
        support::Weak<xplm::menu::CheckItem> item;
    };

    // Builds the submenu, adds it to `parent` (still detached) as its next child and stores
    // the marks, which attaching the parent shows. An error only when a text holds a NUL byte.
    [[nodiscard]] static support::Result<support::Shared<UpdateRateMenu>> create(support::Weak<QVXPlugin> plugin,
                                                                                xplm::menu::Menu& parent);

    explicit UpdateRateMenu(support::Weak<QVXPlugin> plugin)
        : m_plugin(std::move(plugin))
    {
    }

    // The rate of the item that should carry the mark, from the preferences; nothing while the
    // object is gone or the preferences are in use.
    [[nodiscard]] std::optional<float> marked_rate() const;
    // Marks the item nearest to the preferences' rate and unmarks the others. False when the
    // preferences or an item were in use (an item's own handler is running), so a mark may be
    // stale: the caller refreshes again later.
    [[nodiscard]] bool update() const;

private:
    support::Weak<QVXPlugin> m_plugin;
    std::vector<Entry> m_entries; // menu order
};

} // namespace qvxplugin::menu
