#include "qvxplugin/search/search_results.h"

#include "qvxplugin/search/record_list.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <cstring>

namespace qvxplugin::search {

namespace {

// The first PREFIX bytes of a record's lower-case name (zeros past its end) as numbers that
// compare as the bytes do.
constexpr std::size_t PREFIX = 24;
struct SortPrefix {
    std::uint64_t words[PREFIX / 8];
    friend auto operator<=>(const SortPrefix&, const SortPrefix&) = default;
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// From a lower-case name, or from an ASCII name with `fold` (its lower case is its bytes
// with the capitals made small).
SortPrefix sort_prefix(std::string_view lower, bool fold)
{
    unsigned char bytes[PREFIX] = {};
    const std::size_t n = std::min(PREFIX, lower.size());
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(fold ? ascii_lower(lower[i]) : lower[i]);
    SortPrefix prefix {};
    for (std::size_t i = 0; i < PREFIX; ++i)
        prefix.words[i / 8] = prefix.words[i / 8] << 8 | bytes[i];
    return prefix;
}

// PERF: taken from the name itself when its first bytes are ASCII (it has just been read;
// the lower-case name begins with the same bytes in small letters).
SortPrefix sort_prefix(const RefRecord& record)
{
    const std::string_view name = record.name;
    const std::size_t n = std::min(PREFIX, name.size());
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return sort_prefix(record.name_lower, false);
    return sort_prefix(name.substr(0, n), true);
}

// What a candidate is sorted by: its name and its lower-case name, which for an ASCII name
// may be the name itself read with the capitals made small (`fold`).
struct SortNames {
    std::string_view name;
    std::string_view lower;
    bool fold;
};

// Eight ASCII bytes with their capitals made small: a byte gains 0x20 when adding 0x3f sets
// its high bit ('A' and above) and adding 0x25 does not (not above 'Z'). No sum carries into
// the next byte, as every byte is below 0x80.
std::uint64_t ascii_lower8(std::uint64_t x)
{
    const std::uint64_t from_a = x + 0x3f3f3f3f3f3f3f3full;
    const std::uint64_t past_z = x + 0x2525252525252525ull;
    return x | ((from_a & ~past_z & 0x8080808080808080ull) >> 2);
}

// The lower-case names compared by unsigned bytes, as the catalogue order does, from byte
// `from` on (the bytes before it are known to be equal).
int compare_lower(const SortNames& a, const SortNames& b, std::size_t from)
{
    if (!a.fold && !b.fold)
        return a.lower.compare(b.lower);
    const std::size_t n = std::min(a.lower.size(), b.lower.size());
    std::size_t k = std::min(from, n);
    if (a.fold && b.fold) {
        // PERF: eight bytes at a time; the ties of a sort are long shared paths.
        for (; k + 8 <= n; k += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a.lower.data() + k, 8);
            std::memcpy(&y, b.lower.data() + k, 8);
            x = ascii_lower8(x);
            y = ascii_lower8(y);
            if (x != y)
                return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
        }
    }
    for (; k < n; ++k) {
        const auto x = static_cast<unsigned char>(a.fold ? ascii_lower(a.lower[k]) : a.lower[k]);
        const auto y = static_cast<unsigned char>(b.fold ? ascii_lower(b.lower[k]) : b.lower[k]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.lower.size() < b.lower.size() ? -1 : a.lower.size() > b.lower.size() ? 1 : 0;
}

// Candidates that passed, with what they are sorted by. Their names are views: of the
// records they hold, or of a record list that outlives the sort and merge.
struct Passed {
    // The borrowed records: one per candidate when they come from `filter_all` (the merge
    // compares them), else just those whose names are viewed in them.
    std::vector<support::Ref<RefRecord>> held;
    std::vector<const support::Shared<RefRecord>*> handles;
    std::vector<std::optional<Instant>> stamps;
    std::vector<SortPrefix> prefixes;
    std::vector<SortNames> names;

    void reserve(std::size_t n)
    {
        held.reserve(n);
        handles.reserve(n);
        stamps.reserve(n);
        prefixes.reserve(n);
        names.reserve(n);
    }

    void add(support::Ref<RefRecord> record, const support::Shared<RefRecord>& handle, std::optional<Instant> stamp)
    {
        prefixes.push_back(sort_prefix(*record));
        names.push_back(SortNames { record->name, record->name_lower, false });
        held.push_back(std::move(record));
        handles.push_back(&handle);
        stamps.push_back(stamp);
    }

    void add_ascii(std::string_view name, const support::Shared<RefRecord>& handle)
    {
        prefixes.push_back(sort_prefix(name, true));
        names.push_back(SortNames { name, name, true });
        handles.push_back(&handle);
        stamps.emplace_back();
    }

    // The order of the candidates in the catalogue order; of equal names only the first (in
    // the order they were offered) is kept.
    [[nodiscard]] std::vector<std::size_t> sorted_unique() const
    {
        // Sorted by the lower-case names, ties by the names and then by the offering order.
        // PERF: most comparisons are decided by the prefixes, so that the sort reads the
        // names themselves only for ties (catalogue_bench).
        struct Key {
            SortPrefix prefix;
            const SortNames* names;
            std::size_t index;
        };
        std::vector<Key> keys;
        keys.reserve(handles.size());
        for (std::size_t i = 0; i < handles.size(); ++i)
            keys.push_back(Key { prefixes[i], &names[i], i });
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (const auto c = a.prefix <=> b.prefix; c != 0)
                return c < 0;
            // Equal prefixes: the lower-case names agree up to the shorter one's end or
            // beyond the prefix.
            const std::size_t from = std::min({ PREFIX, a.names->lower.size(), b.names->lower.size() });
            if (const int c = compare_lower(*a.names, *b.names, from); c != 0)
                return c < 0;
            if (const int c = a.names->name.compare(b.names->name); c != 0)
                return c < 0;
            return a.index < b.index;
        });
        std::vector<std::size_t> order;
        order.reserve(keys.size());
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (k == 0 || keys[k].prefix != keys[k - 1].prefix || keys[k].names->name != keys[k - 1].names->name)
                order.push_back(keys[k].index);
        return order;
    }
};

// PERF: the records and their names lie all over the heap, and a search is a chain of
// loads: the handle, the record's cell, the name's bytes. The walk fetches the cells
// CELL_AHEAD records ahead, borrows each record NAME_AHEAD records ahead and fetches its
// names then, so that the record being tested finds both in the cache (catalogue_bench).
constexpr std::size_t CELL_AHEAD = 32;
constexpr std::size_t NAME_AHEAD = 16;

void prefetch_cell(const support::Shared<RefRecord>& handle)
{
    // The borrow count, then the record: its two names' pointers and sizes may lie in the
    // next line.
    const char* cell = static_cast<const char*>(handle.identity());
    __builtin_prefetch(cell);
    __builtin_prefetch(cell + 2 * sizeof(std::string) + 16);
}

// Which of a record's names the terms read.
struct NamesRead {
    bool name = false;
    bool lower = false;
};

NamesRead names_read(const SearchParams& params)
{
    NamesRead read;
    for (const auto* terms : { &params.include, &params.exclude })
        for (const auto& term : *terms)
            (term->reads_lower_case_name() ? read.lower : read.name) = true;
    return read;
}

// Offers each record to the search once: the ones that pass, borrowed, with their stamps.
Passed filter_all(const SearchParams& params, std::span<const support::Shared<RefRecord>> records, Instant now,
                  std::size_t expected)
{
    Passed passed;
    passed.reserve(expected);
    const bool by_stamp = params.change_filter != ChangeFilterType::All;
    const NamesRead read = names_read(params);
    // The records borrowed ahead, record i at i % NAME_AHEAD (empty for a record that could
    // not be borrowed, which never happens: records are not borrowed exclusively).
    std::array<std::optional<support::Ref<RefRecord>>, NAME_AHEAD> ahead;
    const auto borrow_ahead = [&](std::size_t i) {
        auto& slot = ahead[i % NAME_AHEAD];
        slot.reset();
        if (i >= records.size())
            return;
        if (auto record = records[i].try_borrow()) {
            if (read.lower)
                __builtin_prefetch((*record)->name_lower.data());
            if (read.name)
                __builtin_prefetch((*record)->name.data());
            slot.emplace(std::move(*record));
        }
    };
    for (std::size_t i = 0; i < std::min(CELL_AHEAD, records.size()); ++i)
        prefetch_cell(records[i]);
    for (std::size_t i = 0; i < NAME_AHEAD; ++i)
        borrow_ahead(i);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + CELL_AHEAD < records.size())
            prefetch_cell(records[i + CELL_AHEAD]);
        std::optional<support::Ref<RefRecord>> record = std::move(ahead[i % NAME_AHEAD]);
        borrow_ahead(i + NAME_AHEAD);
        if (!record)
            continue;
        std::optional<Instant> stamp;
        if (by_stamp) {
            // The stamps first: under a change filter most records fail here, cheaply.
            stamp = params.change_stamp(**record);
            if (!stamp || !SearchParams::is_recent(*stamp, now))
                continue;
        }
        if (!params.matches_terms_and_kind(**record))
            continue;
        passed.add(std::move(*record), records[i], stamp);
    }
    return passed;
}

