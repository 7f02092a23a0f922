// The catalogue's searches and refresh, inside the substitute host (Google Benchmark).
//
//     catalogue_bench [--names N] [--benchmark_… flags]
//
// - NewSearch/…: SearchResults::create over N synthetic names (100,000 by default) shaped
//   like real ones: sim/…, laminar/… and plug-in prefixes, 1 to 8 path parts. Each round
//   also runs a plain memmem pass of the query's first term over the same names; the
//   reported time is the search's, `ratio` the search over that pass (target for literal
//   terms: 2 or less).
// - AddRecords: 10,000 new names added to a catalogue of N records with 5 live searches
//   open, then the update that offers them to the searches (the host's synthetic datarefs:
//   each name is looked up and read once, as at a scan).
// - AddKnownNames: 10,000 names the catalogue of N records knows already, added again with
//   the source of a file deep in an aircraft folder, as a rescan brings them: `ns_per_name`
//   is what one costs (no host lookup: a known name only gains the source).
// - UpdateValues: a refresh pass at rate 0 over N / 2 synthetic datarefs with steady
//   values; `host_ns` is what the same reads cost when made directly, `own_ns` the
//   catalogue's own cost per record.
// - UpdateValues/rate_10: the paced refresh at 10 Hz over N synthetic datarefs, one pass per
//   host frame of 1/60 s, so a sixth of them is due each pass: `reads` per pass, and
//   `walk_ms`, a pass over the same records when none is due (the cost of finding the due
//   ones), and `host_ms`, as many of the records read directly in the same order (the host's
//   share, and one cell of ours per read).
#include "bench/bench_folders.h"
#include "qvxplugin/search/lower_case.h"
#include "qvxplugin/search/record_list.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/search/search_results.h"
#include "simhost/host.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qvxplugin::search;
using support::Shared;
using Clock = std::chrono::steady_clock;
namespace da = xplm_zq::xplm::data_access;

int NAMES = 100000;
constexpr int ADDED = 10000;
constexpr int ADD_ROUNDS = 5;

// ---- Synthetic names ----------------------------------------------------------------

std::vector<std::string> synthetic_names(int count)
{
    static const char* prefixes[] = { "sim", "sim", "sim", "sim", "laminar", "laminar/B738", "AirbusFBW",
                                      "zibo/B738", "ixeg/733", "FJS/727", "toliss", "xscenery", "1-sim/ckpt",
                                      "thranda/cockpit", "sim/cockpit2", "sim/flightmodel2" };
    static const char* parts[] = {
        "cockpit2", "engine", "engines", "electrical", "fuel", "flightmodel", "position", "actuators",
        "throttle_ratio", "N1_percent", "annunciators", "autopilot", "heading_dial_deg_mag_pilot",
        "gauges", "indicators", "radios", "nav1_freq_hz", "weapons", "hydraulics", "ENGN_EGT_c",
        "controls", "flap_ratio", "lights", "beacon_lights_on", "switches", "avionics_power_on",
        "pressurization", "oil_pressure_psi", "misc", "cabin_altitude_ft", "weather", "wind_speed_kt",
        "overhead", "fuel_flow_kg_sec", "pump", "apu", "bleed_air", "gear", "deploy_ratio", "brakes",
    };
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> prefix(0, std::size(prefixes) - 1), part(0, std::size(parts) - 1);
    std::uniform_int_distribution<int> depth(1, 8), index(0, 15), suffix(0, 5);
    std::set<std::string> seen;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    while (static_cast<int>(names.size()) < count) {
        std::string name = prefixes[prefix(random)];
        const int n = depth(random);
        for (int i = 0; i < n; ++i) {
            name += '/';
            name += parts[part(random)];
        }
        if (suffix(random) == 0)
            name += fmt::format("_{}", index(random));
        // Unique, as real names are.
        for (int k = 0; !seen.insert(name).second; ++k)
            name += fmt::format("_{}", k);
        names.push_back(std::move(name));
    }
    return names;
}

Shared<RefRecord> hand_record(const std::string& name)
{
    return Shared<RefRecord>::make(RefRecord {
        name, to_lower(name),
        RefValue { RefValue::Dataref { {}, 2, Shared<DatarefState>::make(DatarefState { { 0.0f }, {}, {} }) } },
        0.0f });
}

struct Names {
    std::vector<std::string> names;
    RecordList records; // as the catalogue keeps them
};

const Names& names()
{
    static const Names n = [] {
        Names made;
        made.names = synthetic_names(NAMES);
        made.records.reserve(made.names.size());
        for (const auto& name : made.names)
            made.records.push_back(hand_record(name));
        return made;
    }();
    return n;
}

