// WatchWindow: the overlay that lists the watch list, one line per record, in the host's
// flight-overlay layer. Without the mouse near it, it is a translucent dark panel with no
// host chrome; with the mouse within 10 pixels of its sides (42 above it, room for the title
// bar) it carries the host's round-rectangle decoration and the panel turns opaque. Each
// change between the two creates a new host window in the same place: the host fixes a
// window's decoration when it is made.
//
// The plug-in object owns its lifetime: it opens the window while the watch list is not
// empty and closes it (keeping its place) when the list empties, so a window the host hides
// (its close box) is shown again at the next frame instead of closing. The window holds the
// catalogue and the plug-in object only weakly.
#pragma once

#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/ui/watch_window/background_interposer.h"
#include "qvxplugin/ui/watch_window/line.h"
#include "support/error.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/fs_window.h"

#include <optional>
#include <vector>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui::watch_window {

// The mouse zone around an in-simulator rectangle in which the chrome shows (all strict).
[[nodiscard]] bool in_chrome_zone(const zqxp::xplane_ui::RectI32& rect, int x, int y);

// The logo: a 2080 x 256 view box of white paths.
[[nodiscard]] std::string_view logo_svg();

class WatchWindow final : public zqxp::xplane_ui::FSWindow {
    struct Key {};

public:
    using Window = zqxp::xplane_ui::window::Window;

    // Opens the window over the catalogue's watch list, at the saved top-left corner when a
    // rectangle was saved (moved onto a monitor), else 100 pixels in from the top-left of the
    // first monitor. Fails only when the logo (`logo_svg()` unless another is given) cannot
    // be built.
    [[nodiscard]] static support::Result<support::Shared<WatchWindow>>
    create(support::Weak<QVXPlugin> plugin, support::Weak<search::RefRecords> catalogue,
           const std::optional<prefs::QVXWatchWindowPrefs>& saved, std::string_view logo = logo_svg());

    WatchWindow(Key, support::Shared<Window> window, support::Shared<zqxp::xplane_ui::FlexboxContainer> root,
                support::Shared<InterposerWidget> background, support::Shared<zqxp::xplane_ui::FlexboxContainer> column,
                support::Weak<search::RefRecords> catalogue, support::Weak<QVXPlugin> plugin);

    // Shows or hides the host decoration by replacing the host window in place; nothing
    // while the window is popped out or in VR.
    void set_chrome_visible(bool visible);
    [[nodiscard]] bool chrome_visible() const { return m_chrome_visible; }
    [[nodiscard]] const std::vector<support::Shared<WatchLine>>& lines() const { return m_lines; }
    [[nodiscard]] const support::Shared<InterposerWidget>& background() const { return m_background; }
    [[nodiscard]] bool is_open() const { return m_keep_alive.has_value(); }

    [[nodiscard]] support::Shared<Window> get_window() const override { return m_window; }
    void update() override;
    void close() override { m_keep_alive.reset(); }

private:
    void rebuild_lines(const search::RefRecords& catalogue);
    [[nodiscard]] zqxp::xplane_ui::SizeU32 root_min_size() const;

    std::vector<support::Shared<WatchLine>> m_lines;
    support::Shared<Window> m_window;
    support::Shared<zqxp::xplane_ui::FlexboxContainer> m_root;
    support::Shared<InterposerWidget> m_background;
    support::Shared<zqxp::xplane_ui::FlexboxContainer> m_column;
    support::Weak<search::RefRecords> m_catalogue;
    support::Weak<QVXPlugin> m_plugin;
    std::optional<support::Shared<WatchWindow>> m_keep_alive;
    std::uint64_t m_watch_generation = 0;
    bool m_chrome_visible = false;
};

} // namespace qvxplugin::ui::watch_window