using Records = std::vector<support::Shared<RefRecord>>;

// The first place whose record does not sort before `record`.
Records::iterator find(Records& results, const RefRecord& record)
{
    return std::partition_point(results.begin(), results.end(), [&](const support::Shared<RefRecord>& r) {
        const auto held = r.try_borrow();
        return held && **held < record;
    });
}

// Inserts the candidates of `order` (sorted, no two equal) that have no equal record in
// `results` yet; returns the ones that went in.
std::vector<std::size_t> insert_sorted(Records& results, const Passed& passed, std::span<const std::size_t> order)
{
    // Where each goes: non-decreasing, as the candidates are sorted, so each search starts
    // where the last one ended and gallops from there (a batch of thousands spread over a
    // large set probes a few records each, not the whole depth of the set).
    std::vector<std::pair<std::size_t, std::size_t>> inserts; // (position, candidate)
    const auto before = [](const support::Shared<RefRecord>& r, const RefRecord& candidate) {
        const auto held = r.try_borrow();
        return held && **held < candidate;
    };
    std::size_t from = 0;
    for (const std::size_t c : order) {
        const RefRecord& candidate = *passed.held[c];
        std::size_t low = from, high = from, step = 1;
        while (high < results.size() && before(results[high], candidate)) {
            low = high + 1;
            high = low + step;
            step *= 2;
        }
        high = std::min(high, results.size());
        const auto at = std::partition_point(results.begin() + static_cast<std::ptrdiff_t>(low),
                                             results.begin() + static_cast<std::ptrdiff_t>(high),
                                             [&](const support::Shared<RefRecord>& r) { return before(r, candidate); });
        from = static_cast<std::size_t>(at - results.begin());
        if (at != results.end()) {
            const auto held = at->try_borrow();
            if (held && **held == candidate)
                continue;
        }
        inserts.emplace_back(static_cast<std::size_t>(at - results.begin()), c);
    }
    std::vector<std::size_t> inserted;
    inserted.reserve(inserts.size());
    for (const auto& insert : inserts)
        inserted.push_back(insert.second);
    if (inserts.size() <= 4) {
        // A few records: inserting one by one moves less than a rebuild.
        for (std::size_t k = inserts.size(); k-- > 0;)
            results.insert(results.begin() + static_cast<std::ptrdiff_t>(inserts[k].first),
                           *passed.handles[inserts[k].second]);
        return inserted;
    }
    // Many: one merge into a new list.
    Records merged;
    merged.reserve(results.size() + inserts.size());
    auto kept = results.begin();
    for (const auto& [position, candidate] : inserts) {
        const auto to = results.begin() + static_cast<std::ptrdiff_t>(position);
        std::move(kept, to, std::back_inserter(merged));
        merged.push_back(*passed.handles[candidate]);
        kept = to;
    }
    std::move(kept, results.end(), std::back_inserter(merged));
    results = std::move(merged);
    return inserted;
}

