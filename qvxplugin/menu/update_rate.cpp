#include "qvxplugin/menu/update_rate.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"

#include <cmath>
#include <string>

namespace qvxplugin::menu {

using xplm::menu::CheckItem;

std::size_t nearest_rate(std::span<const float> rates, float rate)
{
    // Each distance is a float, so a huge rate is as far from 50 as from 0, and `<=` gives the
    // tie to the later entry.
    std::size_t best = rates.size() - 1;
    float best_distance = INFINITY;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        const float distance = std::fabs(rates[i] - rate);
        if (distance <= best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

namespace {

// The texts of the six fixed rates, the same in every language; "Full" is localised.
constexpr const char* RATE_TEXTS[] { "1 Hz", "2 Hz", "5 Hz", "10 Hz", "20 Hz", "50 Hz" };
static_assert(std::size(RATE_TEXTS) + 1 == UPDATE_RATES.size());

class UpdateRateAction final : public xplm::menu::CheckHandler {
public:
    UpdateRateAction(support::Weak<QVXPlugin> plugin, support::Weak<UpdateRateMenu> menu, float rate)
        : m_plugin(std::move(plugin))
        , m_menu(std::move(menu))
        , m_rate(rate)
    {
    }

    // The new state the binding passes is not used: choosing the marked item sets the same
    // rate again, and its mark comes back.
    void item_checked(CheckItem& item, bool) override
    {
        auto plugin = m_plugin.lock();
        if (!plugin)
            return;
        if (auto object = plugin->try_borrow())
            (*object)->set_update_rate(m_rate);
        auto menu = m_menu.lock();
        if (!menu)
            return;
        auto rates = menu->try_borrow();
        if (!rates)
            return;
        // This item is held while its handler runs, so `update` sets the others and this one
        // is set here.
        (void)(*rates)->update();
        if (auto marked = (*rates)->marked_rate())
            item.set_checked(*marked == m_rate);
    }

private:
    support::Weak<QVXPlugin> m_plugin;
    support::Weak<UpdateRateMenu> m_menu;
    float m_rate;
};

} // namespace

support::Result<support::Shared<UpdateRateMenu>> UpdateRateMenu::create(support::Weak<QVXPlugin> plugin,
                                                                       xplm::menu::Menu& parent)
{
    const auto lang = l10n::current_language_tag();
    const std::string title = l10n::qvx::menu_update_rate(lang);
    auto submenu = QVX_TRY(support::with_context(xplm::menu::Menu::create(title), "Error creating menu " + title));
    auto shared = support::Shared<UpdateRateMenu>::make(plugin);
    for (std::size_t i = 0; i < UPDATE_RATES.size(); ++i) {
        const std::string text = i < std::size(RATE_TEXTS) ? RATE_TEXTS[i] : l10n::qvx::menu_update_rate_full(lang);
        auto handler = std::make_unique<UpdateRateAction>(plugin, shared.downgrade(), UPDATE_RATES[i]);
        auto item = support::Shared<CheckItem>::make(QVX_TRY(support::with_context(
            CheckItem::create(text, false, std::move(handler)), "Error creating menu item " + text)));
        submenu.add_child(item);
        (*shared.try_borrow_mut())->m_entries.push_back(Entry { UPDATE_RATES[i], item.downgrade() });
    }
    parent.add_child(std::move(submenu));
    (void)(*shared.try_borrow())->update();
    return shared;
}

std::optional<float> UpdateRateMenu::marked_rate() const
{
    auto plugin = m_plugin.lock();
    if (!plugin)
        return std::nullopt;
    auto object = plugin->try_borrow();
    if (!object)
        return std::nullopt;
    auto settings = (*object)->get_prefs().try_borrow();
    if (!settings)
        return std::nullopt;
    return UPDATE_RATES[nearest_rate(UPDATE_RATES, (*settings)->update_rate)];
}

bool UpdateRateMenu::update() const
{
    const auto marked = marked_rate();
    if (!marked)
        return false;
    bool all = true;
    for (const auto& entry : m_entries) {
        auto item = entry.item.lock();
        if (!item)
            continue;
        auto check = item->try_borrow_mut();
        if (!check) {
            all = false;
            continue;
        }
        (*check)->set_checked(entry.rate == *marked);
    }
    return all;
}

} // namespace qvxplugin::menu
