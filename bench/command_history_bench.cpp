// The command window's History tab against the length of its command's history.
//
//     command_history_bench [--actions N] [--benchmark_… flags]
//
// One command window in the substitute host with real OpenGL (Mesa's software renderer),
// its History tab selected, over a command log of 100 actions of its command and of N
// (100,000 by default). A frame is the per-frame driver's work for the window
// (`update_every_frame`: the window's update with the history's, the layout and resize
// checks) and, for `HistoryFrame`, the host's frame that draws it, the whole of it timed.
// Two cases: `idle` (every action ended, nothing new) and `held` (the newest action is
// held, a continue logged before each frame, so its row changes and its durations live).
// Goal: the long history's frame within 2 times the short one's.
//
// PERF NOTES. What keeps a frame independent of the history's length
// (qvxplugin/ui/command_history_table/table.h):
//   - only actions still open can change, so the table refreshes the rows of the actions
//     that were open at the last frame and builds rows for new actions, never walking the
//     log; with a filter it keeps the log positions of its command's actions;
//   - the inner table's update reaches only the rows in view (rows.h), so only those
//     re-render live durations.
#include "bench/bench_folders.h"
#include "bench/gl_fonts.h"
#include "bench/plugin_object.h"
#include "qvxplugin/plugin.h"
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/ui/command_window.h"
#include "simhost/host.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

// This run's folder under the build tree, removed at exit.
const std::filesystem::path& output_folder()
{
    static const bench::RemovedAtEnd output(bench::output_folder("command_history_bench"));
    return output.path();
}


using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long ACTIONS = 100000;
simhost::Host* HOST = nullptr;
constexpr const char* COMMAND = "sim/operation/pause_toggle";

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "command_history_bench: %s\n", what.c_str());
    std::exit(1);
}

support::Shared<qvxplugin::QVXPlugin> make_plugin()
{
    return bench::make_plugin_object("command_history_bench", output_folder() / "quorvex.json");
}

struct Setup {
    support::Shared<qvxplugin::QVXPlugin> plugin;
    support::Shared<qvxplugin::search::CommandLog> log;
    support::Shared<qvxplugin::search::RefRecord> record;
    support::Shared<qvxplugin::ui::CommandWindow> window;
    qvxplugin::search::Instant clock;

    ~Setup()
    {
        if (auto w = window.try_borrow_mut())
            (*w)->close();
    }
};

// A window over `actions` ended actions of its command, the last one held when asked, its
// History tab selected and laid out.
std::unique_ptr<Setup> make_setup(long actions, bool held)
{
    auto plugin = make_plugin();
    auto catalogue = (*plugin.try_borrow())->catalogue();
    auto log = (*catalogue.try_borrow())->command_log();
    auto made = qvxplugin::search::RefRecord::make_command(COMMAND, log);
    if (!made)
        fail("no such command");
    auto record = *made;
    auto t = Clock::now() - std::chrono::hours(1);
    {
        auto l = *log.try_borrow_mut();
        for (long i = 0; i < actions; ++i) {
            l->add(record, 0, t);
            l->add(record, 2, t + 1ms);
            t += 2ms;
        }
        if (held)
            l->add(record, 0, t);
    }
    {
        auto r = record.try_borrow();
        auto state = std::get<qvxplugin::search::RefValue::Command>((*r)->value.value).state.try_borrow_mut();
        (*state)->last_activation = t;
        (*state)->active = held;
    }
    auto window = qvxplugin::ui::CommandWindow::create(plugin, catalogue, record);
    if (!window)
        fail(window.error().full());
    auto setup = std::make_unique<Setup>(Setup { plugin, log, record, *window, t });
    for (int i = 0; i < 3; ++i) {
        (*setup->window.try_borrow_mut())->update_every_frame();
        HOST->run_frames(1);
    }
    {
        auto tabs = (*setup->window.try_borrow())->parts().tabs;
        auto tc = *tabs.try_borrow_mut();
        const auto bounds = tc->get_bounds();
        const std::int32_t x = bounds.left + static_cast<std::int32_t>((tc->tabs()[1].start_x + tc->tabs()[1].end_x) / 2);
        (void)std::move(tc->left_click(x, bounds.top - 2, zqxp::xplane_ui::MouseStatus::Down)).evaluate();
        (void)std::move(tc->left_click(x, bounds.top - 2, zqxp::xplane_ui::MouseStatus::Up)).evaluate();
        if (tc->selected() != 1)
            fail("the History tab was not selected");
    }
    for (int i = 0; i < 3; ++i) {
        (*setup->window.try_borrow_mut())->update_every_frame();
        HOST->run_frames(1);
    }
    return setup;
}

void one_frame(Setup& setup, bool held)
{
    if (held) {
        setup.clock += 16ms;
        (*setup.log.try_borrow_mut())->add(setup.record, 1, setup.clock);
    }
    (*setup.window.try_borrow_mut())->update_every_frame();
}

void history_update(benchmark::State& state)
{
    const bool held = state.range(1) != 0;
    auto setup = make_setup(state.range(0), held);
    for (auto _ : state)
        one_frame(*setup, held);
    state.counters["rows"] = static_cast<double>((*(*setup->window.try_borrow())->parts().history.try_borrow())->row_count());
}

void history_frame(benchmark::State& state)
{
    const bool held = state.range(1) != 0;
    auto setup = make_setup(state.range(0), held);
    for (auto _ : state) {
        one_frame(*setup, held);
        HOST->run_frames(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--actions") == 0 && i + 1 < argc)
            ACTIONS = std::max(101L, std::atol(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());

    simhost::HostConfig config;
    config.xplane_folder = bench::sample_xplane();
    config.log_folder = output_folder();
    simhost::Host host(config);
    HOST = &host;
    const bench::GlFonts drawing("command_history_bench");

    for (long actions : { 100L, ACTIONS }) {
        benchmark::RegisterBenchmark("HistoryUpdate", history_update)
            ->Args({ actions, 0 })
            ->Args({ actions, 1 })
            ->ArgNames({ "actions", "held" })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("HistoryFrame", history_frame)
            ->Args({ actions, 0 })
            ->Args({ actions, 1 })
            ->ArgNames({ "actions", "held" })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
