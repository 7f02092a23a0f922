// XPLMPlugin: the plug-in table, loading and unloading .xpl files, features.
#include "simhost/plugins.h"

#include "simhost/commands.h"
#include "simhost/context.h"
#include "simhost/data_access.h"
#include "simhost/host.h"
#include "simhost/menus.h"
#include "simhost/processing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace simhost {

// Keeps the table of plug-ins and takes .xpl libraries through their life: open_library,
// start_plugin, enable_plugin, disable_plugin, stop_plugin, close_library, in that order. Host
// drives these steps for one plug-in or, on a reload, for all loaded ones, phase by phase. Each
// call into a plug-in runs under a CallingPlugin with its id, and the XPLM functions at the end
// use the current plug-in to tell who is calling. Entries are held by pointer, so they keep their
// address while the table grows, but code that has called into a plug-in mostly looks its entry up
// again by id.
PluginEntry& PluginTable::add(PluginEntry entry)
{
    entry.id = m_next_id++;
    m_entries.push_back(std::make_unique<PluginEntry>(std::move(entry)));
    return *m_entries.back();
}

void PluginTable::remove(XPLMPluginID id)
{
    // Destroys the entry, so pointers to it from by_id or by_index end here. It does not close the
    // library; unload_plugin does that first.
    std::erase_if(m_entries, [&](const auto& e) { return e->id == id; });
}

PluginEntry* PluginTable::by_id(XPLMPluginID id)
{
    for (auto& e : m_entries)
        if (e->id == id)
            return e.get();
    return nullptr;
}

const PluginEntry* PluginTable::by_id(XPLMPluginID id) const
{
    return const_cast<PluginTable*>(this)->by_id(id);
}

PluginEntry* PluginTable::by_index(int index)
{
    // Indexes are table positions and shift down when an earlier entry is removed, unlike ids:
    // after removing id 1 from ids 0, 1, 2, index 1 holds id 2.
    if (index < 0 || index >= count())
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].get();
}

const PluginEntry* PluginTable::by_signature(std::string_view signature) const
{
    // The first match in table order wins when two entries share a signature.
    for (const auto& e : m_entries)
        if (e->signature == signature)
            return e.get();
    return nullptr;
}

std::vector<XPLMPluginID> PluginTable::enabled_loaded() const
{
    std::vector<XPLMPluginID> ids;
    for (const auto& e : m_entries)
        if (e->kind == PluginEntry::Kind::Loaded && e->enabled)
            ids.push_back(e->id);
    return ids;
}

std::vector<XPLMPluginID> PluginTable::loaded() const
{
    std::vector<XPLMPluginID> ids;
    for (const auto& e : m_entries)
        if (e->kind == PluginEntry::Kind::Loaded)
            ids.push_back(e->id);
    return ids;
}

