// The catalogue: the one store of every dataref and command record the plug-in knows.
//
// Names arrive in batches with one source each (the start-up scan, scanner results, plug-in
// messages, the plug-in's own registrations); datarefs the host announces arrive as
// handles. The catalogue turns names into records, remembers every source of every record,
// parks names from ignore lists that the host does not know yet (a dataref of such a name is
// made with its value withheld whichever source brings it later), keeps the watch list,
// refreshes dataref values in paced slices, feeds new and changed records to every live
// search, turns deprecated names into datarefs on request, and writes the last-run lists.
// It owns the command log and, while it lives, the crash guard around value reads.
//
// One catalogue exists, on the main thread, behind a `support::Shared` held by the plug-in
// object and the search windows. Per frame, while a window that shows values is open:
//
//     auto changed = catalogue->update_values();     // shared access is enough
//     catalogue_mut->update_search(changed);         // exclusive access
//
// A name may have both a dataref and a command record (the dataref made first); `by_name`
// then gives the command.
#pragma once

#include "qvxplugin/search/command_log.h"
#include "qvxplugin/search/crash_guard.h"
#include "qvxplugin/search/record_list.h"
#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/search/ref_source.h"
#include "qvxplugin/search/search_results.h"
#include "support/error.h"
#include "support/shared.h"
#include "support/time_budget.h"
#include "xplm-zq/xplm/data_access.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qvxplugin::search {

// Which records a refresh pass reads: those whose phase lies in the part of the refresh
// cycle that passed since the last pass. With rate r (passes per second per record) the
// places in the cycle are the fractions of last_time x r and time x r, in 32-bit float
// arithmetic as the host's clock is.
//
//     rate 0                               every record
//     rate 1, 10.25 s -> 10.5 s            phases in [0.25, 0.5]
//     rate 1, 10.75 s -> 11.1 s            phases >= 0.75 or <= 0.1 (the cycle wrapped)
//     the same time twice                  every record (nothing can be told apart)
//     a rate so large the places overflow  every record
//     a NaN rate                           none
struct RefreshCycle {
    float from = 0; // the place at the last pass
    float to = 0;   // the place at this pass
    bool every = false;

    [[nodiscard]] static RefreshCycle between(float last_time, float time, float rate);
    [[nodiscard]] bool is_due(float phase) const
    {
        if (every)
            return true;
        if (to > from)
            return from <= phase && phase <= to;
        return phase >= from || phase <= to;
    }
};

// Hashing that lets a map keyed by std::string be probed with a std::string_view.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
};

// The records seen with one source, at most one per name (a dataref and a command of one
// name count as one: the first seen stays). Keyed by a view of the held record's own name.
using RecordSet = std::unordered_map<std::string_view, support::Shared<RefRecord>>;

// How far one batch of names (or of host datarefs) has been taken in, over one call or
// several, and what it has met so far; its "Done adding" line gives these totals.
struct AddProgress {
    std::size_t next = 0; // the first entry not yet taken in
    std::size_t new_datarefs = 0;
    std::size_t new_commands = 0;
    std::size_t existing = 0;
};

class RefRecords {
public:
    // An empty catalogue that will put the records of `saved_watch_names` on the watch list
    // as they appear. Installs the crash guard.
    [[nodiscard]] static RefRecords create(std::vector<std::string> saved_watch_names);

    // Turns names (trimmed of white space) into dataref and command records; a known name
    // only gains the source. A dataref record's value is read at once unless an ignore list
    // gave the name, now or before. Returns the records made, in the order made.
    std::vector<support::Shared<RefRecord>> add(std::span<const std::string> names, const RefSource& source);
    // The same for datarefs the host lists (names not trimmed).
    std::vector<support::Shared<RefRecord>> add_datarefs(std::span<const xplm_zq::xplm::data_access::DataRef> handles,
                                                         const RefSource& source);

    // `add` and `add_datarefs` in parts, for the per-frame loop: take in entries from
    // `progress.next` on until the last is in (true, and the batch's one "Done adding" line
    // is logged with its totals) or the budget is spent (false: call again with the same
    // batch and progress). The catalogue ends up as one whole call would leave it. An entry
    // counts as taken in once it is begun, so a failure that escapes costs that entry alone.
    bool add_part(std::span<const std::string> names, const RefSource& source, AddProgress& progress,
                  support::TimeBudget& budget, std::vector<support::Shared<RefRecord>>* created = nullptr);
    bool add_datarefs_part(std::span<const xplm_zq::xplm::data_access::DataRef> handles, const RefSource& source,
                           AddProgress& progress, support::TimeBudget& budget,
                           std::vector<support::Shared<RefRecord>>* created = nullptr);

    // The paced refresh: reads the datarefs due at the host's elapsed time and returns those
    // whose values changed. At `update_rate` r each dataref is read about r times a second,
    // spread over the frames by the records' phases; at 0 (or a rate so large that the
    // cycle cannot be followed) every dataref at every call; at NaN none.
    // Needs only shared access to the catalogue, so that a read of one of the plug-in's own
    // datarefs may look at the catalogue meanwhile.
    [[nodiscard]] std::vector<support::Shared<RefRecord>> update_values() const;

    // Offers the records added since the last call, the changed ones and the commands that
    // ran since the last call to every live search, and drops the searches whose owners let
    // go.
    void update_search(std::span<const support::Shared<RefRecord>> changed);

