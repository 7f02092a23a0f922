// The search window's costs beside what they are measured against, side by side in one run.
//
//     search_window_bench [--records N] [--small M] [--added K] [--benchmark_… flags]
//
// The catalogue holds the substitute host's synthetic datarefs (names shaped like X-Plane's),
// N of them (100,000 by default), or M (100) for the small window. Goals:
//
//   | benchmark                 | against                        | goal        |
//   |---------------------------|--------------------------------|-------------|
//   | Frame/N (nothing changed) | Frame/M                        | within 2x   |
//   | ParameterChange/N         | SearchResultsCreate/N          | within 1.5x |
//   | ScanMerge/N (K added)     | SortedVectorMerge/N (K added)  | within 2x   |
//
// Frame is the per-frame driver of a window listing every record (`update_every_frame`):
// with nothing changed it must not depend on the number of lines. ParameterChange is the
// frame after the case switch flipped: a new result set over every record and its merge into
// the lines. ScanMerge is the frame after a scan brought K matching names into the window's
// result set (interleaved with the others): the merge of the new lines into the list.
// SortedVectorMerge is `std::merge` of two sorted vectors of records of the same sizes, in
// the same order.
//
// PERF NOTES. The list updates and draws only the lines in the visible band, found by a
// binary search over the stacked lines, answers its layout mark from its own flag and keeps
// its minimum size until the lines change, so an unchanged frame costs the visible lines.
// The merge walks the results and the lines once, both in catalogue order; a line that stays
// is recognised by its record's handle, so only the new and the gone records read names.
#include "bench/bench_folders.h"
#include "bench/gl_fonts.h"
#include "bench/plugin_object.h"
#include "qvxplugin/search/lower_case.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/ui/search_window/window.h"
#include "simhost/host.h"
#include "xplm-zq/xplm/data_access.h"
#include "zqxp/clipboard/memory_clipboard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using qvxplugin::search::RefRecord;
using qvxplugin::search::RefRecords;
using qvxplugin::ui::search_window::SearchWindow;
using support::Shared;
namespace data_access = xplm_zq::xplm::data_access;

long RECORDS = 100000;
long SMALL = 100;
long ADDED = 10000;
std::filesystem::path OUTPUT;

// A plug-in object whose catalogue holds the first `records` host datarefs.
Shared<qvxplugin::QVXPlugin> make_plugin(long records)
{
    auto plugin = bench::make_plugin_object("search_window_bench", OUTPUT / "quorvex.json");
    auto catalogue = (*plugin.try_borrow())->catalogue();
    auto c = catalogue.try_borrow_mut().value();
    std::vector<data_access::DataRef> handles;
    for (auto raw : data_access::DataRef::get_datarefs_by_index(0, data_access::DataRef::count_datarefs()))
        if (raw && static_cast<long>(handles.size()) < records)
            handles.emplace_back(raw);
    (void)c->add_datarefs(handles, qvxplugin::search::RefSource::XplaneNotification {});
    if (static_cast<long>(c->records().size()) != records) {
        std::fprintf(stderr, "search_window_bench: %zu records, not %ld\n", c->records().size(), records);
        std::exit(1);
    }
    return plugin;
}

Shared<SearchWindow> open(const Shared<qvxplugin::QVXPlugin>& plugin)
{
    zqxp::clipboard::MemoryClipboardHandles clipboard;
    auto window = SearchWindow::create_with_clipboard((*plugin.try_borrow())->catalogue(), plugin, std::nullopt,
                                                      clipboard.handle);
    if (!window) {
        std::fprintf(stderr, "search_window_bench: %s\n", window.error().full().c_str());
        std::exit(1);
    }
    for (int i = 0; i < 3; ++i) // results, lines, layout
        (*window->try_borrow_mut())->update_every_frame();
    return *window;
}

void close(const Shared<SearchWindow>& window) { (*window.try_borrow_mut())->close(); }

std::size_t line_count(const Shared<SearchWindow>& window)
{
    return (*(*window.try_borrow())->list().try_borrow())->items().size();
}

void frame(benchmark::State& state)
{
    auto plugin = make_plugin(state.range(0));
    auto window = open(plugin);
    for (auto _ : state)
        (*window.try_borrow_mut())->update_every_frame();
    state.counters["lines"] = static_cast<double>(line_count(window));
    close(window);
}

constexpr std::uint8_t VK_I = 0x49;
constexpr int CONTROL_OPTION_DOWN = 4 | 2 | 8;

