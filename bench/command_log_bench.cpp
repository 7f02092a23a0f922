// The command log window's frame against the length of the log, and the plug-in's whole
// frame with its windows open against the size of the catalogue (Google Benchmark).
//
//     command_log_bench [--rows N] [--records M] [--benchmark_… flags]
//
// Each case runs in a substitute host of its own with real OpenGL (Mesa's software renderer),
// with a plug-in object of the benchmark's own in it.
//
// - CommandLogFrame: one command log window over 100 actions and over N (100,000 by
//   default), the newest row selected so its action bar is shown. A frame is the per-frame
//   driver's work for the window (`update_every_frame`: the table, the title, the bar, the
//   layout and resize checks). Cases: `idle` (every action ended) and `held` (the newest
//   action is held, a continue logged before each frame). Goal: the long log's frame within
//   2 times the short one's.
// - WholeFrame: the plug-in object's frame (`QVXPlugin::every_frame`, the flight loop's body:
//   the values refreshed at 10 Hz, the live searches, every window's update), then the
//   host's frame that draws the windows, each timed: a search window listing every record,
//   a dataref window, a command window, the watch window over 10 records and the command log over as many actions as the
//   host has synthetic datarefs, with 100 and with M (100,000 by default) of them, which
//   the object takes in (with the few dozen others of the host) before the frames are timed. `flight_loop_us` is the mean
//   flight-loop time, `max_flight_loop_us` the longest, `host_frame_us` the mean host frame
//   (drawing), `windows_us` and `values_us` the flight loop's two shares measured apart
//   (every window's per-frame update; the value refresh with the live searches). Goal: the
//   large catalogue's mean within 2 times the small one's.
//
// PERF NOTES. A window's frame costs what is in view and what changed, never the log's or
// the catalogue's length: the history table reads only new and open actions and updates
// only rows in view (command_history_table/table.h); the window sets its title only when the
// row count changed. The value refresh is the catalogue's: at a fixed rate it reads a share
// of every dataref each frame, and its pass walks every record (ref_records.cpp), so it
// grows with the catalogue.
#include "bench/bench_folders.h"
#include "bench/gl_fonts.h"
#include "bench/plugin_object.h"
#include "qvxplugin/plugin.h"
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/ui/command_log_window/window.h"
#include "simhost/fixtures.h"
#include "simhost/host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qvxplugin::ui::command_log_window::CommandLogWindow;

const std::filesystem::path& output_folder()
{
    static const bench::RemovedAtEnd output(bench::output_folder("command_log_bench"));
    return output.path();
}

long ROWS = 100000;
long RECORDS = 100000;
simhost::Host* HOST = nullptr;
constexpr const char* COMMAND = "sim/operation/pause_toggle";

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "command_log_bench: %s\n", what.c_str());
    std::exit(1);
}

support::Shared<qvxplugin::search::RefRecord> command_record(const support::Shared<qvxplugin::search::CommandLog>& log)
{
    auto made = qvxplugin::search::RefRecord::make_command(COMMAND, log);
    if (!made)
        fail("no such command");
    return *made;
}

bool is_dataref(const support::Shared<qvxplugin::search::RefRecord>& record)
{
    return (*record.try_borrow())->value.is_dataref();
}

// `actions` ended actions of the command, 2 ms apart an hour ago, the last one held when asked;
// the instant of the last phase.
qvxplugin::search::Instant fill_log(const support::Shared<qvxplugin::search::CommandLog>& log,
                                    const support::Shared<qvxplugin::search::RefRecord>& record, long actions,
                                    bool held)
{
    auto t = Clock::now() - std::chrono::hours(1);
    auto l = *log.try_borrow_mut();
    for (long i = 0; i < actions; ++i) {
        l->add(record, 0, t);
        l->add(record, 2, t + 1ms);
        t += 2ms;
    }
    if (held)
        l->add(record, 0, t);
    return t;
}

