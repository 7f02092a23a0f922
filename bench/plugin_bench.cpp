// quorvex.xpl's per-frame loop inside the substitute host (Google Benchmark). This program is
// the host: it loads the plug-in (and the probe, as a yardstick) and calls their flight-loop
// callbacks itself, under each plug-in's id, timing each call.
//
//     plugin_bench [--records N] [--batch M] [--frames F] [--reads R] [--baseline X]
//                  [--benchmark_… flags]
//
// - IdleFrame: F frames (1,000 by default) of quorvex.xpl once its start-up scans have been
//   taken in, with N host datarefs (100,000 by default) in its catalogue and no window open.
//   `us_per_frame` is the mean call, `max_us` the longest, `probe_us` the probe's
//   flight loop (which counts its calls) measured in the same run, `ratio` the one over
//   the other. `allocations` counts the heap allocations the main thread made during the
//   plug-in's calls (a malloc of our own, which the plug-in's calls resolve to; not counted
//   under AddressSanitizer, which owns malloc; QUORVEX_BENCH_ALLOCATION_STACKS=1 prints the
//   stack of each, for addr2line). Targets: within 5 µs, no allocation. With --baseline X
//   (another build of quorvex.xpl, an earlier commit's, say) `IdleFrame/baseline` runs the
//   same frames of X in the same run, to compare the two (--benchmark_repetitions and
//   --benchmark_enable_random_interleaving alternate them).
// - ScanIntake: the frames that take in one scan batch of M names (50,000 by default). Once
//   the start-up scans are in, a script file holding M names of host datarefs is put in the
//   user's aircraft folder and the host says the aircraft was loaded; the aircraft scan reads
//   the script in one batch, which the plug-in takes in a part per frame. `max_frame_ms` is
//   the longest frame until it is in, `max_frame_cpu_ms` the most processor time one of them
//   used (on a busy machine a frame's length also holds its waits for a processor),
//   `idle_us` the mean idle frame with the same catalogue right after, `ratio` the longest
//   over the idle one; `intake_frames` the frames until the batch was in (those while the
//   scanner thread still reads the aircraft included), `intake_ms` their sum, `add_ms`
//   RefRecords::add of the same names called directly on a catalogue in the same state (the
//   host's datarefs taken in by handle). Target: the longest frame about the intake budget
//   (4 ms), whatever M. Each round loads the plug-in afresh.
// - FirstFrame: the frames after a fresh load with N host datarefs (run with --records
//   200000 for the figure of a large aircraft): `first_ms` the first frame, `max_frame_ms`
//   and `max_frame_cpu_ms` the longest until the host's list is in, `intake_frames` how
//   many frames that took, `idle_us` the idle frame after. Target: every frame about the
//   intake budget.
//
// - OwnAccessors: R host reads (1,000,000 by default) each of "tavrenko/quorvex/watch_count"
//   and "tavrenko/quorvex/update_rate", our own accessors, and of the messenger's
//   "simhost/messenger/trigger", another plug-in's, side by side in alternating runs:
//   `watch_count_ns`, `update_rate_ns` and `trigger_ns` per read, `*_ratio` ours over the
//   messenger's, `allocations` during all of them. Targets: within 2 times, no allocation.
//
// The plug-in runs at DEBUG level: its one line per added batch says when the big batch is
// in, and no line is written per name.
#include "bench/bench_folders.h"
#include "qvxplugin/search/ref_records.h"
#include "simhost/context.h"
#include "simhost/fixtures.h"
#include "simhost/host.h"
#include "simhost/messenger/messenger.h"
#include "simhost/processing.h"
#include "support/log.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <execinfo.h>
#include <pthread.h>
#include <time.h>

// ---- Counting allocations -----------------------------------------------------------------
//
// The plug-in's malloc resolves to this program's (exported through the dynamic list), which
// counts calls on the main thread while `counting` is set and forwards to glibc.
namespace {
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };
pthread_t main_thread;

bool print_stacks = false; // QUORVEX_BENCH_ALLOCATION_STACKS set: each counted call's stack on stderr
bool printing = false;