namespace {

std::string text_from_buffer(const char (&buffer)[XPLM_PLUGIN_TEXT_BUFFER])
{
    // The bound matters when a plug-in fills all 256 bytes without a NUL; the text is then the
    // whole buffer.
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// dlopen and dlsym into `entry`; the error text on failure (nothing stays open then).
std::optional<std::string> open_library(PluginEntry& entry)
{
    // Clears an error left by an earlier call, so that the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here with a message rather than at its first
    // call. RTLD_LOCAL keeps one plug-in's symbols from satisfying another's, as they all export
    // the same entry point names.
    void* library = dlopen(entry.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        return std::string(why ? why : "dlopen failed");
    }
    auto symbol = [&](const char* name) { return dlsym(library, name); };
    entry.start = reinterpret_cast<XPluginStart_f>(symbol("XPluginStart"));
    entry.stop = reinterpret_cast<XPluginStop_f>(symbol("XPluginStop"));
    entry.enable = reinterpret_cast<XPluginEnable_f>(symbol("XPluginEnable"));
    entry.disable = reinterpret_cast<XPluginDisable_f>(symbol("XPluginDisable"));
    entry.receive = reinterpret_cast<XPluginReceiveMessage_f>(symbol("XPluginReceiveMessage"));
    for (auto [name, found] : { std::pair { "XPluginStart", entry.start != nullptr },
                                std::pair { "XPluginStop", entry.stop != nullptr },
                                std::pair { "XPluginEnable", entry.enable != nullptr },
                                std::pair { "XPluginDisable", entry.disable != nullptr },
                                std::pair { "XPluginReceiveMessage", entry.receive != nullptr } }) {
        // All five entry points are required, and the first one missing is named in the error.
        if (!found) {
            dlclose(library);
            return entry.path + ": missing entry point " + name;
        }
    }
    // Set only once everything was found, so a failed open leaves no closed handle for
    // close_library to close again.
    entry.library = library;
    return std::nullopt;
}

void start_plugin(PluginEntry& entry)
{
    char name[XPLM_PLUGIN_TEXT_BUFFER] = {};
    char signature[XPLM_PLUGIN_TEXT_BUFFER] = {};
    char description[XPLM_PLUGIN_TEXT_BUFFER] = {};
    auto start = entry.start;
    {
        // Scoped to the call alone, so that XPLMGetMyID and other calls made inside XPluginStart
        // see this plug-in.
        CallingPlugin calling(entry.id);
        entry.start_result = start(name, signature, description);
    }
    entry.name = text_from_buffer(name);
    // Stored only after XPluginStart returns, so during a first start the plug-in can be found by
    // id but not yet by signature.
    entry.signature = text_from_buffer(signature);
    entry.description = text_from_buffer(description);
}

void enable_plugin(Host& host, XPLMPluginID id)
{
    auto* entry = host.plugins().by_id(id);
    // XPluginEnable is called only after a start that returned exactly 1.
    if (!entry || entry->start_result != 1 || !entry->enable)
        return;
    auto enable = entry->enable;
    int result = 0;
    {
        CallingPlugin calling(id);
        result = enable();
    }
    // Looked up again because the plug-in's code ran in between and may have changed the table;
    // the old pointer could dangle.
    if ((entry = host.plugins().by_id(id))) {
        entry->enable_result = result;
        // Becomes true only after XPluginEnable returns 1, so enabled_loaded leaves the plug-in
        // out while that call is running.
        entry->enabled = result == 1;
    }
}

void disable_plugin(Host& host, XPLMPluginID id)
{
    auto* entry = host.plugins().by_id(id);
    if (!entry || !entry->enabled)
        return;
    // Cleared before the call, so enabled_loaded already leaves the plug-in out while
    // XPluginDisable runs, and a nested disable returns at the check above.
    entry->enabled = false;
    auto disable = entry->disable;
    CallingPlugin calling(id);
    disable();
}

// XPluginStop, then drop whatever the plug-in left registered, reporting each item, so the
// host never calls into a library that is about to be unmapped.
void stop_plugin(Host& host, XPLMPluginID id)
{
    auto* entry = host.plugins().by_id(id);
    if (!entry || !entry->stop)
        return;
    // Copied out of the entry, which is not touched again until it has been looked up afresh after
    // the call.
    auto stop = entry->stop;
    auto started = std::chrono::steady_clock::now();
    {
        CallingPlugin calling(id);
        stop();
    }
    auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::string who = "plug-in " + std::to_string(id);
    // A plug-in that gave no signature is reported by its number alone.
    if ((entry = host.plugins().by_id(id)) && !entry->signature.empty())
        who += " (" + entry->signature + ")";
    // How long the simulator would have waited at quit or reload.
    std::fprintf(stderr, "simhost: XPluginStop of %s took %.1f ms\n", who.c_str(), took);
    // The sweeps come after XPluginStop because a plug-in normally unregisters its things there;
    // run earlier, they would report items it was about to remove itself.
    for (const auto& name : host.datarefs().orphan_all_of(id))
        host.report(who + " left dataref accessor registered at stop: " + name);
    for (const auto& text : host.flight_loops().drop_all_of(id))
        host.report(who + " left " + text + " at stop");
    for (const auto& text : host.commands().drop_all_of(id))
        host.report(who + " left " + text + " at stop");
    for (const auto& text : host.menus().drop_all_of(id))
        host.report(who + " left " + text + " at stop");
    display::plugin_unloaded(id);
}

void close_library(PluginEntry& entry)
{
    if (entry.library)
        dlclose(entry.library);
    // The entry outlives its library during a reload. Nulling the pointers makes stop_plugin and
    // enable_plugin skip it and a second close do nothing.
    entry.library = nullptr;
    entry.start = nullptr;
    entry.stop = nullptr;
    entry.enable = nullptr;
    entry.disable = nullptr;
    entry.receive = nullptr;
}

} // namespace

support::Result<XPLMPluginID> Host::load_plugin(const std::filesystem::path& xpl)
{
    PluginEntry candidate;
    candidate.kind = PluginEntry::Kind::Loaded;
    // A bare library name stays as given, for dlopen's own search.
    std::error_code ec;
    // An existing file gets an absolute path, so a later reload finds it even if the working
    // directory has changed.
    candidate.path = std::filesystem::exists(xpl, ec) ? std::filesystem::absolute(xpl, ec).lexically_normal().string()
                                                      : xpl.string();
    // Opened before the entry is added, so a library that cannot be loaded takes no id and leaves
    // nothing in the table.
    if (auto error = open_library(candidate))
        return std::unexpected(support::Error(*error).context("loading plug-in " + xpl.string()));
    // The entry exists before XPluginStart so that the plug-in can find itself.
    auto id = m_plugins->add(std::move(candidate)).id;
    start_plugin(*m_plugins->by_id(id));
    // A failed start is reported but is not an error to the caller: the entry stays and its id is
    // returned. enable_plugin then leaves it alone because start_result is not 1.
    if (m_plugins->by_id(id)->start_result != 1)
        report("plug-in " + std::to_string(id) + " (" + xpl.string() + ") failed to start; not enabled");
    enable_plugin(*this, id);
    after_host_call();
    return id;
}

void Host::unload_plugin(XPLMPluginID id)
{
    auto* entry = m_plugins->by_id(id);
    // X-Plane's own entry and the fake ones have no library and cannot be unloaded.
    if (!entry || entry->kind != PluginEntry::Kind::Loaded)
        return;
    disable_plugin(*this, id);
    stop_plugin(*this, id);
    // Closing comes last because the steps above still run the plug-in's code and drop the
    // callbacks that point into it.
    if ((entry = m_plugins->by_id(id)))
        close_library(*entry);
    m_plugins->remove(id);
}

void Host::reload_plugins()
{
    // As X-Plane does it: every plug-in disabled, then stopped, then unloaded, then each
    // loaded, started and enabled again. A plug-in keeps its id across the reload.
    ++m_plugin_reloads;
    // Fixed once for all phases, so a plug-in loaded by another one during the reload is not
    // restarted by it.
    auto ids = m_plugins->loaded();
    for (auto id : ids)
        disable_plugin(*this, id);
    // Each phase finishes for every plug-in before the next begins. With ids 1 and 2 the calls are
    // disable 1, disable 2, stop 1, stop 2, so neither is stopped while the other is still
    // enabled.
    for (auto id : ids)
        stop_plugin(*this, id);
    for (auto id : ids)
        if (auto* entry = m_plugins->by_id(id))
            close_library(*entry);
    for (auto id : ids) {
        auto* entry = m_plugins->by_id(id);
        if (!entry)
            continue;
        // Feature choices belong to one run of the plug-in; it has to enable them again after
        // starting.
        entry->features.clear();
        entry->enable_result.reset();
        // A library that fails to open must not keep the 1 from its earlier start, or
        // enable_plugin could take it for started.
        entry->start_result = 0;
        if (auto error = open_library(*entry)) {
            report("reloading plug-in " + std::to_string(id) + ": " + *error);
            // The entry stays in the table with its id, and the other plug-ins go on loading.
            continue;
        }
        start_plugin(*entry);
    }
    // Enabling waits until all have started, so each XPluginEnable can already find the others by
    // signature. Those whose start did not return 1 are skipped inside enable_plugin.
    for (auto id : ids)
        enable_plugin(*this, id);
}

} // namespace simhost