// Offers each record of the list to a search without a change filter once: the ones that
// pass, with their names viewed in the list.
Passed filter_list(const SearchParams& params, const RecordList& list, std::size_t expected)
{
    Passed passed;
    passed.reserve(expected);
    const auto& records = list.records();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RecordList::Entry& entry = list.entry(i);
        if (entry.ascii) {
            // PERF: the name and kind come from the list, read in order; the record is not
            // touched unless it passes (catalogue_bench).
            if (params.matches_ascii_name_and_kind(list.name(entry), entry.command))
                passed.add_ascii(list.name(entry), records[i]);
            continue;
        }
        // Rare: the case folding of other names is the record's.
        auto record = records[i].try_borrow();
        if (record && params.matches_terms_and_kind(**record))
            passed.add(std::move(*record), records[i], std::nullopt);
    }
    return passed;
}

} // namespace

template<typename Candidates>
support::Shared<SearchResults> SearchResults::make(SearchResults set, const Candidates& passed, Instant now)
{
    const auto order = passed.sorted_unique();
    set.m_results.reserve(order.size());
    for (const std::size_t i : order) {
        set.m_results.push_back(*passed.handles[i]);
        if (passed.stamps[i])
            set.m_expiry.push_back(Expiry { *passed.stamps[i], *passed.handles[i] });
    }
    std::make_heap(set.m_expiry.begin(), set.m_expiry.end(), later);
    if (!set.m_results.empty())
        set.m_last_results_change = now;
    return support::Shared<SearchResults>::make(std::move(set));
}

