// XPLMUtilities' commands: registry, handlers and phases.
#include "simhost/commands.h"

#include "simhost/context.h"
#include "simhost/fixtures.h"
#include "simhost/host.h"
#include "simhost/registries.h"

#include <algorithm>
#include <fstream>

namespace simhost {

// Reads one command per line: the name up to the first tab or space, then, past any run of those,
// the description. "sim/a/b   Do it" gives "sim/a/b" and "Do it". A name that occurs twice keeps
// its first description, because create returns the existing command.
void CommandRegistry::load_commands_txt(const std::filesystem::path& commands_txt)
{
    std::ifstream in(commands_txt);
    if (!in) {
        report("cannot read " + commands_txt.string() + ": no simulator commands");
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the "\r" of a CRLF ending, which would otherwise become part of the name
        // or description.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto split = line.find_first_of("\t ");
        std::string name = line.substr(0, split);
        // Skips empty lines and also lines that begin with a tab or space, whose name part is
        // empty.
        if (name.empty())
            continue;
        std::string description;
        if (split != std::string::npos) {
            auto start = line.find_first_not_of("\t ", split);
            if (start != std::string::npos)
                description = line.substr(start);
        }
        create(name, description);
    }
}

CommandEntry* CommandRegistry::entry(XPLMCommandRef ref)
{
    // A handle is HANDLE_BASE plus an index, not an address, so null or a foreign value is turned
    // away without being dereferenced. With three entries, HANDLE_BASE + 2 is the last one
    // accepted. Entries are not removed, so a handle keeps its meaning for the registry's life.
    auto value = reinterpret_cast<std::uintptr_t>(ref);
    if (value < HANDLE_BASE || value - HANDLE_BASE >= m_entries.size())
        return nullptr;
    return m_entries[value - HANDLE_BASE].get();
}

XPLMCommandRef CommandRegistry::find(std::string_view name) const
{
    auto it = m_by_name.find(std::string(name));
    if (it == m_by_name.end())
        return nullptr;
    return reinterpret_cast<XPLMCommandRef>(HANDLE_BASE + it->second);
}

XPLMCommandRef CommandRegistry::create(std::string_view name, std::string_view description)
{
    // An existing command is returned as it is; the new description is dropped.
    if (auto existing = find(name))
        return existing;
    auto e = std::make_unique<CommandEntry>();
    e->name = std::string(name);
    e->description = std::string(description);
    // Runs before the push_back, while size() is still the index the new entry will get.
    m_by_name.emplace(e->name, m_entries.size());
    m_entries.push_back(std::move(e));
    return reinterpret_cast<XPLMCommandRef>(HANDLE_BASE + m_entries.size() - 1);
}

void CommandRegistry::dispatch(XPLMCommandRef ref, XPLMCommandPhase phase)
{
    auto* e = entry(ref);
    if (!e)
        return;
    // Counts the phase even if a handler stops it early.
    ++e->phases_run;
    // A copy: registrations and removals made by the handlers count from the next phase.
    auto handlers = e->handlers;
    // Copied like the handler list, so from here on the phase no longer touches the entry,
    // whatever the handlers do to it.
    auto xplane = e->xplane_handler;
    auto run = [&](const CommandHandlerEntry& h) {
        // Makes the handler's owner the current plug-in, so that what it registers or begins is
        // booked to it; the previous one returns when the handler does.
        CallingPlugin calling(h.owner);
        return h.callback(ref, phase, h.refcon) != 0;
    };
    for (const auto& h : handlers)
        if (h.before && !run(h))
            return;
    // Without a hook the phase simply goes on to the after-handlers.
    if (xplane && xplane(phase) == 0)
        return;
    for (const auto& h : handlers)
        if (!h.before && !run(h))
            return;
}

void CommandRegistry::begin(XPLMCommandRef ref, XPLMPluginID by)
{
    auto* e = entry(ref);
    if (!e)
        return;
    // Counted before the handlers run, so one that ends the command at once finds its Begin.
    ++e->held[by];
    dispatch(ref, xplm_CommandBegin);
}

void CommandRegistry::end(XPLMCommandRef ref, XPLMPluginID by)
{
    auto* e = entry(ref);
    if (!e)
        return;
    auto it = e->held.find(by);
    if (it == e->held.end() || it->second == 0) {
        report("plug-in " + std::to_string(by) + " ended command " + e->name + " without a Begin");
        return;
    }
    // Each End runs an End phase, even if other Begins are still open. At zero the plug-in's
    // record is erased, because on_frame takes a non-empty map to mean that the command is held.
    if (--it->second == 0)
        e->held.erase(it);
    dispatch(ref, xplm_CommandEnd);
}

void CommandRegistry::once(XPLMCommandRef ref)
{
    if (!entry(ref))
        return;
    // Leaves no held count, so on_frame sends no Continue for it.
    dispatch(ref, xplm_CommandBegin);
    dispatch(ref, xplm_CommandEnd);
}

void CommandRegistry::add_synthetic(int count)
{
    for (int index = 0; index < count; ++index)
        create(synthetic_command_name(index), synthetic_command_description(index));
}

void CommandRegistry::on_frame()
{
    // Goes by index because a handler may create commands, and the growing vector would invalidate
    // iterators. Two plug-ins holding one command still give one Continue per frame.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->held.empty())
            continue;
        dispatch(reinterpret_cast<XPLMCommandRef>(HANDLE_BASE + i), xplm_CommandContinue);
    }
}

