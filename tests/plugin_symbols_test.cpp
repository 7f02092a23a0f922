// A built plug-in must export exactly the five entry points and leave every host function
// undefined, to be resolved from the simulator's process when it loads: anything else
// exported could interpose on (or be interposed by) the host or another plug-in. And it must
// load where X-Plane 12 runs: every glibc symbol version it needs exists in glibc 2.35
// (Ubuntu 22.04), whatever glibc built it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct DynamicSymbol {
    std::string name;
    char type; // nm's letter: 'U' undefined, 'T' text, 'w' weak undefined, ...
};

// The dynamic symbol table as `nm -D` reports it.
std::vector<DynamicSymbol> dynamic_symbols(const std::string& path)
{
    std::vector<DynamicSymbol> symbols;
    std::string command = "nm -D '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return symbols;
    std::array<char, 512> line {};
    while (fgets(line.data(), line.size(), pipe)) {
        std::istringstream in(line.data());
        std::vector<std::string> fields;
        for (std::string field; in >> field;)
            fields.push_back(field);
        // "<address> <type> <name>" for defined symbols, "<type> <name>" for undefined ones.
        if (fields.size() == 3 && fields[1].size() == 1)
            symbols.push_back({ fields[2], fields[1][0] });
        else if (fields.size() == 2 && fields[0].size() == 1)
            symbols.push_back({ fields[1], fields[0][0] });
    }
    EXPECT_EQ(pclose(pipe), 0) << "nm failed on " << path;
    return symbols;
}

std::vector<std::string> plugins_under_test()
{
    std::vector<std::string> paths;
    std::stringstream list(QUORVEX_PLUGINS);
    for (std::string path; std::getline(list, path, '|');)
        if (!path.empty())
            paths.push_back(path);
    return paths;
}

bool is_undefined(char type) { return type == 'U' || type == 'w' || type == 'v'; }

// The newest glibc a plug-in may need.
const std::vector<int> NEWEST_GLIBC = { 2, 35 };

// The glibc version of a versioned symbol as nm prints it ("getenv@GLIBC_2.2.5", or "@@" for
// a default version): {2, 2, 5}. An empty list for a glibc version that is not a number
// (GLIBC_PRIVATE), nothing for a symbol that names no glibc version.
std::optional<std::vector<int>> glibc_version(std::string_view symbol)
{
    auto at = symbol.find("@GLIBC_");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view text = symbol.substr(at + 7);
    std::vector<int> version;
    while (!text.empty()) {
        int part = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), part);
        if (ec != std::errc() || (end != text.data() + text.size() && *end != '.'))
            return std::vector<int> {};
        version.push_back(part);
        text.remove_prefix(end - text.data());
        if (!text.empty())
            text.remove_prefix(1);
    }
    return version;
}

bool loads_with_newest_glibc(const std::vector<int>& version)
{
    return !version.empty() && std::lexicographical_compare_three_way(version.begin(), version.end(),
                                                                      NEWEST_GLIBC.begin(), NEWEST_GLIBC.end())
        <= 0;
}

} // namespace

TEST(PluginSymbols, ExportExactlyTheFiveEntryPointsAndImportTheHostApi)
{
    const std::set<std::string> entry_points = { "XPluginStart", "XPluginStop", "XPluginEnable", "XPluginDisable",
                                                 "XPluginReceiveMessage" };
    for (const auto& path : plugins_under_test()) {
        SCOPED_TRACE(path);
        auto symbols = dynamic_symbols(path);
        ASSERT_FALSE(symbols.empty());

        std::set<std::string> defined;
        int host_functions = 0;
        for (const auto& symbol : symbols) {
            if (!is_undefined(symbol.type))
                defined.insert(symbol.name);
            if (symbol.name.starts_with("XPLM")) {
                ++host_functions;
                EXPECT_EQ(symbol.type, 'U') << symbol.name << " must come from the host";
            }
        }
        EXPECT_EQ(defined, entry_points);
        EXPECT_GT(host_functions, 0) << "the plug-in calls no host function at all?";
        for (const auto& entry : entry_points) {
            auto it = std::find_if(symbols.begin(), symbols.end(), [&](auto& s) { return s.name == entry; });
            ASSERT_NE(it, symbols.end()) << entry;
            EXPECT_EQ(it->type, 'T') << entry << " must be a defined global function";
        }
    }
}

TEST(PluginSymbols, GlibcVersionsCompareAsNumbers)
{
    struct Case {
        const char* symbol;
        bool loads;
    };
    for (auto c : {
             Case { "getenv@GLIBC_2.2.5", true },
             Case { "__cxa_finalize@GLIBC_2.2.5", true },
             Case { "pthread_once@GLIBC_2.34", true },
             Case { "__libc_start_main@@GLIBC_2.35", true },
             Case { "memcpy@GLIBC_2.4", true }, // 4 < 35: not compared as text
             Case { "arc4random@GLIBC_2.36", false },
             Case { "future@GLIBC_3.0", false },
             Case { "internal@GLIBC_PRIVATE", false },
         }) {
        SCOPED_TRACE(c.symbol);
        auto version = glibc_version(c.symbol);
        ASSERT_TRUE(version);
        EXPECT_EQ(loads_with_newest_glibc(*version), c.loads);
    }
    EXPECT_FALSE(glibc_version("XPLMDebugString"));
    EXPECT_FALSE(glibc_version("_Unwind_Resume@GCC_3.0"));
}

TEST(PluginSymbols, EveryGlibcVersionNeededExistsInGlibc235)
{
    for (const auto& path : plugins_under_test()) {
        SCOPED_TRACE(path);
        int versioned = 0;
        for (const auto& symbol : dynamic_symbols(path)) {
            auto version = glibc_version(symbol.name);
            if (!version)
                continue;
            ++versioned;
            EXPECT_TRUE(loads_with_newest_glibc(*version))
                << symbol.name << " needs a newer glibc than Ubuntu 22.04 has (2.35)";
        }
#if !defined(__SANITIZE_ADDRESS__)
        // Every plug-in calls the C library; none seen means nm printed no versions. (Under
        // AddressSanitizer, libasan defines the C library calls a small plug-in makes, and
        // --as-needed then links no glibc at all.)
        EXPECT_GT(versioned, 0) << "no versioned glibc symbol found";
#endif
    }
}
