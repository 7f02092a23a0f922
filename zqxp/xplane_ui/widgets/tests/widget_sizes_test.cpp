// The widgets' size and placement rules as tables, with the label sizes given directly.
#include "zqxp/xplane_ui/widgets/button.h"
#include "zqxp/xplane_ui/widgets/checkbox.h"
#include "zqxp/xplane_ui/widgets/multi_state_button.h"

#include <gtest/gtest.h>

namespace zqxp::xplane_ui::widgets {
namespace {

TEST(WidgetSizes, ButtonIsItsLabelRoundedPlusPaddingOrItsFixedMinimum)
{
    struct Case {
        const char* name;
        SizeF32 label;
        SizeU32 fixed;
        SizeU32 expected;
    };
    // The size is the label rounded, plus 18 by 15: 61.4 gives 61 + 18 = 79 and 16.4 gives 16 + 15
    // = 31. A fixed 0 sets no minimum on its axis, so { 90, 0 } changes the width alone.
    const Case cases[] = {
        { "no label", { 0, 0 }, { 0, 0 }, { 18, 15 } },
        { "rounded half away from zero", { 61.4f, 16.4f }, { 0, 0 }, { 79, 31 } },
        { "fixed width wins", { 61.4f, 16.4f }, { 90, 0 }, { 90, 31 } },
        { "halves round up", { 61.5f, 16.5f }, { 0, 0 }, { 80, 32 } },
        { "negative as 0", { -4.0f, -1.0f }, { 0, 0 }, { 18, 15 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(button_min_size(c.label, c.fixed), c.expected);
    }
}

TEST(WidgetSizes, MultiStateButtonTakesItsWidestLabel)
{
    // Labels 40.4 and 57.5 wide: the widest rounds to 58.
    const std::uint32_t widest = std::max(round_to_u32(40.4f), round_to_u32(57.5f));
    EXPECT_EQ(widest, 58u);
    EXPECT_EQ(multi_state_min_size(widest, 16.4f, {}), (SizeU32 { 76, 31 }));
    EXPECT_EQ(multi_state_min_size(widest, 16.4f, { 90, 0 }), (SizeU32 { 90, 31 }));
    // 14.5 rounds to 15 and 15 + 15 = 30; rounding halves to even would give 14, and so 29.
    EXPECT_EQ(multi_state_min_size(widest, 14.5f, {}).height, 30u);
}

TEST(WidgetSizes, CheckboxBoxSitsCentredBesideItsLabel)
{
    // The width is rounded up here, unlike a button's: 100.2 becomes 101, and 101 + 31 = 132. The
    // height is the label's or 26, whichever is larger.
    EXPECT_EQ(checkbox_min_size({ 100.2f, 14.4f }), (SizeU32 { 132, 26 }));
    EXPECT_EQ(checkbox_min_size({ 0, 0 }), (SizeU32 { 31, 26 }));
    EXPECT_EQ(checkbox_min_size({ 10, 30.6f }).height, 31u);

    struct Case {
        RectI32 bounds;
        RectI32 box;
    };
    // With S = top + bottom, the box runs from S/2 + 8 down to S/2 - 8. S = 27 gives 21.5 and 5.5,
    // cut to 21 and 5; S = -15 gives 0.5 and -15.5, cut to 0 and -15, where rounding down would
    // give -16.
    const Case cases[] = {
        { { 10, 40, 142, 14 }, { 15, 35, 31, 19 } }, // S = 54
        { { 0, 27, 50, 0 }, { 5, 21, 21, 5 } },      // S = 27: halves truncated
        { { 0, 5, 50, -20 }, { 5, 0, 21, -15 } },    // S = -15: toward zero, not down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bounds.top + c.bounds.bottom);
        EXPECT_EQ(checkbox_box(c.bounds), c.box);
    }
}

} // namespace
} // namespace zqxp::xplane_ui::widgets
