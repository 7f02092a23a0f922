#include "qvxplugin/search/command_log.h"

#include <algorithm>

namespace qvxplugin::search {

void CommandLog::add(const support::Shared<RefRecord>& record, std::uint8_t phase, Instant time)
{
    m_last_event_time = time;
    m_events.push_back({ time, record, phase });

    const std::string name = record_name(record);
    const auto same_command = [&](const auto& open) { return record_name(open.first) == name; };
    const auto open = std::find_if(m_active.begin(), m_active.end(), same_command);

    if (phase == 0) {
        // A second begin while one is open opens a second action; the older stays first.
        m_actions.push_back({ time, time, std::nullopt, record, 0 });
        m_active.emplace_back(record, m_actions.size() - 1);
    } else if (phase == 1) {
        if (open != m_active.end()) {
            auto& action = m_actions[open->second];
            ++action.continue_count;
            action.last_activity = time;
        } else {
            // Held before we could see its begin (a command held when the plug-in started).
            m_actions.push_back({ time, time, std::nullopt, record, 1 });
            m_active.emplace_back(record, m_actions.size() - 1);
        }
    } else if (open != m_active.end()) {
        // The release ends every open action of the command, so none stays open forever.
        for (const auto& [open_record, index] : m_active)
            if (record_name(open_record) == name) {
                m_actions[index].end = time;
                m_actions[index].last_activity = time;
            }
        std::erase_if(m_active, same_command);
    } else {
        // An end without a begin.
        m_actions.push_back({ time, time, time, record, 0 });
    }
}

} // namespace qvxplugin::search