using simhost::note_api_call;

namespace {

// Copies at most 255 bytes and a NUL; a null buffer is skipped.
void copy_text(char* out, const std::string& text)
{
    if (!out)
        return;
    auto n = std::min<std::size_t>(text.size(), XPLM_PLUGIN_TEXT_BUFFER - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

extern "C" {

XPLM_API XPLMPluginID XPLMGetMyID(void)
{
    note_api_call(__func__);
    return simhost::current_plugin();
}

XPLM_API int XPLMCountPlugins(void)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    // Counts X-Plane's own entry and the fake plug-ins too, which matches the indexes
    // XPLMGetNthPlugin accepts: 0 to count - 1.
    return host ? host->plugins().count() : 0;
}

XPLM_API XPLMPluginID XPLMGetNthPlugin(int index)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    auto* entry = host ? host->plugins().by_index(index) : nullptr;
    return entry ? entry->id : XPLM_NO_PLUGIN_ID;
}

XPLM_API XPLMPluginID XPLMFindPluginBySignature(const char* signature)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    if (!host || !signature)
        return XPLM_NO_PLUGIN_ID;
    auto* entry = host->plugins().by_signature(signature);
    return entry ? entry->id : XPLM_NO_PLUGIN_ID;
}

XPLM_API void XPLMGetPluginInfo(XPLMPluginID plugin, char* outName, char* outFilePath,
                                char* outSignature, char* outDescription)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    const auto* entry = host ? host->plugins().by_id(plugin) : nullptr;
    // Static, so the pointer taken below stays valid for the copies, and an unknown id clears the
    // buffers instead of leaving old text in them.
    static const simhost::PluginEntry UNKNOWN {};
    if (!entry)
        entry = &UNKNOWN; // empty texts for an unknown id
    copy_text(outName, entry->name);
    copy_text(outFilePath, entry->path);
    copy_text(outSignature, entry->signature);
    copy_text(outDescription, entry->description);
}

