// AboutWindow: the toolkit's ready-made About window. A centred column with the product's
// name and version, the copyright line and a link button to its web site and, below a bar,
// a promotion of the maker's other products: one panel for one product, a tab per product
// for several, nothing for none.
//
//     const Product others[] { Product::Skelvane };
//     auto about = AboutWindow::create({ "Quorvex", "2.5.0-b1", "quorvex site", url, "2014", others });
//     if (!about) QVX_ERROR("Error opening about window: {}", about.error().full());
//
// It keeps itself alive from `create` until it is closed, so its opener may hold it only by
// weak reference. Control+W (exactly Control, key W) closes it: the key hides the host window,
// and the next per-frame update finds it hidden and closes it, never inside the window's own
// callback. The host's close box ends it the same way. It takes the keyboard focus when it
// opens, so the key reaches it.
#pragma once

#include "support/error.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/fs_window.h"
#include "zqxp/xplane_ui/widgets/button.h"
#include "zqxp/xplane_ui/widgets/horizontal_bar.h"
#include "zqxp/xplane_ui/widgets/text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zqxp::xplane_ui::windows::about {

// The maker's products the window can promote.
enum class Product : std::uint8_t { Skelvane = 0, Quorvex = 1, Vostrel = 2, Karsholt = 3, Brindlewick = 4 };

[[nodiscard]] std::string_view tab_label(Product product);

// All texts are read during `create` only.
struct AboutWindowInfo {
    std::string_view name;
    std::string_view version;
    std::string_view website_label;
    std::string_view website_url;
    std::string_view first_year; // of the copyright line
    std::span<const Product> products;
};

// The last year of the copyright line.
inline constexpr std::string_view COPYRIGHT_LAST_YEAR = "2026";
// The web sites of the two full panels.
inline constexpr std::string_view SKELVANE_URL = "https://tavrenko.example/skelvane";
inline constexpr std::string_view QUORVEX_URL = "https://tavrenko.example/quorvex";

// The promotion panels. The two full ones (logo, description, link button) fail when their
// logo does not parse; the others are the product's name and never fail.
[[nodiscard]] support::Result<SharedWidget> make_skelvane_promo();
[[nodiscard]] support::Result<SharedWidget> make_quorvex_promo();
[[nodiscard]] support::Result<SharedWidget> make_vostrel_promo();
[[nodiscard]] support::Result<SharedWidget> make_karsholt_promo();
[[nodiscard]] support::Result<SharedWidget> make_brindlewick_promo();
[[nodiscard]] support::Result<SharedWidget> make_promo(Product product);

// The two logos, SVG documents of paths only.
[[nodiscard]] std::string_view skelvane_logo_svg();
[[nodiscard]] std::string_view quorvex_logo_svg();

// A link button's action: opens the address in the browser; a failure is logged at ERROR
// as "Failed to open URL: " + the error. Handled either way.
[[nodiscard]] widgets::ButtonWidget::Action open_url_action(std::string_view url);

// The parts of the window, top to bottom, for whoever must find them (tests, probes).
struct AboutParts {
    support::Shared<widgets::TextWidget> name_line;
    support::Shared<widgets::TextWidget> copyright;
    support::Shared<widgets::ButtonWidget> link;
    std::optional<support::Shared<widgets::HorizontalBar>> bar;
    std::optional<support::Shared<widgets::TextWidget>> invitation;
    std::optional<SharedWidget> promotion; // the one panel, or the tab container
};

class AboutWindow final : public FSWindow {
    struct Key {};

public:
    // Opens the window at once; a panel that cannot be built is the error, and then no
    // window is made.
    [[nodiscard]] static support::Result<support::Shared<AboutWindow>> create(const AboutWindowInfo& info);

    AboutWindow(Key, support::Shared<window::Window> window, AboutParts parts);

    [[nodiscard]] support::Shared<window::Window> get_window() const override { return m_window; }
    void update() override {}
    // Lets go of the window's hold on itself.
    void close() override { m_keep_alive.reset(); }

    [[nodiscard]] const AboutParts& parts() const { return m_parts; }
    [[nodiscard]] bool is_open() const { return m_keep_alive.has_value(); }

private:
    support::Shared<window::Window> m_window;
    AboutParts m_parts;
    std::optional<support::Shared<AboutWindow>> m_keep_alive;
};

// What the window's fallback key handler answers: exactly Control and W closes (on key
// down, an action hiding the window; key up is taken too); every other key is not handled.
[[nodiscard]] UIHandlerResponse handle_about_key(const support::Weak<window::Window>& window, int key_flags,
                                                 std::uint8_t virtual_key);

} // namespace zqxp::xplane_ui::windows::about
