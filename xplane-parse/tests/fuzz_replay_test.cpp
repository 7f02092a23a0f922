// Replays every committed fuzz seed and saved finding through the fuzz targets' checks,
// in the normal test run: deterministic, under GCC and the sanitizer build, and through
// parse_or_error as the scanner calls it. A finding is saved into fuzz/findings/<target>/
// once its fault is mended, so that it stays mended.
#include "xplane-parse/fuzz/obj8_check.h"
#include "xplane-parse/fuzz/pss_check.h"
#include "xplane-parse/fuzz/snd_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xplane_parse::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
    std::string_view name;
    std::optional<std::string> (*check)(std::string_view text);
};

// One row per fuzz target.
constexpr Target TARGETS[] = {
    {"obj8", check_obj8},
    {"pss", check_pss},
    {"snd", check_snd},
};

std::vector<fs::path> inputs_in(const fs::path& folder)
{
    std::vector<fs::path> out;
    if (!fs::is_directory(folder))
        return out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file())
            out.push_back(entry.path());
    }
    std::ranges::sort(out);
    return out;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzReplay, EverySeedAndFindingPassesItsTargetsChecks)
{
    const fs::path root = QUORVEX_FUZZ_DIR;
    for (const Target& target : TARGETS) {
        SCOPED_TRACE(target.name);
        const auto seeds = inputs_in(root / "seeds" / target.name);
        EXPECT_FALSE(seeds.empty()) << "no seeds in " << (root / "seeds" / target.name);
        auto inputs = seeds;
        std::ranges::copy(inputs_in(root / "findings" / target.name), std::back_inserter(inputs));
        for (const auto& path : inputs) {
            SCOPED_TRACE(path.string());
            const auto fault = target.check(read_file(path));
            EXPECT_FALSE(fault.has_value()) << fault.value_or("");
        }
    }
}

} // namespace
} // namespace xplane_parse::fuzz
