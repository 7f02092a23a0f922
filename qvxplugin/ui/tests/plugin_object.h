// A plug-in object of the tests' own, on an empty catalogue in the test's folder, for widgets
// that hold it (weakly) and call into it. It never writes its files when released.
#pragma once

#include "qvxplugin/plugin.h"
#include "simhost/testing/host_test.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"

#include <gtest/gtest.h>

#include <optional>

namespace qvxplugin::ui::testing {

inline support::Shared<QVXPlugin> make_plugin_object()
{
    auto scanner = ThreadedScanner::create();
    EXPECT_TRUE(scanner) << scanner.error().full();
    auto plugin = QVXPlugin::create(QVXPlugin::Parts {
        .prefs_path = simhost::testing::test_folder() / "quorvex.json",
        .prefs = {},
        .refs = support::Shared<search::RefRecords>::make(search::RefRecords::create({})),
        .scanner = support::Shared<ThreadedScanner>::make(std::move(*scanner)),
        .plugin_watcher = std::nullopt,
        .plugin_events = std::nullopt,
        .prefs_watcher = std::nullopt,
        .prefs_events = std::nullopt,
    });
    (*plugin.try_borrow_mut())->discard_on_release();
    return plugin;
}

// The catalogue of the object.
inline support::Shared<search::RefRecords> catalogue_of(const support::Shared<QVXPlugin>& plugin)
{
    return (*plugin.try_borrow())->catalogue();
}

// A host test with OpenGL recorded, the fonts built and a plug-in object of its own, released
// (without writing its files) before the fonts and the host.
class PluginObjectTest : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
        plugin = make_plugin_object();
    }
    void TearDown() override
    {
        plugin.reset();
        zqxp::font::release_fonts();
        HostTest::TearDown();
    }
    void watch(const support::Shared<search::RefRecord>& record) const
    {
        (*catalogue_of(*plugin).try_borrow_mut())->watch(record);
    }

    zqxp::testing::GlRecorder gl;
    std::optional<support::Shared<QVXPlugin>> plugin;
};

} // namespace qvxplugin::ui::testing
