/*
 * Assembles a widget tree from the inside out: promotion panels first, then the column of text,
 * link and optional promotion, then the host window around that column, and last the object that
 * owns them. Widgets kept in the parts are shared handles added to the column as well, so a change
 * made through the parts shows in the window. Configuration goes through mutable borrows held in
 * short blocks that end before the next stage. Key presses travel through a weakly bound handler,
 * and link clicks through an action carrying its own copy of the address.
 */
#include "zqxp/xplane_ui/windows/about.h"

#include "support/log.h"
#include "zqxp/open_url.h"
#include "zqxp/xplane_ui/widgets/svg_image.h"
#include "zqxp/xplane_ui/widgets/tab_container.h"

#include <fmt/format.h>

#include <string>

namespace zqxp::xplane_ui::windows::about {
namespace {

using support::Result;
using support::Shared;
using widgets::ButtonWidget;
using widgets::TextWidget;

constexpr FlexItemProps item(AlignItems align) { return { .align_self = align }; }

// One layout serves both the window's root and each full panel; only the cross-axis alignment
// differs. Panels centre their children, while the root passes Auto and every child added to it
// names its own alignment.
constexpr FlexboxContainerProps column(AlignItems align_items)
{
    return { .gap = 10.0f, .justify_content = JustifyContent::Start, .align_items = align_items,
             .direction = FlexDirection::Column, .align_content = AlignContent::Start, .wrap = false };
}

// 1000 x 1000: a dark rounded square holding an amber diamond with a white core.
constexpr std::string_view SKELVANE_LOGO = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000" viewBox="0 0 1000 1000">
  <path fill="#17324d" d="M120 0H880Q1000 0 1000 120V880Q1000 1000 880 1000H120Q0 1000 0 880V120Q0 0 120 0Z"/>
  <path fill="#f29f05" d="M500 170L830 500L500 830L170 500Z"/>
  <path fill="#ffffff" d="M500 330L670 500L500 670L330 500Z"/>
</svg>)";

// 1060 x 256: a ring with a tail, and two bars standing for the name.
constexpr std::string_view QUORVEX_LOGO = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1060" height="256" viewBox="0 0 1060 256">
  <path fill="#0b84c6" fill-rule="evenodd" d="M128 16A112 112 0 1 1 127.9 16ZM128 64A64 64 0 1 0 128.1 64Z"/>
  <path fill="#0b84c6" d="M170 170L240 226L214 252L150 190Z"/>
  <path fill="#e8eef3" d="M300 72H1040V104H300ZM300 152H840V184H300Z"/>
</svg>)";

constexpr std::string_view SKELVANE_TEXT =
    "Skelvane shows the bones of an aircraft model while you fly: every animated part,\n"
    "the dataref that drives it and the range it moves through.\n"
    "\n"
    "Use it to find out why a lever does not move, or to learn how a cockpit was built.";

// The bullet is followed by a plain space: the UI fonts carry no no-break space, and the
// toolkit never breaks lines on its own.
constexpr std::string_view QUORVEX_TEXT =
    "Quorvex shows every dataref and command of the simulator and its plug-ins. Use it to:\n"
    "        \n"
    "\u2022 Search datarefs by keyword or category\n"
    "        \n"
    "\u2022 View a dataref's details, including its current value and description\n"
    "        \n"
    "\u2022 Change dataref values in real time";

// Each divisor component must be non-zero. The division is integral and drops remainders, and
// equal components keep the logo's proportions: 1060 x 256 divided by 4 gives 265 x 64.
Result<SharedWidget> full_panel(std::string_view logo, SizeU32 divisor, std::string_view description,
                                std::string_view link_label, std::string_view url)
{
    // A logo that fails to parse returns its error from here, before any container or button
    // exists.
    auto image = QVX_TRY(widgets::SVGImageWidget::from_svg_text(logo));
    // Read before the image is moved into the panel below, after which this local must not be
    // used.
    const SizeU32 natural = image.natural_size();
    const SizeU32 shown { natural.width / divisor.width, natural.height / divisor.height };
    image.set_display_size(shown);
    image.set_fixed_size(shown);

    auto panel = FlexboxContainer::create(column(AlignItems::Center));
    panel.add(std::move(image), item(AlignItems::Auto));
    panel.add(TextWidget::create_with_text(description), item(AlignItems::Stretch));
    // The link is labelled and given its action while still a local value, because adding it moves
    // it away.
    ButtonWidget link = ButtonWidget::create(widgets::ButtonKind::Click);
    link.set_label(link_label);
    link.set_action(open_url_action(url));
    panel.add(std::move(link), item(AlignItems::Auto));
    return SharedWidget(Shared<FlexboxContainer>::make(std::move(panel)));
}

