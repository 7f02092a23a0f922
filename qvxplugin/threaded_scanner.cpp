/*
 * Runs file scans on a worker thread and hands the names found back through a pair of channels.
 * `send` puts a request into the first; `run_worker` takes it out, `fill_request` has the planner
 * turn it into actions and runs them in order, and `to_ref_source` converts where the names were
 * found before a batch enters the second channel, which `get_results` empties. The two threads
 * share these channels and one stop state. Teardown keeps an order: pending requests dropped, stop
 * requested, Quit sent, thread joined.
 */
#include "qvxplugin/threaded_scanner.h"

#include "qvxscan/plan/aircraft.h"
#include "qvxscan/plan/fly_with_lua.h"
#include "qvxscan/plan/plugin.h"
#include "qvxscan/plan/qvx_last_run.h"
#include "qvxscan/plan/xplane.h"
#include "qvxscan/scan/guard.h"
#include "support/barrier.h"
#include "support/log.h"
#include "support/overloaded.h"
#include "xplm-zq/xplm/plugin.h"
#include "xplm-zq/xplm/utilities.h"
#include "xplm/plugin/management.h"
#include "zqxp/paths.h"

#include <system_error>

namespace qvxplugin {
namespace {

using qvxscan::scan::path_text;
using qvxscan::scan::ScanAction;
using Plan = support::Result<std::vector<ScanAction>>;

void log_stopped(const std::string& description)
{
    QVX_TRACE("Worker stopped during request {}", description);
}

// Plans and runs one request, sending each batch as soon as its action is done. Once a stop
// is requested nothing more is run or sent; whatever failed because of it is no error. True
// when the whole plan ran without a failure (and without the stop).
bool fill_request(const ScanMessageType& request, const std::string& description,
                  support::Sender<ResultsMessageType>& results, const ThreadedScanner::Planner& planner,
                  const std::stop_token& stop)
{
    const auto stopped = [&] {
        log_stopped(description);
        return false;
    };
    // The order of the two checks after this matters: the other way round, a planner cut short by
    // the stop would be logged as a planning error.
    auto plan = qvxscan::scan::guarded("Planning", [&] { return planner(request, stop); });
    if (stop.stop_requested())
        return stopped();
    if (!plan) {
        QVX_ERROR("Error planning scan {}: {}", description, plan.error().message());
        return false;
    }
    QVX_TRACE("Worker will perform {} actions to fill this request({}):", plan->size(), description);
    for (const ScanAction& action : *plan)
        QVX_TRACE("  {}", action.description());

    // An empty plan leaves this true. With three actions of which the second fails, the batches of
    // the first and third are still sent and the result is false.
    bool whole = true;
    for (const ScanAction& action : *plan) {
        if (stop.stop_requested())
            return stopped();
        // One action's batches are all converted before the first is sent, so an action that fails
        // part-way sends nothing. The conversion sits inside the guard because it allocates;
        // QVX_TRY leaves just this lambda, and its error arrives in `batches`.
        auto batches = qvxscan::scan::guarded("Converting the results", [&]() -> support::Result<std::vector<ResultsMessageType>> {
            auto found = QVX_TRY(action.run(stop));
            std::vector<ResultsMessageType> converted;
            converted.reserve(found.size());
            for (auto& result : found)
                converted.push_back({ std::move(result.names), to_ref_source(result.source) });
            return converted;
        });
        // The stop may have come while the action ran; what it found by then is dropped, even when
        // it succeeded.
        if (stop.stop_requested())
            return stopped();
        if (!batches) {
            QVX_ERROR("Error running scan action {}: {}", action.description(), batches.error().message());
            whole = false;
            continue;
        }
        for (auto& batch : *batches)
            if (auto sent = results.send(std::move(batch)); !sent)
                QVX_ERROR("Error sending results {}", sent.error().debug());
    }
    QVX_TRACE("Worker has completed request {}", description);
    return whole;
}

} // namespace

search::RefSource to_ref_source(const qvxscan::scan::ScanActionSource& source)
{
    using search::RefSource;
    using S = qvxscan::scan::ScanActionSource;
    const auto modifier = [](qvxscan::scan::keyboard::KeyModifier m) {
        switch (m) {
        case qvxscan::scan::keyboard::KeyModifier::Shift: return search::KeyModifier::Shift;
        case qvxscan::scan::keyboard::KeyModifier::Option: return search::KeyModifier::Option;
        case qvxscan::scan::keyboard::KeyModifier::Control: return search::KeyModifier::Control;
        }
        return search::KeyModifier::Shift; // not reached: every modifier is named above
    };
    // A source kind without a lambda here does not compile. The explicit return types are needed
    // because std::visit wants one common type, while the lambdas build different kinds.
    return std::visit(
        support::Overloaded {
            [](const S::IgnoreBuiltin&) -> RefSource { return RefSource::IgnoreBuiltin {}; },
            [](const S::File& s) -> RefSource { return RefSource::File { s.path }; },
            [](const S::DeprecatedDatarefList& s) -> RefSource { return RefSource::DeprecatedDatarefList { s.path }; },
            [](const S::IgnoreList& s) -> RefSource { return RefSource::IgnoreList { s.path }; },
            [&](const S::XplaneKeyBinding& s) -> RefSource {
                std::vector<search::KeyModifier> modifiers;
                modifiers.reserve(s.modifiers.size());
                for (const auto m : s.modifiers)
                    modifiers.push_back(modifier(m));
                return RefSource::XplaneKeyBinding { s.path, std::move(modifiers), s.key };
            },
            [](const S::JoystickAxis& s) -> RefSource { return RefSource::XplaneJoystickAxisBinding { s.path }; },
            [](const S::JoystickButton& s) -> RefSource { return RefSource::XplaneJoystickButtonBinding { s.path }; },
            [](const S::Obj8& s) -> RefSource { return RefSource::Obj8 { s.path, s.source }; },
            [](const S::Snd& s) -> RefSource { return RefSource::Snd { s.path, s.event }; },
            [](const S::PssEmitter& s) -> RefSource { return RefSource::PssEmitter { s.path, s.emitter }; },
            [](const S::PssFile& s) -> RefSource { return RefSource::PssFile { s.path }; },
        },
        source.value);
}

std::string ScanMessageType::description() const
{
    // The two kinds without a path build a std::string explicitly: a bare literal would make their
    // lambdas return a pointer, which std::visit rejects beside the strings.
    return std::visit(
        support::Overloaded {
            [](const LoadLastRun& r) { return "Load QVX last run files at system path " + path_text(r.xplane_folder); },
            [](const ScanXPlane& r) { return "Scan X-Plane " + path_text(r.xplane_folder); },
            [](const ScanFlyWithLua& r) { return "Scan FlyWithLua scripts at " + path_text(r.plugin_file); },
            [](const ScanPlugin& r) { return "Scan plugin at " + path_text(r.plugin_file); },
            [](const ScanAircraft& r) { return "Scan aircraft at " + path_text(r.aircraft_file); },
            [](const LoadInternalList&) { return std::string("Load the internal list"); },
            [](const Quit&) { return std::string("Quit"); },
        },
        value);
}

// The default planner of `create`. It passes a planner's failure on unchanged and runs no action
// itself; the returned actions are for `fill_request`.
support::Result<std::vector<ScanAction>> plan_request(const ScanMessageType& request, const std::stop_token& stop)
{
    namespace plan = qvxscan::plan;
    return std::visit(
        support::Overloaded {
            [](const ScanMessageType::LoadLastRun& r) -> Plan { return plan::qvx_last_run::plan_qvx_last_run_scan(r.xplane_folder); },
            [&](const ScanMessageType::ScanXPlane& r) -> Plan { return plan::xplane::plan_xplane_scan(r.xplane_folder, stop); },
            [&](const ScanMessageType::ScanFlyWithLua& r) -> Plan {
                return plan::fly_with_lua::plan_fly_with_lua(r.plugin_file, stop);
            },
            [&](const ScanMessageType::ScanPlugin& r) -> Plan { return plan::plugin::plan_plugin_scan(r.plugin_file, stop); },
            [&](const ScanMessageType::ScanAircraft& r) -> Plan {
                return plan::aircraft::plan_aircraft_scan(r.aircraft_file, stop);
            },
            [](const ScanMessageType::LoadInternalList&) -> Plan {
                return std::vector<ScanAction> { ScanAction::LoadInternalList {} };
            },
            [](const ScanMessageType::Quit&) -> Plan { return std::vector<ScanAction> {}; },
        },
        request.value);
}

// The channel ends are taken by value, so they are destroyed when the loop returns and the other
// side can tell. The planner and the token are references and must outlive the call.
void run_worker(support::Receiver<ScanMessageType> requests, support::Sender<ResultsMessageType> results,
                const ThreadedScanner::Planner& planner, const std::stop_token& stop)
{
    QVX_DEBUG("Worker running");
    while (auto request = requests.recv()) {
        // Everything the worker does is behind a barrier of its own, so that a failure while
        // logging (memory running out) loses one request, not the thread and the simulator.
        const bool quit = support::behind_barrier("scan request", false, [&] {
            const std::string description = request->description();
            QVX_TRACE("Worker received request: {}", description);
            if (request->is<ScanMessageType::Quit>()) {
                QVX_TRACE("Worker stopping");
                return true;
            }
            // The batches are in the channel by the time this returns, so the last-run message
            // sent after it arrives behind them. If a list fails to read, or a stop comes, the
            // result is false and no such message is sent.
            const bool whole = fill_request(*request, description, results, planner, stop);
            // Only lists read whole may be written over: a save leaves them until then.
            if (whole && request->is<ScanMessageType::LoadLastRun>())
                if (auto sent = results.send(ResultsMessageType::last_run_read()); !sent)
                    QVX_ERROR("Error sending results {}", sent.error().debug());
            return false;
        });
        if (quit)
            return;
    }
}

support::Result<ThreadedScanner> ThreadedScanner::create(Planner planner)
{
    auto [requests, inbox] = support::make_channel<ScanMessageType>();
    auto [outbox, results] = support::make_channel<ResultsMessageType>();
    std::stop_source stop;
    try {
        // The closure owns what the worker uses, so nothing refers to this function's locals after
        // it returns. It is mutable because the channel ends are moved out of it. The token shares
        // its state with `stop` and still works after `stop` has moved into the scanner.
        std::thread worker([inbox = std::move(inbox), outbox = std::move(outbox), planner = std::move(planner),
                            token = stop.get_token()]() mutable {
            // An exception leaving a thread's function ends the process through std::terminate;
            // this barrier covers what the one around a single request does not, such as a failure
            // in `recv`.
            support::behind_barrier("scanner thread",
                                    [&] { run_worker(std::move(inbox), std::move(outbox), planner, token); });
        });
        return ThreadedScanner(std::move(requests), std::move(results), std::move(stop), std::move(worker));
    } catch (const std::system_error& e) {
        return support::make_error(std::string("Starting the scanner thread: ") + e.what());
    }
}

ThreadedScanner::~ThreadedScanner()
{
    // A scanner that was moved from has no thread, and its channel ends went to the new owner.
    if (!m_worker.joinable())
        return;
    support::behind_barrier("releasing the scanner", [&] {
        // Whatever is still queued would be scanned only for its results to be thrown away.
        if (const std::size_t dropped = m_requests.discard_pending(); dropped > 0)
            QVX_DEBUG("Dropping {} queued scan requests", dropped);
        // Without this, Quit would be read only after the request in hand had run to its end, and
        // the join would wait as long.
        m_stop.request_stop();
        // Sent after the queue was emptied, or it would be discarded with the rest. The request
        // channel stays open while this object lives, so without Quit the worker would go on
        // waiting in `recv` and the join would not return.
        if (!m_requests.send(ScanMessageType::Quit {}))
            QVX_ERROR("Failed to join worker thread.");
        try {
            m_worker.join();
        } catch (const std::system_error& e) {
            QVX_ERROR("Failed to join worker thread: {}", e.what());
        }
    });
}

support::Result<void> ThreadedScanner::send(ScanMessageType request, std::string context)
{
    if (auto sent = m_requests.send(std::move(request)); !sent)
        return std::unexpected(support::Error(std::string(sent.error().message())).context(std::move(context)));
    return {};
}

support::Result<void> ThreadedScanner::scan_initial()
{
    namespace utilities = xplm_zq::xplm::utilities;
    // Asked for first, so that a failure here leaves nothing queued.
    const std::filesystem::path xplane_folder =
        QVX_TRY(support::with_context(utilities::get_system_path(), "Finding system path"));

    QVX_DEBUG("Requesting scan of internal list");
    QVX_TRY_VOID(send(ScanMessageType::LoadInternalList {}, "Requesting scan of internal list"));
    QVX_DEBUG("Requesting scan of QVX last run files");
    QVX_TRY_VOID(send(ScanMessageType::LoadLastRun { xplane_folder }, "Requesting scan of QVX last run"));
    QVX_DEBUG("Requesting scan of X-Plane at {}", path_text(xplane_folder));
    QVX_TRY_VOID(send(ScanMessageType::ScanXPlane { xplane_folder }, "Requesting scan of X-Plane"));

    // With three plug-ins and no path for the second, four requests stay queued: the built-in
    // list, the last-run lists, X-Plane and the first plug-in. The third and FlyWithLua are not
    // reached.
    auto plugins = xplm::plugin::management::all_plugins(); // every one but the simulator
    while (auto plugin = plugins.next()) {
        auto path = QVX_TRY(support::with_context(zqxp::paths::get_plugin_path(plugin->id()), "Getting path for plugin"));
        auto info = QVX_TRY(support::with_context(xplm_zq::xplm::plugin::Plugin(plugin->id()).get_info(),
                                                  "Requesting plugin signature"));
        QVX_DEBUG("Requesting scan of plugin {}", info.signature);
        QVX_TRY_VOID(send(ScanMessageType::ScanPlugin { std::move(path) }, "Requesting scan of plugin " + info.signature));
    }

    // The host answers with the first plug-in, by index, that has the signature.
    const auto fly_with_lua = xplm::plugin::management::plugin_with_signature(qvxscan::plan::fly_with_lua::FLY_WITH_LUA_SIGNATURE);
    // Not having FlyWithLua counts as success. When it is loaded, the loop above has already
    // queued its binary as a plug-in; the request below is a second one, for its scripts.
    if (!fly_with_lua) {
        QVX_DEBUG("FlyWithLua not found");
        return {};
    }
    auto path = QVX_TRY(support::with_context(zqxp::paths::get_plugin_path(fly_with_lua->id()), "Finding path for FWL plugin"));
    QVX_DEBUG("FlyWithLua found at {}", path_text(path));
    return send(ScanMessageType::ScanFlyWithLua { std::move(path) }, "Requesting scan of FlyWithLua");
}

support::Result<void> ThreadedScanner::scan_aircraft(const std::filesystem::path& aircraft_file)
{
    QVX_DEBUG("Requesting scan of aircraft at {}", path_text(aircraft_file));
    // Success means that the request is queued. A failure to plan or read the file is logged by
    // the worker and does not reach this caller.
    return send(ScanMessageType::ScanAircraft { aircraft_file }, "Requesting scan of aircraft");
}

std::optional<ResultsMessageType> ThreadedScanner::get_results()
{
    // One message is taken per call. The last-run message passes through like a batch, with no
    // names, so the caller has to look at `last_run_done` to tell them apart.
    auto batch = m_results.try_recv();
    if (!batch)
        return std::nullopt; // none waiting, or the worker has ended
    if (batch->last_run_done)
        QVX_DEBUG("Scanner has read the last-run lists");
    else
        QVX_DEBUG("Scanner returned {} results from {}", batch->names.size(), batch->source);
    return std::move(*batch);
}

} // namespace qvxplugin
