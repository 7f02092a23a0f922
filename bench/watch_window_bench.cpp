// The watch window's per-frame cost beside the value refresh it depends on.
//
//     watch_window_bench [--records N] [--benchmark_… flags]
//
// N records (200 by default) of the substitute host's simulator datarefs (those of
// DataRefs.txt and synthetic ones, whose values stay as they are), all watched, in a
// catalogue refreshing every frame (update rate 0). `RefreshPass` is
// `RefRecords::update_values` over them; `WatchFrame` is what the per-frame driver does for
// the watch window over the same list (`FSWindow::update_every_frame`: the lines' change
// stamps, the hover check, the layout and resize checks). The values do not change, so no
// line renders its text again. Goal: WatchFrame within 2 times RefreshPass.
//
// PERF NOTES. A line keeps the change stamp its value text was rendered at and re-renders
// only when the record's stamp moves: an unchanged line costs one borrow of the record's
// value cell a frame. The lines are rebuilt only when the watch-list generation changes.
#include "bench/bench_folders.h"
#include "bench/gl_fonts.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/ui/watch_window/window.h"
#include "simhost/host.h"
#include "xplm-zq/xplm/data_access.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using qvxplugin::search::RefRecords;
namespace data_access = xplm_zq::xplm::data_access;

long RECORDS = 200;

support::Shared<RefRecords> make_catalogue(long records)
{
    auto catalogue = support::Shared<RefRecords>::make(RefRecords::create({}));
    auto c = catalogue.try_borrow_mut().value();
    c->set_update_rate(0.0f);
    std::vector<data_access::DataRef> handles;
    for (auto raw : data_access::DataRef::get_datarefs_by_index(0, data_access::DataRef::count_datarefs()))
        if (raw && static_cast<long>(handles.size()) < records)
            handles.emplace_back(raw);
    for (const auto& record : c->add_datarefs(handles, qvxplugin::search::RefSource::XplaneNotification {}))
        c->watch(record);
    if (static_cast<long>(c->watch_list().size()) != records) {
        std::fprintf(stderr, "watch_window_bench: %zu records, not %ld\n", c->watch_list().size(), records);
        std::exit(1);
    }
    return catalogue;
}

void refresh_pass(benchmark::State& state)
{
    auto catalogue = make_catalogue(state.range(0));
    auto c = catalogue.try_borrow().value();
    for (auto _ : state)
        benchmark::DoNotOptimize(c->update_values());
}

void watch_frame(benchmark::State& state)
{
    auto catalogue = make_catalogue(state.range(0));
    auto created = qvxplugin::ui::watch_window::WatchWindow::create({}, catalogue.downgrade(), std::nullopt);
    if (!created) {
        state.SkipWithError(created.error().full().c_str());
        return;
    }
    auto window = *created;
    for (int i = 0; i < 3; ++i) // the lines built and laid out
        (*window.try_borrow_mut())->update_every_frame();
    (void)catalogue.try_borrow().value()->update_values(); // every stamp settled
    for (auto _ : state)
        (*window.try_borrow_mut())->update_every_frame();
    const auto lines = (*window.try_borrow())->lines().size();
    state.counters["lines"] = static_cast<double>(lines);
    (*window.try_borrow_mut())->close();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            RECORDS = std::max(1L, std::atol(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());

    const bench::RemovedAtEnd output(bench::output_folder("watch_window_bench")); // outlives the host
    simhost::HostConfig config;
    config.xplane_folder = bench::sample_xplane();
    config.log_folder = output.path();
    config.synthetic_datarefs = static_cast<int>(RECORDS); // beside the few dozen of DataRefs.txt
    simhost::Host host(config);
    const bench::GlFonts drawing("watch_window_bench");
    benchmark::RegisterBenchmark("RefreshPass", refresh_pass)->Arg(RECORDS)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WatchFrame", watch_frame)->Arg(RECORDS)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
