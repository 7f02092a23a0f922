// The cost of a failure's report on a large file, where the failure lies near its end.
//
//     report_bench [--size-mb N] [--repeat R]
//
// Two cases on a generated file of about N MB (30 by default) of short entries:
//   - "250 entries": render_report of 250 entries on the file's last 250 lines, in the
//     mixed order a report lists them (innermost first);
//   - "120 blocks deep": parse_or_error of the same file followed by a block nested 120
//     levels deep that fails in its innermost line, whose report quotes each level.
// Times are the best of R rounds.
//
// PERF NOTES. A report finds its entries' lines in one walk over the text, up to the
// furthest entry (util/report.cpp); counting lines from the start for each entry made
// these cases quadratic: seconds for one failing file.
#include "xplane-parse/obj/model.h"
#include "xplane-parse/parseable.h"
#include "xplane-parse/util/report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace xplane_parse;

std::string flat_file(std::size_t bytes)
{
    std::string text = "A\n800\nOBJ\n\n";
    while (text.size() < bytes)
        text += "VT 0 0 0 0 1 0 0 0\nTRIS 0 3\n";
    return text;
}

std::string deep_failure(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "ANIM_begin\n";
    text += "TRIS 0 4\n"; // fails: not a multiple of 3
    for (int i = 0; i < levels; ++i)
        text += "ANIM_end\n";
    return text;
}

// One entry at the start of each of the last `count` lines, later lines first.
std::vector<util::ReportEntry> entries_at_the_end(std::string_view text, std::size_t count)
{
    std::vector<util::ReportEntry> entries;
    std::size_t end = text.size() - 1;
    while (entries.size() < count) {
        const std::size_t begin = text.rfind('\n', end - 1) + 1;
        entries.push_back({.position = text.data() + begin, .type = util::ReportEntry::Type::Label,
                           .label = entries.size() % 2 ? "inner" : "outer"});
        end = begin - 1;
    }
    return entries;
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

} // namespace

int main(int argc, char** argv)
{
    double size_mb = 30.0;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size-mb") == 0)
            size_mb = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string text = flat_file(static_cast<std::size_t>(size_mb * 1e6));
    const double mb = static_cast<double>(text.size()) / 1e6;

    const auto entries = entries_at_the_end(text, 250);
    std::size_t report_bytes = 0;
    const double render = best_seconds(repeat, [&] { report_bytes = util::render_report(text, entries).size(); });
    std::printf("250 entries      %5.1f MB  render_report %8.2f ms  (%zu bytes of report)\n", mb, render * 1e3,
                report_bytes);

    const std::string deep = text + deep_failure(120);
    bool failed = false;
    const double parse = best_seconds(repeat, [&] {
        const auto result = parse_or_error<obj::Obj8File>(deep);
        failed = !result.has_value();
        report_bytes = failed ? result.error().message().size() : 0;
    });
    if (!failed) {
        std::fprintf(stderr, "report_bench: the deep block did not fail\n");
        return 1;
    }
    const double quick = best_seconds(repeat, [&] {
        util::Input<util::Quick> in {deep};
        obj::Obj8File file;
        (void)obj::Obj8File::parse(in, file);
    });
    std::printf("120 blocks deep  %5.1f MB  parse_or_error %7.2f ms  (quick pass alone %.2f ms; %zu bytes of report)\n",
                mb, parse * 1e3, quick * 1e3, report_bytes);
    return 0;
}
