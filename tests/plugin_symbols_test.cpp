// A built plug-in must export exactly the five entry points and leave every host function
// undefined, to be resolved from the simulator's process when it loads: anything else
// exported could interpose on (or be interposed by) the host or another plug-in.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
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
