// Duration texts in both languages and the reference colours in both palettes.
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/ui/duration_text.h"
#include "qvxplugin/ui/ref_color.h"
#include "simhost/testing/host_test.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace qvxplugin::ui {
namespace {

using namespace std::chrono_literals;
using search::testing::hand_command;
using search::testing::hand_dataref;
using search::testing::hand_deprecated;
using Withheld = search::DataRefValueData::Ignored;

// The rows run against a single instant, so each age is exact and independent of how long the test
// takes. The word for now belongs to a Since value with no positive elapsed time; 40 ms already
// reads as a duration, and so does a Fixed zero.
TEST(DurationText, SecondsWithOneDecimalNowAndNeverInBothLanguages)
{
    // This instant both builds the Since values and is passed as the clock. A second reading of
    // the clock would turn the "since now" row into a small positive age and its text into "0.0s".
    const Instant now = Clock::now();
    struct Row {
        const char* name;
        DurationValue value;
        const char* lang;
        const char* text;
    };
    // The figure is rounded to the nearest tenth, not cut: 0.06 s becomes 0.1 and 75.36 s becomes
    // 75.4, while 0.04 s becomes 0.0. The unit stays seconds at any size, so 3600 s gives
    // "3600.0s".
    const Row rows[] = {
        { "since now", DurationValue::Since { now }, "en", "now" },
        { "since a later instant", DurationValue::Since { now + 1s }, "en", "now" },
        { "since 0.04 s", DurationValue::Since { now - 40ms }, "en", "0.0s" },
        { "since 0.06 s", DurationValue::Since { now - 60ms }, "en", "0.1s" },
        { "since 75.36 s", DurationValue::Since { now - 75360ms }, "en", "75.4s" },
        { "fixed zero is a duration, not now", DurationValue::Fixed { 0ns }, "en", "0.0s" },
        { "fixed 2.04 s", DurationValue::Fixed { 2040ms }, "en", "2.0s" },
        { "fixed an hour, no larger unit", DurationValue::Fixed { 3600s }, "en", "3600.0s" },
        { "never", DurationValue::Never {}, "en", "never" },
        { "now in Spanish", DurationValue::Since { now }, "es", "ahora" },
        { "never in Spanish", DurationValue::Never {}, "es", "nunca" },
        { "seconds in Spanish", DurationValue::Fixed { 75360ms }, "es", "75.4s" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(duration_text(row.value, now, row.lang), row.text);
    }
}

// The widget takes no language argument, unlike duration_text, so it is tested on a host set to
// Spanish, where a fixed English text would show up at once.
class DurationWidget : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        // The host comes up before the fonts are built, and TearDown undoes the two in reverse.
        HostTest::SetUp();
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
    }
    void TearDown() override
    {
        zqxp::font::release_fonts();
        HostTest::TearDown();
    }
    simhost::HostConfig config() override
    {
        auto c = simhost::testing::test_config();
        c.language = xplm_Language_Spanish;
        return c;
    }
    // As a member it exists before SetUp builds the fonts and outlives TearDown, so it covers the
    // whole life of the fonts.
    zqxp::testing::GlRecorder gl;
};

TEST_F(DurationWidget, RendersOnlyWhenTheValueChangesAndFollowsTheClockWhenSince)
{
    auto widget = DurationTextWidget::create(DurationValue::Never {});
    EXPECT_EQ(widget.text().text(), "nunca") << "the host's language";
    // Settles the layout after creation, so that the has_layout_changed checks below report only
    // what the later calls did.
    widget.recompute_layout();

    widget.set_duration(DurationValue::Never {});
    EXPECT_FALSE(widget.has_layout_changed()) << "the held value: nothing";
    widget.update({});
    EXPECT_FALSE(widget.has_layout_changed()) << "Never does not follow the clock";

    // The widget reads the clock itself, a little after this line. The text still holds, since
    // 75.36 s plus the delay rounds to 75.4 until the age reaches 75.45 s, which leaves about 90
    // ms.
    const Instant long_ago = Clock::now() - 75360ms;
    widget.set_duration(DurationValue::Since { long_ago });
    EXPECT_EQ(widget.text().text(), "75.4s");
    EXPECT_TRUE(widget.has_layout_changed());

    widget.set_duration(DurationValue::Fixed { 2040ms });
    EXPECT_EQ(widget.text().text(), "2.0s");
    // Clears the change left by the new text; the update after it must then find nothing to
    // render, because a Fixed value does not move with the clock.
    widget.recompute_layout();
    widget.update({});
    EXPECT_FALSE(widget.has_layout_changed());
    EXPECT_FALSE(widget.accepts_keyboard_focus());
}

