// The scanners over generated inputs of realistic size.
//
//     scan_bench [--binary-mb N] [--repeat R] [--write-binary PATH]
//
// - Binary scan: about N MB (200 by default) of mixed bytes (machine-code-like noise, C
//   strings, dataref and command names, paths) scanned in memory and from a file, beside a
//   plain memchr pass that counts "/" over the same buffer in the same round. The goal is
//   the scan at no less than half the memchr pass's speed.
// - List files: a 5,000-line DataRefs.txt read whole and for its deprecated lines.
// - Key and joystick bindings: a key file of 400 lines and a joystick file with 3,200
//   button lines (and its axes).
// Times are the best of R rounds; ratios the median of the rounds' ratios. --write-binary
// only writes the generated binary to PATH, for a profiler run of its own.
#include "qvxscan/scan/file.h"
#include "qvxscan/scan/joystick.h"
#include "qvxscan/scan/keyboard.h"
#include "qvxscan/scan/list.h"
#include "support/regular_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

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
    return std::filesystem::temp_directory_path() / fmt::format("qvx_scan_bench_{}_{}", ::getpid(), name);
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

} // namespace

int main(int argc, char** argv)
{
    double binary_mb = 200;
    int repeat = 5;
    const char* write_binary = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--binary-mb") == 0)
            binary_mb = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--write-binary") == 0)
            write_binary = argv[i + 1];
    }
    if (write_binary) {
        write(write_binary, mixed_binary(static_cast<std::size_t>(binary_mb * 1024 * 1024)));
        return 0;
    }
    bool ok = binary_scan(binary_mb, repeat);
    ok = list_files(repeat) && ok;
    ok = joystick_file(repeat) && ok;
    ok = key_file(repeat) && ok;
    return ok ? 0 : 1;
}
