// Records made by hand, without asking the host: for tests of searches and value text,
// where only names, values and stamps matter. Their host handles are null and are never
// read.
#pragma once

#include "qvxplugin/search/lower_case.h"
#include "qvxplugin/search/ref_record.h"
#include "support/shared.h"

#include <optional>
#include <string>
#include <vector>

namespace qvxplugin::search::testing {

// With only a name given, the value is the float 0 and both stamps are empty, which stands for no
// recorded change.
inline support::Shared<RefRecord> hand_dataref(std::string name, DataRefValueData value = { 0.0f },
                                               std::optional<Instant> last_change = {},
                                               std::optional<Instant> last_big_change = {})
{
    // Made before the record, because the record's first field takes the name by move.
    std::string lower = to_lower(name);
    return support::Shared<RefRecord>::make(RefRecord {
        std::move(name), std::move(lower),
        RefValue { RefValue::Dataref { {}, 2, support::Shared<DatarefState>::make(DatarefState {
                                                   std::move(value), last_change, last_big_change }) } },
        0.0f });
}

inline support::Shared<RefRecord> hand_command(std::string name, std::optional<Instant> last_activation = {},
                                               bool active = false)
{
    std::string lower = to_lower(name);
    // Each borrow ends with its own statement, so none is open when the state moves into the
    // record.
    auto state = support::Shared<CommandState>::make();
    (*state.try_borrow_mut())->last_activation = last_activation;
    (*state.try_borrow_mut())->active = active;
    return support::Shared<RefRecord>::make(
        RefRecord { std::move(name), std::move(lower), RefValue { RefValue::Command { {}, std::move(state) } }, 0.0f });
}

// This kind holds no state, so it must not be given to stamp(), whose std::get would throw on it.
inline support::Shared<RefRecord> hand_deprecated(std::string name)
{
    std::string lower = to_lower(name);
    return support::Shared<RefRecord>::make(
        RefRecord { std::move(name), std::move(lower), RefValue { RefValue::Deprecated {} }, 0.0f });
}

// The records' names, in order.
inline std::vector<std::string> names_of(const std::vector<support::Shared<RefRecord>>& records)
{
    // Duplicates stay and nothing is sorted, so a test can compare a search's whole result, order
    // included.
    std::vector<std::string> names;
    for (const auto& r : records)
        names.push_back(record_name(r));
    return names;
}

// Sets a hand-made dataref's stamps.
inline void stamp(const support::Shared<RefRecord>& record, std::optional<Instant> last_change,
                  std::optional<Instant> last_big_change)
{
    // The record is borrowed only for reading, since the stamps live in the state behind its own
    // Shared. Both stamps are replaced, so an empty one clears what was there. Neither borrow is
    // checked, so the caller must hold no conflicting one.
    const auto r = record.try_borrow();
    auto state = std::get<RefValue::Dataref>((*r)->value.value).state.try_borrow_mut();
    (*state)->last_change = last_change;
    (*state)->last_big_change = last_big_change;
}

} // namespace qvxplugin::search::testing
