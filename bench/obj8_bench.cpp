// OBJ8 parse throughput beside a baseline that does the least any parser must: split the
// same text into blank-separated tokens and convert every token with std::from_chars.
//
//     obj8_bench [--size-mb N] [--repeat R] [--only vertex|command]
//
// Two generated files of about N MB (30 by default): one vertex-heavy (VT and IDX10 lines),
// one command-heavy (animations, manipulators with tooltips, attributes, conditionals).
// Speeds are the best of R rounds, ratios the median of the rounds' ratios. The goal is the
// full quick-pass parse within 1.5 times the baseline's time.
//
// PERF NOTES. Where the time goes, and why the grammar code has its shape:
//   - Numbers: most are short decimals, converted exactly without std::from_chars
//     (util/lexical.cpp); the rest, and the halfway cases, go through it.
//   - Keyword choice: in the quick pass every family and alternation first checks the
//     bytes its keywords can start with (obj/rules.h), so a VT line skips the directive
//     and command families and an "ATTR_manip_" line skips the state family.
//   - Entries are small (directives and commands boxed, obj/box.h) and parsed in place.
//   - What remains on command-heavy files is the model itself: owned strings and lists
//     allocated per command, which the baseline does not build.
#include "xplane-parse/obj/model.h"
#include "xplane-parse/parseable.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string number(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    return fmt::format("{:.6f}", value(random));
}

std::string vertex_heavy(std::size_t bytes)
{
    std::mt19937 random(1);
    std::string text = "A\n800\nOBJ\n\nTEXTURE cockpit.png\nTEXTURE_LIT cockpit_LIT.png\nPOINT_COUNTS 1000 0 0 1000\n\n";
    std::size_t index = 0;
    while (text.size() < bytes) {
        for (int i = 0; i < 30; ++i) {
            text += "VT";
            for (int n = 0; n < 8; ++n) {
                text += '\t';
                text += number(random);
            }
            text += '\n';
        }
        for (int i = 0; i < 3; ++i) {
            text += "IDX10";
            for (int n = 0; n < 10; ++n)
                text += fmt::format(" {}", index++ % 30000);
            text += '\n';
        }
    }
    text += "TRIS 0 30\n";
    return text;
}

std::string command_heavy(std::size_t bytes)
{
    std::mt19937 random(2);
    std::string text = "A\n800\nOBJ\n\nTEXTURE panel.png\n";
    int block = 0;
    while (text.size() < bytes) {
        const std::string n1 = number(random), n2 = number(random);
        text += fmt::format(
            "ANIM_begin\n"
            "\tANIM_rotate 0 1 0 {0} {1} 0 1 sim/cockpit2/knob_{2}[{3}]\n"
            "\tANIM_trans 0 0 0 0 0 {0} 0 1 none\n"
            "\tANIM_rotate_begin 1 0 0 sim/gear/door_{2}\n"
            "\tANIM_rotate_key 0 0\n"
            "\tANIM_rotate_key 1 {1}\n"
            "\tANIM_rotate_end\n"
            "\tATTR_light_level 0 1 sim/lights/panel_{2}\n"
            "\tATTR_manip_command_axis hand 0 1 0 sim/knob_{2}_up sim/knob_{2}_down Panel knob {2}\n"
            "\tATTR_manip_drag_axis four_arrows {0} 0 0 0 1 sim/lever_{2} Lever {2}\n"
            "\tATTR_manip_push button 0 1 sim/button_{2} Push\n"
            "\tIF NOT GLOBAL_SHADOWS\n"
            "\t\tATTR_shadow\n"
            "\t\tTRIS {3} 3\n"
            "\tELSE\n"
            "\t\tATTR_no_shadow\n"
            "\tENDIF\n"
            "\tATTR_hard concrete\n"
            "\tATTR_cockpit_region 1\n"
            "\tATTR_draw_enable\n"
            "\tTRIS {3} 6 # the knob\n"
            "ANIM_end\n",
            n1, n2, block, block % 1000);
        ++block;
    }
    return text;
}

// The baseline: every blank-separated token, every token through std::from_chars.
float baseline(std::string_view text)
{
    float sum = 0.0f;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        const char* start = p;
        while (p < end && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        if (p > start) {
            float value = 0.0f;
            if (std::from_chars(start, p, value).ec == std::errc())
                sum += value;
        }
    }
    return sum;
}

template<class F>
double best_seconds(int repeat, F&& run)
{
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Baseline and parse alternate within each round, so that both see the same machine
// load; the ratio is the median of the rounds' ratios, the speeds the best rounds'.
bool measure(const char* name, const std::string& text, int repeat)
{
    volatile float sink = 0.0f;
    std::size_t entries = 0;
    std::vector<double> ratios, ratios_with_drop;
    double best_base = 1e300, best_parse = 1e300, best_total = 1e300;
    for (int round = 0; round < repeat; ++round) {
        const double base = best_seconds(1, [&] { sink = sink + baseline(text); });
        support::Result<xplane_parse::obj::Obj8File>* file = nullptr;
        const double parse = best_seconds(1, [&] {
            file = new support::Result<xplane_parse::obj::Obj8File>(
                xplane_parse::parse_or_error<xplane_parse::obj::Obj8File>(text));
        });
        if (!file->has_value()) {
            std::fprintf(stderr, "%s: the generated file did not parse\n", name);
            delete file;
            return false;
        }
        entries = (*file)->body.entries.size();
        // The scanner drops the model, which owns every text it keeps, after taking the
        // references: timed apart.
        const double drop = best_seconds(1, [&] { delete file; });
        ratios.push_back(parse / base);
        ratios_with_drop.push_back((parse + drop) / base);
        best_base = std::min(best_base, base);
        best_parse = std::min(best_parse, parse);
        best_total = std::min(best_total, parse + drop);
    }
    const double mb = static_cast<double>(text.size()) / 1e6;
    std::printf("%-14s %5.1f MB  baseline %6.1f MB/s  parse %6.1f MB/s  ratio %5.2f  "
                "(with the drop of the model: %6.1f MB/s, ratio %5.2f; %zu entries)\n",
                name, mb, mb / best_base, mb / best_parse, median(ratios), mb / best_total, median(ratios_with_drop),
                entries);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    double size_mb = 30.0;
    int repeat = 5;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size-mb") == 0)
            size_mb = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    const auto bytes = static_cast<std::size_t>(size_mb * 1e6);
    bool ok = true;
    if (only.empty() || only == "vertex")
        ok = measure("vertex-heavy", vertex_heavy(bytes), repeat) && ok;
    if (only.empty() || only == "command")
        ok = measure("command-heavy", command_heavy(bytes), repeat) && ok;
    return ok ? 0 : 1;
}