    // Turns every deprecated record into a dataref record read from the host (source
    // `DeprecationOverride`, the old sources kept), everywhere: the lists, the maps, the watch
    // list and the live searches. A name the host does not know is logged and removed; one an
    // ignore list names keeps its value withheld (parked again while the host does not know it).
    void load_deprecated_datarefs();

    // Writes the names of the dataref (and deprecated) records and of the command records,
    // one per line, sorted by bytes. A name that holds a NUL or a line break is left out: it
    // would come back as other names. Each file is replaced whole or not at all.
    [[nodiscard]] support::Result<void> save_to_file(const std::filesystem::path& datarefs_path,
                                                     const std::filesystem::path& commands_path) const;

    // ---- What the plug-in object and the windows read and change

    // Every record, in the order added.
    [[nodiscard]] const std::vector<support::Shared<RefRecord>>& records() const { return m_records.records(); }
    // The same with their names packed: what a new search over the whole catalogue walks.
    [[nodiscard]] const RecordList& record_list() const { return m_records; }
    [[nodiscard]] std::optional<support::Shared<RefRecord>> find(std::string_view name) const;
    // Every source and the records seen with it.
    [[nodiscard]] const std::unordered_map<RefSource, RecordSet>& by_source() const { return m_by_source; }
    // The sources a record of this name was seen with, sorted.
    [[nodiscard]] std::vector<RefSource> sources_of(std::string_view name) const;

    // Keeps a result set current while its owner holds it.
    void track_search(const support::Shared<SearchResults>& results) { m_searches.push_back(results.downgrade()); }
    [[nodiscard]] std::size_t live_search_count() const;

    [[nodiscard]] const support::Shared<CommandLog>& command_log() const { return m_command_log; }

    // The watched records in the order watched; the generation moves with every record
    // added to or removed from the list.
    [[nodiscard]] const std::vector<support::Shared<RefRecord>>& watch_list() const { return m_watch_list; }
    [[nodiscard]] std::uint64_t watch_list_changes() const { return m_watch_list_changes; }
    void watch(const support::Shared<RefRecord>& record);
    // Removes the record's entry (the same handle, else the first of the same name); false
    // when it was not watched.
    bool unwatch(const support::Shared<RefRecord>& record);
    // Saved names that no record has met yet.
    [[nodiscard]] const std::unordered_set<std::string, NameHash, std::equal_to<>>& watch_pending() const
    {
        return m_watch_pending;
    }

    // Refreshes per second per record; 0 reads every record at every pass.
    [[nodiscard]] float update_rate() const { return m_update_rate; }
    void set_update_rate(float rate) { m_update_rate = rate; }

private:
    RefRecords(std::vector<std::string> saved_watch_names);

    void add_to_source(const RefSource& source, const support::Shared<RefRecord>& record);
    static void add_to_set(RecordSet& set, const support::Shared<RefRecord>& record);
    // The set of one batch's source, looked up once per batch part and only when a record
    // goes in: hashing and comparing a source walks its path, which costs more than the rest
    // of taking in a known name. `remaining` entries of the batch are still to come.
    class SourceSet {
    public:
        SourceSet(RefRecords& catalogue, const RefSource& source, std::size_t remaining)
            : m_catalogue(catalogue)
            , m_source(source)
            , m_remaining(remaining)
        {
        }
        RecordSet& get();

    private:
        RefRecords& m_catalogue;
        const RefSource& m_source;
        std::size_t m_remaining;
        RecordSet* m_set = nullptr;
    };
    void remove_from_sources(const support::Shared<RefRecord>& record, std::vector<RefSource>& sources);
    // The source a new dataref record of `name` is made with: the ignore list that parked the
    // name, so that its value is withheld whichever source brings it, else `source`.
    [[nodiscard]] const RefSource& making_source(std::string_view name, const RefSource& source) const;
    void take_parked_source(std::string_view name, const support::Shared<RefRecord>& record);
    void append(const support::Shared<RefRecord>& record, std::string_view name);

    RecordList m_records;
    std::unordered_map<std::string, support::Shared<RefRecord>, NameHash, std::equal_to<>> m_by_name;
    std::unordered_map<RefSource, RecordSet> m_by_source;
    // Names an ignore list gave before the host knew them, with the last such source.
    std::unordered_map<std::string, RefSource, NameHash, std::equal_to<>> m_pending_ignored;
    std::vector<support::Shared<RefRecord>> m_new_records; // since the last update_search
    std::vector<support::Weak<SearchResults>> m_searches;
    support::Shared<CommandLog> m_command_log;
    std::size_t m_command_events_offered = 0; // command-log events already offered to searches
    support::Shared<UpdateStructures> m_update_scratch;
    std::vector<support::Shared<RefRecord>> m_watch_list;
    std::unordered_set<std::string, NameHash, std::equal_to<>> m_watch_pending;
    std::uint64_t m_watch_list_changes = 0;
    DatarefValueAccessCrashHandler m_crash_guard;
    // The host's elapsed time at the last pass; a pass changes nothing else of the catalogue.
    mutable float m_last_update_time = 0;
    // The indices a refresh pass reads, kept between passes so that a pass does not allocate.
    // Used only while `m_update_scratch` is borrowed.
    mutable std::vector<std::size_t> m_due;
    float m_update_rate = 0;
};

} // namespace qvxplugin::search
