// The search request other plug-ins send, inside the substitute host (Google Benchmark).
//
//     search_request_bench [--records N] [--benchmark_… flags]
//
// Request/empty_query_both_kinds: a request with flags 0x003, an empty query and a callback
// that does nothing, over a catalogue of N host records (100,000 by default), made the
// way a sending plug-in makes it: three datarefs to one command, as in X-Plane. Each round also builds the same result set directly with
// SearchResults::create; the reported time is the request's, `ratio` the request over the
// direct build (target: 1.5 or less), `create_ms` the direct build's time.
//
// Request/256_terms: the most terms a request may have, 256 plain exclude terms that match
// no name, so each is tried on every record: the longest a request's terms can hold up the
// frame (`per_record_ns` per record and term). Request/257_terms_refused: one term more,
// answered -2 before any is tried.
#include "bench/bench_folders.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/search/search_results.h"
#include "qvxplugin/search_api.h"
#include "simhost/host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qvxplugin::search;
using namespace qvxplugin::search_api;
using Clock = std::chrono::steady_clock;

int RECORDS = 100000;

int datarefs() { return RECORDS / 4 * 3; }

simhost::Host& host()
{
    static const bench::RemovedAtEnd output(bench::output_folder("search_request_bench")); // outlives the host
    static simhost::Host h = [] {
        simhost::HostConfig config;
        config.xplane_folder = bench::sample_xplane();
        config.log_folder = output.path();
        config.synthetic_datarefs = datarefs();
        config.synthetic_commands = RECORDS - datarefs();
        return simhost::Host(std::move(config));
    }();
    return h;
}

void ignore_name(void*, const char*) { }

// The catalogue of RECORDS host records, made once for every benchmark.
const support::Shared<RefRecords>& catalogue_of_records()
{
    static const support::Shared<RefRecords> catalogue = [] {
        (void)host();
        std::vector<std::string> names;
        for (int i = 0; i < datarefs(); ++i)
            names.push_back(simhost::synthetic_dataref(i).name);
        for (int i = 0; i < RECORDS - datarefs(); ++i)
            names.push_back(simhost::synthetic_command_name(i));
        auto made = RefRecords::create({});
        (void)made.add(names, RefSource::XplaneNotification {});
        return support::Shared<RefRecords>::make(std::move(made));
    }();
    return catalogue;
}

std::string exclude_terms(int count)
{
    std::string query;
    for (int i = 0; i < count; ++i)
        query += "-zq" + std::to_string(i) + "# ";
    return query;
}

void many_terms(benchmark::State& state, int terms)
{
    const auto& catalogue = catalogue_of_records();
    const std::string query = exclude_terms(terms);
    std::int32_t result = 0;
    for (auto _ : state) {
        SearchRequest sent { sizeof(SearchRequest), SearchFlags::DATAREFS | SearchFlags::COMMANDS, nullptr, nullptr,
                             query.c_str(), 0, 0 };
        perform_search_from_message(reinterpret_cast<std::intptr_t>(&sent), catalogue);
        result = sent.result;
    }
    state.counters["result"] = static_cast<double>(result);
    state.counters["per_record_ns"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * RECORDS * terms, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (result != (terms > static_cast<int>(MAX_TERMS) ? INVALID_REQUEST : RECORDS))
        state.SkipWithError("unexpected answer");
}

void request(benchmark::State& state)
{
    const auto& catalogue = catalogue_of_records();

    SearchParams params; // what flags 0x003 and an empty query give
    params.set_search_terms("");

    double create_seconds = 0, request_seconds = 0;
    std::int32_t result = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            const auto direct = SearchResults::create(params, (*catalogue.try_borrow())->record_list());
            benchmark::DoNotOptimize((*direct.try_borrow())->results().size());
        }
        const auto t1 = Clock::now();
        SearchRequest sent { sizeof(SearchRequest), SearchFlags::DATAREFS | SearchFlags::COMMANDS, nullptr,
                             ignore_name, "", 0, 0 };
        perform_search_from_message(reinterpret_cast<std::intptr_t>(&sent), catalogue);
        const auto t2 = Clock::now();
        result = sent.result;
        const double req = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(req);
        create_seconds += std::chrono::duration<double>(t1 - t0).count();
        request_seconds += req;
    }
    state.counters["ratio"] = request_seconds / create_seconds;
    state.counters["create_ms"] = 1e3 * create_seconds / static_cast<double>(state.iterations());
    state.counters["result"] = static_cast<double>(result);
    state.counters["records"] = static_cast<double>((*catalogue.try_borrow())->records().size());
    if (result != RECORDS)
        state.SkipWithError("the request did not count every record");
}

} // namespace

int main(int argc, char** argv)
{
    // Our own flag first; the rest is Google Benchmark's.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            RECORDS = std::max(100, std::atoi(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());

    benchmark::RegisterBenchmark("Request/empty_query_both_kinds", request)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("Request/256_terms", many_terms, 256)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Request/257_terms_refused", many_terms, 257)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
