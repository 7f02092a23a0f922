// Flight loops and the simulated clock.
//
// A loop starts unscheduled. A schedule (or the result of its callback) of 0 unschedules it,
// a negative n makes it due n frames on, a positive s due s seconds on; `relativeToNow` 0
// counts from the loop's last call instead of from now. Each frame runs the due loops of
// phase 0, then those of phase 1, each rescheduled from its result. Loops may be created
// and destroyed from inside any callback, their own included.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace simhost {

struct FlightLoopEntry {
    XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
    XPLMFlightLoopPhaseType phase = xplm_FlightLoop_Phase_BeforeFlightModel;
    XPLMFlightLoop_f callback = nullptr;
    void* refcon = nullptr;
    std::optional<std::int64_t> due_frame;
    std::optional<double> due_time;
    std::optional<double> last_call_time;
    std::int64_t last_call_frame = 0;
    double scheduled_time = 0; // when it was last scheduled: the first call's elapsed time
};

class FlightLoops {
public:
    static constexpr std::uintptr_t HANDLE_BASE = 0x53000000;

    XPLMFlightLoopID create(const XPLMCreateFlightLoop_t& params, XPLMPluginID owner);
    void destroy(XPLMFlightLoopID id);
    void schedule(XPLMFlightLoopID id, float interval, bool relative_to_now);
    [[nodiscard]] FlightLoopEntry* entry(XPLMFlightLoopID id);

    // Advances the clock by one frame and runs what is due.
    void run_frame(double step);
    [[nodiscard]] double now() const { return m_now; }
    [[nodiscard]] std::int64_t frame() const { return m_frame; }

    std::vector<std::string> drop_all_of(XPLMPluginID owner);

private:
    void apply_interval(FlightLoopEntry& loop, float interval, double base_time, std::int64_t base_frame);
    std::map<std::uintptr_t, std::unique_ptr<FlightLoopEntry>> m_loops; // creation order
    std::uintptr_t m_next = HANDLE_BASE;
    double m_now = 0;
    double m_last_frame_time = 0;
    std::int64_t m_frame = 0;
};

} // namespace simhost
