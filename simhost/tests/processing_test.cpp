/*
 * Checks when the host calls flight loops and how long run_until keeps running frames. A Loop
 * record goes to the host as the refcon; run, the callback the loops share, notes its calls there
 * and answers with the value the test put in, so a test fills records, runs frames and then
 * compares frame numbers. A record has to outlive the calls of its loop, because the host is given
 * a bare pointer to it. The loop tests use a step of 0.25 s, and the RunUntil tests use the plain
 * fixture and compare frame counts, wall time and error text.
 */
#include "simhost/testing/host_test.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace simhost::testing {
namespace {

// Both the script and the record of one loop: run obeys answer and destroy, and fills frames and
// since_last. The default answer of 0 unschedules the loop after one call, so a test that wants
// more calls has to set it.
struct Loop {
    std::string name;
    std::vector<std::int64_t> frames; // the frames it was called in
    std::vector<float> since_last;
    float answer = 0;
    XPLMFlightLoopID destroy = nullptr; // destroyed from inside the callback
};
// Shared by all loops and never emptied by run, so a test that compares it clears it first.
std::string ORDER;

float run(float since_last, float, int counter, void* refcon)
{
    auto* loop = static_cast<Loop*>(refcon);
    loop->frames.push_back(counter);
    loop->since_last.push_back(since_last);
    ORDER += loop->name + " ";
    // The exchange empties the field before the destroy call, so a loop that is called again, like
    // the killer below, destroys its target once. Reading answer afterwards is still valid even if
    // the loop destroyed itself, since the record belongs to the test and not to the host.
    if (loop->destroy)
        XPLMDestroyFlightLoop(std::exchange(loop->destroy, nullptr));
    return loop->answer;
}

XPLMFlightLoopID create(Loop& loop, XPLMFlightLoopPhaseType phase = xplm_FlightLoop_Phase_BeforeFlightModel)
{
    XPLMCreateFlightLoop_t params { sizeof(XPLMCreateFlightLoop_t), phase, run, &loop };
    return XPLMCreateFlightLoop(&params);
}

class Processing : public HostTest {
protected:
    HostConfig config() override
    {
        auto c = test_config();
        // Sums of 0.25 carry no rounding error at this size, so 0.5 s is reached in frame 2 and
        // not one frame late.
        c.frame_step = 0.25f; // exact in binary: seconds schedules land on frames
        return c;
    }
};

TEST_F(Processing, ScheduleAndCallbackResultsDecideTheFrames)
{
    struct Row {
        const char* name;
        float schedule; // before frame 1, relative to now
        float answer;   // what the callback returns
        std::vector<std::int64_t> frames;
    };
    // Negative values count frames and positive ones seconds, both in schedule and in answer: -2
    // gives frames 2, 4, 6, and 0.5 s at 0.25 s a frame gives the same. A schedule of 0 makes no
    // schedule call, so that row's answer is never returned.
    const Row rows[] = {
        { "unscheduled", 0, -1, {} },
        { "next loop, then every loop", -1, -1, { 1, 2, 3, 4, 5, 6 } },
        { "next loop, then stop", -1, 0, { 1 } },
        { "minus zero stops", -1, -0.0f, { 1 } },
        { "every second loop", -2, -2, { 2, 4, 6 } },
        { "half a second", 0.5f, 0.5f, { 2, 4, 6 } },
        { "a second, then each loop", 1.0f, -1, { 4, 5, 6 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Destroys the old host before the next one is built; assigning the new one directly would
        // have both alive at once. A new host also starts its frame count again, which the
        // expected numbers rely on.
        host = nullptr;
        host = std::make_unique<Host>(config());
        Loop loop { .answer = row.answer };
        auto id = create(loop);
        ASSERT_NE(id, nullptr);
        if (row.schedule != 0)
            XPLMScheduleFlightLoop(id, row.schedule, 1);
        host->run_frames(6);
        EXPECT_EQ(loop.frames, row.frames);
        XPLMDestroyFlightLoop(id);
    }
}

TEST_F(Processing, ScheduleFromTheLastCallOrFromNow)
{
    for (int relative : { 0, 1 }) {
        SCOPED_TRACE(relative);
        host = nullptr;
        host = std::make_unique<Host>(config());
        Loop loop; // answers 0: one call, then unscheduled
        auto id = create(loop);
        XPLMScheduleFlightLoop(id, -2, 1);
        host->run_frames(4); // called in frame 2, at 0.5 s; now 1.0 s
        XPLMScheduleFlightLoop(id, 0.5f, relative);
        // Frames 5 to 7: one more than the later due frame needs, so a second, unwanted call would
        // show up as an extra entry.
        host->run_frames(3);
        // From the last call: due at 1.0 s, so the next frame; from now: due at 1.5 s.
        EXPECT_EQ(loop.frames, (std::vector<std::int64_t> { 2, relative ? 6 : 5 }));
        XPLMDestroyFlightLoop(id);
    }
}

TEST_F(Processing, PhaseZeroRunsBeforePhaseOneAndTheClockAdvances)
{
    // Created in the opposite order to the one expected, so creation order alone cannot give the
    // right result.
    Loop after { .name = "after" }, before { .name = "before" };
    auto a = create(after, xplm_FlightLoop_Phase_AfterFlightModel);
    auto b = create(before, xplm_FlightLoop_Phase_BeforeFlightModel);
    XPLMScheduleFlightLoop(a, -1, 1);
    XPLMScheduleFlightLoop(b, -1, 1);
    after.answer = before.answer = -1;
    EXPECT_EQ(XPLMGetElapsedTime(), 0.0f);
    host->run_frames(2);
    EXPECT_EQ(XPLMGetElapsedTime(), 0.5f);
    // Drops the names from the first two frames, leaving one call of each loop to compare.
    ORDER.clear();
    host->run_frames(1);
    EXPECT_EQ(ORDER, "before after ");
    EXPECT_EQ(before.since_last.back(), 0.25f);
}

TEST_F(Processing, DestroyingDuringDispatchIsSafe)
{
    Loop self, victim, killer;
    auto s = create(self);
    auto v = create(victim);
    auto k = create(killer);
    (void)v;
    self.destroy = s;   // destroys itself
    killer.destroy = v; // destroys a loop already run this frame
    for (auto id : { s, v, k })
        XPLMScheduleFlightLoop(id, -1, 1);
    // A loop that destroyed itself still returns -1 here, and that answer must not schedule it
    // again.
    self.answer = victim.answer = killer.answer = -1;
    host->run_frames(3);
    EXPECT_EQ(self.frames, (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ(victim.frames, (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ(killer.frames, (std::vector<std::int64_t> { 1, 2, 3 }));
    XPLMScheduleFlightLoop(s, -1, 1); // a destroyed id is ignored
    XPLMDestroyFlightLoop(k);
}

TEST_F(Processing, CreateChecksTheRecord)
{
    // 24 is two 4-byte ints and two 8-byte pointers, the record's size in a 64-bit build. The
    // report is announced before the call that causes it.
    expect_report("XPLMCreateFlightLoop: structSize 16, expected 24");
    Loop loop;
    XPLMCreateFlightLoop_t params { 16, 0, run, &loop };
    EXPECT_EQ(XPLMCreateFlightLoop(&params), nullptr);
    EXPECT_EQ(XPLMCreateFlightLoop(nullptr), nullptr);
    // The size is right this time, so the null callback is what gets the record refused.
    params = { sizeof params, 0, nullptr, &loop };
    EXPECT_EQ(XPLMCreateFlightLoop(&params), nullptr);
}

using RunUntil = HostTest;

TEST_F(RunUntil, RunsFramesUntilTheConditionHoldsAndSaysWhatItTook)
{
    struct Case {
        const char* name;
        std::int64_t reached_at; // the frame count the condition waits for
        Pacing pacing;
        int frames;
    };
    const Case cases[] = {
        { "already true", 0, Pacing::RealTime, 0 },
        { "paced", 5, Pacing::RealTime, 5 },
        { "unpaced", 5, Pacing::AsFastAsPossible, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one host whose count keeps growing, so each measures from its own start.
        auto start = host->frame_count();
        // The condition is tested before the first frame: with reached_at 0 it holds at once and
        // no frame runs. The limit of 10 leaves room above the 5 frames the other cases need.
        auto stats = host->run_until([&] { return host->frame_count() - start >= c.reached_at; }, 10, "frames", c.pacing);
        ASSERT_TRUE(stats) << stats.error().full();
        EXPECT_EQ(stats->frames, c.frames);
        EXPECT_EQ(host->frame_count() - start, c.frames);
        if (c.pacing == Pacing::RealTime && c.frames > 1) { // a lower bound only: sleeps never end early
            // Five paced frames have four waits between them, so four steps is the least time; the
            // factor 0.99 leaves room for clock rounding.
            EXPECT_GE(stats->wall_time.count(), (c.frames - 1) * host->config().frame_step * 0.99);
        }
    }
}

TEST_F(RunUntil, PastTheLimitFailsSayingWhatWasAwaited)
{
    auto stats = host->run_until([] { return false; }, 3, "the scan");
    ASSERT_FALSE(stats);
    // The elapsed seconds in the brackets differ from run to run, so only the text on either side
    // is compared.
    EXPECT_TRUE(stats.error().full().starts_with("waiting for the scan: not reached after 3 frames (")) << stats.error().full();
    EXPECT_TRUE(stats.error().full().ends_with(" s)")) << stats.error().full();
    EXPECT_EQ(host->frame_count(), 3);
}

TEST_F(RunUntil, WaitsForWorkOnAnotherThread)
{
    // Declared before the worker on purpose: the jthread joins in its destructor, which runs
    // first, so the thread never writes to a flag that is gone.
    std::atomic<bool> done = false;
    std::jthread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
    });
    auto stats = host->run_until([&] { return done.load(); }, 600, "the worker");
    ASSERT_TRUE(stats) << stats.error().full();
    // The worker sleeps first, so the condition is still false when waiting begins and at least
    // one frame has to run.
    EXPECT_GT(stats->frames, 0);
}

} // namespace
} // namespace simhost::testing
