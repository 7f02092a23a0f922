/*
 * Ties a check box to the catalogue's watch list in both directions. Reading goes through
 * `membership`, which locks the weak plug-in handle, borrows the object and then its catalogue,
 * and gives no answer if a step fails. Writing goes through the box's action, which defers
 * `toggle_watch` to a later step. The box flips on its own at the click, so `update()` is what
 * brings it back in line with the list.
 */
#include "qvxplugin/ui/watch_checkbox.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"
#include "support/log.h"

#include <algorithm>

namespace qvxplugin::ui {
namespace {

using zqxp::xplane_ui::UIHandlerResponse;

// Membership through the plug-in object's catalogue; none when either is gone or busy.
std::optional<bool> membership(const support::Weak<QVXPlugin>& weak, const support::Shared<search::RefRecord>& record)
{
    auto plugin = weak.lock();
    if (!plugin)
        return std::nullopt;
    auto object = plugin->try_borrow();
    if (!object)
        return std::nullopt;
    // The object's borrow stays in scope while its catalogue is in use.
    auto catalogue = (*object)->catalogue().try_borrow();
    if (!catalogue) {
        QVX_DEBUG("Catalogue busy; watch box left as it is");
        return std::nullopt;
    }
    return is_watched(**catalogue, record);
}

} // namespace

bool is_watched(const search::RefRecords& catalogue, const support::Shared<search::RefRecord>& record)
{
    const std::string name = search::record_name(record);
    const auto& list = catalogue.watch_list();
    return std::any_of(list.begin(), list.end(), [&](const auto& watched) {
        return watched.same_as(record) || search::record_name(watched) == name;
    });
}

WatchCheckbox WatchCheckbox::create(const support::Shared<QVXPlugin>& plugin, support::Shared<search::RefRecord> record)
{
    auto checkbox = zqxp::xplane_ui::widgets::CheckboxWidget::create_with_label(
        l10n::qvx::action_watch_toggle(l10n::current_language_tag()));
    const support::Weak<QVXPlugin> weak = plugin.downgrade();
    // No answer counts as unchecked here; a later `update()` corrects it.
    checkbox.set_checked(membership(weak, record).value_or(false));
    // Captures the weak handle, so the box does not keep the plug-in object alive.
    checkbox.set_action([weak, record](bool) {
        auto strong = weak.lock();
        if (!strong)
            return UIHandlerResponse::not_handled();
        // The deferred action owns a strong handle, so the object lasts until it has run.
        return UIHandlerResponse::action([plugin = std::move(*strong), record] {
            if (auto object = plugin.try_borrow())
                (*object)->toggle_watch(record);
            else
                QVX_ERROR("Plugin busy; watch list left as it was");
            return UIHandlerResponse::handled();
        });
    });
    return WatchCheckbox(std::move(checkbox), std::move(record), weak);
}

void WatchCheckbox::update()
{
    // Without an answer the box keeps its state, since "unknown" must not show as "not watched".
    if (auto watched = membership(m_plugin, m_record))
        m_checkbox.set_checked(*watched);
}

} // namespace qvxplugin::ui
