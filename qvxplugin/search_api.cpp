#include "qvxplugin/search_api.h"

#include "qvxplugin/search/search_params.h"
#include "qvxplugin/search/search_results.h"
#include "support/conversion.h"
#include "support/debug_text.h"
#include "support/log.h"

#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace qvxplugin::search_api {

namespace {

using search::ChangeFilterType;
using search::CommandDatarefFilterType;
using search::RefRecord;
using search::RefValue;

// The sender's record, read and written byte-wise: it need not be aligned.
class RequestBytes {
public:
    explicit RequestBytes(std::byte* at)
        : m_at(at)
    {
    }

    template<typename T>
    [[nodiscard]] T read(std::size_t offset) const
    {
        T value;
        std::memcpy(&value, m_at + offset, sizeof value);
        return value;
    }

    void write_result(std::int32_t result) const
    {
        std::memcpy(m_at + offsetof(SearchRequest, result), &result, sizeof result);
    }

private:
    std::byte* m_at;
};

std::optional<CommandDatarefFilterType> kind_filter(std::uint32_t flags)
{
    const bool datarefs = flags & SearchFlags::DATAREFS, commands = flags & SearchFlags::COMMANDS;
    if (datarefs && commands)
        return CommandDatarefFilterType::All;
    if (datarefs)
        return CommandDatarefFilterType::Dataref;
    if (commands)
        return CommandDatarefFilterType::Command;
    return std::nullopt;
}

std::optional<ChangeFilterType> change_filter(std::uint32_t flags)
{
    const bool all = flags & SearchFlags::ALL_CHANGES, big = flags & SearchFlags::BIG_CHANGES;
    if (all && big)
        return std::nullopt;
    if (all)
        return ChangeFilterType::AllChanges;
    if (big)
        return ChangeFilterType::BigChanges;
    return ChangeFilterType::All;
}

// A dataref an ignore list named whose value was never read: counted, not reported. A
// value being read right now (its cell in use) is not withheld.
bool is_withheld(const RefRecord& record)
{
    const auto* dataref = std::get_if<RefValue::Dataref>(&record.value.value);
    if (!dataref)
        return false;
    const auto state = dataref->state.try_borrow();
    return state && (*state)->value.is_ignored();
}

// The requests running now, each from a callback of the one before (main thread only).
int RUNNING_REQUESTS = 0;

class Running {
public:
    Running() { ++RUNNING_REQUESTS; }
    ~Running() { --RUNNING_REQUESTS; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

void answer(std::byte* at, const support::Shared<search::RefRecords>& catalogue)
{
    const RequestBytes request(at);
    const auto size = request.read<std::uint32_t>(offsetof(SearchRequest, size));
    if (size != sizeof(SearchRequest)) {
        QVX_DEBUG("Search request of size {} (expected {}): invalid", size, sizeof(SearchRequest));
        // Only a record that reaches past `result` has it.
        if (size >= offsetof(SearchRequest, result) + sizeof(std::int32_t))
            request.write_result(INVALID_REQUEST);
        return;
    }
    const Running running;
    if (RUNNING_REQUESTS > MAX_NESTING) {
        QVX_DEBUG("Search request nested {} deep (at most {}): invalid", RUNNING_REQUESTS, MAX_NESTING);
        request.write_result(INVALID_REQUEST);
        return;
    }
    const auto flags = request.read<std::uint32_t>(offsetof(SearchRequest, flags));
    const auto kinds = kind_filter(flags);
    const auto changes = change_filter(flags);
    if (!kinds || !changes) {
        QVX_DEBUG("Search request with flags {:#x}: {}", flags,
                  kinds ? "both change filters" : "neither datarefs nor commands");
        request.write_result(INVALID_REQUEST);
        return;
    }
    const auto* query = request.read<const char*>(offsetof(SearchRequest, query));
    if (!query) {
        QVX_DEBUG("Search request without a query: invalid");
        request.write_result(INVALID_REQUEST);
        return;
    }
    const std::string text = support::conversion::string_from_bytes_lossy(query);
    if (const auto terms = search::SearchParams::count_terms(text); terms > MAX_TERMS) {
        QVX_DEBUG("Search request with {} terms (at most {}): invalid", terms, MAX_TERMS);
        request.write_result(INVALID_REQUEST);
        return;
    }
    const auto user_data = request.read<void*>(offsetof(SearchRequest, user_data));
    const auto callback = request.read<SearchCallback>(offsetof(SearchRequest, callback));

    search::SearchParams params;
    params.regex = flags & SearchFlags::REGEX;
    params.case_sensitive = flags & SearchFlags::CASE_SENSITIVE;
    params.change_filter = *changes;
    params.datarefs_commands = *kinds;
    params.set_search_terms(text);

    // The set is this request's own, never tracked by the catalogue, and the catalogue is let
    // go before any callback runs: a callback may register names or search again.
    std::optional<support::Shared<search::SearchResults>> results;
    {
        const auto records = catalogue.try_borrow();
        if (!records) {
            QVX_DEBUG("Search request while the catalogue is being changed: answered {}", INVALID_REQUEST);
            request.write_result(INVALID_REQUEST);
            return;
        }
        results.emplace(search::SearchResults::create(std::move(params), (*records)->record_list()));
    }
    const auto set = results->try_borrow();
    const auto& found = (*set)->results();
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(found.size(), std::numeric_limits<std::int32_t>::max()));
    request.write_result(count);
    QVX_TRACE("Search request {} (flags {:#x}): {} matches", support::debug_quoted(query), flags, count);
    if (!callback)
        return;

    // Each name is copied out, so no record is held while the sender runs.
    std::string name;
    for (const auto& handle : found) {
        {
            const auto record = handle.try_borrow();
            if (!record || is_withheld(**record))
                continue;
            // A name cut at a NUL would name another reference; only a name read from a
            // list file without asking the host can hold one.
            if ((*record)->name.find('\0') != std::string::npos)
                continue;
            name.assign((*record)->name);
        }
        try {
            callback(user_data, name.c_str());
        } catch (const std::exception& e) {
            QVX_ERROR("Search request callback failed at {}: {}; the rest of the answer is dropped",
                      support::debug_quoted(name), e.what());
            return;
        } catch (...) {
            QVX_ERROR("Search request callback failed at {}; the rest of the answer is dropped",
                      support::debug_quoted(name));
            return;
        }
    }
}

} // namespace

void perform_search_from_message(std::intptr_t parameter, support::Shared<search::RefRecords> catalogue) noexcept
{
    auto* at = reinterpret_cast<std::byte*>(parameter);
    if (!at) {
        QVX_DEBUG("Search request without a record: ignored");
        return;
    }
    try {
        answer(at, catalogue);
    } catch (const std::exception& e) {
        QVX_ERROR("Search request failed: {}", e.what());
    } catch (...) {
        QVX_ERROR("Search request failed");
    }
}

} // namespace qvxplugin::search_api