void parameter_change(benchmark::State& state)
{
    auto plugin = make_plugin(state.range(0));
    auto window = open(plugin);
    for (auto _ : state) {
        {
            auto w = window.try_borrow_mut();
            auto flipped = (*w)->keyboard_shortcut_handler('i', CONTROL_OPTION_DOWN, VK_I); // case switch
            benchmark::DoNotOptimize(flipped);
        }
        (*window.try_borrow_mut())->update_every_frame();
    }
    state.counters["lines"] = static_cast<double>(line_count(window));
    close(window);
}

void search_results_create(benchmark::State& state)
{
    auto plugin = make_plugin(state.range(0));
    auto catalogue = (*plugin.try_borrow())->catalogue();
    auto c = catalogue.try_borrow().value();
    qvxplugin::search::SearchParams params;
    for (auto _ : state) {
        params.case_sensitive = !params.case_sensitive;
        params.set_search_terms("");
        benchmark::DoNotOptimize(qvxplugin::search::SearchResults::create(params, c->record_list()));
    }
}

// K records of names between the catalogue's: every (N / K)-th name with a suffix.
std::vector<Shared<RefRecord>> scanned_records(const RefRecords& catalogue, long added)
{
    std::vector<Shared<RefRecord>> sorted = catalogue.records();
    std::sort(sorted.begin(), sorted.end(), qvxplugin::search::RecordOrder {});
    std::vector<Shared<RefRecord>> records;
    const std::size_t step = std::max<std::size_t>(1, sorted.size() / static_cast<std::size_t>(added));
    for (std::size_t i = 0; i < sorted.size() && static_cast<long>(records.size()) < added; i += step) {
        std::string name = qvxplugin::search::record_name(sorted[i]) + "_scanned";
        std::string lower = qvxplugin::search::to_lower(name);
        records.push_back(Shared<RefRecord>::make(RefRecord {
            std::move(name), std::move(lower),
            qvxplugin::search::RefValue { qvxplugin::search::RefValue::Deprecated {} }, 0.0f }));
    }
    return records;
}

void scan_merge(benchmark::State& state)
{
    auto plugin = make_plugin(state.range(0));
    auto catalogue = (*plugin.try_borrow())->catalogue();
    const auto added = scanned_records(**catalogue.try_borrow(), ADDED);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = open(plugin);
        {
            auto results = *(*window.try_borrow())->results();
            (*results.try_borrow_mut())->update(added, qvxplugin::search::Clock::now());
        }
        state.ResumeTiming();
        (*window.try_borrow_mut())->update_search();
        state.PauseTiming();
        state.counters["lines"] = static_cast<double>(line_count(window));
        close(window);
        state.ResumeTiming();
    }
}

void sorted_vector_merge(benchmark::State& state)
{
    auto plugin = make_plugin(state.range(0));
    auto catalogue = (*plugin.try_borrow())->catalogue();
    const auto added = scanned_records(**catalogue.try_borrow(), ADDED);
    std::vector<Shared<RefRecord>> existing = (*catalogue.try_borrow())->records();
    std::sort(existing.begin(), existing.end(), qvxplugin::search::RecordOrder {});
    for (auto _ : state) {
        std::vector<Shared<RefRecord>> merged;
        merged.reserve(existing.size() + added.size());
        std::merge(existing.begin(), existing.end(), added.begin(), added.end(), std::back_inserter(merged),
                   qvxplugin::search::RecordOrder {});
        benchmark::DoNotOptimize(merged.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            RECORDS = std::max(1L, std::atol(argv[++i]));
        else if (std::strcmp(argv[i], "--small") == 0 && i + 1 < argc)
            SMALL = std::max(1L, std::atol(argv[++i]));
        else if (std::strcmp(argv[i], "--added") == 0 && i + 1 < argc)
            ADDED = std::max(1L, std::atol(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());

    const bench::RemovedAtEnd output(bench::output_folder("search_window_bench")); // outlives the host
    OUTPUT = output.path();
    simhost::HostConfig config;
    config.xplane_folder = bench::sample_xplane();
    config.log_folder = output.path();
    config.synthetic_datarefs = static_cast<int>(RECORDS); // beside the few dozen of DataRefs.txt
    simhost::Host host(config);
    const bench::GlFonts drawing("search_window_bench");
    using benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("Frame", frame)->Arg(SMALL)->Arg(RECORDS)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("ParameterChange", parameter_change)->Arg(RECORDS)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("SearchResultsCreate", search_results_create)->Arg(RECORDS)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("ScanMerge", scan_merge)->Arg(RECORDS)->Unit(kMicrosecond)->Iterations(5);
    benchmark::RegisterBenchmark("SortedVectorMerge", sorted_vector_merge)->Arg(RECORDS)->Unit(kMicrosecond);
    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