// A host of its own for each case (its synthetic datarefs are the catalogue the plug-in
// object takes in), its OpenGL entry points and the fonts, released in reverse order.
class HostScope {
public:
    explicit HostScope(long synthetic)
    {
        simhost::HostConfig config;
        config.xplane_folder = bench::sample_xplane();
        config.log_folder = output_folder();
        config.synthetic_datarefs = static_cast<int>(synthetic);
        m_host = std::make_unique<simhost::Host>(config);
        HOST = m_host.get();
        m_drawing.emplace("command_log_bench");
    }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
    ~HostScope()
    {
        m_drawing.reset();
        m_host.reset();
        HOST = nullptr;
    }

private:
    std::unique_ptr<simhost::Host> m_host;
    std::optional<bench::GlFonts> m_drawing;
};

// The window's frames until it is laid out and its rows are in.
void settle(const support::Shared<CommandLogWindow>& window)
{
    for (int i = 0; i < 3; ++i) {
        (*window.try_borrow_mut())->update_every_frame();
        HOST->run_frames(1);
    }
}

struct LogSetup {
    support::Shared<qvxplugin::QVXPlugin> plugin;
    support::Shared<qvxplugin::search::CommandLog> log;
    support::Shared<qvxplugin::search::RefRecord> record;
    support::Shared<CommandLogWindow> window;
    qvxplugin::search::Instant clock;

    ~LogSetup()
    {
        if (auto w = window.try_borrow_mut())
            (*w)->close();
    }
};

std::unique_ptr<LogSetup> make_log_setup(long actions, bool held)
{
    auto plugin = bench::make_plugin_object("command_log_bench", output_folder() / "quorvex.json");
    auto log = (*(*plugin.try_borrow())->catalogue().try_borrow())->command_log();
    auto record = command_record(log);
    const auto clock = fill_log(log, record, actions, held);
    auto window = CommandLogWindow::create(plugin, log);
    if (!window)
        fail(window.error().full());
    auto setup = std::make_unique<LogSetup>(LogSetup { plugin, log, record, *window, clock });
    settle(setup->window);
    (*setup->window.try_borrow_mut())->set_selection_available(record);
    settle(setup->window);
    if (!(*setup->window.try_borrow())->action_bar())
        fail("no action bar");
    return setup;
}

void command_log_frame(benchmark::State& state)
{
    const bool held = state.range(1) != 0;
    const HostScope scope(0);
    auto setup = make_log_setup(state.range(0), held);
    for (auto _ : state) {
        if (held) {
            setup->clock += 16ms;
            (*setup->log.try_borrow_mut())->add(setup->record, 1, setup->clock);
        }
        (*setup->window.try_borrow_mut())->update_every_frame();
    }
    state.counters["rows"] = static_cast<double>((*(*setup->window.try_borrow())->history().try_borrow())->row_count());
}