XPLM_API void XPLMSendMessageToPlugin(XPLMPluginID plugin, int message, void* param)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    if (!host)
        return;
    // Synchronous, as X-Plane delivers it: the receiver runs inside this call, as itself,
    // and hears the sender's id.
    XPLMPluginID from = simhost::current_plugin();
    // No plug-in id as the target means a broadcast, while a real id reaches that one receiver.
    if (plugin == XPLM_NO_PLUGIN_ID)
        host->send_message(from, message, param);
    else
        host->send_message_to(plugin, from, message, param);
}

XPLM_API void XPLMReloadPlugins(void)
{
    note_api_call(__func__);
    // Passes on a request instead of calling reload_plugins here, which would close the calling
    // plug-in's library while its code is still on the stack.
    if (auto* host = simhost::host_for(__func__))
        host->request_plugin_reload();
}

XPLM_API int XPLMHasFeature(const char* feature)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    if (!host || !feature)
        return 0;
    // The answer comes from the host's configuration and is the same for all plug-ins, whether or
    // not they have enabled the feature.
    const auto& features = host->config().features;
    return std::find(features.begin(), features.end(), feature) != features.end() ? 1 : 0;
}

XPLM_API void XPLMEnableFeature(const char* feature, int enable)
{
    note_api_call(__func__);
    auto* host = simhost::host_for(__func__);
    if (!host || !feature || !XPLMHasFeature(feature))
        return;
    // The choice is kept in the calling plug-in's own entry, so enabling a feature does not change
    // it for others. Enabling twice or disabling one that is not set changes nothing.
    auto* entry = host->plugins().by_id(simhost::current_plugin());
    if (!entry)
        return;
    if (enable)
        entry->features.insert(feature);
    else
        entry->features.erase(std::string(feature));
}

} // extern "C"
