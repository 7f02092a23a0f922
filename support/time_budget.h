// A share of the main thread's time for work done in many small steps, such as taking names
// into the catalogue: the work asks `spent()` once per step and stops when it says so, to go
// on in a later frame.
//
// Reading the clock costs about as much as one cheap step, so it is read only at every
// `check_every`-th question; the work may run past the end by that many steps at most.
//
//     support::TimeBudget budget(std::chrono::milliseconds(4));
//     while (next < names.size() && !budget.spent())
//         take_in(names[next++]);
//
// An unlimited budget is never spent and never reads the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace support {

class TimeBudget {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimeBudget(Clock::duration length, std::uint32_t check_every = 256)
        : m_end(Clock::now() + length)
        , m_check_every(check_every == 0 ? 1 : check_every)
    {
    }

    [[nodiscard]] static TimeBudget unlimited() { return TimeBudget(); }

    // True once the time is up; it stays true from then on.
    [[nodiscard]] bool spent()
    {
        if (m_spent)
            return true;
        if (!m_end || ++m_steps < m_check_every)
            return false;
        m_steps = 0;
        m_spent = Clock::now() >= *m_end;
        return m_spent;
    }

private:
    TimeBudget() = default;

    std::optional<Clock::time_point> m_end; // none: unlimited
    std::uint32_t m_check_every = 1;
    std::uint32_t m_steps = 0;
    bool m_spent = false;
};

} // namespace support
