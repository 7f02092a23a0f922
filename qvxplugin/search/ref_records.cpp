#include "qvxplugin/search/ref_records.h"

#include "qvxplugin/search/unicode_space.h"
#include "support/log.h"
#include "support/safe_write.h"
#include "xplm-zq/xplm/processing.h"

#include <algorithm>
#include <cmath>

namespace qvxplugin::search {

namespace da = xplm_zq::xplm::data_access;
using support::Shared;
using support::log::Level;
using support::log::level_enabled;

namespace {

// A source's debugging text, made only when a line at `level` will be written.
std::string source_text_for(Level level, const RefSource& source)
{
    return level_enabled(level) ? debug_text(source) : std::string();
}

std::string debug_list(const std::vector<RefSource>& sources)
{
    std::string out = "[";
    for (const auto& source : sources) {
        if (out.size() > 1)
            out += ", ";
        out += debug_text(source);
    }
    return out + "]";
}

} // namespace

// ---- Creation -----------------------------------------------------------------------

RefRecords::RefRecords(std::vector<std::string> saved_watch_names)
    : m_command_log(Shared<CommandLog>::make(Clock::now()))
    , m_update_scratch(Shared<UpdateStructures>::make())
    , m_crash_guard(DatarefValueAccessCrashHandler::create())
{
    for (auto& name : saved_watch_names)
        m_watch_pending.insert(std::move(name));
}

RefRecords RefRecords::create(std::vector<std::string> saved_watch_names)
{
    return RefRecords(std::move(saved_watch_names));
}

// ---- Bookkeeping --------------------------------------------------------------------

void RefRecords::add_to_source(const RefSource& source, const Shared<RefRecord>& record)
{
    add_to_set(m_by_source[source], record);
}

void RefRecords::add_to_set(RecordSet& set, const Shared<RefRecord>& record)
{
    // The key views the record's own name, which lives (unchanged) as long as the set holds
    // the record.
    const std::string_view name = (*record.try_borrow())->name;
    set.try_emplace(name, record);
}

namespace {

// A large batch is taken in over many frames. When it goes into a map that is still small
// (the host's list at the first frames, say), growing the map for it before its first part
// costs little and keeps the later parts free of the rehashes of every entry that would
// make some of those frames many times longer than the others. A map already large is left
// to grow as it needs: the names may be known ones, and a rehash made in advance would be
// the long frame itself. The room made is held to what a host's list comes to: a batch of
// millions of short names from a file, mostly unknown, would otherwise take a bucket array
// of tens of megabytes in one frame.
template<typename Map>
void make_room(Map& map, std::size_t more)
{
    constexpr std::size_t LARGE = 4096;
    constexpr std::size_t MOST = std::size_t { 1 } << 18;
    if (more >= LARGE && map.size() < LARGE)
        map.reserve(map.size() + std::min(more, MOST));
}

} // namespace

RecordSet& RefRecords::SourceSet::get()
{
    // Elements of an unordered_map stay where they are as others are added.
    if (!m_set) {
        m_set = &m_catalogue.m_by_source[m_source];
        make_room(*m_set, m_remaining);
    }
    return *m_set;
}

const RefSource& RefRecords::making_source(std::string_view name, const RefSource& source) const
{
    // Deprecated records are never read, and keep their kind.
    if (source.is_ignore_list() || source.is<RefSource::DeprecatedDatarefList>())
        return source;
    const auto parked = m_pending_ignored.find(name);
    return parked == m_pending_ignored.end() ? source : parked->second;
}

void RefRecords::take_parked_source(std::string_view name, const Shared<RefRecord>& record)
{
    if (m_pending_ignored.empty())
        return;
    const auto parked = m_pending_ignored.find(name);
    if (parked == m_pending_ignored.end())
        return;
    add_to_source(parked->second, record);
    m_pending_ignored.erase(parked);
}

void RefRecords::append(const Shared<RefRecord>& record, std::string_view name)
{
    m_by_name.insert_or_assign(std::string(name), record);
    m_records.push_back(record);
    m_new_records.push_back(record);
}

void RefRecords::watch(const Shared<RefRecord>& record)
{
    m_watch_list.push_back(record);
    ++m_watch_list_changes;
}

bool RefRecords::unwatch(const Shared<RefRecord>& record)
{
    auto at = std::find_if(m_watch_list.begin(), m_watch_list.end(),
                           [&](const Shared<RefRecord>& watched) { return watched.same_as(record); });
    if (at == m_watch_list.end()) {
        const std::string name = record_name(record);
        at = std::find_if(m_watch_list.begin(), m_watch_list.end(),
                          [&](const Shared<RefRecord>& watched) { return record_name(watched) == name; });
    }
    if (at == m_watch_list.end())
        return false;
    m_watch_list.erase(at);
    ++m_watch_list_changes;
    return true;
}

std::optional<Shared<RefRecord>> RefRecords::find(std::string_view name) const
{
    const auto at = m_by_name.find(name);
    if (at == m_by_name.end())
        return std::nullopt;
    return at->second;
}

std::vector<RefSource> RefRecords::sources_of(std::string_view name) const
{
    std::vector<RefSource> sources;
    for (const auto& [source, set] : m_by_source)
        if (set.contains(name))
            sources.push_back(source);
    std::sort(sources.begin(), sources.end());
    return sources;
}

std::size_t RefRecords::live_search_count() const
{
    return static_cast<std::size_t>(
        std::count_if(m_searches.begin(), m_searches.end(), [](const auto& weak) { return !weak.expired(); }));
}

// ---- Adding names -------------------------------------------------------------------

std::vector<Shared<RefRecord>> RefRecords::add(std::span<const std::string> names, const RefSource& source)
{
    std::vector<Shared<RefRecord>> created;
    AddProgress progress;
    auto budget = support::TimeBudget::unlimited();
    (void)add_part(names, source, progress, budget, &created);
    return created;
}

std::vector<Shared<RefRecord>> RefRecords::add_datarefs(std::span<const da::DataRef> handles, const RefSource& source)
{
    std::vector<Shared<RefRecord>> created;
    AddProgress progress;
    auto budget = support::TimeBudget::unlimited();
    (void)add_datarefs_part(handles, source, progress, budget, &created);
    return created;
}

namespace {

void keep(std::vector<Shared<RefRecord>>* created, const Shared<RefRecord>& record)
{
    if (created)
        created->push_back(record);
}

} // namespace

bool RefRecords::add_part(std::span<const std::string> names, const RefSource& source, AddProgress& progress,
                          support::TimeBudget& budget, std::vector<Shared<RefRecord>>* created)
{
    const std::string source_text = source_text_for(Level::Debug, source);
    const bool trace = level_enabled(Level::Trace);
    if (progress.next == 0)
        QVX_TRACE("Adding datarefs for source {}: {} candidates", source_text, names.size());

    auto& [next, new_datarefs, new_commands, existing] = progress;
    SourceSet source_set(*this, source, names.size() - next);
    if (next == 0)
        make_room(m_by_name, names.size());
    // Every call takes in one name at least, so a batch always moves on.
    const std::size_t first = next;
    while (next < names.size()) {
        if (next > first && budget.spent())
            return false;
        const std::string_view name = trim_unicode_space(names[next++]);
        if (const auto known = m_by_name.find(name); known != m_by_name.end()) {
            add_to_set(source_set.get(), known->second);
            if (trace)
                QVX_TRACE("Adding as a new source {} for existing dataref / command {}", source_text, name);
            ++existing;
            continue;
        }

        // The first read of the value happens here, while the catalogue is held for changing;
        // a name an ignore list parked is made withheld instead, whichever source brings it.
        std::optional<Shared<RefRecord>> dataref;
        if (auto made = RefRecord::make_dataref_from_name(name, making_source(name, source))) {
            dataref = Shared<RefRecord>::make(std::move(*made));
            append(*dataref, name);
            keep(created, *dataref);
            add_to_set(source_set.get(), *dataref);
            take_parked_source(name, *dataref);
            ++new_datarefs;
        } else if (source.is_ignore_list()) {
            m_pending_ignored.insert_or_assign(std::string(name), source);
        }

        const auto command = RefRecord::make_command(name, m_command_log);
        if (command) {
            append(*command, name);
            keep(created, *command);
            add_to_set(source_set.get(), *command);
            ++new_commands;
        } else if (!dataref) {
            if (trace)
                QVX_TRACE("No dataref or command found for {}", name);
            continue;
        }

        if (const auto pending = m_watch_pending.empty() ? m_watch_pending.end() : m_watch_pending.find(name);
            pending != m_watch_pending.end()) {
            m_watch_pending.erase(pending);
            if (dataref)
                watch(*dataref);
            if (command)
                watch(*command);
        }
        if (trace)
            QVX_TRACE("Found {} with name {}",
                      dataref && command ? "dataref and command" : dataref ? "dataref" : "command", name);
    }
    QVX_DEBUG("Done adding {} new datarefs, {} new commands and {} existing datarefs/commands for source: {}",
              new_datarefs, new_commands, existing, source_text);
    return true;
}

bool RefRecords::add_datarefs_part(std::span<const da::DataRef> handles, const RefSource& source,
                                   AddProgress& progress, support::TimeBudget& budget,
                                   std::vector<Shared<RefRecord>>* created)
{
    const std::string description = level_enabled(Level::Debug) ? source.description() : std::string();
    const std::string source_text = source_text_for(Level::Trace, source);
    const bool trace = level_enabled(Level::Trace);
    if (progress.next == 0)
        QVX_DEBUG("Adding {} datarefs from source {}", handles.size(), description);

    auto& [next, new_datarefs, new_commands, existing] = progress;
    SourceSet source_set(*this, source, handles.size() - next);
    if (next == 0)
        make_room(m_by_name, handles.size());
    const std::size_t first = next;
    while (next < handles.size()) {
        if (next > first && budget.spent())
            return false;
        const std::size_t i = next++;
        const auto info = da::DataRef::get_dataref_info(handles[i]);
        if (trace)
            QVX_TRACE("Adding dataref ({}/{}): {} for source: {}", i + 1, handles.size(), info.name, source_text);
        if (const auto known = m_by_name.find(info.name); known != m_by_name.end()) {
            add_to_set(source_set.get(), known->second);
            ++existing;
            continue;
        }
        auto made = RefRecord::make_dataref_from_info(info, making_source(info.name, source));
        if (!made) {
            QVX_ERROR("Error creating dataref from info: {}", made.error().full());
            continue;
        }
        auto record = Shared<RefRecord>::make(std::move(*made));
        add_to_set(source_set.get(), record);
        take_parked_source(info.name, record);
        if (const auto pending = m_watch_pending.empty() ? m_watch_pending.end() : m_watch_pending.find(info.name);
            pending != m_watch_pending.end()) {
            m_watch_pending.erase(pending);
            QVX_TRACE("Adding {} to watch list", info.name);
            watch(record);
            QVX_TRACE("Watch list size: {}", m_watch_list.size());
        }
        append(record, info.name);
        keep(created, record);
        ++new_datarefs;
    }
    (void)new_commands; // the host lists datarefs only
    QVX_DEBUG("Done adding {} new and {} existing datarefs for source: {}", new_datarefs, existing, description);
    return true;
}

// ---- The paced refresh --------------------------------------------------------------

RefreshCycle RefreshCycle::between(float last_time, float time, float rate)
{
    const float a = last_time * rate;
    const float b = time * rate;
    RefreshCycle cycle { a - std::trunc(a), b - std::trunc(b), rate == 0 };
    // A huge rate overflows the cycle (an infinite product, a NaN place): it stands for "as
    // often as possible". A NaN rate makes NaN places too, and reads nothing.
    if (!std::isnan(rate) && (!std::isfinite(cycle.from) || !std::isfinite(cycle.to)))
        cycle.every = true;
    return cycle;
}

std::vector<Shared<RefRecord>> RefRecords::update_values() const
{
    const Instant now = Clock::now();
    const float t = xplm_zq::xplm::processing::get_elapsed_time();
    const RefreshCycle cycle = RefreshCycle::between(m_last_update_time, t, m_update_rate);

    std::vector<Shared<RefRecord>> changed;
    auto scratch = m_update_scratch.try_borrow_mut();
    if (!scratch) {
        QVX_DEBUG("Values are being refreshed already; this pass reads nothing");
        return changed;
    }
    // PERF: the due records are found from the packed kinds and phases, so a pass touches
    // only the records it reads, not the whole catalogue spread over the heap. Those lie in
    // no order the hardware could follow: the cells of the records a few reads ahead are
    // fetched while one is read, so their cache misses overlap (catalogue_bench
    // UpdateValues/rate_10).
    const auto& records = m_records.records();
    m_due.clear();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (m_records.entry(i).refreshed && cycle.is_due(m_records.phase(i)))
            m_due.push_back(i);
    constexpr std::size_t RECORD_AHEAD = 8;
    for (std::size_t k = 0; k < m_due.size(); ++k) {
        if (k + RECORD_AHEAD < m_due.size()) {
            // The cell's count, the record's names and, past them, its value.
            const char* cell = static_cast<const char*>(records[m_due[k + RECORD_AHEAD]].identity());
            __builtin_prefetch(cell);
            __builtin_prefetch(cell + 64);
            __builtin_prefetch(cell + 128);
        }
        const auto& handle = records[m_due[k]];
        const auto record = handle.try_borrow();
        if (!record)
            continue;
        if (RefRecord::update_value(**record, now, **scratch))
            changed.push_back(handle);
    }
    signal_handler::clear_read();
    m_last_update_time = t;
    return changed;
}

// ---- Live searches ------------------------------------------------------------------

void RefRecords::update_search(std::span<const Shared<RefRecord>> changed)
{
    std::erase_if(m_searches, [](const support::Weak<SearchResults>& weak) { return weak.expired(); });

    // Commands are never read, so their activity reaches the searches through the log:
    // every command that ran since the last update, once.
    std::vector<Shared<RefRecord>> candidates;
    candidates.reserve(m_new_records.size() + changed.size());
    candidates.insert(candidates.end(), m_new_records.begin(), m_new_records.end());
    candidates.insert(candidates.end(), changed.begin(), changed.end());
    if (const auto log = m_command_log.try_borrow()) {
        const auto& events = (*log)->events();
        std::vector<const void*> seen;
        for (std::size_t i = std::min(m_command_events_offered, events.size()); i < events.size(); ++i) {
            const auto& record = events[i].record;
            if (std::find(seen.begin(), seen.end(), record.identity()) != seen.end())
                continue;
            seen.push_back(record.identity());
            candidates.push_back(record);
        }
        m_command_events_offered = events.size();
    }

    if (!m_searches.empty()) {
        for (const auto& weak : m_searches) {
            const auto results = weak.lock();
            if (!results)
                continue;
            auto set = results->try_borrow_mut();
            if (!set) {
                QVX_DEBUG("A search is in use; it is not updated this time");
                continue;
            }
            (*set)->update(candidates, Clock::now());
        }
    }
    m_new_records.clear();
}

// ---- Deprecated names ---------------------------------------------------------------

void RefRecords::remove_from_sources(const Shared<RefRecord>& record, std::vector<RefSource>& sources)
{
    const std::string name = record_name(record);
    for (auto& [source, set] : m_by_source) {
        const auto at = set.find(name);
        if (at != set.end() && at->second.same_as(record)) {
            set.erase(at);
            sources.push_back(source);
        }
    }
}

void RefRecords::load_deprecated_datarefs()
{
    std::vector<Shared<RefRecord>> deprecated;
    for (const auto& handle : m_records.records())
        if (const auto record = handle.try_borrow(); record && (*record)->value.is_deprecated())
            deprecated.push_back(handle);
    if (deprecated.empty())
        return;
    // Out of the record list (and the ones not yet offered to the searches) in one pass;
    // their replacements are appended in the same order.
    const auto is_deprecated = [](const Shared<RefRecord>& handle) {
        const auto record = handle.try_borrow();
        return record && (*record)->value.is_deprecated();
    };
    m_records.erase_if([](const RefRecord& record) { return record.value.is_deprecated(); });
    std::erase_if(m_new_records, is_deprecated);

    const Instant now = Clock::now();
    for (const auto& old : deprecated) {
        const std::string name = record_name(old);
        QVX_TRACE("Loading deprecated dataref: {}", name);
        // A command of the same name keeps its place in the name map.
        if (const auto at = m_by_name.find(name); at != m_by_name.end() && at->second.same_as(old))
            m_by_name.erase(at);
        std::optional<RefSource> parked;
        if (const auto at = m_pending_ignored.find(name); at != m_pending_ignored.end()) {
            parked = std::move(at->second);
            m_pending_ignored.erase(at);
        }
        bool watched = false;
        if (const auto at = std::find_if(m_watch_list.begin(), m_watch_list.end(),
                                         [&](const Shared<RefRecord>& w) { return w.same_as(old); });
            at != m_watch_list.end()) {
            m_watch_list.erase(at);
            ++m_watch_list_changes;
            watched = true;
        }
        std::vector<RefSource> sources;
        remove_from_sources(old, sources);
        for (const auto& weak : m_searches)
            if (const auto results = weak.lock())
                if (auto set = results->try_borrow_mut())
                    (*set)->remove_ref(old);

        // An ignore list that names it keeps its value withheld: made from that list, or parked
        // again while the host does not know it.
        if (!parked)
            if (const auto listed = std::find_if(sources.begin(), sources.end(),
                                                 [](const RefSource& s) { return s.is_ignore_list(); });
                listed != sources.end())
                parked = *listed;
        auto made = RefRecord::make_dataref_from_name(name, parked ? *parked : RefSource::DeprecationOverride {});
        if (!made && parked) {
            m_pending_ignored.insert_or_assign(name, std::move(*parked));
            continue;
        }
        if (parked && std::find(sources.begin(), sources.end(), *parked) == sources.end())
            sources.push_back(*parked);
        if (!made) {
            QVX_ERROR("Unable to create dataref from name: {}", name);
            continue;
        }
        auto record = Shared<RefRecord>::make(std::move(*made));
        m_records.push_back(record);
        m_by_name.try_emplace(name, record);
        if (level_enabled(Level::Trace))
            QVX_TRACE("With sources: {}", debug_list(sources));
        for (const auto& source : sources)
            add_to_source(source, record);
        m_new_records.push_back(record);
        if (watched)
            watch(record);
        const auto held = record.try_borrow();
        if (const auto* dataref = std::get_if<RefValue::Dataref>(&(*held)->value.value))
            if (auto state = dataref->state.try_borrow_mut()) {
                (*state)->last_change = now;
                (*state)->last_big_change = now;
            }
    }
}

// ---- The last-run lists -------------------------------------------------------------

namespace {

// A name that one line of a list file cannot hold: a NUL or a line break (LF, VT, FF, CR, and
// Unicode's NEL, LS and PS). Read back, it would come as more than one name, or cut.
bool fits_one_line(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == 0 || (c >= 0x0A && c <= 0x0D))
            return false;
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0x85)
            return false;
        if (c == 0xE2 && (name.substr(i, 3) == "\xE2\x80\xA8" || name.substr(i, 3) == "\xE2\x80\xA9"))
            return false;
    }
    return true;
}

} // namespace

support::Result<void> RefRecords::save_to_file(const std::filesystem::path& datarefs_path,
                                               const std::filesystem::path& commands_path) const
{
    std::vector<std::string_view> datarefs, commands;
    std::vector<support::Ref<RefRecord>> held;
    held.reserve(m_records.size());
    for (const auto& handle : m_records.records()) {
        auto record = handle.try_borrow();
        if (!record || !fits_one_line((*record)->name))
            continue;
        held.push_back(std::move(*record));
        const RefRecord& r = *held.back();
        (r.value.is_command() ? commands : datarefs).push_back(r.name);
    }
    const auto text_of = [](std::vector<std::string_view>& names) {
        std::sort(names.begin(), names.end()); // by bytes, as unsigned
        std::size_t size = 0;
        for (const auto name : names)
            size += name.size() + 1;
        std::string text;
        text.reserve(size);
        for (const auto name : names) {
            text += name;
            text += '\n';
        }
        return text;
    };
    QVX_TRY_VOID(support::replace_file_contents(commands_path, text_of(commands)));
    QVX_TRY_VOID(support::replace_file_contents(datarefs_path, text_of(datarefs)));
    return {};
}

} // namespace qvxplugin::search