inline void note_allocation()
{
    if (!counting.load(std::memory_order_relaxed) || !pthread_equal(pthread_self(), main_thread))
        return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (print_stacks && !printing) {
        printing = true; // backtrace may allocate once, when it first loads its unwinder
        void* frames[24];
        backtrace_symbols_fd(frames, backtrace(frames, 24), 2);
        printing = false;
    }
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ALLOCATIONS_COUNTED = false;
#else
constexpr bool ALLOCATIONS_COUNTED = true;
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    note_allocation();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    note_allocation();
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace qvxplugin::search;
namespace da = xplm_zq::xplm::data_access;

int RECORDS = 100000;
int BATCH = 50000;
int FRAMES = 1000;
int READS = 1000000;

const std::filesystem::path QUORVEX = QUORVEX_XPL;
const std::filesystem::path PROBE = QUORVEX_PROBE_XPL;
const std::filesystem::path MESSENGER = SIMHOST_MESSENGER_XPL;

// Made by the first use of the host and removed at the end of main; also at exit, should the
// program end another way (benchmark's own flags).
std::filesystem::path WORK_FOLDER;
std::filesystem::path work_folder() { return WORK_FOLDER; }
std::filesystem::path xplane_copy() { return work_folder() / "xplane"; }
std::filesystem::path preferences() { return xplane_copy() / "Output" / "preferences"; }

// The names of the bulk plug-in's binary: host datarefs, sorted as the binary scan gives them.
std::vector<std::string> bulk_names()
{
    std::vector<std::string> names;
    for (int i = 0; i < std::min(BATCH, RECORDS); ++i)
        names.push_back(simhost::synthetic_dataref(i).name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Where the aircraft scan finds the names: a script beside the user's aircraft.
std::filesystem::path bulk_file()
{
    return xplane_copy() / "Aircraft" / "Laminar Research" / "Cessna 172 SP" / "bulk_names.lua";
}

std::unique_ptr<simhost::Host> the_host;

simhost::Host& host()
{
    if (!the_host) {
        WORK_FOLDER = bench::output_folder("plugin_bench");
        std::atexit([] {
            the_host.reset();
            std::error_code ec;
            std::filesystem::remove_all(WORK_FOLDER, ec);
        });
        std::filesystem::copy(bench::sample_xplane(), xplane_copy(), std::filesystem::copy_options::recursive);
        simhost::HostConfig config;
        config.xplane_folder = xplane_copy();
        config.log_folder = work_folder();
        config.synthetic_datarefs = RECORDS;
        the_host = std::make_unique<simhost::Host>(std::move(config));
    }
    return *the_host;
}

// A flight loop of a plug-in, called as the host would call it.
struct Loop {
    XPLMPluginID owner = XPLM_NO_PLUGIN_ID;
    XPLMFlightLoop_f callback = nullptr;
    void* refcon = nullptr;

    [[nodiscard]] double call_seconds(int counter) const
    {
        simhost::CallingPlugin calling(owner);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(callback(0.016f, 0.016f, counter, refcon));
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

Loop loop_of(XPLMPluginID owner)
{
    auto& loops = host().flight_loops();
    // Handles are numbered from HANDLE_BASE in creation order.
    for (std::uintptr_t h = simhost::FlightLoops::HANDLE_BASE; h < simhost::FlightLoops::HANDLE_BASE + 10000; ++h)
        if (auto* entry = loops.entry(reinterpret_cast<XPLMFlightLoopID>(h)); entry && entry->owner == owner)
            return Loop { owner, entry->callback, entry->refcon };
    std::fprintf(stderr, "no flight loop of plug-in %d\n", owner);
    std::exit(1);
}

std::filesystem::path BASELINE; // --baseline: empty when not given

// quorvex.xpl (or another build of it) loaded afresh at DEBUG level, with no files of an
// earlier round.
XPLMPluginID load_quorvex(const std::filesystem::path& plugin = QUORVEX)
{
    std::filesystem::remove(preferences() / "qvx_last_run_datarefs.txt");
    std::filesystem::remove(preferences() / "qvx_last_run_commandrefs.txt");
    std::filesystem::remove(bulk_file());
    std::ofstream(preferences() / "quorvex.json", std::ios::trunc)
        << R"({ "debug_mode": true, "debug_trace": false, "auto_reload_plugins": false, "impersonate_dre": false })";
    auto id = host().load_plugin(plugin);
    if (!id || host().plugin_identity(*id)->start_result != 1) {
        std::fprintf(stderr, "%s did not start: %s\n", plugin.c_str(),
                     id ? host().log_text().c_str() : id.error().full().c_str());
        std::exit(1);
    }
    return *id;
}

// The main thread's processor time so far, in seconds: on a busy machine a frame's wall time
// also holds the time the thread waited for a processor.
double thread_cpu_seconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What the frames of a run cost.
struct Frames {
    double longest = 0;     // seconds
    double longest_cpu = 0; // seconds of processor time, the frame that used the most
    double total = 0;   // seconds, the frames up to the one that logged `done`
    int count = 0;      // the frames up to the one that logged `done`
};

// Runs the plug-in's frames, 10 ms apart, until `done` is in the log lines they add and 30
// frames in a row have added none and were short (a frame that takes part of a batch in
// logs nothing until the batch is all in, but takes its share of time).
Frames run_until_quiet(const Loop& loop, const std::string& done)
{
    const std::size_t start = host().log_text().size(); // earlier rounds' lines are above
    std::size_t log_size = start;
    Frames frames;
    bool seen = false;
    for (int frame = 0, quiet = 0; quiet < 30; ++frame) {
        const double cpu_before = thread_cpu_seconds();
        const double took = loop.call_seconds(frame);
        frames.longest_cpu = std::max(frames.longest_cpu, thread_cpu_seconds() - cpu_before);
        frames.longest = std::max(frames.longest, took);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto text = host().log_text();
        if (!seen) {
            frames.total += took;
            ++frames.count;
        }
        seen = seen || text.find(done, start) != std::string::npos;
        quiet = (seen && text.size() == log_size && took < 1e-3) ? quiet + 1 : 0;
        log_size = text.size();
        if (frame > 30000) {
            std::fprintf(stderr, "\"%s\" never came:\n%s\n", done.c_str(), text.c_str());
            std::exit(1);
        }
    }
    return frames;
}

// The mean of `count` frames with nothing to take in, in seconds.
double idle_seconds(const Loop& loop, int count)
{
    double total = 0;
    for (int frame = 0; frame < count; ++frame)
        total += loop.call_seconds(100000 + frame);
    return total / count;
}

// The first frame queues the full and the aircraft scan; the aircraft's sound file is
// among the last files read.
void take_in_startup_scans(const Loop& loop) { (void)run_until_quiet(loop, "Done adding"); }

void scan_intake(benchmark::State& state)
{
    const auto names = bulk_names();
    double longest = 0, longest_cpu = 0, idle = 0, intake = 0, add_seconds = 0;
    int intake_frames = 0;
    for (auto _ : state) {
        const auto id = load_quorvex();
        const Loop loop = loop_of(id);
        take_in_startup_scans(loop);
        {
            std::ofstream out(bulk_file(), std::ios::binary | std::ios::trunc);
            for (const auto& name : names)
                out << name << '\n';
        }
        host().send_message_to(id, XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED, nullptr);
        const Frames frames = run_until_quiet(loop, fmt::format("for source: File(\"{}\")", bulk_file().string()));
        const double quiet = idle_seconds(loop, FRAMES);
        host().unload_plugin(id);

        // The same names added directly, to a catalogue holding the host's datarefs as the
        // plug-in's did (its first frames take them in by handle).
        support::log::set_max_level(support::log::Level::Info);
        auto catalogue = RefRecords::create({});
        const auto count = da::DataRef::count_datarefs();
        const auto raw = da::DataRef::get_datarefs_by_index(0, count);
        std::vector<da::DataRef> handles(raw.begin(), raw.end());
        (void)catalogue.add_datarefs(handles, RefSource::XplaneNotification {});
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(catalogue.add(names, RefSource::File { bulk_file() }).size());
        const double add = std::chrono::duration<double>(Clock::now() - t0).count();

        state.SetIterationTime(frames.longest);
        longest = std::max(longest, frames.longest);
        longest_cpu = std::max(longest_cpu, frames.longest_cpu);
        idle += quiet;
        intake += frames.total;
        intake_frames += frames.count;
        add_seconds += add;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["names"] = static_cast<double>(names.size());
    state.counters["max_frame_ms"] = 1e3 * longest;
    state.counters["max_frame_cpu_ms"] = 1e3 * longest_cpu;
    state.counters["idle_us"] = 1e6 * idle / rounds;
    state.counters["ratio"] = longest / (idle / rounds);
    state.counters["intake_frames"] = intake_frames / rounds;
    state.counters["intake_ms"] = 1e3 * intake / rounds;
    state.counters["add_ms"] = 1e3 * add_seconds / rounds;
}

void first_frame(benchmark::State& state)
{
    double first = 0, longest = 0, longest_cpu = 0, idle = 0;
    int intake_frames = 0;
    for (auto _ : state) {
        const auto id = load_quorvex();
        const Loop loop = loop_of(id);
        // The host's list is in once its own "Done adding" line is.
        const std::string host_done = " existing datarefs for source: ";
        const std::size_t before = host().log_text().size();
        const double cpu_before = thread_cpu_seconds();
        const double took = loop.call_seconds(0);
        longest_cpu = std::max(longest_cpu, thread_cpu_seconds() - cpu_before);
        const bool in_at_once = host().log_text().find(host_done, before) != std::string::npos;
        const Frames rest = run_until_quiet(loop, in_at_once ? "Done adding" : host_done);
        const double quiet = idle_seconds(loop, FRAMES);
        host().unload_plugin(id);
        state.SetIterationTime(took);
        first += took;
        longest = std::max({ longest, took, rest.longest });
        longest_cpu = std::max(longest_cpu, rest.longest_cpu);
        idle += quiet;
        intake_frames += in_at_once ? 1 : 1 + rest.count;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["host_datarefs"] = RECORDS;
    state.counters["first_ms"] = 1e3 * first / rounds;
    state.counters["max_frame_ms"] = 1e3 * longest;
    state.counters["max_frame_cpu_ms"] = 1e3 * longest_cpu;
    state.counters["intake_frames"] = intake_frames / rounds;
    state.counters["idle_us"] = 1e6 * idle / rounds;
}

void idle_frame(benchmark::State& state, const std::filesystem::path& plugin)
{
    const auto id = load_quorvex(plugin);
    const Loop quorvex = loop_of(id);
    take_in_startup_scans(quorvex);
    auto probe_id = host().find_plugin("com.tavrenko.quorvex.probe");
    if (!probe_id) {
        auto loaded = host().load_plugin(PROBE);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().full().c_str());
            std::exit(1);
        }
        probe_id = *loaded;
    }
    const Loop probe = loop_of(*probe_id);
    for (int i = 1; i <= 5; ++i) // past the probe's first calls, which log
        (void)probe.call_seconds(i);

    double quorvex_seconds = 0, probe_seconds = 0, longest = 0;
    long allocated = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < FRAMES; ++frame) {
            allocations.store(0);
            counting.store(true);
            const double own = quorvex.call_seconds(10 + frame);
            counting.store(false);
            allocated += allocations.load();
            quorvex_seconds += own;
            longest = std::max(longest, own);
            probe_seconds += probe.call_seconds(10 + frame);
        }
        state.SetIterationTime(quorvex_seconds);
    }
    host().unload_plugin(id);
    const double frames = static_cast<double>(state.iterations()) * FRAMES;
    state.counters["frames"] = frames;
    state.counters["us_per_frame"] = 1e6 * quorvex_seconds / frames;
    state.counters["max_us"] = 1e6 * longest;
    state.counters["probe_us"] = 1e6 * probe_seconds / frames;
    state.counters["ratio"] = quorvex_seconds / probe_seconds;
    state.counters["allocations"] = ALLOCATIONS_COUNTED ? static_cast<double>(allocated) : -1.0;
}

// A million host reads each of our watch_count and update_rate and of the messenger's trigger
// (another plug-in's accessor, unarmed: it answers 0), in alternating runs of 10,000.
void own_accessors(benchmark::State& state)
{
    const auto id = load_quorvex();
    auto messenger = host().find_plugin(simhost::messenger::SIGNATURE);
    if (!messenger) {
        auto loaded = host().load_plugin(MESSENGER);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().full().c_str());
            std::exit(1);
        }
        messenger = *loaded;
    }
    XPLMDataRef watch_count = XPLMFindDataRef("tavrenko/quorvex/watch_count");
    XPLMDataRef update_rate = XPLMFindDataRef("tavrenko/quorvex/update_rate");
    XPLMDataRef trigger = XPLMFindDataRef(simhost::messenger::TRIGGER_DATAREF);
    if (!watch_count || !update_rate || !trigger) {
        std::fprintf(stderr, "a dataref is missing\n");
        std::exit(1);
    }
    constexpr int RUN = 10000;
    const int runs = READS / RUN;
    double watch_seconds = 0, rate_seconds = 0, trigger_seconds = 0;
    long allocated = 0;
    const auto timed = [&](auto read) {
        allocations.store(0);
        counting.store(true);
        const auto t0 = Clock::now();
        for (int i = 0; i < RUN; ++i)
            benchmark::DoNotOptimize(read());
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        counting.store(false);
        allocated += allocations.load();
        return took;
    };
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            watch_seconds += timed([&] { return XPLMGetDatai(watch_count); });
            rate_seconds += timed([&] { return XPLMGetDataf(update_rate); });
            trigger_seconds += timed([&] { return XPLMGetDatai(trigger); });
        }
        state.SetIterationTime(watch_seconds + rate_seconds);
    }
    host().unload_plugin(id);
    const double reads = static_cast<double>(state.iterations()) * runs * RUN;
    state.counters["reads"] = reads;
    state.counters["watch_count_ns"] = 1e9 * watch_seconds / reads;
    state.counters["update_rate_ns"] = 1e9 * rate_seconds / reads;
    state.counters["trigger_ns"] = 1e9 * trigger_seconds / reads;
    state.counters["watch_count_ratio"] = watch_seconds / trigger_seconds;
    state.counters["update_rate_ratio"] = rate_seconds / trigger_seconds;
    state.counters["allocations"] = ALLOCATIONS_COUNTED ? static_cast<double>(allocated) : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    main_thread = pthread_self();
    print_stacks = std::getenv("QUORVEX_BENCH_ALLOCATION_STACKS") != nullptr;
    std::vector<char*> rest;
    int rounds = 3;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            RECORDS = std::max(10, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--batch") == 0 && i + 1 < argc)
            BATCH = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            FRAMES = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--reads") == 0 && i + 1 < argc)
            READS = std::max(10000, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc)
            BASELINE = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());
    (void)host();

    benchmark::RegisterBenchmark(fmt::format("IdleFrame/{}_records", RECORDS).c_str(), idle_frame, QUORVEX)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    if (!BASELINE.empty())
        benchmark::RegisterBenchmark(fmt::format("IdleFrame/baseline/{}_records", RECORDS).c_str(), idle_frame,
                                     BASELINE)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(fmt::format("ScanIntake/{}_names", BATCH).c_str(), scan_intake)
        ->Iterations(rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("FirstFrame/{}_host_datarefs", RECORDS).c_str(), first_frame)
        ->Iterations(rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark(fmt::format("OwnAccessors/{}_reads", READS).c_str(), own_accessors)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    the_host.reset(); // before the images it loaded are finalised
    std::error_code ec;
    std::filesystem::remove_all(work_folder(), ec);
    return 0;
}
