#include "qvxplugin/search/record_list.h"

#include <cstring>

namespace qvxplugin::search {

namespace {

bool is_ascii(std::string_view text)
{
    unsigned char high = 0;
    for (const char c : text)
        high |= static_cast<unsigned char>(c);
    return high < 0x80;
}

} // namespace

void RecordList::push_back(const support::Shared<RefRecord>& record)
{
    // A record that cannot be read now (never so: records are not borrowed exclusively), or
    // a name too long to be counted here, keeps no bytes: it is taken as not ASCII, which
    // sends a search to the record itself.
    Entry entry { m_bytes.size(), 0, false, false, false };
    float phase = 0;
    if (const auto held = record.try_borrow(); held && (*held)->name.size() <= UINT32_MAX) {
        const RefRecord& r = **held;
        entry.size = static_cast<std::uint32_t>(r.name.size());
        entry.ascii = is_ascii(r.name);
        entry.command = r.value.is_command();
        entry.refreshed = r.value.is_dataref();
        phase = r.phase;
        m_bytes.insert(m_bytes.end(), r.name.begin(), r.name.end());
    }
    m_entries.push_back(entry);
    m_phases.push_back(phase);
    m_records.push_back(record);
}

void RecordList::erase_if(const std::function<bool(const RefRecord&)>& test)
{
    std::size_t kept = 0, bytes = 0;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const auto held = m_records[i].try_borrow();
        if (held && test(**held))
            continue;
        Entry entry = m_entries[i];
        // Moving a name down over the ones removed before it (never past its own start).
        std::memmove(m_bytes.data() + bytes, m_bytes.data() + entry.offset, entry.size);
        entry.offset = bytes;
        bytes += entry.size;
        m_entries[kept] = entry;
        m_phases[kept] = m_phases[i];
        if (kept != i)
            m_records[kept] = std::move(m_records[i]);
        ++kept;
    }
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(kept), m_records.end());
    m_entries.resize(kept);
    m_phases.resize(kept);
    m_bytes.resize(bytes);
}

void RecordList::reserve(std::size_t records)
{
    m_records.reserve(records);
    m_entries.reserve(records);
    m_phases.reserve(records);
}

} // namespace qvxplugin::search
