/*
 * Builds a tree of a root row, a panel and a column, in which the logo header comes first and the
 * lines follow, and puts it in a host window. Each update shows a hidden window again, rebuilds
 * the lines when the catalogue's change counter differs, refreshes values, and then swaps the host
 * window if the mouse entered or left the zone. The tree is held by shared handles, so it outlives
 * each swap and the lines need no rebuilding.
 */
#include "qvxplugin/ui/watch_window/window.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "support/log.h"
#include "xplm-zq/xplm/display.h"
#include "zqxp/xplane_ui/widgets/svg_image.h"

#include <algorithm>
#include <cmath>

namespace qvxplugin::ui::watch_window {
namespace {

using support::Shared;
using zqxp::xplane_ui::AlignItems;
using zqxp::xplane_ui::FlexboxContainer;
using zqxp::xplane_ui::FlexboxContainerProps;
using zqxp::xplane_ui::FlexDirection;
using zqxp::xplane_ui::FlexItemProps;
using zqxp::xplane_ui::JustifyContent;
using zqxp::xplane_ui::RectI32;
using zqxp::xplane_ui::SharedWidget;
using zqxp::xplane_ui::SizeU32;
using zqxp::xplane_ui::WindowPosition;
using zqxp::xplane_ui::window::Window;

// Seven letters of 256 with gaps of 48: Q U O R V E X, each a white path (holes by even-odd).
constexpr std::string_view LOGO = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="2080" height="256" viewBox="0 0 2080 256">
  <path fill="#ffffff" fill-rule="evenodd" d="M128 0A128 128 0 1 1 127.9 0ZM128 48A80 80 0 1 0 128.1 48Z"/>
  <path fill="#ffffff" d="M150 176L184 142L256 222L222 256Z"/>
  <path fill="#ffffff" transform="translate(304 0)" d="M0 0H48V150A80 80 0 0 0 208 150V0H256V150A128 128 0 0 1 0 150Z"/>
  <path fill="#ffffff" fill-rule="evenodd" transform="translate(608 0)" d="M128 0A128 128 0 1 1 127.9 0ZM128 48A80 80 0 1 0 128.1 48Z"/>
  <path fill="#ffffff" fill-rule="evenodd" transform="translate(912 0)" d="M0 0H168A76 76 0 0 1 168 152H48V256H0ZM48 48V104H168A28 28 0 0 0 168 48Z"/>
  <path fill="#ffffff" transform="translate(912 0)" d="M120 152H178L256 256H196Z"/>
  <path fill="#ffffff" transform="translate(1216 0)" d="M0 0H52L128 190L204 0H256L154 256H102Z"/>
  <path fill="#ffffff" transform="translate(1520 0)" d="M0 0H256V48H48V104H208V152H48V208H256V256H0Z"/>
  <path fill="#ffffff" transform="translate(1824 0)" d="M0 0H62L256 256H194ZM194 0H256L62 256H0Z"/>
</svg>)svg";

constexpr FlexItemProps fixed_item(AlignItems align = AlignItems::Auto) { return { std::nullopt, 0.0f, 0.0f, align }; }

FlexboxContainerProps flex(FlexDirection direction, JustifyContent justify = JustifyContent::Start)
{
    return { .gap = 0.0f, .justify_content = justify, .align_items = AlignItems::Auto, .direction = direction,
             .align_content = zqxp::xplane_ui::AlignContent::Start, .wrap = false };
}

// "<product> watch (n)" in the host's language; the message id when it cannot be formatted.
std::string title_for(std::uint64_t count)
{
    auto title = l10n::qvx::watch_window_title(l10n::current_language_tag(), count);
    if (!title) {
        QVX_ERROR("Error getting watch window title: {}", title.error().full());
        return "watch-window-title";
    }
    return std::move(*title);
}

} // namespace

// Y grows upwards, so top is the larger value. For a rectangle with left 100, top 900, right 300
// and bottom 700, x from 91 to 309 and y from 691 to 941 are inside.
bool in_chrome_zone(const RectI32& rect, int x, int y)
{
    return rect.left - 10 < x && x < rect.right + 10 && rect.bottom - 10 < y && y < rect.top + 42;
}

std::string_view logo_svg() { return LOGO; }