// A record made at `now` minus the given ages (none: never).
using Age = std::optional<std::chrono::milliseconds>;

// The test is for presence, not for size: an age of 0 ms gives a stamp equal to `now`, while an
// empty age gives no stamp at all.
std::optional<Instant> ago(Instant now, Age age)
{
    return age ? std::optional<Instant>(now - *age) : std::nullopt;
}

// Turns a 0 to 255 colour into the 0 to 1 range of RefColor; for example 86 becomes 86 / 255 =
// 0.3373.
RefColor by_bytes(int r, int g, int b) { return { r / 255.0f, g / 255.0f, b / 255.0f }; }

// Each record is coloured in both palettes at one fixed instant. A stamp has full effect at age
// zero, half at 5 s and none from 10 s on.
TEST(RefColor, FadesAndPalettes)
{
    const Instant now = Clock::now();
    using Make = std::function<support::Shared<search::RefRecord>()>;
    // The inner lambda must copy the ages: they are parameters of the outer call and are gone when
    // a row later runs its record().
    auto dataref = [&](Age change, Age big) {
        return Make([=] { return hand_dataref("sim/x", { 1.0f }, ago(now, change), ago(now, big)); });
    };
    auto command = [&](Age active) { return Make([=] { return hand_command("sim/c", ago(now, active)); }); };
    // Both stamps are set to `now`, which would give the full big-change colour if the stamps
    // counted before the withheld state.
    const Make withheld = [&] { return hand_dataref("sim/w", { Withheld {} }, now, now); };
    const Make deprecated = [] { return hand_deprecated("sim/d"); };
    struct Row {
        const char* name;
        Make record;
        RefColor normal;
        RefColor reduced;
    };
    const RefColor white { 1.0f, 1.0f, 1.0f };
    // At 5 s a plain change is halfway to white: red goes from 0.2 to (0.2 + 1.0) / 2 = 0.6. A big
    // change fades towards the plain change's colour of the same age, not towards white: (0.9 +
    // 0.6) / 2 = 0.75. Commands fade to a resting colour of their own, so in the reduced palette
    // red is (213 + 240) / 2 / 255 = 0.8882.
    const Row rows[] = {
        { "changed now", dataref(0ms, {}), { 0.2f, 1.0f, 1.0f }, by_bytes(86, 180, 233) },
        { "changed 5 s ago", dataref(5s, {}), { 0.6f, 1.0f, 1.0f }, { 0.6686f, 0.8529f, 0.9569f } },
        { "changed 10 s ago", dataref(10s, 10s), white, white },
        { "changed 30 s ago", dataref(30s, 30s), white, white },
        { "never changed", dataref({}, {}), white, white },
        { "big change now", dataref(0ms, 0ms), { 0.9f, 0.4f, 1.0f }, by_bytes(0, 114, 178) },
        { "big change 5 s ago", dataref(5s, 5s), { 0.75f, 0.7f, 1.0f }, { 0.3343f, 0.6500f, 0.8275f } },
        { "withheld, though stamped", withheld, { 1.0f, 0.3f, 0.3f }, by_bytes(204, 121, 167) },
        { "deprecated", deprecated, { 1.0f, 0.3f, 0.3f }, { 0.8f, 0.4745f, 0.6549f } },
        { "command active now", command(0ms), { 1.0f, 1.0f, 0.0f }, by_bytes(213, 94, 0) },
        { "command active 5 s ago", command(5s), { 0.5f, 1.0f, 0.0f }, { 0.8882f, 0.6314f, 0.1294f } },
        { "command active 20 s ago", command(20s), { 0.0f, 1.0f, 0.0f }, by_bytes(240, 228, 66) },
        { "command never active", command({}), { 0.0f, 1.0f, 0.0f }, by_bytes(240, 228, 66) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto record = row.record();
        // The borrow is kept for both palettes, since ref_color reads the record through it.
        auto r = *record.try_borrow();
        for (bool reduce : { false, true }) {
            SCOPED_TRACE(reduce ? "reduced" : "normal");
            const RefColor expected = reduce ? row.reduced : row.normal;
            const RefColor got = ref_color(*r, reduce, now);
            // The reduced colours in the table are rounded to four decimals, so an exact
            // comparison would fail.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], expected[c], 1e-4) << "channel " << c;
        }
    }
    // A negative age has to stop at 1; a larger factor would push the colour past its
    // full-strength value.
    EXPECT_EQ(fade(now + 1s, now), 1.0f) << "an instant after the clock counts as now";
}

} // namespace
} // namespace qvxplugin::ui
