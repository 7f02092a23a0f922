// A live result set: the records of the catalogue that pass one search, sorted in the
// catalogue order, at most one per name.
//
// It is built once over all records (`create`) and then kept current by the catalogue while
// its owner holds it: the owner appends a weak handle to the catalogue's live searches
// (`RefRecords::track_search`), and every `RefRecords::update_search` offers it the records
// added or changed since. Under a change filter records also leave: one whose stamp has
// grown ten seconds old is dropped at the next update. Every change of the set moves
// `last_results_change`, which the windows compare to know when to merge.
//
//     auto results = SearchResults::create(params, catalogue.record_list());
//     catalogue.track_search(results);   // or use it once and drop it (search requests)
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/search/search_params.h"
#include "support/shared.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace qvxplugin::search {

class RecordList;

class SearchResults {
public:
    // The records of `records` that pass, sorted; of two records of one name (a dataref and
    // a command) the first in `records` that passes is kept. Filters, sorts and merges once.
    [[nodiscard]] static support::Shared<SearchResults> create(SearchParams params,
                                                               std::span<const support::Shared<RefRecord>> records);
    // The same over a record list's records, the same set; faster, as it reads the names
    // from the list.
    [[nodiscard]] static support::Shared<SearchResults> create(SearchParams params, const RecordList& list);
    // The same over records written out in place (`{}` among them).
    [[nodiscard]] static support::Shared<SearchResults>
    create(SearchParams params, std::initializer_list<support::Shared<RefRecord>> records)
    {
        return create(std::move(params), std::span(records.begin(), records.size()));
    }

    [[nodiscard]] const SearchParams& params() const { return m_params; }
    [[nodiscard]] const std::vector<support::Shared<RefRecord>>& results() const { return m_results; }
    // The last time records were added or removed; empty for a set that has always been
    // empty.
    [[nodiscard]] std::optional<Instant> last_results_change() const { return m_last_results_change; }

    // Removes the record of that name, if there; moves `last_results_change` either way.
    void remove_ref(const support::Shared<RefRecord>& record);

    // For the catalogue's update: takes in the candidates that pass and are not there yet
    // (the first of one name wins, then the record already there), and, under a change
    // filter, drops the records whose stamps are no longer recent. Moves
    // `last_results_change` when the set changed.
    void update(std::span<const support::Shared<RefRecord>> candidates, Instant now);

private:
    struct Expiry {
        Instant stamp;
        support::Shared<RefRecord> record;
    };
    // The heap order: the earliest stamp on top.
    static bool later(const Expiry& a, const Expiry& b) { return a.stamp > b.stamp; }
    explicit SearchResults(SearchParams params)
        : m_params(std::move(params))
    {
    }
    // The set of the candidates that passed, sorted (`create`'s end).
    template<typename Candidates>
    [[nodiscard]] static support::Shared<SearchResults> make(SearchResults set, const Candidates& passed,
                                                             Instant now);
    void watch_expiry(Instant stamp, const support::Shared<RefRecord>& record);
    // Drops the records whose stamps are no longer recent; true when one went.
    [[nodiscard]] bool expire(Instant now);

    SearchParams m_params;
    std::vector<support::Shared<RefRecord>> m_results;
    std::optional<Instant> m_last_results_change;
    // Under a change filter: one entry per record in the set, a min-heap by the stamp it was
    // last known by, so only the records whose time may be up are looked at again.
    std::vector<Expiry> m_expiry;
};

} // namespace qvxplugin::search