support::Result<Shared<WatchWindow>> WatchWindow::create(support::Weak<QVXPlugin> plugin,
                                                         support::Weak<search::RefRecords> catalogue,
                                                         const std::optional<prefs::QVXWatchWindowPrefs>& saved,
                                                         std::string_view logo_text)
{
    // 1. The header and its logo, at a twentieth of its natural height.
    auto logo = QVX_TRY(support::with_context(zqxp::xplane_ui::widgets::SVGImageWidget::from_svg_text(logo_text),
                                              "Error building the watch window's logo"));
    const SizeU32 natural = logo.natural_size();
    // For the built-in logo 256 / 20 = 12.8 rounds to 13, which shows it at 160 x 19 after integer
    // division. The lower limit of 1 prevents a division by zero for an image less than 10 high.
    const auto divisor = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(natural.height / 20.0)));
    const SizeU32 shown { natural.width / divisor, natural.height / divisor };
    logo.set_display_size(shown);
    logo.set_fixed_size(shown); // else the image would ask for its natural 2080 pixels
    auto header = FlexboxContainer::create(flex(FlexDirection::Row, JustifyContent::SpaceBetween));
    header.add(std::move(logo), fixed_item(AlignItems::Center));

    // 2. The column, the panel around it, the root.
    auto column = Shared<FlexboxContainer>::make(FlexboxContainer::create(flex(FlexDirection::Column)));
    (*column.try_borrow_mut())->add(std::move(header), fixed_item(AlignItems::Stretch));
    // The panel wraps the same column that the window object keeps a handle to, so lines added to
    // the column later appear inside the panel.
    auto background = Shared<InterposerWidget>::make(SharedWidget(column), PANEL_TRANSLUCENT);
    auto root = Shared<FlexboxContainer>::make(FlexboxContainer::create(flex(FlexDirection::Row)));
    (*root.try_borrow_mut())->add_shared(background, fixed_item());

    // 3. The host window: self-decorated (no chrome) in the flight-overlay layer.
    auto window = Shared<Window>::make(Window::create_with_decoration_and_layer(xplm_WindowDecorationSelfDecorated,
                                                                                xplm_WindowLayerFlightOverlay, root));

    // Measured while the column holds only the header, so w and h leave out the lines, which are
    // added by a later update.
    const SizeU32 size = (*root.try_borrow())->get_size_constraints().min_size;
    const auto w = static_cast<std::int32_t>(size.width);
    const auto h = static_cast<std::int32_t>(size.height);
    {
        // This mutable borrow ends with the block, before the handle is moved into the window
        // object.
        auto win = *window.try_borrow_mut();
        // 4. The default place, near the first monitor's top-left corner.
        if (auto monitors = xplm_zq::xplm::display::get_all_monitor_bounds_global(); !monitors.empty()) {
            const auto& m = monitors.front().bounds;
            // The order is left, top, right, bottom. On a monitor with left 0 and top 1080, a size
            // of 160 x 19 gives 100, 980, 260, 961.
            const WindowPosition place = WindowPosition::Simulator { { m.left + 100, m.top - 100, m.left + 100 + w,
                                                                       m.top - 100 - h } };
            win->set_position(place.moved_to_monitor());
        }
        // 5. The title.
        std::uint64_t count = 0;
        // If the catalogue is gone or busy the count stays 0; rebuild_lines sets the title again
        // from the real number of lines.
        if (auto refs = catalogue.lock())
            if (auto c = refs->try_borrow())
                count = (*c)->watch_list().size();
        win->set_title(title_for(count));
        // 7. The saved top-left corner, at the window's own size.
        if (saved && saved->window) {
            // Only the corner is taken from the saved rectangle; right and bottom follow from the
            // current size. This runs after the default placement so that the saved place wins.
            const auto& s = *saved->window;
            const WindowPosition place = WindowPosition::Simulator { { s.left, s.top, s.left + w, s.top - h } };
            win->set_position(place.moved_to_monitor().move_if_no_vr());
        }
    }

    // 6. The window keeps itself alive until it is closed.
    auto watch = Shared<WatchWindow>::make(Key {}, std::move(window), std::move(root), std::move(background),
                                           std::move(column), std::move(catalogue), std::move(plugin));
    (*watch.try_borrow_mut())->m_keep_alive = watch;
    // The object now holds a strong handle to itself, so a caller that drops this result does not
    // destroy it; close() releases that handle. It has no lines until an update finds a change
    // counter other than the initial 0.
    return watch;
}

WatchWindow::WatchWindow(Key, Shared<Window> window, Shared<FlexboxContainer> root, Shared<InterposerWidget> background,
                         Shared<FlexboxContainer> column, support::Weak<search::RefRecords> catalogue,
                         support::Weak<QVXPlugin> plugin)
    : m_window(std::move(window))
    , m_root(std::move(root))
    , m_background(std::move(background))
    , m_column(std::move(column))
    , m_catalogue(std::move(catalogue))
    , m_plugin(std::move(plugin))
{
}

