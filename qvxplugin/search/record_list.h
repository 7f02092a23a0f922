// The catalogue's records in the order added, with their names packed side by side.
//
// A search over the whole catalogue reads every name once. Through the records that is a
// chain of loads all over the heap per name (the handle, the record's cell, the name's
// bytes); here the names lie one after another, each with what a search needs of its record
// besides the name (whether the name is ASCII, whether the record is a command), so a
// search walks two arrays in order and touches a record only for a name that matches.
// The paced value refresh likewise finds its due records from the packed phases and
// touches only those.
//
// The list holds the records too, and changes only through its own calls, so the names
// stay in step with the records: the name at i is the name of the record at i.
//
//     RecordList list;
//     list.push_back(record);
//     list.erase_if([](const RefRecord& r) { return r.value.is_deprecated(); });
//     SearchResults::create(params, list);
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "support/shared.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace qvxplugin::search {

class RecordList {
public:
    // What a search needs to know of one record besides its name.
    struct Entry {
        std::size_t offset = 0; // of the name in the packed bytes
        std::uint32_t size = 0;
        // Every byte of the name below 0x80. A search reads any other name, and the kind,
        // from the record itself.
        bool ascii = false;
        bool command = false; // a command record (else a dataref or a deprecated one)
        bool refreshed = false; // a dataref record, whose value the paced refresh reads
    };

    // Appends a record (borrowed once to read its name and kind).
    void push_back(const support::Shared<RefRecord>& record);
    // Removes the records that pass the test, keeping the order of the others.
    void erase_if(const std::function<bool(const RefRecord&)>& test);
    void reserve(std::size_t records);

    [[nodiscard]] const std::vector<support::Shared<RefRecord>>& records() const { return m_records; }
    [[nodiscard]] std::size_t size() const { return m_records.size(); }
    [[nodiscard]] const Entry& entry(std::size_t i) const { return m_entries[i]; }
    // The record's place in the paced refresh cycle (`RefRecord::phase`).
    [[nodiscard]] float phase(std::size_t i) const { return m_phases[i]; }
    [[nodiscard]] std::string_view name(const Entry& entry) const
    {
        return { m_bytes.data() + entry.offset, entry.size };
    }

private:
    std::vector<support::Shared<RefRecord>> m_records;
    std::vector<Entry> m_entries;
    std::vector<float> m_phases;
    std::vector<char> m_bytes;
};

} // namespace qvxplugin::search