SharedWidget name_panel(std::string_view name) { return Shared<TextWidget>::make(TextWidget::create_with_text(name)); }

} // namespace

// A value outside the enumerators, which a cast can produce, gets an empty label. `create` never
// shows one, since `make_promo` rejects the same value before any tab is made.
std::string_view tab_label(Product product)
{
    switch (product) {
    case Product::Skelvane: return "Skelvane";
    case Product::Quorvex: return "Quorvex";
    case Product::Vostrel: return "Vostrel";
    case Product::Karsholt: return "Karsholt";
    case Product::Brindlewick: return "Brindlewick";
    }
    return "";
}

// Both views refer to string literals, so they stay valid for as long as the plug-in is loaded.
// They are the very texts the panels parse.
std::string_view skelvane_logo_svg() { return SKELVANE_LOGO; }
std::string_view quorvex_logo_svg() { return QUORVEX_LOGO; }

Result<SharedWidget> make_skelvane_promo()
{
    // A divisor of 5 shows the 1000 x 1000 logo at 200 x 200. The context names the logo in an
    // error; the Quorvex panel passes its error on unchanged.
    return support::with_context(full_panel(SKELVANE_LOGO, { 5, 5 }, SKELVANE_TEXT, "Visit the Skelvane site", SKELVANE_URL),
                                 "Failed to load Skelvane logo");
}

Result<SharedWidget> make_quorvex_promo()
{
    return full_panel(QUORVEX_LOGO, { 4, 4 }, QUORVEX_TEXT, "Visit the Quorvex site", QUORVEX_URL);
}

Result<SharedWidget> make_vostrel_promo() { return name_panel("Vostrel"); }
Result<SharedWidget> make_karsholt_promo() { return name_panel("Karsholt"); }
Result<SharedWidget> make_brindlewick_promo() { return name_panel("Brindlewick"); }

Result<SharedWidget> make_promo(Product product)
{
    switch (product) {
    case Product::Skelvane: return make_skelvane_promo();
    case Product::Quorvex: return make_quorvex_promo();
    case Product::Vostrel: return make_vostrel_promo();
    case Product::Karsholt: return make_karsholt_promo();
    case Product::Brindlewick: return make_brindlewick_promo();
    }
    // Reached only for a value that is no enumerator: 9 gives "Unknown product 9". The cast is
    // needed because a scoped enum does not convert to a number by itself.
    return support::make_error("Unknown product " + std::to_string(int(product)));
}

ButtonWidget::Action open_url_action(std::string_view url)
{
    // The address is copied into the closure because a click comes long after `create`, when the
    // caller's text may be gone. The button's bool argument plays no part.
    return [url = std::string(url)](bool) {
        if (auto opened = open_url::open_in_browser(url); !opened)
            QVX_ERROR("Failed to open URL: {}", opened.error().full());
        return UIHandlerResponse::handled();
    };
}

UIHandlerResponse handle_about_key(const support::Weak<window::Window>& window, int key_flags,
                                   std::uint8_t virtual_key)
{
    return hide_on_control_w(window, key_flags, virtual_key);
}

// The Key parameter steers callers to `create` while the constructor stays public for
// `Shared::make`. An object built here has no hold on itself yet, so `is_open()` is false until
// `create` sets one.
AboutWindow::AboutWindow(Key, Shared<window::Window> window, AboutParts parts)
    : m_window(std::move(window))
    , m_parts(std::move(parts))
{
}

