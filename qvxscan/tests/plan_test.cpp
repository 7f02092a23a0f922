// The planners against folder trees built in the test's own folder: which actions, in which
// order, and what they log or print on the way.
#include "qvxscan/plan/aircraft.h"
#include "qvxscan/plan/fly_with_lua.h"
#include "qvxscan/plan/initial.h"
#include "qvxscan/plan/plugin.h"
#include "qvxscan/plan/qvx_last_run.h"
#include "qvxscan/plan/walk.h"
#include "qvxscan/plan/xplane.h"
#include "qvxscan/tests/action_printing.h"
#include "qvxscan/tests/scan_test_support.h"
#include "simhost/testing/host_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvxscan::plan {
namespace {

namespace fs = std::filesystem;
using scan::ScanAction;
using support::log::Level;
using testing::LogCapture;
using testing::sorted;
using testing::write_file;

// The folder that relative paths in this file start from, both when the trees are built and in the
// expected actions.
fs::path root() { return simhost::testing::test_folder(); }

// The content is a filler: the tests here look at which paths are planned, not at what the files
// hold.
void touch(const fs::path& relative) { write_file(relative, "x"); }

// The target is stored as given, so a relative one is resolved from the folder that holds the
// link, not from root(). The parent folders are made first because create_symlink does not make
// them.
void link(const fs::path& relative, const fs::path& target)
{
    fs::create_directories((root() / relative).parent_path());
    fs::create_symlink(target, root() / relative);
}

// Shortens the expected plans to the paths below root(); callers sort both sides where the order
// of a folder listing would otherwise matter.
std::vector<ScanAction> binaries(std::initializer_list<const char*> relative)
{
    std::vector<ScanAction> out;
    for (const char* r : relative)
        out.emplace_back(ScanAction::ScanFileAsBinary { root() / r });
    return out;
}

// ---- start-up and last-run plans

TEST(InitialPlan, BuiltInListThenIgnoreFilesThenDeprecatedListEachWhenAFile)
{
    struct Case {
        const char* name;
        std::vector<const char*> files;
        std::vector<ScanAction> expected;
        std::vector<std::string> traces;
    };
    const auto plugins = root() / "Resources/plugins";
    // The blacklist is planned before the ignore file although the tree is built the other way
    // round, so the order is the planner's own. In the second case "DataRefs.txt/inside" makes
    // DataRefs.txt a folder, which is traced as not found just like an absent file.
    const std::vector<Case> cases = {
        { "all three", { "Resources/plugins/qvx_ignore.txt", "Resources/plugins/qvx_blacklist.txt", "Resources/plugins/DataRefs.txt" },
          { ScanAction::LoadInternalList {}, ScanAction::IgnoreFile { plugins / "qvx_blacklist.txt" },
            ScanAction::IgnoreFile { plugins / "qvx_ignore.txt" }, ScanAction::LoadDeprecated { plugins / "DataRefs.txt" } },
          {} },
        { "no ignore file, DataRefs.txt a folder", { "Resources/plugins/DataRefs.txt/inside" },
          { ScanAction::LoadInternalList {} },
          { "Ignore file not found: " + (plugins / "qvx_blacklist.txt").string(),
            "Ignore file not found: " + (plugins / "qvx_ignore.txt").string(),
            "DataRefs file not found: " + (plugins / "DataRefs.txt").string() } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's tree. Otherwise its ignore files would still be found, and
        // DataRefs.txt could not become a folder while a file has that name.
        fs::remove_all(root() / "Resources");
        for (const char* f : c.files)
            touch(f);
        LogCapture log;
        EXPECT_EQ(initial::plan_initial_scan(root()), c.expected);
        // Compared in full, so the case where all three files exist must leave no trace line.
        EXPECT_EQ(log.messages(Level::Trace), c.traces);
    }
}

TEST(LastRunPlan, DatarefsThenCommandsWhenPresent)
{
    const auto prefs = root() / "Output/preferences";
    EXPECT_EQ(qvx_last_run::plan_qvx_last_run_scan(root()), std::vector<ScanAction> {});
    // The commands file is created first and on its own, which shows that each file is optional
    // and, further down, that datarefs still come first once both exist.
    touch("Output/preferences/qvx_last_run_commandrefs.txt");
    EXPECT_EQ(qvx_last_run::plan_qvx_last_run_scan(root()),
              std::vector<ScanAction> { ScanAction::LoadOwnList { prefs / "qvx_last_run_commandrefs.txt" } });
    touch("Output/preferences/qvx_last_run_datarefs.txt");
    EXPECT_EQ(qvx_last_run::plan_qvx_last_run_scan(root()),
              (std::vector<ScanAction> { ScanAction::LoadOwnList { prefs / "qvx_last_run_datarefs.txt" },
                                         ScanAction::LoadOwnList { prefs / "qvx_last_run_commandrefs.txt" } }));
}

// ---- X-Plane

TEST(XPlanePlan, ListsExecutableAndEffectsOfAnyCase)
{
    // The effects names probe the extension test: "c.pss.bak" ends in another extension, ".pss" is
    // a bare name with no extension, and "deeper/d.pss" lies one level too low. None of these is
    // planned.
    for (const char* f : { "Output/preferences/X-Plane Keys.prf", "Output/preferences/X-Plane Joystick Settings.prf",
                           "Resources/plugins/Commands.txt", "Resources/plugins/DataRefs.txt", "X-Plane-x86_64",
                           "Resources/effects/a.PSS", "Resources/effects/b.pss", "Resources/effects/c.pss.bak",
                           "Resources/effects/.pss", "Resources/effects/deeper/d.pss", "Resources/effects/folder.Pss/e" })
        touch(f);
    auto plan = xplane::plan_xplane_scan(root());
    ASSERT_TRUE(plan) << plan.error().full();
    const std::vector<ScanAction> first = {
        ScanAction::Keyboard { root() / "Output/preferences/X-Plane Keys.prf" },
        ScanAction::Joystick { root() / "Output/preferences/X-Plane Joystick Settings.prf" },
        ScanAction::LoadList { root() / "Resources/plugins/Commands.txt" },
        ScanAction::LoadList { root() / "Resources/plugins/DataRefs.txt" },
        ScanAction::ScanFileAsBinary { root() / "X-Plane-x86_64" },
    };
    // Must hold before the plan is split at begin() + 5 below: five fixed entries, then three
    // effects.
    ASSERT_EQ(plan->size(), first.size() + 3);
    // These five come in a fixed order and are compared unsorted, unlike the effects, whose order
    // depends on the folder listing.
    EXPECT_EQ(std::vector<ScanAction>(plan->begin(), plan->begin() + 5), first);
    // Only the effects folder itself, in listing order; a folder with the extension counts.
    EXPECT_EQ(sorted({ plan->begin() + 5, plan->end() }),
              (std::vector<ScanAction> { ScanAction::Pss { root() / "Resources/effects/a.PSS" },
                                         ScanAction::Pss { root() / "Resources/effects/b.pss" },
                                         ScanAction::Pss { root() / "Resources/effects/folder.Pss" } }));
}

TEST(XPlanePlan, ExecutableRequiredEffectsOptional)
{
    touch("Output/preferences/X-Plane Keys.prf");
    // Having other files to scan does not help: without the executable the whole plan is an error
    // that names the expected path.
    auto missing = xplane::plan_xplane_scan(root());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().full(), "X-Plane expected (but not found): " + (root() / "X-Plane-x86_64").string());

    touch("X-Plane-x86_64");
    auto no_effects = xplane::plan_xplane_scan(root());
    ASSERT_TRUE(no_effects);
    // The keyboard file and the executable. An absent effects folder adds nothing and is no error,
    // and neither are the absent lists.
    EXPECT_EQ(no_effects->size(), 2u);
}

// ---- plug-ins

TEST(PluginPlan, FolderFromTheBinary)
{
    // The tree mixes extensions in both cases, other file types and nested folders, so each case
    // below must pick its files by both place and extension.
    for (const char* f : { "fat/64/lin.xpl", "fat/64/mac.XPL", "fat/tools/helper.xpl", "fat/64/lin.so", "fat/readme.txt",
                           "modern/lin_x64/modern.xpl", "modern/lin_x64/sub/deep.xpl", "modern/mac_x64/modern.xpl",
                           "win64/win64/w.xpl", "win64/other.xpl" })
        touch(f);
    fs::create_directories(root() / "fat/64/dir.xpl"); // a folder is no binary
    struct Case {
        const char* name;
        fs::path path;
        std::vector<ScanAction> expected;
    };
    // The name of the folder that holds the binary decides how far the walk reaches. From
    // "fat/64/lin.xpl" it starts one level higher, at fat/, and so finds tools/helper.xpl. From
    // "modern/lin_x64/modern.xpl" it stays in lin_x64/ and leaves out mac_x64/. "win64" merely
    // ends in 64, so win64/other.xpl is not reached.
    const std::vector<Case> cases = {
        { "binary in 64/: the plug-in's folder", root() / "fat/64/lin.xpl",
          binaries({ "fat/64/lin.xpl", "fat/64/mac.XPL", "fat/tools/helper.xpl" }) },
        { "binary in lin_x64/: that folder only", root() / "modern/lin_x64/modern.xpl",
          binaries({ "modern/lin_x64/modern.xpl", "modern/lin_x64/sub/deep.xpl" }) },
        { "a folder named win64 is no 64", root() / "win64/win64/w.xpl", binaries({ "win64/win64/w.xpl" }) },
        { "a folder", root() / "modern", binaries({ "modern/lin_x64/modern.xpl", "modern/lin_x64/sub/deep.xpl",
                                                    "modern/mac_x64/modern.xpl" }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = plugin::plan_plugin_scan(c.path);
        ASSERT_TRUE(plan) << plan.error().full();
        // Both sides are sorted because a folder listing has no defined order.
        EXPECT_EQ(sorted(*plan), sorted(c.expected));
    }
}

TEST(PluginPlan, LinksToAncestorsAndTwiceLinkedFoldersAreWalkedOnce)
{
    // Two real files, so each surplus entry in the plan must come from walking a folder again
    // through one of the links.
    touch("p/64/lin.xpl");
    touch("p/sub/s.xpl");
    link("p/sub/up", "..");          // back to p/
    link("p/sub/top", root());       // back to the test folder, above p/
    link("p/again", "sub");          // p/sub a second time
    link("p/64/self", ".");
    auto plan = plugin::plan_plugin_scan(root() / "p/64/lin.xpl");
    ASSERT_TRUE(plan);
    // The file in sub/ is expected once, under p/sub and not under p/again, although both names
    // lead to it.
    EXPECT_EQ(sorted(*plan), sorted(binaries({ "p/64/lin.xpl", "p/sub/s.xpl" })));
}

TEST(PluginPlan, PathsThatAreNoPlugin)
{
    link("links/dangling.xpl", "../gone/lin.xpl"); // relative to links/, not to where we run
    // Two links that point at each other never reach a file, so following them has to end with an
    // error instead of going on.
    link("links/first", "second");
    link("links/second", "first");
    // The path exists and has the right extension, so it can be refused only by its file type.
    // Opening a FIFO for reading would normally wait for a writer.
    testing::make_fifo("links/fifo.xpl");
    link("links/to_fifo", "fifo.xpl");
    struct Case {
        const char* name;
        fs::path path;
        std::string error;
    };
    // The messages show how far each path was resolved. For the dangling link it is the target
    // joined to the link's folder, with ".." left in; for the FIFO it is the target and not the
    // link; for the cycle it is the path that was passed in.
    const std::vector<Case> cases = {
        { "missing", root() / "nothing.xpl", "Invalid plugin path: " + (root() / "nothing.xpl").string() },
        { "dangling link, target taken from the link's folder", root() / "links/dangling.xpl",
          "Invalid plugin path: " + (root() / "links/../gone/lin.xpl").string() },
        { "cycle of links", root() / "links/first",
          "Too many levels of symbolic links: " + (root() / "links/first").string() },
        { "a FIFO through a link", root() / "links/to_fifo", "Invalid plugin path: " + (root() / "links/fifo.xpl").string() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = plugin::plan_plugin_scan(c.path);
        ASSERT_FALSE(plan);
        EXPECT_EQ(plan.error().full(), c.error);
    }
}

TEST(PluginPlan, UnlistableFolderIsReportedOnStandardOutput)
{
    ::testing::internal::CaptureStdout();
    // This planner returns a plain list with no error channel, so an empty plan and the printed
    // line are the only signs of failure.
    const auto plan = plugin::plan_plugin_dir_scan(root() / "absent");
    // The capture ends before the checks, so that their own output is not swallowed.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(plan.empty());
    EXPECT_EQ(out, "Failed to scan path " + (root() / "absent").string() + ": No such file or directory\n");
}

// A folder whose path is past what the system opens is skipped with one WARN line (not in
// silence), and the walk goes on: in the tree a/<long>/<long>/…/x.xpl beside b/y.xpl, only
// the first folder past the limit is named, since nothing below it is ever reached.
TEST(PluginPlan, FoldersTooDeepToOpenAreSkippedWithAWarnEach)
{
    const auto top = root() / "deep";
    // A sibling outside the deep branch, which shows that the walk carries on after the skip.
    const auto beside = write_file(top / "b" / "y.xpl", "");
    fs::create_directories(top / "a");
    // 200 characters are within the usual limit of 255 for one name, so it is the whole path that
    // grows too long and not a part of it.
    const std::string name(200, 'd');
    // Made and later removed through open folders, since no path reaches the bottom.
    std::vector<int> folders { ::open((top / "a").c_str(), O_RDONLY | O_DIRECTORY) };
    ASSERT_GE(folders.back(), 0);
    fs::path deepest = top / "a";
    fs::path too_long;
    // Each round adds 201 characters, a slash and the name. Running to PATH_MAX plus 400 puts at
    // least one more folder below the first that is too long, and that one would cause a second
    // warning if the walk got there.
    while (deepest.native().size() < PATH_MAX + 2 * name.size()) {
        ASSERT_EQ(::mkdirat(folders.back(), name.c_str(), 0755), 0);
        folders.push_back(::openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(folders.back(), 0);
        deepest /= name;
        // PATH_MAX includes the terminating null, so a path of exactly PATH_MAX characters is
        // already too long, hence >=.
        if (too_long.empty() && deepest.native().size() >= PATH_MAX)
            too_long = deepest;
    }
    // A failed openat returns -1, which close then rejects, so this one check covers both calls.
    ASSERT_EQ(::close(::openat(folders.back(), "x.xpl", O_CREAT | O_WRONLY, 0644)), 0);
    // Cleans up in its destructor, so the tree also goes when an assertion later in the test
    // returns early. It holds references to folders and name, which are declared earlier and
    // therefore outlive it.
    struct RemoveTree {
        std::vector<int>& folders;
        const std::string& name;
        ~RemoveTree()
        {
            ::unlinkat(folders.back(), "x.xpl", 0);
            // Works from the bottom up, because a folder must be empty before it can be removed.
            // Each one is removed by name through its parent's open descriptor. The loop stops
            // before index 0, the folder "a", which has a short path and is only closed.
            for (std::size_t i = folders.size() - 1; i > 0; --i) {
                ::close(folders[i]);
                ::unlinkat(folders[i - 1], name.c_str(), AT_REMOVEDIR);
            }
            ::close(folders[0]);
        }
    } remove_tree { folders, name };

    LogCapture log;
    const auto plan = plugin::plan_plugin_dir_scan(top);
    EXPECT_EQ(plan, (std::vector<ScanAction> { ScanAction::ScanFileAsBinary { beside } }));
    // The file at the bottom is not planned, and the single warning names the first folder past
    // the limit and none of those below it.
    EXPECT_EQ(log.messages(Level::Warn),
              std::vector<std::string> { "Skipping folder " + too_long.string() + ": its path is too long to open" });
}

// A walk asked to stop lists nothing more: the planners that walk end early.
TEST(PluginPlan, AStopEndsTheWalk)
{
    const auto folder = root() / "stopped";
    write_file(folder / "p.xpl", "");
    write_file(folder / "sub" / "q.xpl", "");
    std::stop_source source;
    // The same token before a stop is requested: both files are found, so the empty plan below is
    // due to the stop alone.
    EXPECT_EQ(plugin::plan_plugin_dir_scan(folder, source.get_token()).size(), 2u);
    source.request_stop();
    // Even p.xpl, directly in the starting folder, is left out when the stop was requested before
    // the walk began.
    EXPECT_EQ(plugin::plan_plugin_dir_scan(folder, source.get_token()), std::vector<ScanAction> {});
}

// ---- FlyWithLua

TEST(FlyWithLuaPlan, ScriptsOfThePluginFolder)
{
    // Here the extension is matched by case, so "y.LUA" is not planned, in contrast to ".XPL" in
    // the plug-in plans. "notes.lua.txt" is left out for its last extension.
    for (const char* f : { "fat/64/lin.xpl", "fat/Scripts/x.lua", "fat/Scripts/y.LUA", "fat/Scripts/notes.lua.txt",
                           "fat/Modules/deep/m.lua", "modern/lin_x64/FlyWithLua.xpl", "modern/Scripts/a.lua",
                           "elsewhere/hidden.lua" })
        touch(f);
    link("fat/Scripts/linked", root() / "elsewhere"); // not followed
    link("fat/Scripts/alias.lua", "x.lua");           // the link itself is an entry
    testing::make_fifo("fat/Scripts/pipe.lua");      // planned; the scanner refuses it

    struct Case {
        const char* name;
        fs::path path;
        std::vector<ScanAction> expected;
    };
    // Scripts are looked for one level above the binary's folder in both layouts, so lin_x64/
    // leads to modern/Scripts, whereas the plug-in plan would stay inside lin_x64/. The binary
    // itself is not planned, and a path that does not exist gives an empty plan without an error.
    const std::vector<Case> cases = {
        { "64/ layout", root() / "fat/64/lin.xpl",
          binaries({ "fat/Scripts/x.lua", "fat/Scripts/alias.lua", "fat/Scripts/pipe.lua", "fat/Modules/deep/m.lua" }) },
        { "lin_x64/ layout", root() / "modern/lin_x64/FlyWithLua.xpl", binaries({ "modern/Scripts/a.lua" }) },
        { "nothing there", root() / "gone/64/lin.xpl", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(sorted(fly_with_lua::plan_fly_with_lua(c.path)), sorted(c.expected));
        EXPECT_EQ(log.messages(Level::Trace).size(), c.expected.size()); // "Scanning Lua file " each
    }
}

// ---- aircraft

TEST(AircraftPlan, ListsPluginsThenTheWholeFolder)
{
    // One file for each kind of action, plus readme.txt, for which no action is expected.
    // "door.OBJ" shows that this extension is matched in any case.
    for (const char* f : { "c172/c172.acf", "c172/dataref.txt", "c172/plugins/p.xpl", "c172/objects/door.OBJ",
                           "c172/sounds/engine.snd", "c172/effects/smoke.pss", "c172/scripts/s.lua", "c172/readme.txt" })
        touch(f);
    link("c172/objects/back", ".."); // a cycle
    LogCapture log;
    auto plan = aircraft::plan_aircraft_scan(root() / "c172/c172.acf");
    ASSERT_TRUE(plan) << plan.error().full();
    const auto a = root() / "c172";
    // Two leading entries and six from the walk. The plug-in binary is counted in both parts,
    // since the walk of the whole folder meets it again and repeats are kept.
    ASSERT_EQ(plan->size(), 2u + 6u);
    EXPECT_EQ((*plan)[0], ScanAction(ScanAction::LoadList { a / "dataref.txt" }));
    EXPECT_EQ((*plan)[1], ScanAction(ScanAction::ScanFileAsBinary { a / "plugins/p.xpl" }));
    // The walk passes over dataref.txt, which is planned as a list at the front and appears
    // nowhere else.
    EXPECT_EQ(sorted({ plan->begin() + 2, plan->end() }),
              sorted({ ScanAction::ScanFileAsBinary { a / "c172.acf" }, ScanAction::ScanFileAsBinary { a / "plugins/p.xpl" },
                       ScanAction::ScanFileAsBinary { a / "scripts/s.lua" }, ScanAction::Obj { a / "objects/door.OBJ" },
                       ScanAction::Snd { a / "sounds/engine.snd" }, ScanAction::Pss { a / "effects/smoke.pss" } }));
    const auto traces = log.messages(Level::Trace);
    ASSERT_FALSE(traces.empty());
    // cdataref.txt is looked for first, and its absence is traced without stopping the plan.
    EXPECT_EQ(traces[0], "No file at " + (a / "cdataref.txt").string());
    // The cycle through objects/back adds no seventh line, and neither does the separate plug-in
    // plan, although it covers the plugins folder too.
    EXPECT_EQ(std::ranges::count_if(traces, [](const std::string& t) { return t.starts_with("Scanning directory "); }), 6)
        << "the folder, plugins, objects, sounds, effects, scripts: each once";
}

TEST(AircraftPlan, WithoutPluginsOrParent)
{
    touch("bare/bare.acf");
    LogCapture log;
    auto plan = aircraft::plan_aircraft_scan(root() / "bare/bare.acf");
    ASSERT_TRUE(plan);
    // The walk of the aircraft's folder still runs when there is no plugins folder and no list,
    // and it finds the .acf file itself.
    EXPECT_EQ(*plan, std::vector<ScanAction> { ScanAction::ScanFileAsBinary { root() / "bare/bare.acf" } });
    const auto traces = log.messages(Level::Trace);
    EXPECT_NE(std::ranges::find(traces, "No directory at " + (root() / "bare/plugins").string()), traces.end());

    // The root directory is the edge case: std::filesystem gives "/" as the parent of "/", not an
    // empty path.
    auto no_parent = aircraft::plan_aircraft_scan("/");
    ASSERT_FALSE(no_parent);
    EXPECT_EQ(no_parent.error().full(), "Aircraft path has no parent directory");
}

TEST(AircraftPlan, MissingFolderIsAnInfoLine)
{
    LogCapture log;
    auto plan = aircraft::plan_aircraft_scan(root() / "gone/gone.acf");
    // A folder that does not exist counts as nothing to scan, so the plan succeeds and is empty,
    // unlike the X-Plane plan without its executable.
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->empty());
    EXPECT_EQ(log.messages(Level::Info), std::vector<std::string> { "Directory " + (root() / "gone").string() + " does not exist" });
}

} // namespace
} // namespace qvxscan::plan
