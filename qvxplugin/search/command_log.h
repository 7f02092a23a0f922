// The command log: every phase of every command the catalogue knows, as it arrived, and the
// same folded into actions, one from a press to its release with the frames it was held.
//
// The catalogue owns the one log (in a `support::Shared`) and hands it weakly to every
// command record's watch, which calls `add` for each phase the host passes it; the command
// log and history windows read it. Nothing removes entries while the plug-in runs.
//
//     begin, continue, continue, end  ->  4 events, 1 action (continue_count 2, ended)
//     continue, end                   ->  1 action opened by the continue (count 1), ended
//     end                             ->  1 closed action, start == end, count 0
//     begin, begin, end               ->  2 actions, both ended by the end
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "support/shared.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qvxplugin::search {

struct CommandEventLogEntry {
    Instant time;
    support::Shared<RefRecord> record;
    std::uint8_t phase = 0; // the host's phase: 0 begin, 1 continue, 2 end
};

struct CommandActionLogEntry {
    Instant start;
    Instant last_activity;
    std::optional<Instant> end; // empty while the command is held
    support::Shared<RefRecord> record;
    // Continue phases counted (the frames it was held): 0 for an action opened by a begin or
    // made from a lone end, 1 for one first seen through a continue, +1 for each later one.
    std::uint32_t continue_count = 0;
};

class CommandLog {
public:
    explicit CommandLog(Instant created)
        : m_last_event_time(created)
    {
    }

    // Records one phase. Phases match open actions by command name, not by record.
    void add(const support::Shared<RefRecord>& record, std::uint8_t phase, Instant time);

    [[nodiscard]] const std::vector<CommandEventLogEntry>& events() const { return m_events; }
    [[nodiscard]] const std::vector<CommandActionLogEntry>& actions() const { return m_actions; }
    // The open actions: their records and indexes into `actions()`, oldest first.
    [[nodiscard]] const std::vector<std::pair<support::Shared<RefRecord>, std::size_t>>& active() const
    {
        return m_active;
    }
    // The latest event's time (the creation time before any): readers compare it to notice
    // new activity.
    [[nodiscard]] Instant last_event_time() const { return m_last_event_time; }

private:
    std::vector<CommandEventLogEntry> m_events;
    std::vector<CommandActionLogEntry> m_actions;
    std::vector<std::pair<support::Shared<RefRecord>, std::size_t>> m_active;
    Instant m_last_event_time;
};

} // namespace qvxplugin::search
