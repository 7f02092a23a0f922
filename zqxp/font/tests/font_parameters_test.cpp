// Reading the font parameters from the host's "Miscellaneous.prf", and the sizes they give.
#include "zqxp/font/fonts.h"
#include "zqxp/tests/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zqxp::font {
namespace {

using testing::LogCapture;

// Values between two classes go to the higher one, as 1.25 does to 150 and 1.75 to 200, and 0.5 is
// raised to 100. Above 2 the read still succeeds, but the class is Unknown.
TEST(FontParameters, PixelMultiplierClasses)
{
    struct Case {
        const char* text;
        ScaleFactor expected;
    };
    const Case cases[] = {
        { "", ScaleFactor::Scale200 }, // no line: the default
        { "pixel_multiplier 1.0", ScaleFactor::Scale100 },
        { "pixel_multiplier 1.25", ScaleFactor::Scale150 },
        { "pixel_multiplier 1.5", ScaleFactor::Scale150 },
        { "pixel_multiplier 1.75", ScaleFactor::Scale200 },
        { "pixel_multiplier 0.5", ScaleFactor::Scale100 },
        { "pixel_multiplier 2.5", ScaleFactor::Unknown },
        { "pixel_multiplier 1.0\r\nother 3\r\npixel_multiplier 1.5\r\n", ScaleFactor::Scale150 }, // the last wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto params = parse_font_parameters(c.text);
        // The streamed message is evaluated only when the assertion fails, so `error()` is never
        // asked of a successful result.
        ASSERT_TRUE(params) << params.error().full();
        EXPECT_EQ(params->scale_factor, c.expected);
    }
}

TEST(FontParameters, FontScaleGivesRoundedSizes)
{
    auto params = parse_font_parameters("something 1\nfont_scale 1.25\n");
    ASSERT_TRUE(params);
    EXPECT_EQ(params->font_scale, 1.25f);
    EXPECT_EQ(font_pixels(FontSize::Large, params->font_scale), 21.0f);
    EXPECT_EQ(font_pixels(FontSize::Main, params->font_scale), 18.0f); // 17.5 rounds up
    EXPECT_EQ(font_pixels(FontSize::Small, params->font_scale), 15.0f);
    // Without a font_scale line the scale is 1.
    EXPECT_EQ(parse_font_parameters("")->font_scale, 1.0f);
}

TEST(FontParameters, UnreadableValuesFailTheRead)
{
    // One blank separates name and value, so a second blank becomes part of the value and makes it
    // unreadable. A bad last line fails the read even after a good one, and a name followed by a
    // blank and nothing else counts as an unreadable value.
    for (const char* text : { "font_scale big", "font_scale  1.25", "pixel_multiplier 2x", "font_scale 1.0\nfont_scale " }) {
        SCOPED_TRACE(text);
        auto params = parse_font_parameters(text);
        ASSERT_FALSE(params);
        EXPECT_NE(params.error().full().find("invalid float literal"), std::string::npos) << params.error().full();
    }
}

TEST(FontParameters, OutOfRangeFontScalesAreHeldOrRefusedWithAWarning)
{
    struct Case {
        const char* text;
        float expected;
        const char* warning;
    };
    // Positive finite values are held to the nearest limit, so 0.1 gives 0.5 and 1e30 gives 4.
    // Zero, negative, nan and inf are ignored and leave the default 1, even though inf is above
    // the upper limit.
    const Case cases[] = {
        { "font_scale 10", 4.0f, "font_scale 10 is outside 0.5 to 4; using 4" },
        { "font_scale 0.1", 0.5f, "font_scale 0.1 is outside 0.5 to 4; using 0.5" },
        { "font_scale 0", 1.0f, "Ignoring font_scale 0: it must be a positive number" },
        { "font_scale -2", 1.0f, "Ignoring font_scale -2" },
        { "font_scale nan", 1.0f, "Ignoring font_scale nan" },
        { "font_scale inf", 1.0f, "Ignoring font_scale inf" },
        { "font_scale 1e30", 4.0f, "font_scale 1e+30 is outside 0.5 to 4; using 4" },
        // No blank, so no value: the line is skipped, the default stays.
        { "font_scale", 1.0f, "Ignoring the line \"font_scale\" of Miscellaneous.prf: it has no value" },
        { "pixel_multiplier", 1.0f, "Ignoring the line \"pixel_multiplier\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh capture for each case, so the count of 1 covers this case's warning alone.
        LogCapture log;
        auto params = parse_font_parameters(c.text);
        ASSERT_TRUE(params) << params.error().full();
        EXPECT_EQ(params->font_scale, c.expected);
        // The expected texts may be only the start of a warning, and numbers appear as the log
        // formats them: 1e30 is written 1e+30.
        EXPECT_EQ(log.count(std::string("WARN - ") + c.warning), 1) << (log.all().empty() ? "" : log.all()[0]);
    }
}

} // namespace
} // namespace zqxp::font
