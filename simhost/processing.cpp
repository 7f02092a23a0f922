// XPLMProcessing: the simulated clock and flight loops.
#include "simhost/processing.h"

#include "simhost/context.h"
#include "simhost/registries.h"

#include <cmath>

namespace simhost {

// The key doubles as the handle: it is a counter value cast to a pointer type, not an address, and
// must not be dereferenced. The counter only goes up, so the handle of a destroyed loop finds
// nothing rather than a newer loop. The entry has no due time yet and won't run until schedule()
// gives it one.
XPLMFlightLoopID FlightLoops::create(const XPLMCreateFlightLoop_t& params, XPLMPluginID owner)
{
    auto loop = std::make_unique<FlightLoopEntry>();
    loop->owner = owner;
    loop->phase = params.phase;
    loop->callback = params.callbackFunc;
    loop->refcon = params.refcon;
    auto id = m_next++;
    m_loops.emplace(id, std::move(loop));
    return reinterpret_cast<XPLMFlightLoopID>(id);
}

void FlightLoops::destroy(XPLMFlightLoopID id)
{
    // Safe during a dispatch: the dispatch looks each loop up again after its call.
    m_loops.erase(reinterpret_cast<std::uintptr_t>(id));
}

FlightLoopEntry* FlightLoops::entry(XPLMFlightLoopID id)
{
    auto it = m_loops.find(reinterpret_cast<std::uintptr_t>(id));
    return it == m_loops.end() ? nullptr : it->second.get();
}

// Both due fields are cleared first, so at most one is ever set. With base_frame 10, an interval
// of -3 gives due frame 13; with base_time 10, an interval of 2.5 gives due time 12.5.
void FlightLoops::apply_interval(FlightLoopEntry& loop, float interval, double base_time,
                                 std::int64_t base_frame)
{
    loop.due_frame.reset();
    loop.due_time.reset();
    loop.scheduled_time = m_now;
    if (interval == 0 || std::isnan(interval)) // -0.0 included
        return;
    if (interval < 0) {
        // Rounds to whole frames but never below one: -0.4 rounds to 0 and becomes 1.
        auto frames = std::max<std::int64_t>(1, std::llround(-static_cast<double>(interval)));
        loop.due_frame = base_frame + frames;
    } else {
        loop.due_time = base_time + interval;
    }
}

void FlightLoops::schedule(XPLMFlightLoopID id, float interval, bool relative_to_now)
{
    auto* loop = entry(id);
    if (!loop)
        return;
    // A loop that has never been called has no last call to count from, so it counts from now
    // either way. Counting from an old call can give a time already past: last call at 10 s,
    // interval 1, now 15 s is due at 11 s and runs in the next frame.
    if (relative_to_now || !loop->last_call_time)
        apply_interval(*loop, interval, m_now, m_frame);
    else
        apply_interval(*loop, interval, *loop->last_call_time, loop->last_call_frame);
}

void FlightLoops::run_frame(double step)
{
    ++m_frame;
    double since_last_frame = m_now + step - m_last_frame_time;
    m_now += step;
    m_last_frame_time = m_now;
    for (auto phase : { xplm_FlightLoop_Phase_BeforeFlightModel, xplm_FlightLoop_Phase_AfterFlightModel }) {
        // The ids are copied because callbacks may add or remove loops while this runs. A loop
        // created during its own phase is first looked at next frame; one created in the first
        // phase for the second is still collected this frame.
        std::vector<std::uintptr_t> ids;
        for (const auto& [id, loop] : m_loops)
            if (loop->phase == phase)
                ids.push_back(id);
        for (auto id : ids) {
            auto it = m_loops.find(id);
            if (it == m_loops.end())
                continue; // destroyed by an earlier callback of this frame
            auto& loop = *it->second;
            // The small tolerance absorbs rounding in the summed clock: ten steps of 0.1 add up to
            // slightly less than 1.0, and a loop due at 1.0 would otherwise slip a frame.
            bool due = (loop.due_frame && m_frame >= *loop.due_frame)
                       || (loop.due_time && m_now + 1e-6 >= *loop.due_time);
            if (!due || !loop.callback)
                continue;
            double since_call = m_now - (loop.last_call_time ? *loop.last_call_time : loop.scheduled_time);
            // Copied out because the callback may destroy its own loop, after which the `loop`
            // reference dangles.
            auto callback = loop.callback;
            auto refcon = loop.refcon;
            float next = 0;
            {
                CallingPlugin calling(loop.owner);
                next = callback(static_cast<float>(since_call), static_cast<float>(since_last_frame),
                                static_cast<int>(m_frame), refcon);
            }
            it = m_loops.find(id);
            if (it == m_loops.end())
                continue; // destroyed from its own callback
            it->second->last_call_time = m_now;
            it->second->last_call_frame = m_frame;
            // The returned interval replaces whatever the callback scheduled for its own loop
            // during the call.
            apply_interval(*it->second, next, m_now, m_frame);
        }
    }
}

// Removes the loops of one owner and returns one line of text for each, in creation order.
std::vector<std::string> FlightLoops::drop_all_of(XPLMPluginID owner)
{
    std::vector<std::string> leftovers;
    for (auto it = m_loops.begin(); it != m_loops.end();) {
        if (it->second->owner == owner) {
            leftovers.push_back("a flight loop (phase " + std::to_string(it->second->phase) + ")");
            it = m_loops.erase(it);
        } else {
            ++it;
        }
    }
    return leftovers;
}

} // namespace simhost

using simhost::note_api_call;

extern "C" {

XPLM_API float XPLMGetElapsedTime(void)
{
    note_api_call(__func__);
    auto* loops = simhost::flight_loops_for(__func__);
    return loops ? static_cast<float>(loops->now()) : 0.0f;
}

XPLM_API XPLMFlightLoopID XPLMCreateFlightLoop(XPLMCreateFlightLoop_t* params)
{
    note_api_call(__func__);
    auto* loops = simhost::flight_loops_for(__func__);
    if (!loops || !params)
        return nullptr;
    // 24 bytes is the 64-bit layout: two 4-byte integers and two 8-byte pointers.
    if (params->structSize != static_cast<int>(sizeof(XPLMCreateFlightLoop_t))) {
        simhost::report("XPLMCreateFlightLoop: structSize " + std::to_string(params->structSize) + ", expected 24");
        return nullptr;
    }
    if (!params->callbackFunc || (params->phase != xplm_FlightLoop_Phase_BeforeFlightModel
                                  && params->phase != xplm_FlightLoop_Phase_AfterFlightModel))
        return nullptr;
    // The plug-in calling now becomes the owner: its callbacks run under that id, and
    // drop_all_of() finds the loop by it.
    return loops->create(*params, simhost::current_plugin());
}

XPLM_API void XPLMDestroyFlightLoop(XPLMFlightLoopID flightLoop)
{
    note_api_call(__func__);
    if (auto* loops = simhost::flight_loops_for(__func__))
        loops->destroy(flightLoop);
}

XPLM_API void XPLMScheduleFlightLoop(XPLMFlightLoopID flightLoop, float interval, int relativeToNow)
{
    note_api_call(__func__);
    if (auto* loops = simhost::flight_loops_for(__func__))
        loops->schedule(flightLoop, interval, relativeToNow != 0);
}

} // extern "C"
