// The scanners over generated inputs of realistic size.
//
//     scan_bench [--binary-mb N] [--repeat R] [--write-binary PATH] [--aircraft-mb A] [--stop-rounds S]
//
// - Binary scan: about N MB (200 by default) of mixed bytes (machine-code-like noise, C
//   strings, dataref and command names, paths) scanned in memory and from a file, beside a
//   plain memchr pass that counts "/" over the same buffer in the same round. The goal is
//   the scan at no less than half the memchr pass's speed.
// - List files: a 5,000-line DataRefs.txt read whole and for its deprecated lines.
// - Key and joystick bindings: a key file of 400 lines and a joystick file with 3,200
//   button lines (and its axes).
// - The plug-in's stop while a large aircraft is scanned (built with quorvex.xpl and the
//   substitute host): an aircraft of about A MB (250 by default: object files of a few MB
//   each, which are parsed, and a plug-in binary, which is scanned as bytes) beside the
//   sample aircraft. quorvex.xpl is loaded, its first frame queues the full and the
//   aircraft scans, and after a delay of frames it is unloaded (XPluginDisable,
//   XPluginStop): the time of the unload, over S rounds (8 by default) with delays spread
//   over the scan, against the unload once every scan is done (idle). The goal is the stop
//   during the scan within 2 times the idle one, medians against each other; the aircraft's
//   scan alone is what a stop used to wait for. Only rounds whose scan was still running
//   count ("Worker stopped during request" in the log). Before that, the scanner thread's
//   release by itself, idle and during the aircraft's scan.
// Times are the best of R rounds; ratios the median of the rounds' ratios. --write-binary
// only writes the generated binary to PATH, for a profiler run of its own.
#include "bench/bench_folders.h"
#include "qvxscan/scan/file.h"
#include "qvxscan/scan/joystick.h"
#include "qvxscan/scan/keyboard.h"
#include "qvxscan/scan/list.h"
#include "support/regular_file.h"

#if defined(QUORVEX_XPL)
#include "qvxplugin/threaded_scanner.h"
#include "qvxscan/plan/aircraft.h"
#include "simhost/host.h"
#endif

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#if defined(QUORVEX_XPL)
// The plug-in loaded; --xpl names a copy, so that a long run survives a rebuild.
static std::filesystem::path xpl = QUORVEX_XPL;
#endif

