// The host's commands: the fixtures of Commands.txt and those plug-ins create. Commands
// belong to no plug-in and outlive plug-in unloads; their handlers belong to the plug-in
// that registered them.
//
// One phase runs the before-handlers in registration order, X-Plane's own handling (a test
// hook), then the after-handlers; a handler returning 0 stops everything after it. The
// handler list of a phase is fixed when the phase starts: a handler removed (or added)
// meanwhile takes effect from the next phase on.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace simhost {

struct CommandHandlerEntry {
    XPLMCommandCallback_f callback = nullptr;
    bool before = true;
    void* refcon = nullptr;
    XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
};

struct CommandEntry {
    std::string name;
    std::string description;
    std::vector<CommandHandlerEntry> handlers;
    std::function<int(XPLMCommandPhase)> xplane_handler; // X-Plane's own handling
    std::map<XPLMPluginID, int> held;                    // open Begins per plug-in
    std::int64_t phases_run = 0;
};

class CommandRegistry {
public:
    static constexpr std::uintptr_t HANDLE_BASE = 0x52000000;

    void load_commands_txt(const std::filesystem::path& commands_txt);
    // Synthetic commands 0 … count - 1 (fixtures.h).
    void add_synthetic(int count);

    [[nodiscard]] CommandEntry* entry(XPLMCommandRef ref);
    [[nodiscard]] XPLMCommandRef find(std::string_view name) const;
    XPLMCommandRef create(std::string_view name, std::string_view description);

    // The three triggers, with `by` as the plug-in (0 for X-Plane or the user).
    void begin(XPLMCommandRef ref, XPLMPluginID by);
    void end(XPLMCommandRef ref, XPLMPluginID by);
    void once(XPLMCommandRef ref);
    // Continue, once for every held command.
    void on_frame();

    // Drops the handlers `owner` left registered and closes the Begins it left open,
    // returning one text per leftover.
    std::vector<std::string> drop_all_of(XPLMPluginID owner);

private:
    void dispatch(XPLMCommandRef ref, XPLMCommandPhase phase);
    std::vector<std::unique_ptr<CommandEntry>> m_entries;
    std::unordered_map<std::string, std::size_t> m_by_name;
};

} // namespace simhost
