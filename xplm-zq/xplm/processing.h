// Flight loops: the owner of one host flight loop and of the data its callback works on,
// and the host's elapsed time.
//
// The host holds the address of a heap record (never the FlightLoop object, which moves)
// as the loop's reference constant. Releasing the FlightLoop destroys the host loop first
// and the data after it, so the callback never runs on released data. Scheduling is the
// caller's business; a new loop is not scheduled.
#pragma once

#include "support/barrier.h"
#include "xplm/sdk/xplm_sdk.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <variant>

namespace xplm_zq::xplm::processing {

struct Stop {
    bool operator==(const Stop&) const = default;
};
struct NextFrame {
    bool operator==(const NextFrame&) const = default;
};
struct AfterSeconds {
    float seconds = 0.0f;
    bool operator==(const AfterSeconds&) const = default;
};
struct AfterFrames {
    std::uint32_t frames = 0;
    bool operator==(const AfterFrames&) const = default;
};
using NextFlightLoop = std::variant<Stop, NextFrame, AfterSeconds, AfterFrames>;

// The value the host expects back: 0 stops calling, > 0 is seconds, < 0 that many loops.
[[nodiscard]] float to_host_interval(const NextFlightLoop& next);

enum class Phase : int { BeforeFlightModel = 0, AfterFlightModel = 1 };

[[nodiscard]] float get_elapsed_time();

template<typename T>
class FlightLoop {
public:
    // (seconds since the last call, seconds since the last flight loop, the host's loop
    // counter, the loop's data).
    using Callback = NextFlightLoop (*)(float, float, int, T&);

    [[nodiscard]] static FlightLoop create(Phase phase, Callback callback, T data)
    {
        auto record = std::make_unique<CallbackData>(CallbackData { callback, std::move(data), nullptr });
        XPLMCreateFlightLoop_t params {};
        params.structSize = sizeof(XPLMCreateFlightLoop_t);
        params.phase = static_cast<int>(phase);
        params.callbackFunc = &flight_loop_callback;
        params.refcon = record.get();
        record->id = XPLMCreateFlightLoop(&params);
        return FlightLoop(std::move(record));
    }

    FlightLoop(FlightLoop&& other) noexcept = default;
    FlightLoop& operator=(FlightLoop&& other) noexcept
    {
        if (this != &other) {
            release();
            m_record = std::move(other.m_record);
        }
        return *this;
    }
    FlightLoop(const FlightLoop&) = delete;
    FlightLoop& operator=(const FlightLoop&) = delete;
    ~FlightLoop() { release(); }

    [[nodiscard]] XPLMFlightLoopID id() const { return m_record ? m_record->id : nullptr; }
    [[nodiscard]] T& data() { return m_record->data; }

    // Asks the host to call the loop: interval < 0 in loops, > 0 in seconds, 0 unscheduled.
    void schedule(float interval, bool relative_to_now) const
    {
        XPLMScheduleFlightLoop(id(), interval, relative_to_now ? 1 : 0);
    }

private:
    struct CallbackData {
        Callback callback;
        T data;
        XPLMFlightLoopID id;
    };

    explicit FlightLoop(std::unique_ptr<CallbackData> record)
        : m_record(std::move(record))
    {
    }

    void release()
    {
        if (!m_record)
            return;
        if (m_record->id)
            XPLMDestroyFlightLoop(m_record->id);
        m_record.reset();
    }

    static float flight_loop_callback(float since_call, float since_loop, int counter, void* refcon)
    {
        // A loop that failed once is stopped (0) rather than left to fail every frame.
        return support::behind_barrier("flight loop", 0.0f, [&] {
            auto* record = static_cast<CallbackData*>(refcon);
            if (!record || !record->callback)
                return 0.0f;
            return to_host_interval(record->callback(since_call, since_loop, counter, record->data));
        });
    }

    std::unique_ptr<CallbackData> m_record;
};

} // namespace xplm_zq::xplm::processing