support::Shared<SearchResults> SearchResults::create(SearchParams params,
                                                     std::span<const support::Shared<RefRecord>> records)
{
    const Instant now = Clock::now();
    SearchResults set(std::move(params));
    // A plain search usually keeps a small part of the catalogue; a change filter less.
    const Passed passed = filter_all(set.m_params, records, now, std::min<std::size_t>(records.size(), 4096));
    return make(std::move(set), passed, now);
}

support::Shared<SearchResults> SearchResults::create(SearchParams params, const RecordList& list)
{
    // A change filter reads every record's stamps, which the whole walk over the records
    // serves better.
    if (params.change_filter != ChangeFilterType::All)
        return create(std::move(params), list.records());
    const Instant now = Clock::now();
    SearchResults set(std::move(params));
    const Passed passed = filter_list(set.m_params, list, std::min<std::size_t>(list.size(), 4096));
    return make(std::move(set), passed, now);
}

void SearchResults::remove_ref(const support::Shared<RefRecord>& record)
{
    m_last_results_change = Clock::now();
    const auto held = record.try_borrow();
    if (!held)
        return;
    const auto at = find(m_results, **held);
    if (at != m_results.end() && record_name(*at) == (*held)->name)
        m_results.erase(at);
}

void SearchResults::watch_expiry(Instant stamp, const support::Shared<RefRecord>& record)
{
    m_expiry.push_back(Expiry { stamp, record });
    std::push_heap(m_expiry.begin(), m_expiry.end(), later);
}

bool SearchResults::expire(Instant now)
{
    bool removed = false;
    while (!m_expiry.empty() && !SearchParams::is_recent(m_expiry.front().stamp, now)) {
        std::pop_heap(m_expiry.begin(), m_expiry.end(), later);
        Expiry entry = std::move(m_expiry.back());
        m_expiry.pop_back();
        const auto held = entry.record.try_borrow();
        if (!held)
            continue;
        // Changed again since it came in: it stays, watched by its newer stamp.
        if (const auto stamp = m_params.change_stamp(**held); stamp && SearchParams::is_recent(*stamp, now)) {
            watch_expiry(*stamp, entry.record);
            continue;
        }
        const auto at = find(m_results, **held);
        if (at != m_results.end() && at->same_as(entry.record)) {
            m_results.erase(at);
            removed = true;
        }
    }
    return removed;
}

void SearchResults::update(std::span<const support::Shared<RefRecord>> candidates, Instant now)
{
    bool changed = expire(now);
    if (!candidates.empty()) {
        const Passed passed = filter_all(m_params, candidates, now, candidates.size());
        const auto order = passed.sorted_unique();
        const auto inserted = insert_sorted(m_results, passed, order);
        changed = changed || !inserted.empty();
        // The new ones are watched by the stamps that let them in; the ones already there
        // have their entries.
        for (const std::size_t i : inserted)
            if (passed.stamps[i])
                watch_expiry(*passed.stamps[i], *passed.handles[i]);
    }
    if (changed)
        m_last_results_change = now;
}

} // namespace qvxplugin::search
