/*
 * Runs the particle-system and sound-file scanners on small files written to the test's own folder
 * and compares the result with lists written out by hand. Two embedded texts are the well-formed
 * input; changing their version line turns the same text into input for the fallback. There the
 * expected names come from the byte scanner run over the same text, so the test pins down which
 * path was taken and not what the byte scanner finds. Where the log matters, a capture is opened
 * before the scan.
 */
#include "qvxscan/scan/pss.h"
#include "qvxscan/scan/snd.h"
#include "qvxscan/tests/scan_test_support.h"

#include <gtest/gtest.h>

using namespace qvxscan::scan;
using qvxscan::testing::LogCapture;
using qvxscan::testing::write_file;
using support::log::Level;

namespace {

// The last DATAREFS block stands outside the emitter, so its name is expected without one.
// wind_speed_kt carries two indices to show that just the last is removed.
constexpr std::string_view SMOKE = R"(A
1000
PARTICLE_SYSTEM
EMITTER
NAME smoke
EMIT_MODE STREAM
SUB_EMITTER
PARTICLE_TYPE 0
END_SUB_EMITTER
DATAREFS 2
DREF sim/flightmodel2/engines/engine_is_burning_fuel[1]
DREF sim/weather/wind_speed_kt[0][1]
END_EMITTER
DATAREFS 1
DREF sim/time/total_running_time_sec
END_PARTICLE_SYSTEM
)";

// One attachment yields three references, all under its event name. The "[0]" in the condition and
// the "[1]" on the second command put the two index rules side by side.
constexpr std::string_view ENGINE = R"(A
1000
ACF_SOUNDS
BEGIN_SOUND_ATTACHMENT
EVENT_NAME /engine/start
EVENT_START_COND sim/flightmodel2/engines/starter_is_running[0] == 1
EVENT_CMND_DOWN sim/starters/engage_starter_1
EVENT_CMND_UP sim/starters/engage_starter[1]
END_SOUND_ATTACHMENT
)";

// Turns the first "1000", the version line, into "900". The text must contain it: otherwise find
// gives npos and replace throws std::out_of_range.
std::string damaged(std::string_view text)
{
    std::string out(text);
    out.replace(out.find("1000"), 4, "900");
    return out;
}

} // namespace

// Names lose one array index, as object-file names do, so that they match the simulator's.
TEST(PssScan, EmittersThenTheFileList)
{
    LogCapture log;
    const auto refs = pss::scan_pss_file_for_dataref_strings(write_file("smoke.pss", SMOKE));
    ASSERT_TRUE(refs) << refs.error().full();
    const std::vector<pss::PssRef> expected {
        { "sim/flightmodel2/engines/engine_is_burning_fuel", "smoke" },
        { "sim/weather/wind_speed_kt[0]", "smoke" },
        { "sim/time/total_running_time_sec", std::nullopt },
    };
    EXPECT_EQ(*refs, expected);
    // An empty log shows that the names came from the parser and not from the fallback, which
    // would have logged a line.
    EXPECT_TRUE(log.lines().empty());
}

// A condition's dataref loses its array index; a command keeps whatever it ends in.
TEST(SndScan, AttachmentsAndTheirNames)
{
    const auto scan = snd::scan_snd_file_for_dataref_strings(write_file("engine.snd", ENGINE));
    ASSERT_TRUE(scan) << scan.error().full();
    const std::vector<snd::SndRef> expected {
        { "/engine/start", "sim/flightmodel2/engines/starter_is_running" },
        { "/engine/start", "sim/starters/engage_starter_1" },
        { "/engine/start", "sim/starters/engage_starter[1]" },
    };
    EXPECT_EQ(*scan, snd::SndScan { snd::SndScan::Parsed { expected } });
}

// A file that does not parse, or is not UTF-8 text, gives the binary scan's names after a
// WARN line with its kind; a particle-system file's come without an emitter.
TEST(PssSndScan, FallBacks)
{
    // The first text fails on its version. The second keeps the version but adds byte E9, which in
    // UTF-8 must be followed by continuation bytes, and "t" is none.
    for (const std::string& pss_text : { damaged(SMOKE), std::string(SMOKE) + "# \xE9t\xE9\n" }) {
        const auto path = write_file("smoke.pss", pss_text);
        LogCapture log;
        const auto refs = pss::scan_pss_file_for_dataref_strings(path);
        ASSERT_TRUE(refs) << refs.error().full();
        std::vector<pss::PssRef> expected;
        for (const auto& name : file::scan_bytes_for_dataref_strings(pss_text))
            expected.push_back({ name, std::nullopt });
        EXPECT_EQ(*refs, expected);
        // An ASSERT, because the lines below index element 0.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].target, "qvxscan::scan::pss");
        EXPECT_TRUE(log.lines()[0].message.starts_with("Failed to parse PSS file " + path.string() + ": "));
        EXPECT_TRUE(log.lines()[0].message.ends_with(". Falling back to scanning."));
    }
    const std::string snd_text = damaged(ENGINE);
    const auto path = write_file("engine.snd", snd_text);
    // The loop's captures have ended by now. Two alive at once would share, and clear, one buffer.
    LogCapture log;
    const auto scan = snd::scan_snd_file_for_dataref_strings(path);
    ASSERT_TRUE(scan) << scan.error().full();
    EXPECT_EQ(*scan, snd::SndScan { snd::SndScan::FellBack { file::scan_bytes_for_dataref_strings(snd_text) } });
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, Level::Warn);
    EXPECT_EQ(log.lines()[0].target, "qvxscan::scan::snd");
    EXPECT_TRUE(log.lines()[0].message.starts_with("Failed to parse SND file " + path.string() + ": Error parsing file:\n"));
}