void WatchWindow::set_chrome_visible(bool visible)
{
    std::optional<WindowPosition> position;
    // The position must be read before the swap, because the new host window takes it over. The
    // borrow ends with this statement, so m_window is free to be replaced below.
    if (auto w = m_window.try_borrow())
        position = (*w)->get_position();
    // This return leaves m_chrome_visible as it was, so the flag keeps describing the window that
    // is still in place.
    if (!position || !std::holds_alternative<WindowPosition::Simulator>(position->value))
        return;
    // The new window receives the same root, and with it the header, the panel and the present
    // lines. Title and position belong to the host window and have to be set again.
    auto window = Shared<Window>::make(Window::create_with_decoration_and_layer(
        visible ? xplm_WindowDecorationRoundRectangle : xplm_WindowDecorationNone, xplm_WindowLayerFlightOverlay,
        SharedWidget(m_root)));
    {
        auto w = *window.try_borrow_mut();
        w->set_title(title_for(m_lines.size()));
        w->set_position(*position);
    }
    m_window = std::move(window); // the old host window goes with the last handle
    m_chrome_visible = visible;
    if (auto b = m_background.try_borrow_mut())
        (*b)->set_colour(visible ? PANEL_OPAQUE : PANEL_TRANSLUCENT);
}

// Discards every line and makes new ones, so handles to old lines taken from lines() no longer
// refer to what is shown.
void WatchWindow::rebuild_lines(const search::RefRecords& catalogue)
{
    // Child 0 is the logo header; popping stops at one child so that it survives each rebuild.
    if (auto column = m_column.try_borrow_mut())
        while ((*column)->child_count() > 1)
            (*column)->pop();
    m_lines.clear();

    struct Keyed {
        std::string key;
        Shared<WatchLine> line;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(catalogue.watch_list().size());
    for (const auto& record : catalogue.watch_list()) {
        // The key is a copy, so sorting needs no borrow of the records. A record that cannot be
        // borrowed keeps an empty key and sorts before all named ones.
        std::string key;
        if (auto r = record.try_borrow())
            key = (*r)->name_lower;
        keyed.push_back({ std::move(key), Shared<WatchLine>::make(record, m_plugin) });
    }
    // Byte order of the lower-case names; equal names keep their watch order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

    auto column = m_column.try_borrow_mut();
    for (auto& entry : keyed) {
        // The column and m_lines share the same line object. Adding it to the column has to come
        // first, since the move below gives away the entry's handle.
        if (column)
            (*column)->add_shared(entry.line, fixed_item());
        m_lines.push_back(std::move(entry.line));
    }
    if (auto b = m_background.try_borrow_mut())
        (*b)->mark_changed();
    // The title counts the lines, so it follows every rebuild, not only a new host window.
    if (auto w = m_window.try_borrow_mut())
        (*w)->set_title(title_for(m_lines.size()));
}

void WatchWindow::update()
{
    // 1. The host hid it (its close box): the watch list decides, so show it again.
    bool visible = true;
    // A window that cannot be borrowed counts as visible, so nothing is replaced on a mere guess.
    if (auto w = m_window.try_borrow())
        visible = (*w)->is_visible();
    if (!visible) {
        // For an in-simulator window this puts a new host window without chrome into m_window, so
        // the borrow below must come after it to show the right one. For other positions the call
        // returns early and the existing window is shown.
        set_chrome_visible(false);
        if (auto w = m_window.try_borrow_mut())
            (*w)->set_visible(true);
    }

    // 2. Lines rebuilt whenever the watch list changed.
    if (auto refs = m_catalogue.lock()) {
        if (auto catalogue = refs->try_borrow()) {
            // Comparing counters merges several changes into one rebuild: going from 4 to 7
            // between two updates rebuilds once. If the catalogue could not be borrowed, the
            // stored counter stays old and the next update tries again.
            if ((*catalogue)->watch_list_changes() != m_watch_generation) {
                m_watch_generation = (*catalogue)->watch_list_changes();
                rebuild_lines(**catalogue);
            }
        }
    }

    // 3. Values whose change stamp moved.
    for (const auto& line : m_lines)
        if (auto l = line.try_borrow_mut())
            (*l)->refresh_value();

    // 4. Chrome while the mouse is near an in-simulator window.
    std::optional<WindowPosition> position;
    if (auto w = m_window.try_borrow())
        position = (*w)->get_position();
    if (!position)
        return;
    const auto* simulator = std::get_if<WindowPosition::Simulator>(&position->value);
    if (!simulator)
        return;
    const auto [x, y] = xplm_zq::xplm::display::get_mouse_location_global();
    const bool near = in_chrome_zone(simulator->rect, x, y);
    // Acts only on a crossing of the zone's edge, as each call creates a host window. A mouse
    // above the panel that moves from 43 to 41 pixels over its top triggers one swap, and resting
    // there triggers none.
    if (near != m_chrome_visible)
        set_chrome_visible(near);
}

} // namespace qvxplugin::ui::watch_window