std::vector<std::string> CommandRegistry::drop_all_of(XPLMPluginID owner)
{
    std::vector<std::string> leftovers;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        auto& e = *m_entries[i];
        auto before = e.handlers.size();
        // The owner's handlers go first, so the End phase sent below cannot call into the plug-in
        // being dropped.
        std::erase_if(e.handlers, [&](const auto& h) { return h.owner == owner; });
        if (auto dropped = before - e.handlers.size())
            leftovers.push_back(std::to_string(dropped) + " command handler(s) on " + e.name);
        if (auto it = e.held.find(owner); it != e.held.end()) {
            leftovers.push_back(std::to_string(it->second) + " unbalanced Begin(s) of " + e.name);
            // Erased before the dispatch, so handlers see the command as released. Three open
            // Begins give one text and one End phase, not three.
            e.held.erase(it);
            dispatch(reinterpret_cast<XPLMCommandRef>(HANDLE_BASE + i), xplm_CommandEnd);
        }
    }
    return leftovers;
}

} // namespace simhost

using simhost::note_api_call;

extern "C" {

XPLM_API XPLMCommandRef XPLMFindCommand(const char* name)
{
    note_api_call(__func__);
    auto* commands = simhost::commands_for(__func__);
    return commands && name ? commands->find(name) : nullptr;
}

XPLM_API void XPLMCommandBegin(XPLMCommandRef command)
{
    note_api_call(__func__);
    if (auto* commands = simhost::commands_for(__func__))
        commands->begin(command, simhost::current_plugin());
}

XPLM_API void XPLMCommandEnd(XPLMCommandRef command)
{
    note_api_call(__func__);
    if (auto* commands = simhost::commands_for(__func__))
        commands->end(command, simhost::current_plugin());
}

XPLM_API void XPLMCommandOnce(XPLMCommandRef command)
{
    note_api_call(__func__);
    if (auto* commands = simhost::commands_for(__func__))
        commands->once(command);
}

XPLM_API XPLMCommandRef XPLMCreateCommand(const char* name, const char* description)
{
    note_api_call(__func__);
    auto* commands = simhost::commands_for(__func__);
    if (!commands || !name || !*name)
        return nullptr;
    // Checked before create, so a listed name gives null even if the command already exists.
    if (auto* host = simhost::Host::active()) {
        const auto& refused = host->config().refused_commands;
        if (std::find(refused.begin(), refused.end(), std::string_view(name)) != refused.end())
            return nullptr;
    }
    return commands->create(name, description ? description : "");
}

XPLM_API void XPLMRegisterCommandHandler(XPLMCommandRef command, XPLMCommandCallback_f handler,
                                         int before, void* refcon)
{
    note_api_call(__func__);
    auto* commands = simhost::commands_for(__func__);
    auto* e = commands ? commands->entry(command) : nullptr;
    if (!e || !handler)
        return;
    // No check for duplicates: a handler registered twice runs twice and takes two calls to
    // unregister.
    e->handlers.push_back({ handler, before != 0, refcon, simhost::current_plugin() });
}

XPLM_API void XPLMUnregisterCommandHandler(XPLMCommandRef command, XPLMCommandCallback_f handler,
                                           int before, void* refcon)
{
    note_api_call(__func__);
    auto* commands = simhost::commands_for(__func__);
    auto* e = commands ? commands->entry(command) : nullptr;
    if (!e)
        return;
    // The first registration matching all four values.
    auto it = std::find_if(e->handlers.begin(), e->handlers.end(), [&](const auto& h) {
        // `before` is reduced to zero or non-zero as at registration, so a handler registered with
        // 1 is also found with 2.
        return h.callback == handler && h.before == (before != 0) && h.refcon == refcon;
    });
    if (it != e->handlers.end())
        e->handlers.erase(it);
}

} // extern "C"