// ---- New searches -------------------------------------------------------------------

struct Query {
    const char* text;
    bool regex;
    bool case_sensitive;
    const char* memmem_term;
};

void new_search(benchmark::State& state, Query query)
{
    const auto& input = names();
    SearchParams params;
    params.regex = query.regex;
    params.case_sensitive = query.case_sensitive;
    params.set_search_terms(query.text);
    const std::size_t term_length = std::strlen(query.memmem_term);

    double pass_seconds = 0, search_seconds = 0;
    std::size_t pass_hits = 0, results = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::size_t hits = 0;
        for (const auto& name : input.names)
            hits += ::memmem(name.data(), name.size(), query.memmem_term, term_length) != nullptr;
        const auto t1 = Clock::now();
        const auto set = SearchResults::create(params, input.records);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(hits);
        pass_hits = hits;
        results = (*set.try_borrow())->results().size();
        const double search = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(search);
        pass_seconds += std::chrono::duration<double>(t1 - t0).count();
        search_seconds += search;
    }
    state.counters["ratio"] = search_seconds / pass_seconds;
    state.counters["memmem_ms"] = 1e3 * pass_seconds / static_cast<double>(state.iterations());
    state.counters["results"] = static_cast<double>(results);
    state.counters["memmem_hits"] = static_cast<double>(pass_hits);
}

// ---- The catalogue in the host ------------------------------------------------------

simhost::Host& host()
{
    static const bench::RemovedAtEnd output(bench::output_folder("catalogue_bench")); // outlives the host
    static simhost::Host h = [] {
        simhost::HostConfig config;
        config.xplane_folder = bench::sample_xplane();
        config.log_folder = output.path();
        config.synthetic_datarefs = NAMES + ADDED * (ADD_ROUNDS + 1);
        return simhost::Host(std::move(config));
    }();
    return h;
}

std::vector<std::string> synthetic_dataref_names(int from, int count)
{
    std::vector<std::string> out;
    for (int i = from; i < from + count; ++i)
        out.push_back(simhost::synthetic_dataref(i).name);
    return out;
}

void add_records(benchmark::State& state)
{
    (void)host();
    auto catalogue = RefRecords::create({});
    (void)catalogue.add(synthetic_dataref_names(0, NAMES), RefSource::XplaneNotification {});
    std::vector<Shared<SearchResults>> searches;
    for (const char* text : { "", "engine", "sim cockpit -fuel", "fuel_flow", "heading" }) {
        SearchParams params;
        params.set_search_terms(text);
        searches.push_back(SearchResults::create(params, catalogue.records()));
        catalogue.track_search(searches.back());
    }
    catalogue.update_search({});

    int round = 0;
    double add_seconds = 0, search_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto batch = synthetic_dataref_names(NAMES + ADDED * round++, ADDED);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const auto made = catalogue.add(batch, RefSource::XplaneNotification {});
        const auto t1 = Clock::now();
        catalogue.update_search({});
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(made.size());
        add_seconds += std::chrono::duration<double>(t1 - t0).count();
        search_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["records"] = static_cast<double>(catalogue.records().size());
    state.counters["add_ms"] = 1e3 * add_seconds / rounds;
    state.counters["searches_ms"] = 1e3 * search_seconds / rounds;
}

