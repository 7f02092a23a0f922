// The plug-in's file paths from the folders the host reports.
#include "simhost/testing/host_test.h"

#include "zqxp/paths.h"

namespace binding_testing {
namespace {

using namespace simhost::testing;

// Each test starts on a host that reports two plug-ins, one of them with text that fails to
// convert.
class PathsTest : public HostFixture {
protected:
    void SetUp() override
    {
        auto config = test_config();
        // The order matters: PluginPaths takes entry 1 as the path of the plug-in named Fine.
        config.fake_plugins = {
            simhost::fake_plugin_with_bad_description(config.xplane_folder).value(),
            simhost::make_fake_plugin(config.xplane_folder, "Fine", "com.example.fine", "Fine").value(),
        };
        start_host(config);
    }
};

TEST_F(PathsTest, PreferencesFilesSitBesideTheHostsOwn)
{
    auto folder = host->system_path() / "Output" / "preferences";
    EXPECT_EQ(zqxp::paths::get_prefs_path("quorvex").value(), folder / "quorvex.json");
    EXPECT_EQ(zqxp::paths::get_misc_prefs_path().value(), folder / "Miscellaneous.prf");
}

TEST_F(PathsTest, PluginPaths)
{
    auto fine = host->find_plugin("com.example.fine");
    ASSERT_TRUE(fine);
    EXPECT_EQ(zqxp::paths::get_plugin_path(*fine).value(), host->config().fake_plugins[1].path);
    auto broken = host->find_plugin("com.example.broken_text");
    ASSERT_TRUE(broken);
    // The lookup by signature has just succeeded for this plug-in, so the failure comes out of
    // get_plugin_path as an error value and not as a plug-in that could not be found.
    auto path = zqxp::paths::get_plugin_path(*broken);
    ASSERT_FALSE(path.has_value());
    EXPECT_EQ(path.error().message(), "String conversion error");
}

} // namespace
} // namespace binding_testing