Result<Shared<AboutWindow>> AboutWindow::create(const AboutWindowInfo& info)
{
    // The panels first: one that fails leaves nothing behind, no window made.
    std::vector<SharedWidget> panels;
    // Panels are pushed in the order of `info.products`, a repeated product included, so equal
    // indexes match when the tabs are labelled.
    for (Product product : info.products)
        panels.push_back(QVX_TRY(make_promo(product)));

    // The bar, invitation and promotion are left out here and stay empty unless there are
    // products, so their presence tells whether a promotion was built.
    AboutParts parts {
        .name_line = Shared<TextWidget>::make(TextWidget::create_with_text(fmt::format("{} {}", info.name, info.version))),
        .copyright = Shared<TextWidget>::make(TextWidget::create_with_text(
            fmt::format("Copyright \u00A9 {}-{} Tavrenko", info.first_year, COPYRIGHT_LAST_YEAR))),
        .link = Shared<ButtonWidget>::make(ButtonWidget::create(widgets::ButtonKind::Click)),
    };
    {
        auto link = *parts.link.try_borrow_mut(); // new: nobody else holds it
        link->set_label(info.website_label);
        link->set_action(open_url_action(info.website_url));
    }

    auto root = Shared<FlexboxContainer>::make(FlexboxContainer::create(column(AlignItems::Auto)));
    {
        auto r = *root.try_borrow_mut();
        r->add_shared(parts.name_line, item(AlignItems::Center));
        r->add_shared(parts.copyright, item(AlignItems::Center));
        r->add_shared(parts.link, item(AlignItems::Center));
        if (!panels.empty()) {
            parts.bar = Shared<widgets::HorizontalBar>::make(widgets::HorizontalBar::create());
            r->add_shared(*parts.bar, item(AlignItems::Stretch));
            // Decides both the wording and the structure: one panel goes straight into the column,
            // two or more go behind tabs.
            const bool one = panels.size() == 1;
            parts.invitation = Shared<TextWidget>::make(TextWidget::create_with_text(
                fmt::format("If you enjoy {}, check out {}", info.name,
                            one ? "another plugin I made:" : "more plugins that I made:")));
            r->add_shared(*parts.invitation, item(AlignItems::Stretch));
            if (one) {
                parts.promotion = panels.front();
            } else {
                auto tabs = Shared<widgets::TabContainer>::make(widgets::TabContainer::create());
                auto t = *tabs.try_borrow_mut();
                // Karsholt, Quorvex, Brindlewick become tabs 0, 1 and 2, each label paired with
                // the panel built from the same entry.
                for (std::size_t i = 0; i < panels.size(); ++i)
                    t->add_shared(tab_label(info.products[i]), panels[i]);
                parts.promotion = SharedWidget(tabs);
            }
            // Added after either branch, so the promotion lands below the bar and the invitation.
            r->add_shared(*parts.promotion, item(AlignItems::Stretch));
        }
    }

    auto window = Shared<window::Window>::make(
        window::Window::create_with_decoration_and_layer(xplm_WindowDecorationRoundRectangle,
                                                              xplm_WindowLayerFloatingWindows, root));
    {
        auto w = *window.try_borrow_mut();
        w->set_title(fmt::format("About {}", info.name));
        // The window stores this handler, so a strong reference to the window inside it would form
        // a cycle and keep the window alive. The typed character is ignored; flags and virtual key
        // decide.
        w->set_keyboard_handler([weak = window.downgrade()](char32_t, int flags, std::uint8_t virtual_key) {
            return handle_about_key(weak, flags, virtual_key);
        });
        // Keys go only to the window holding the host's focus; without it Control+W could
        // never reach this one, which has no field to click into.
        w->set_keyboard_focus_to_widget(root);
    }
    // The self-reference can be set only once the shared object exists, hence after construction.
    // From then on dropping the returned handle does not destroy the window; `close()` breaks the
    // cycle, and the object goes with its last remaining handle.
    auto about = Shared<AboutWindow>::make(Key {}, std::move(window), std::move(parts));
    (*about.try_borrow_mut())->m_keep_alive = about;
    return about;
}

} // namespace zqxp::xplane_ui::windows::about