void add_known_names(benchmark::State& state)
{
    (void)host();
    auto catalogue = RefRecords::create({});
    const auto known = synthetic_dataref_names(0, NAMES);
    (void)catalogue.add(known, RefSource::XplaneNotification {});
    const std::vector<std::string> batch(known.begin(), known.begin() + std::min(ADDED, NAMES));
    int round = 0;
    double seconds = 0;
    for (auto _ : state) {
        // A new source each round, so every name gains it.
        const RefSource source = RefSource::File {
            fmt::format("/home/user/X-Plane 12/Aircraft/Laminar Research/Boeing 737-800/plugins/xlua/scripts/"
                        "round_{}/systems.lua",
                        round++) };
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(catalogue.add(batch, source).size());
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["ns_per_name"] = 1e9 * seconds / (static_cast<double>(state.iterations()) * batch.size());
}

// The same host reads a pass makes, made directly: what the host costs.
std::size_t direct_reads(const std::vector<Shared<RefRecord>>& records, UpdateStructures& scratch)
{
    std::size_t sum = 0;
    for (const auto& handle : records) {
        const auto record = handle.try_borrow();
        const auto& dataref = std::get<RefValue::Dataref>((*record)->value.value);
        const auto d = dataref.dataref;
        if (dataref.types & da::TYPE_DOUBLE)
            sum += static_cast<std::size_t>(da::DataRef::get_data_d(d));
        else if (dataref.types & da::TYPE_FLOAT)
            sum += static_cast<std::size_t>(da::DataRef::get_data_f(d));
        else if (dataref.types & da::TYPE_INT)
            sum += static_cast<std::size_t>(da::DataRef::get_data_i(d));
        else if (dataref.types & da::TYPE_FLOAT_ARRAY) {
            scratch.floats.resize(static_cast<std::size_t>(da::DataRef::get_data_vf_length(d)));
            sum += static_cast<std::size_t>(da::DataRef::get_data_vf(d, 0, scratch.floats));
        } else if (dataref.types & da::TYPE_INT_ARRAY) {
            scratch.ints.resize(static_cast<std::size_t>(da::DataRef::get_data_vi_length(d)));
            sum += static_cast<std::size_t>(da::DataRef::get_data_vi(d, 0, scratch.ints));
        } else {
            scratch.bytes.resize(static_cast<std::size_t>(da::DataRef::get_data_b_length(d)));
            sum += static_cast<std::size_t>(da::DataRef::get_data_b(d, 0, scratch.bytes));
        }
    }
    return sum;
}

void update_values(benchmark::State& state)
{
    (void)host();
    const int count = NAMES / 2;
    auto catalogue = RefRecords::create({});
    (void)catalogue.add(synthetic_dataref_names(0, count), RefSource::XplaneNotification {});
    catalogue.set_update_rate(0);
    (void)catalogue.update_values(); // the scratch lists grow once

    UpdateStructures scratch;
    double pass_seconds = 0, host_seconds = 0;
    std::size_t changed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        changed += catalogue.update_values().size();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(direct_reads(catalogue.records(), scratch));
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        pass_seconds += std::chrono::duration<double>(t1 - t0).count();
        host_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double per = 1e9 / (static_cast<double>(state.iterations()) * count);
    state.counters["ns_per_record"] = pass_seconds * per;
    state.counters["host_ns"] = host_seconds * per;
    state.counters["own_ns"] = (pass_seconds - host_seconds) * per;
    state.counters["changed"] = static_cast<double>(changed);
}

// The paced refresh as the flight loop runs it: one pass per host frame.
void paced_values(benchmark::State& state)
{
    (void)host();
    const int count = NAMES;
    auto catalogue = RefRecords::create({});
    (void)catalogue.add(synthetic_dataref_names(0, count), RefSource::XplaneNotification {});
    catalogue.set_update_rate(10.0f);
    (void)catalogue.update_values();

    std::size_t passes = 0;
    for (auto _ : state) {
        host().run_frames(1);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(catalogue.update_values());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        ++passes;
    }
    // Nothing due: a NaN rate reads no record.
    catalogue.set_update_rate(std::numeric_limits<float>::quiet_NaN());
    constexpr int WALKS = 20;
    double walk = 0;
    for (int i = 0; i < WALKS; ++i) {
        host().run_frames(1);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(catalogue.update_values());
        walk += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    // A sixth of the records, spread over the catalogue as the phases spread the due ones.
    std::vector<Shared<RefRecord>> sixth;
    for (const auto& record : catalogue.records())
        if ((*record.try_borrow())->phase < 1.0f / 6.0f)
            sixth.push_back(record);
    UpdateStructures scratch;
    double direct = 0;
    for (int i = 0; i < WALKS; ++i) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(direct_reads(sixth, scratch));
        direct += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["reads"] = static_cast<double>(sixth.size());
    state.counters["walk_ms"] = 1e3 * walk / WALKS;
    state.counters["host_ms"] = 1e3 * direct / WALKS;
}

} // namespace

int main(int argc, char** argv)
{
    // Our own flag first; the rest is Google Benchmark's.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--names") == 0 && i + 1 < argc)
            NAMES = std::max(100, std::atoi(argv[++i]));
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());

    const Query queries[] = {
        { "throttle", false, false, "throttle" },
        { "engine sim -fuel", false, false, "engine" },
        { "eng.*n1", true, false, "N1" },
        { "ENGN", false, true, "ENGN" },
    };
    const char* labels[] = { "literal", "three_terms_exclude", "regex", "case_sensitive" };
    for (std::size_t i = 0; i < std::size(queries); ++i)
        benchmark::RegisterBenchmark((std::string("NewSearch/") + labels[i]).c_str(), new_search, queries[i])
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AddRecords/10000_with_5_searches", add_records)
        ->Iterations(ADD_ROUNDS)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AddKnownNames/10000_from_a_file", add_known_names)
        ->Iterations(ADD_ROUNDS)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UpdateValues/rate_0", update_values)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UpdateValues/rate_10", paced_values)->UseManualTime()->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