// The plug-in object's frame with a window of each kind open over a catalogue of the host's
// datarefs (`records` synthetic ones beside the few dozen of DataRefs.txt and the fixtures),
// the command log over as many actions, once the object has taken every host dataref and
// the start-up scans in.
void whole_frame(benchmark::State& state)
{
    const long records = state.range(0);
    const HostScope scope(records);
    auto plugin = bench::make_plugin_object("command_log_bench", output_folder() / "quorvex.json");
    auto catalogue = (*plugin.try_borrow())->catalogue();
    (*catalogue.try_borrow_mut())->set_update_rate(10.0f);
    // The intake, a budget per frame, until the catalogue stops growing.
    std::size_t known = 0;
    for (int frame = 0, still = 0; still < 60; ++frame) {
        (*plugin.try_borrow())->every_frame();
        HOST->run_frames(1);
        const std::size_t now = (*catalogue.try_borrow())->records().size();
        still = now == known ? still + 1 : 0;
        known = now;
        if (frame > 100000)
            fail("the catalogue never stopped growing");
    }
    std::vector<support::Shared<qvxplugin::search::RefRecord>> datarefs;
    for (const auto& record : (*catalogue.try_borrow())->records())
        if (datarefs.size() < 10 && is_dataref(record))
            datarefs.push_back(record);
    if (datarefs.size() < 10)
        fail("the host's datarefs are missing");
    // The dataref window shows the first; the watch window all ten.
    auto log = (*catalogue.try_borrow())->command_log();
    auto command = command_record(log);
    (void)fill_log(log, command, records, false);

    {
        auto object = *plugin.try_borrow();
        if (auto opened = object->open_ref_window(datarefs.front()); !opened)
            fail(opened.error().full());
        if (auto opened = object->open_ref_window(command); !opened)
            fail(opened.error().full());
        if (auto opened = object->open_command_log_window(); !opened)
            fail(opened.error().full());
        // An empty search: every record of the catalogue is a result line. It needs the
        // system clipboard, so an X display; without one the frame goes on without it.
        if (auto opened = object->open_search_window(std::nullopt); !opened)
            std::fprintf(stderr, "command_log_bench: no search window: %s\n", opened.error().full().c_str());
        for (std::size_t i = 0; i < 10; ++i)
            object->toggle_watch(datarefs[i]);
    }
    for (int i = 0; i < 5; ++i) {
        (*plugin.try_borrow())->every_frame();
        HOST->run_frames(1);
    }
    const std::size_t open_windows = (*plugin.try_borrow())->live_windows().size();
    if (open_windows < 4)
        fail("not every window is open");
    state.counters["windows"] = static_cast<double>(open_windows);

    double flight_loop = 0, longest = 0, host_frame = 0;
    long frames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        (*plugin.try_borrow())->every_frame();
        const auto t1 = Clock::now();
        HOST->run_frames(1);
        const auto t2 = Clock::now();
        const double loop = std::chrono::duration<double>(t1 - t0).count();
        flight_loop += loop;
        longest = std::max(longest, loop);
        host_frame += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
    }
    // The flight loop's two shares, each over frames of its own: the windows' updates, and
    // the value refresh with the live searches.
    double windows = 0, values = 0;
    constexpr int PARTS = 30;
    for (int i = 0; i < PARTS; ++i) {
        const auto t0 = Clock::now();
        for (const auto& window : (*plugin.try_borrow())->live_windows())
            (*window.try_borrow_mut())->update_every_frame();
        const auto t1 = Clock::now();
        auto changed = (*catalogue.try_borrow())->update_values();
        (*catalogue.try_borrow_mut())->update_search(changed);
        const auto t2 = Clock::now();
        HOST->run_frames(1);
        windows += std::chrono::duration<double>(t1 - t0).count();
        values += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["windows_us"] = 1e6 * windows / PARTS;
    state.counters["values_us"] = 1e6 * values / PARTS;
    state.counters["flight_loop_us"] = 1e6 * flight_loop / static_cast<double>(std::max(frames, 1L));
    state.counters["max_flight_loop_us"] = 1e6 * longest;
    state.counters["host_frame_us"] = 1e6 * host_frame / static_cast<double>(std::max(frames, 1L));
    state.counters["records"] = static_cast<double>(known);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            ROWS = std::max(101L, std::atol(argv[++i]));
        else if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            RECORDS = std::max(101L, std::atol(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());

    for (long rows : { 100L, ROWS })
        benchmark::RegisterBenchmark("CommandLogFrame", command_log_frame)
            ->Args({ rows, 0 })
            ->Args({ rows, 1 })
            ->ArgNames({ "rows", "held" })
            ->Unit(benchmark::kMicrosecond);
    for (long records : { 100L, RECORDS })
        benchmark::RegisterBenchmark("WholeFrame", whole_frame)
            ->Arg(records)
            ->ArgName("records")
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
