// The scanner thread: every file scan but the short start-up one runs here, so that the
// simulator's main thread never waits for the disk.
//
// The main thread sends scan requests down one channel; the worker plans each request into
// scan actions (qvxscan/plan/), runs them (qvxscan/scan/action.h) and sends every batch of
// names back down the other channel as soon as its action has finished, with the source the
// names were found in. Requests are handled strictly in the order sent, one at a time.
//
// The plug-in object creates the scanner at start-up and releases it at shutdown; the
// per-frame loop queues requests and drains the results:
//
//     auto scanner = QVX_TRY(ThreadedScanner::create());
//     …
//     if (auto queued = scanner.scan_initial(); !queued)      // a rescan
//         log_error_chain("Error scanning initial:", queued.error());
//     if (auto queued = scanner.scan_aircraft(acf); !queued)  // a new user aircraft
//         QVX_ERROR("Error scanning aircraft: {}", queued.error().message());
//     while (auto batch = scanner.get_results())              // every frame
//         if (!batch->last_run_done)
//             refs.add(std::move(batch->names), std::move(batch->source));
//
// Releasing the scanner drops the requests still queued behind the one being worked on
// (their results would be discarded anyway), asks the one in hand to stop and joins the
// worker. The planners and scanners look at that stop token between actions, between the
// files and folders they walk and before every mebibyte they read or parse
// (qvxscan/scan/stop.h), so a quit or a plug-in reload waits tens of milliseconds at most,
// whatever is being scanned; the stopped request logs one TRACE line and no error. Nothing
// the worker runs can throw out of it: a planner's or an action's exception is logged at
// ERROR like its error.
//
// All log records carry the target qvxplugin::threaded_scanner.
#pragma once

#include "qvxplugin/search/ref_source.h"
#include "qvxscan/scan/action.h"
#include "support/channel.h"
#include "support/error.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qvxplugin {

// One scan request.
struct ScanMessageType {
    using Path = std::filesystem::path;

    struct LoadLastRun { Path xplane_folder; };   // the two last-run lists
    struct ScanXPlane { Path xplane_folder; };    // key and joystick bindings, lists, executable, effects
    struct ScanFlyWithLua { Path plugin_file; };  // FlyWithLua's binary, as the host reports it
    struct ScanPlugin { Path plugin_file; };      // a loaded plug-in's binary
    struct ScanAircraft { Path aircraft_file; };  // the user's .acf
    struct LoadInternalList { };                 // the built-in ignore list
    struct Quit { };                             // the worker ends; nothing behind it is read

    using Variant = std::variant<LoadLastRun, ScanXPlane, ScanFlyWithLua, ScanPlugin, ScanAircraft, LoadInternalList, Quit>;
    Variant value;

    template<typename Kind>
        requires std::is_constructible_v<Variant, Kind&&>
    ScanMessageType(Kind&& kind) // NOLINT: a request is made from its kind
        : value(std::forward<Kind>(kind))
    {
    }

    template<typename Kind>
    [[nodiscard]] bool is() const
    {
        return std::holds_alternative<Kind>(value);
    }

    // For the worker's log lines: "Scan plugin at /x/lin.xpl", "Quit".
    [[nodiscard]] std::string description() const;
};

// One batch of names, in the order the action found them, with where they were found.
struct ResultsMessageType {
    std::vector<std::string> names;
    search::RefSource source;
    // Set on the one empty message that follows the batches of a last-run request whose lists
    // were all read (or absent): once it is taken in, every name they hold is in.
    bool last_run_done = false;

    [[nodiscard]] static ResultsMessageType last_run_read() { return { {}, search::RefSource::Quorvex {}, true }; }
};

// The catalogue's source for where a scan found names: each kind onto the RefSource kind of
// the same name (the joystick kinds onto XplaneJoystickAxisBinding and
// XplaneJoystickButtonBinding), its payload carried over unchanged. The start-up scan uses
// it too.
[[nodiscard]] search::RefSource to_ref_source(const qvxscan::scan::ScanActionSource& source);

// Plans a request with its planner: the two list planners, plan_xplane_scan,
// plan_fly_with_lua, plan_plugin_scan, plan_aircraft_scan; the single action
// LoadInternalList for that request. Quit has no plan (an empty one). A stop ends a
// planner's walk early.
[[nodiscard]] support::Result<std::vector<qvxscan::scan::ScanAction>> plan_request(const ScanMessageType& request,
                                                                                  const std::stop_token& stop = {});

class ThreadedScanner {
public:
    using Planner = std::function<support::Result<std::vector<qvxscan::scan::ScanAction>>(const ScanMessageType&,
                                                                                            const std::stop_token&)>;

    // Starts the worker thread. Fails only when the system cannot start a thread. `planner`
    // is for tests, which watch or hold up the requests as the worker takes them.
    [[nodiscard]] static support::Result<ThreadedScanner> create(Planner planner = plan_request);

    ThreadedScanner(ThreadedScanner&&) noexcept = default;
    ThreadedScanner& operator=(ThreadedScanner&&) = delete;
    ThreadedScanner(const ThreadedScanner&) = delete;
    // Drops the queued requests, stops the one in hand, sends Quit and waits for the worker
    // (see above).
    ~ThreadedScanner();

    // Queues the full scan, in this order: the built-in list, the last-run lists, X-Plane,
    // every loaded plug-in but the simulator (in host order), and FlyWithLua's scripts when
    // a plug-in with its signature is loaded. A failing step ends it (with a context text
    // saying which), and what the earlier steps queued stays queued.
    [[nodiscard]] support::Result<void> scan_initial();

    // Queues the scan of an aircraft, given its .acf file.
    [[nodiscard]] support::Result<void> scan_aircraft(const std::filesystem::path& aircraft_file);

    // The oldest waiting batch, without waiting; none when no batch waits.
    [[nodiscard]] std::optional<ResultsMessageType> get_results();

private:
    ThreadedScanner(support::Sender<ScanMessageType> requests, support::Receiver<ResultsMessageType> results,
                    std::stop_source stop, std::thread worker)
        : m_requests(std::move(requests))
        , m_results(std::move(results))
        , m_stop(std::move(stop))
        , m_worker(std::move(worker))
    {
    }

    [[nodiscard]] support::Result<void> send(ScanMessageType request, std::string context);

    support::Sender<ScanMessageType> m_requests;
    support::Receiver<ResultsMessageType> m_results;
    std::stop_source m_stop; // shared with the worker, which holds its token
    std::thread m_worker;    // not joinable once joined or moved from
};

// The worker's loop: takes requests until Quit or until the request channel closes. Once
// `stop` is requested, the request in hand ends at the next look (see above).
void run_worker(support::Receiver<ScanMessageType> requests, support::Sender<ResultsMessageType> results,
                const ThreadedScanner::Planner& planner, const std::stop_token& stop = {});

} // namespace qvxplugin
