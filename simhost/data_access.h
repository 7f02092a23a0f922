// The host's dataref registry: every name the simulator and the plug-ins publish, in
// registration order, with handles that stay valid (and are never reused) for the run.
//
// A handle is the entry's index offset by HANDLE_BASE, so a null, stale or foreign pointer
// is recognised instead of dereferenced. Simulator datarefs (owner 0) keep their value in
// host storage; plug-in datarefs call the owner's accessors. Unregistering orphans an entry:
// it stays findable and in the index, reads 0, is not writable, and registering its name
// again revives the same handle.
#pragma once

#include "simhost/fixtures.h"
#include "xplm/sdk/xplm_sdk.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace simhost {

struct Accessors {
    XPLMGetDatai_f read_int = nullptr;
    XPLMSetDatai_f write_int = nullptr;
    XPLMGetDataf_f read_float = nullptr;
    XPLMSetDataf_f write_float = nullptr;
    XPLMGetDatad_f read_double = nullptr;
    XPLMSetDatad_f write_double = nullptr;
    XPLMGetDatavi_f read_int_array = nullptr;
    XPLMSetDatavi_f write_int_array = nullptr;
    XPLMGetDatavf_f read_float_array = nullptr;
    XPLMSetDatavf_f write_float_array = nullptr;
    XPLMGetDatab_f read_data = nullptr;
    XPLMSetDatab_f write_data = nullptr;
    void* read_refcon = nullptr;
    void* write_refcon = nullptr;
};

struct DataRefEntry {
    std::string name; // handed out by XPLMGetDataRefInfo; never changes
    XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
    XPLMDataTypeID types = xplmType_Unknown;
    bool writable = false;
    bool orphaned = false;
    // Owner 0 without accessors: the value lives here. Scalars of any type share `scalar`.
    bool host_storage = true;
    double scalar = 0;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::uint8_t> bytes;
    Accessors accessors;
};

class DataRegistry {
public:
    static constexpr std::uintptr_t HANDLE_BASE = 0x51000000;

    // Reads `<root>/Resources/plugins/DataRefs.txt` (lines it cannot read are reported and
    // skipped) and, when asked, adds the fixtures.
    void load_simulator_datarefs(const std::filesystem::path& datarefs_txt, bool fixtures);
    // The fixtures that tick, on these schedules (fixtures.h).
    void add_ticking_fixtures(const TickingFixtures& schedules);
    // Synthetic datarefs 0 … count - 1 (fixtures.h); a name already present is left alone.
    void add_synthetic(int count);
    // Per-frame changes: the fixture whose length varies, and the ticks due at `frame`.
    void on_frame(std::int64_t frame);

    [[nodiscard]] DataRefEntry* entry(XPLMDataRef ref);
    [[nodiscard]] const DataRefEntry* entry(XPLMDataRef ref) const;
    [[nodiscard]] XPLMDataRef find(std::string_view name) const;
    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] XPLMDataRef handle_at(int index) const;

    // Adds a simulator dataref with host storage; returns its handle.
    XPLMDataRef add_simulator(std::string name, XPLMDataTypeID types, bool writable,
                              std::size_t array_length = 0);
    // A registration by `owner`; null when a live owner already provides the name. `added`
    // tells whether a new entry joined the index (not a revival).
    XPLMDataRef register_accessor(std::string_view name, XPLMDataTypeID types, bool writable,
                                  const Accessors& accessors, XPLMPluginID owner, bool& added);
    void unregister(XPLMDataRef ref);
    // Orphans every dataref `owner` still provides; returns their names.
    std::vector<std::string> orphan_all_of(XPLMPluginID owner);

private:
    std::vector<std::unique_ptr<DataRefEntry>> m_entries;
    std::unordered_map<std::string, std::size_t> m_by_name;
    std::optional<std::size_t> m_growing_array;
    struct Ticking {
        std::size_t entry;
        TickSchedule schedule;
        std::int64_t ticks = 0;
    };
    std::vector<Ticking> m_ticking; // int, float, double, then the array
};

} // namespace simhost
