// The paced value read and name lower-casing, through the substitute host.
//
//     records_bench [--records N] [--repeat R]
//
// N records (10,000 by default) over the host's fixture datarefs (int, float, double, int
// and float arrays, 16 bytes) are read as a refresh pass reads them, values steady, so each
// read is one host call and one comparison; the figure is the best of R passes in
// nanoseconds per record, and whether the pass allocated (it must not once the scratch
// lists have grown). Lower-casing is timed on ASCII names (the fast path) and on names
// with Greek and accented letters (utf8proc).
#include "bench/bench_folders.h"
#include "qvxplugin/search/lower_case.h"
#include "qvxplugin/search/ref_record.h"
#include "simhost/host.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

std::size_t ALLOCATIONS = 0;

using namespace qvxplugin::search;

template<typename F>
double best_ns_per_item(int repeat, std::size_t items, F&& pass)
{
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(items));
    }
    return best;
}

} // namespace

void* operator new(std::size_t size)
{
    ++ALLOCATIONS;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv)
{
    std::size_t count = 10000;
    int repeat = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--records") == 0)
            count = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    const bench::RemovedAtEnd output(bench::output_folder("records_bench")); // outlives the host
    simhost::HostConfig config;
    config.xplane_folder = bench::sample_xplane();
    config.log_folder = output.path();
    simhost::Host host(std::move(config));

    const char* names[] = { "simhost/fixture/int", "simhost/fixture/float", "simhost/fixture/double",
                            "simhost/fixture/int_array", "simhost/fixture/float_array", "simhost/fixture/bytes" };
    std::vector<RefRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(*RefRecord::make_dataref_from_name(names[i % std::size(names)], RefSource::XplaneNotification {}));

    UpdateStructures scratch;
    std::size_t changed = 0;
    const auto pass = [&] {
        const Instant now = Clock::now();
        for (const auto& record : records)
            changed += RefRecord::update_value(record, now, scratch);
    };
    pass(); // grows the scratch lists
    const std::size_t before = ALLOCATIONS;
    const double read_ns = best_ns_per_item(repeat, count, pass);
    const std::size_t allocated = ALLOCATIONS - before;

    std::vector<std::string> ascii, unicode;
    for (std::size_t i = 0; i < count; ++i) {
        ascii.push_back(fmt::format("sim/Cockpit2/Engine/Actuators/Throttle_Ratio[{}]", i));
        unicode.push_back(fmt::format("aircraft/ΠΙΛΟΤΟΣ/Señal_Ñ/ΟΔΟΣ{}", i));
    }
    std::size_t sink = 0;
    const double ascii_ns = best_ns_per_item(repeat, count, [&] {
        for (const auto& n : ascii)
            sink += to_lower(n).size();
    });
    const double unicode_ns = best_ns_per_item(repeat, count, [&] {
        for (const auto& n : unicode)
            sink += to_lower(n).size();
    });

    fmt::print("paced read, steady values: {:.1f} ns per record, {} allocations in {} passes ({} changes)\n", read_ns,
               allocated, repeat, changed);
    fmt::print("lower-casing: ASCII {:.1f} ns per name, non-ASCII {:.1f} ns per name ({})\n", ascii_ns, unicode_ns,
               sink > 0 ? "ok" : "?");
    return allocated == 0 && changed == 0 ? 0 : 1;
}
