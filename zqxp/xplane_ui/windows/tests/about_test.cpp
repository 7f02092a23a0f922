// The About window's building rules and key table, on the real fonts with OpenGL recorded.
// Its pixels, closing and link are tested in the substitute host (tests/about_probe_test.cpp).
#include "simhost/testing/host_test.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/xplane_ui/widgets/tab_container.h"
#include "zqxp/xplane_ui/windows/about.h"

#include <gtest/gtest.h>

namespace zqxp::xplane_ui::windows::about {
namespace {

using Kind = UIHandlerResponse::Kind;

class About : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 1.0f));
    }
    void TearDown() override
    {
        // Each window holds itself until closed.
        for (auto& about : opened)
            (*about.try_borrow_mut())->close();
        opened.clear();
        font::release_fonts();
        HostTest::TearDown();
    }
    support::Shared<AboutWindow> open(std::span<const Product> products)
    {
        auto about = AboutWindow::create({ "Quorvex", "2.5.0-b1", "site", "https://tavrenko.example/", "2014", products });
        EXPECT_TRUE(about) << about.error().full();
        opened.push_back(*about);
        return *about;
    }
    static std::string text(const support::Shared<widgets::TextWidget>& t) { return (*t.try_borrow())->text(); }
    zqxp::testing::GlRecorder gl;
    std::vector<support::Shared<AboutWindow>> opened;
};

TEST_F(About, WithoutProductsThereIsNoPromotion)
{
    auto about = open({});
    auto a = *about.try_borrow();
    const AboutParts& p = a->parts();
    EXPECT_EQ(text(p.name_line), "Quorvex 2.5.0-b1");
    EXPECT_EQ(text(p.copyright), "Copyright \u00A9 2014-2026 Tavrenko");
    EXPECT_EQ((*p.link.try_borrow())->label(), "site");
    EXPECT_FALSE(p.bar || p.invitation || p.promotion);
    EXPECT_TRUE(a->is_open());
}

TEST_F(About, OneProductGetsItsPanelSeveralGetTabsInOrder)
{
    const Product one[] { Product::Skelvane };
    {
        auto about = open(one);
        auto a = *about.try_borrow();
        EXPECT_EQ(text(*a->parts().invitation), "If you enjoy Quorvex, check out another plugin I made:");
        EXPECT_TRUE(a->parts().bar.has_value());
        EXPECT_TRUE(a->parts().promotion.has_value());
    }
    const Product several[] { Product::Karsholt, Product::Quorvex, Product::Brindlewick };
    auto about = open(several);
    auto a = *about.try_borrow();
    EXPECT_EQ(text(*a->parts().invitation), "If you enjoy Quorvex, check out more plugins that I made:");
    // The promotion is a tab container: its labels, in the given order, the first selected.
    SharedWidget promotion = *a->parts().promotion;
    const auto* container = dynamic_cast<const widgets::TabContainer*>(&**promotion.try_borrow());
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->tabs().size(), 3u);
    EXPECT_EQ(container->tabs()[0].label, "Karsholt");
    EXPECT_EQ(container->tabs()[1].label, "Quorvex");
    EXPECT_EQ(container->tabs()[2].label, "Brindlewick");
    EXPECT_EQ(container->selected(), 0u);
}

TEST_F(About, PanelsAndLogos)
{
    for (Product p : { Product::Skelvane, Product::Quorvex, Product::Vostrel, Product::Karsholt, Product::Brindlewick }) {
        SCOPED_TRACE(std::string(tab_label(p)));
        auto panel = make_promo(p);
        ASSERT_TRUE(panel) << panel.error().full();
    }
    // The logos: paths only, sized as their view box, nothing fetched, no text.
    for (std::string_view svg : { skelvane_logo_svg(), quorvex_logo_svg() }) {
        EXPECT_EQ(svg.find("<text"), std::string_view::npos);
        EXPECT_EQ(svg.find("href"), std::string_view::npos);
        EXPECT_EQ(svg.find("<image"), std::string_view::npos);
    }
    EXPECT_NE(skelvane_logo_svg().find(R"(width="1000" height="1000" viewBox="0 0 1000 1000")"), std::string_view::npos);
    EXPECT_NE(quorvex_logo_svg().find(R"(width="1060" height="256" viewBox="0 0 1060 256")"), std::string_view::npos);
    // The Skelvane logo is shown at a fifth of its size: the panel is as wide as its text.
    auto skelvane = *make_skelvane_promo();
    EXPECT_LT((*skelvane.try_borrow())->get_size_constraints().min_size.height, 1000u);
}

TEST(AboutKeys, OnlyControlWIsTaken)
{
    struct Case {
        const char* name;
        int flags;
        std::uint8_t virtual_key;
        Kind answer;
    };
    const Case cases[] {
        { "Control+W down", KEY_FLAG_CONTROL | KEY_FLAG_DOWN, 0x57, Kind::Action },
        { "Control+W up alone", KEY_FLAG_CONTROL | KEY_FLAG_UP, 0x57, Kind::Handled },
        { "Control+Shift+W", KEY_FLAG_CONTROL | KEY_FLAG_SHIFT | KEY_FLAG_DOWN, 0x57, Kind::NotHandled },
        { "Option+W", KEY_FLAG_OPTION | KEY_FLAG_DOWN, 0x57, Kind::NotHandled },
        { "W", KEY_FLAG_DOWN, 0x57, Kind::NotHandled },
        { "Control+Q", KEY_FLAG_CONTROL | KEY_FLAG_DOWN, 0x51, Kind::NotHandled },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UIHandlerResponse r = handle_about_key({}, k.flags, k.virtual_key);
        EXPECT_EQ(r.kind(), k.answer);
        // With the window already gone the action does nothing and still takes the key.
        EXPECT_EQ(std::move(r).evaluate(), k.answer != Kind::NotHandled);
    }
}

} // namespace
} // namespace zqxp::xplane_ui::windows::about
