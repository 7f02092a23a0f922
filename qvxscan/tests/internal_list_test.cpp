/*
 * Pins the built-in name list to exact numbers and entries, so that an edit to the embedded text
 * cannot pass unnoticed. The raw text is checked for size and ASCII first, then the lines that
 * names() cuts from it are checked as one vector, from whole-list properties down to single
 * entries. The size assertion must come before the checks that index from the end, and both
 * helpers serve this single test: one gives the sort key, the other tallies lines by path
 * component.
 */
#include "qvxscan/scan/internal_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

using qvxscan::scan::internal_list::names;
using qvxscan::scan::internal_list::TEXT;

namespace {

// Sort key for the order check below. The choice of upper case matters for '_' (0x5F), which sorts
// after 'Z' but before 'a', so folding to lower case would demand a different order.
std::string upper(std::string_view s)
{
    std::string out(s);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF, and plain char may be signed.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The first component below `prefix`, for the lines that start with it.
std::map<std::string, int> groups(const std::vector<std::string>& lines, std::string_view prefix)
{
    std::map<std::string, int> out;
    // With the 21-character prefix "sim/private/controls/", the line
    // "sim/private/controls/acf/debug/reload_config" has its next slash at 24, so 24 - 21 = 3
    // characters, "acf", are counted. A line with no further slash counts under its whole
    // remainder, since substr stops at the end of the string.
    for (const auto& line : lines)
        if (line.starts_with(prefix))
            ++out[line.substr(prefix.size(), line.find('/', prefix.size()) - prefix.size())];
    return out;
}

} // namespace

// The list's make-up is fixed: its size, order, groups and named entries.
TEST(InternalList, MakeUp)
{
    EXPECT_EQ(TEXT.size(), 50048u);
    // Without the cast, a signed char holding a byte of 0x80 or more would be negative and would
    // pass the comparison.
    EXPECT_TRUE(std::all_of(TEXT.begin(), TEXT.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    const auto lines = names();
    // Stops the test on a wrong count, because the code below takes front() and end() - 3.
    ASSERT_EQ(lines.size(), 1156u);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); }));
    EXPECT_EQ(lines.front(), "sim/private/controls/acf/debug/reload_config");
    EXPECT_EQ(std::vector(lines.end() - 3, lines.end()),
              (std::vector<std::string> { "iphone/flightmodel/ground_status", "iphone/indicators/descent_angle_deg",
                                          "tavrenko/quorvex/update_rate" }));

    // The last three names stand outside the sorted run, which leaves 1153 lines that share the
    // prefix and the order.
    const std::vector<std::string> private_lines(lines.begin(), lines.end() - 3);
    EXPECT_TRUE(std::all_of(private_lines.begin(), private_lines.end(),
                            [](const std::string& l) { return l.starts_with("sim/private/"); }));
    EXPECT_TRUE(std::is_sorted(private_lines.begin(), private_lines.end(),
                               [](const std::string& a, const std::string& b) { return upper(a) < upper(b); }));
    // These neighbours show the upper-case order at work: after "AI", 'R' (0x52) comes before '_'
    // (0x5F), so "airspace" precedes "ai_one_per_frame".
    const auto airspace = std::find(lines.begin(), lines.end(), "sim/private/controls/atc/debug/airspace");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "sim/private/controls/atc/debug/ai_one_per_frame"), airspace + 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sim/private/remote/cmd_port"), 1);

    const std::map<std::string, int> controls {
        { "acf", 1 }, { "ag", 23 }, { "agb", 1 }, { "ai", 3 }, { "airp", 1 }, { "airport", 6 }, { "atc", 53 },
        { "atmo", 6 }, { "autogen", 4 }, { "beaches", 2 }, { "blur", 1 }, { "camera", 1 }, { "caps", 5 },
        { "cars", 5 }, { "cloud", 15 }, { "clouds", 238 }, { "cockpit", 5 }, { "collector", 4 }, { "cube", 7 },
        { "debug", 7 }, { "depth", 1 }, { "disc", 28 }, { "dome", 8 }, { "drape", 3 }, { "dsf", 10 },
        { "facades", 2 }, { "fbo", 2 }, { "fog", 2 }, { "forest", 8 }, { "geoid", 3 }, { "gfx", 3 }, { "hdr", 13 },
        { "heat", 3 }, { "hid", 1 }, { "instance", 11 }, { "instruments", 2 }, { "light", 1 }, { "lighting", 2 },
        { "lightning", 1 }, { "lights", 36 }, { "manipulators", 1 }, { "map", 6 }, { "menus", 1 }, { "moon", 4 },
        { "nightvision", 2 }, { "obj", 1 }, { "panel", 1 }, { "park", 2 }, { "particle", 5 },
        { "particle_system", 1 }, { "perf", 27 }, { "planes", 1 }, { "planet", 18 }, { "powerlines", 1 },
        { "preview", 9 }, { "prop", 10 }, { "puff", 6 }, { "rain", 1 }, { "region", 1 }, { "render", 1 },
        { "reno", 28 }, { "road", 31 }, { "roads", 6 }, { "runloop", 2 }, { "runway", 2 }, { "runways", 1 },
        { "sh", 3 }, { "shader", 3 }, { "shaders", 1 }, { "shadow", 24 }, { "skyc", 101 }, { "sound", 2 },
        { "ssao", 2 }, { "stars", 2 }, { "stencil", 2 }, { "taxi_signs", 1 }, { "terrain", 15 }, { "tess", 1 },
        { "test", 1 }, { "tex", 6 }, { "texture_browser", 1 }, { "textures", 1 }, { "time", 1 }, { "translate", 1 },
        { "trucks", 2 }, { "vbo_stream", 1 }, { "vr", 20 }, { "water", 42 }, { "wingpuffs", 9 }, { "xdl", 1 },
        { "yter", 2 },
    };
    const std::map<std::string, int> stats {
        { "ag", 2 }, { "alloc", 12 }, { "atc", 6 }, { "bird", 1 }, { "cars", 4 }, { "clouds", 4 }, { "font", 1 },
        { "forests", 3 }, { "gfx", 55 }, { "instance", 2 }, { "lights", 5 }, { "lua", 2 }, { "object", 18 },
        { "ogl", 1 }, { "panel", 3 }, { "particle", 2 }, { "planes", 1 }, { "planet", 3 }, { "shadow", 2 },
        { "skyc", 41 }, { "terrain", 23 }, { "test", 4 }, { "time", 1 }, { "ubo", 10 }, { "water", 1 }, { "xdl", 3 },
    };
    // Whole maps are compared, so a group that appears or vanishes fails just as a changed count
    // does.
    EXPECT_EQ(groups(lines, "sim/private/controls/"), controls);
    EXPECT_EQ(groups(lines, "sim/private/stats/"), stats);

    // The cloud cells, in the order i, j, k, one block.
    std::vector<std::string> cells;
    // Gives 6 * 4 * 4 = 96 names, from ".../0/0,0" to ".../5/3,3", which are part of the 238
    // counted under "clouds".
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 3; ++j)
            for (int k = 0; k <= 3; ++k)
                cells.push_back("sim/private/controls/clouds/cell_radius/" + std::to_string(i) + "/" +
                                std::to_string(j) + "," + std::to_string(k));
    const auto first_cell = std::find(lines.begin(), lines.end(), cells.front());
    // The block must fit before the end of the list, as the next line copies 96 entries from its
    // start.
    ASSERT_LE(first_cell + 96, lines.end());
    EXPECT_EQ(std::vector(first_cell, first_cell + 96), cells);

    // The disc lines are the only ones with blanks, and are kept whole.
    std::vector<std::string> with_blanks;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(with_blanks),
                 [](const std::string& l) { return l.find(' ') != std::string::npos; });
    // This equals the "disc" count in the map above; with the prefix check that follows, it means
    // that each disc line holds a blank.
    EXPECT_EQ(with_blanks.size(), 28u);
    EXPECT_TRUE(std::all_of(with_blanks.begin(), with_blanks.end(),
                            [](const std::string& l) { return l.starts_with("sim/private/controls/disc/"); }));
    for (const char* disc : { "sim/private/controls/disc/-manual disc: auto-set", "sim/private/controls/disc/-manual disc: use",
                              "sim/private/controls/disc/alpha 01", "sim/private/controls/disc/alpha 13",
                              "sim/private/controls/disc/size 01", "sim/private/controls/disc/size 13" })
        EXPECT_EQ(std::count(lines.begin(), lines.end(), disc), 1) << disc;
}