namespace {

using Clock = std::chrono::steady_clock;
namespace scan = qvxscan::scan;

// xorshift64*: fast enough that generating 200 MB takes well under a second.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

constexpr std::string_view WORDS[] = {
    "sim", "cockpit2", "flightmodel", "position", "engine", "electrical", "gauges", "indicators",
    "controls", "operation", "autopilot", "radios", "actuators", "weapons", "graphics", "view",
    "latitude", "airspeed_kts_pilot", "battery_on", "throttle_ratio", "heading_dial_deg_mag_pilot",
};

std::string name_like(Random& random)
{
    std::string name(WORDS[random.below(std::size(WORDS))]);
    const std::size_t parts = 2 + random.below(4);
    for (std::size_t i = 0; i < parts; ++i) {
        name += '/';
        name += WORDS[random.below(std::size(WORDS))];
    }
    if (random.below(8) == 0)
        name += "[" + std::to_string(random.below(16)) + "]";
    return name;
}

// Laid out like an executable: code (random bytes, a "/" among them about every 1,300 bytes,
// as in real machine code) with a string section in the last fortieth: C strings that are
// dataref and command names (40,000 distinct ones, each about once and a half: a linker
// merges equal string literals), paths, messages and mangled symbols.
std::string mixed_binary(std::size_t bytes)
{
    Random random;
    std::string out;
    out.reserve(bytes + 256);
    const std::size_t code = bytes - bytes / 40;
    while (out.size() < code) {
        std::uint64_t word = random.next();
        for (int k = 0; k < 8; ++k, word >>= 8) {
            auto b = static_cast<unsigned char>(word);
            if (b == '/' && random.below(5) != 0)
                b = 0; // uniform bytes would hold five times as many
            out += static_cast<char>(b);
        }
    }
    std::vector<std::string> pool;
    for (std::size_t i = 0; i < 40000; ++i)
        pool.push_back(name_like(random) + "_" + std::to_string(i));
    std::size_t next_name = 0;
    while (out.size() < bytes) {
        switch (random.below(8)) {
        case 0:
        case 1:
        case 2:
        case 3: out += pool[next_name++ % pool.size()]; break;
        case 4: out += "/usr/lib/x86_64-linux-gnu/libGL.so.1"; break;
        case 5: out += "Error reading file %s: %s"; break;
        case 6: out += "_ZNSt6vectorIiSaIiEE17_M_realloc_insertIJRKiEEEvN9__gnu_cxx17__normal_iteratorIPiS1_EEDpOT_"; break;
        case 7: out += "textures/panel_" + std::to_string(random.below(100)) + ".png"; break;
        }
        out += '\0';
    }
    return out;
}

template<typename F>
double seconds(F&& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::filesystem::path temp_file(std::string_view name)
{
    static const bench::RemovedAtEnd output(bench::output_folder("scan_bench"));
    return output.path() / name;
}

void write(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool binary_scan(double mb, int repeat)
{
    const std::string bytes = mixed_binary(static_cast<std::size_t>(mb * 1024 * 1024));
    const auto path = temp_file("binary");
    write(path, bytes);

    double best_memchr = 1e9, best_memory = 1e9, best_file = 1e9, best_read = 1e9;
    std::vector<double> memory_ratios, file_ratios;
    std::size_t slashes = 0, found = 0;
    bool same = true;
    for (int round = 0; round < repeat; ++round) {
        const double memchr_time = seconds([&] {
            slashes = 0;
            const char* p = bytes.data();
            const char* end = p + bytes.size();
            while ((p = static_cast<const char*>(std::memchr(p, '/', static_cast<std::size_t>(end - p))))) {
                ++slashes;
                ++p;
            }
        });
        // What reading the file in pieces costs alone, the floor of any scan that does not map it.
        const double read_time = seconds([&] {
            auto file = support::RegularFile::open(path);
            std::vector<char> buffer(1024 * 1024);
            while (file && file->read(buffer).value_or(0) > 0) {
            }
        });
        best_read = std::min(best_read, read_time);
        std::vector<std::string> in_memory;
        const double memory_time = seconds([&] { in_memory = scan::file::scan_bytes_for_dataref_strings(bytes); });
        std::vector<std::string> from_file;
        const double file_time = seconds([&] { from_file = scan::file::scan_file_for_dataref_strings(path).value_or(std::vector<std::string> {}); });
        same = same && in_memory == from_file && !from_file.empty();
        found = from_file.size();
        best_memchr = std::min(best_memchr, memchr_time);
        best_memory = std::min(best_memory, memory_time);
        best_file = std::min(best_file, file_time);
        memory_ratios.push_back(memchr_time / memory_time);
        file_ratios.push_back(memchr_time / file_time);
    }
    std::filesystem::remove(path);
    const double size = static_cast<double>(bytes.size()) / (1024 * 1024);
    fmt::print("binary scan, {:.0f} MB, {} slashes, {} names:\n"
               "  memchr pass     {:8.0f} MB/s\n"
               "  scan in memory  {:8.0f} MB/s  ({:.2f} of memchr)\n"
               "  scan of file    {:8.0f} MB/s  ({:.2f} of memchr)\n"
               "  reading alone   {:8.0f} MB/s\n",
               size, slashes, found, size / best_memchr, size / best_memory, median(memory_ratios),
               size / best_file, median(file_ratios), size / best_read);
    if (!same)
        fmt::print("  ERROR: the file scan and the scan in memory differ\n");
    return same;
}

bool list_files(int repeat)
{
    std::string text;
    Random random;
    for (int i = 0; i < 5000; ++i) {
        text += name_like(random) + fmt::format("_{}\t{}\t{}\t", i, random.below(2) ? "float" : "int[8]", random.below(2) ? "y" : "n");
        text += random.below(20) == 0 ? "DEPRECATED: use the new name\n" : "Some description of the value, in units\n";
    }
    const auto path = temp_file("DataRefs.txt");
    write(path, text);
    double best_all = 1e9, best_deprecated = 1e9;
    std::size_t all = 0, deprecated = 0;
    for (int round = 0; round < repeat; ++round) {
        best_all = std::min(best_all, seconds([&] { all = scan::list::load_list_file(path).value_or(std::vector<std::string> {}).size(); }));
        best_deprecated = std::min(best_deprecated, seconds([&] {
            deprecated = scan::list::load_deprecated_datarefs_txt(path).value_or(std::vector<std::string> {}).size();
        }));
    }
    std::filesystem::remove(path);
    fmt::print("DataRefs.txt, 5,000 lines ({} KB): whole {:.2f} ms ({} names), deprecated {:.2f} ms ({} names)\n",
               text.size() / 1024, best_all * 1e3, all, best_deprecated * 1e3, deprecated);
    return all == 5000;
}

bool joystick_file(int repeat)
{
    // Like X-Plane's file: per axis and per button several settings, one of them the command.
    std::string text = "I\n1200 Version\n";
    Random random;
    for (int i = 0; i < 100; ++i)
        text += fmt::format("_joy_AXIS_use{0} 0\n_joy_AXIS_cmnd{0} sim/none/none\n_joy_AXIS_reverse{0} 0\n", i);
    for (int i = 0; i < 3200; ++i)
        text += fmt::format("_joy_BUTN_use{0} {1}\n_joy_BUTN_rev{0} 0\n", i, random.below(4) ? "sim/none/none" : name_like(random));
    const auto path = temp_file("joystick.prf");
    write(path, text);
    double best = 1e9;
    std::size_t found = 0;
    for (int round = 0; round < repeat; ++round)
        best = std::min(best, seconds([&] {
            found = scan::joystick::scan_joystick_assignment_file(path).value_or(std::vector<scan::joystick::JoystickAssignment> {}).size();
        }));
    std::filesystem::remove(path);
    fmt::print("joystick file, 3,200 button lines ({} KB): {:.2f} ms ({} bindings)\n", text.size() / 1024, best * 1e3, found);
    return found == 3300;
}

bool key_file(int repeat)
{
    std::string text = "I\n1005 Version\n";
    Random random;
    constexpr std::string_view MODIFIERS[] = { "<none>", "SHIFT", "CTRL", "OPTION", "CTRL_SHIFT" };
    for (int i = 0; i < 400; ++i)
        text += fmt::format("KEY_{} {} {}\n", i, MODIFIERS[random.below(std::size(MODIFIERS))], name_like(random));
    const auto path = temp_file("keys.prf");
    write(path, text);
    double best = 1e9;
    std::size_t found = 0;
    for (int round = 0; round < repeat; ++round)
        best = std::min(best, seconds([&] {
            found = scan::keyboard::scan_keyboard_assignment_file(path).value_or(std::vector<scan::keyboard::KeyboardAssignment> {}).size();
        }));
    std::filesystem::remove(path);
    fmt::print("key file, 400 lines ({} KB): {:.2f} ms ({} bindings)\n", text.size() / 1024, best * 1e3, found);
    return found == 400;
}

#if defined(QUORVEX_XPL)

// An OBJ8 file of about `bytes`: mostly geometry, with animations and manipulators that name
// datarefs and commands, as an aircraft's cockpit objects do.
std::string object_file(Random& random, std::size_t bytes)
{
    std::string out = "I\n800\nOBJ\n\nTEXTURE cockpit.png\n";
    while (out.size() < bytes) {
        for (int i = 0; i < 200; ++i)
            out += fmt::format("VT {} {} {} 0 1 0 0.{} 0.{}\n", random.below(100), random.below(100), random.below(100),
                               random.below(1000), random.below(1000));
        out += "ANIM_begin\nANIM_rotate 0 1 0 0 90 0 1 " + name_like(random) + "\n";
        out += "ATTR_manip_command hand " + name_like(random) + " Press\nANIM_end\n";
    }
    return out;
}

struct ReleaseTimes {
    std::vector<double> seconds;
    bool every_one_stopped_a_scan = true;
};

class StopBench {
public:
    explicit StopBench(double aircraft_mb)
    {
        std::filesystem::remove_all(work());
        std::filesystem::create_directories(work());
        std::filesystem::copy(bench::sample_xplane(), xplane(), std::filesystem::copy_options::recursive);
        // Three fifths object files of about 4 MB, the rest one plug-in binary.
        const auto aircraft = xplane() / "Aircraft" / "Laminar Research" / "Cessna 172 SP";
        const std::size_t total = static_cast<std::size_t>(aircraft_mb * 1024 * 1024);
        const std::size_t objects = total * 3 / 5;
        const std::size_t each = std::min<std::size_t>(objects, 4 << 20);
        std::filesystem::create_directories(aircraft / "objects" / "bench");
        Random random;
        for (std::size_t i = 0, written = 0; written < objects; ++i) {
            const std::string text = object_file(random, each);
            write(aircraft / "objects" / "bench" / fmt::format("part_{}.obj", i), text);
            written += text.size();
        }
        std::filesystem::create_directories(aircraft / "plugins" / "bench" / "64");
        write(aircraft / "plugins" / "bench" / "64" / "lin.xpl", mixed_binary(total - objects));

        simhost::HostConfig config;
        config.xplane_folder = xplane();
        config.log_folder = work();
        m_host = std::make_unique<simhost::Host>(std::move(config));
    }

    ~StopBench()
    {
        m_host.reset();
        std::error_code ignored;
        std::filesystem::remove_all(work(), ignored);
    }

    // The full scan from the first frame to its end, and the unload after it.
    std::pair<double, double> idle_round()
    {
        const auto id = load();
        const auto start = Clock::now();
        const auto done = m_host->run_until([&] { return scan_done(); }, 1000000, "the aircraft scan",
                                            simhost::Pacing::RealTime);
        if (!done) {
            fmt::print("  ERROR: {}\n", done.error().full());
            std::exit(1);
        }
        const double scan = std::chrono::duration<double>(Clock::now() - start).count();
        return { scan, seconds([&] { m_host->unload_plugin(id); }) };
    }

    // The unload after `delay` of frames, as the simulator runs them while the scan goes on
    // (they take in its batches and write its log lines); false when the scan was over by
    // then.
    std::pair<double, bool> stopping_round(double delay)
    {
        const auto id = load();
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
        (void)m_host->run_until([&] { return Clock::now() >= end; }, 1000000, "the delay", simhost::Pacing::RealTime);
        const double unload = seconds([&] { m_host->unload_plugin(id); });
        const bool stopped = m_host->log_text().find("Worker stopped during request", m_log_start) != std::string::npos;
        return { unload, stopped };
    }

    // The aircraft's plan and actions run here, without a thread: what a release used to
    // wait for at most.
    static double aircraft_scan_alone()
    {
        return seconds([] {
            const auto plan = qvxscan::plan::aircraft::plan_aircraft_scan(aircraft_file()).value();
            for (const auto& action : plan)
                (void)action.run();
        });
    }

    // The scanner thread alone: released `delay` after the aircraft scan was queued, or
    // (no delay) while it waits for a request. The second is false when a scan was queued
    // but was over by the release.
    static std::pair<double, bool> scanner_release(std::optional<double> delay)
    {
        const std::size_t total = aircraft_batches();
        auto scanner = std::make_optional(qvxplugin::ThreadedScanner::create().value());
        if (delay)
            (void)scanner->scan_aircraft(aircraft_file());
        std::this_thread::sleep_for(std::chrono::duration<double>(delay.value_or(0.02)));
        bool running = true;
        if (delay) {
            // A batch still to come after the release means the scan was cut short.
            std::size_t batches = 0;
            while (scanner->get_results())
                ++batches;
            running = batches < total;
        }
        return { seconds([&] { scanner.reset(); }), running };
    }

    // How many batches the whole aircraft scan sends.
    static std::size_t aircraft_batches()
    {
        static const std::size_t count = [] {
            std::size_t n = 0;
            const auto plan = qvxscan::plan::aircraft::plan_aircraft_scan(aircraft_file()).value();
            for (const auto& action : plan)
                n += action.run().value_or(std::vector<qvxscan::scan::ScanResult> {}).size();
            return n;
        }();
        return count;
    }

private:
    static std::filesystem::path work()
    {
        return bench::binary_dir() / "bench-output" / fmt::format("scan_bench_stop-{}", ::getpid());
    }
    static std::filesystem::path xplane() { return work() / "xplane"; }
    static std::filesystem::path aircraft_file()
    {
        return xplane() / "Aircraft" / "Laminar Research" / "Cessna 172 SP" / "Cessna_172SP.acf";
    }
    static std::filesystem::path preferences() { return xplane() / "Output" / "preferences"; }

    // Loaded afresh, at TRACE level (the worker's lines say where the scan is), with no
    // last-run files of an earlier round.
    XPLMPluginID load()
    {
        std::filesystem::remove(preferences() / "qvx_last_run_datarefs.txt");
        std::filesystem::remove(preferences() / "qvx_last_run_commandrefs.txt");
        std::ofstream(preferences() / "quorvex.json", std::ios::trunc)
            << R"({ "debug_mode": true, "debug_trace": true, "auto_reload_plugins": false, "impersonate_dre": false })";
        m_log_start = m_host->log_text().size();
        auto id = m_host->load_plugin(xpl);
        if (!id || m_host->plugin_identity(*id)->start_result != 1) {
            fmt::print("  ERROR: quorvex.xpl did not start: {}\n", id ? m_host->log_text() : id.error().full());
            std::exit(1);
        }
        return *id;
    }

    bool scan_done() const
    {
        return m_host->log_text().find("Worker has completed request Scan aircraft at", m_log_start) != std::string::npos;
    }

    std::unique_ptr<simhost::Host> m_host;
    std::size_t m_log_start = 0;
};

void print_times(const char* what, const std::vector<double>& times)
{
    fmt::print("  {:<24} median {:8.2f} ms, longest {:8.2f} ms ({} rounds)\n", what, median(times) * 1e3,
               *std::max_element(times.begin(), times.end()) * 1e3, times.size());
}

bool release_during_scan(double aircraft_mb, int rounds)
{
    StopBench bench(aircraft_mb);
    const double alone = StopBench::aircraft_scan_alone();
    fmt::print("stop during an aircraft scan, {:.0f} MB; its scan alone takes {:.0f} ms:\n", aircraft_mb, alone * 1e3);

    // The scanner thread by itself: idle, then released at delays spread over the scan.
    std::vector<double> scanner_idle, scanner_during;
    for (int round = 0; round < rounds; ++round)
        scanner_idle.push_back(StopBench::scanner_release(std::nullopt).first);
    int missed = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto [release, cut_short] =
            StopBench::scanner_release(alone * (0.05 + 0.85 * round / std::max(1, rounds - 1)));
        if (cut_short)
            scanner_during.push_back(release);
        else
            ++missed;
    }
    print_times("scanner release, idle:", scanner_idle);
    if (!scanner_during.empty())
        print_times("scanner release, scan:", scanner_during);
    if (missed > 0)
        fmt::print("  ({} releases came after the scan was over)\n", missed);

    // The plug-in's whole stop, which also saves its files and lets its catalogue go.
    std::vector<double> idle, during;
    for (int round = 0; round < std::max(2, rounds / 2); ++round)
        idle.push_back(bench.idle_round().second);
    missed = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto [unload, stopped] = bench.stopping_round(alone * (0.05 + 0.85 * round / std::max(1, rounds - 1)));
        if (stopped)
            during.push_back(unload);
        else
            ++missed;
    }
    print_times("plug-in stop, idle:", idle);
    if (!during.empty()) {
        print_times("plug-in stop, scan:", during);
        fmt::print("  ratio {:.2f} (goal: within 2)\n", median(during) / median(idle));
    }
    if (missed > 0)
        fmt::print("  ({} stops came after the scan was over)\n", missed);
    return true;
}

#endif

} // namespace

int main(int argc, char** argv)
{
    double binary_mb = 200;
    double aircraft_mb = 250;
    int stop_rounds = 8;
    int repeat = 5;
    const char* write_binary = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--binary-mb") == 0)
            binary_mb = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--write-binary") == 0)
            write_binary = argv[i + 1];
        else if (std::strcmp(argv[i], "--aircraft-mb") == 0)
            aircraft_mb = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--stop-rounds") == 0)
            stop_rounds = std::max(1, std::atoi(argv[i + 1]));
#if defined(QUORVEX_XPL)
        else if (std::strcmp(argv[i], "--xpl") == 0)
            xpl = argv[i + 1];
#endif
    }
    if (write_binary) {
        write(write_binary, mixed_binary(static_cast<std::size_t>(binary_mb * 1024 * 1024)));
        return 0;
    }
    bool ok = binary_scan(binary_mb, repeat);
    ok = list_files(repeat) && ok;
    ok = joystick_file(repeat) && ok;
    ok = key_file(repeat) && ok;
#if defined(QUORVEX_XPL)
    ok = release_during_scan(aircraft_mb, stop_rounds) && ok;
#else
    (void)aircraft_mb;
    (void)stop_rounds;
#endif
    return ok ? 0 : 1;
}
