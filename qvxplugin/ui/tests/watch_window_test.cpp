// The watch window against a plug-in object of the tests' own in the substitute host: the
// chrome that follows the mouse (each change a new host window in the same place), a window
// the host hid, the order of the lines, and the plug-in object's opening and closing of it
// with the watch list.
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "qvxplugin/ui/watch_window/window.h"
#include "simhost/display.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"

#include <gtest/gtest.h>

namespace qvxplugin::ui::watch_window {
namespace {

using search::testing::hand_command;
using search::testing::hand_dataref;
using zqxp::xplane_ui::RectI32;
using zqxp::xplane_ui::WindowPosition;

// Drives the window by hand: the object opens or closes it, `frame` runs one of its updates, and
// the substitute host's display shows what became of the host window.
class Watch : public testing::PluginObjectTest {
protected:
    // The borrow ends with this statement, so the object can be borrowed again by what a test
    // calls; the reference is good only while `plugin` holds the object.
    const QVXPlugin& object() const { return **plugin->try_borrow(); }
    // The window the object holds, opened by it when there is none.
    support::Shared<WatchWindow> window() const
    {
        // Opens only when there is none, so calling this again in a test gives the same window.
        if (!object().live_watch_window())
            object().open_watch_window();
        auto live = object().live_watch_window();
        EXPECT_TRUE(live);
        return *live;
    }
    static void frame(const support::Shared<WatchWindow>& w) { (*w.try_borrow_mut())->update_every_frame(); }
    static RectI32 place(const support::Shared<WatchWindow>& w)
    {
        auto position = (*(*w.try_borrow())->get_window().try_borrow())->get_position();
        // Holds only for a window inside the simulator: `std::get` throws for another kind of
        // position, so a popped-out window must not be asked.
        return std::get<WindowPosition::Simulator>(position.value).rect;
    }
    // The host window showing it: the newest one.
    static XPLMWindowID host_window() { return simhost::display::windows().back(); }
};

TEST_F(Watch, TheChromeFollowsTheMouseEachChangeANewHostWindowInPlace)
{
    watch(hand_dataref("sim/a"));
    auto w = window();
    // One frame runs before the rectangle is read, so that the steps start from a window that has
    // been updated once.
    frame(w);
    const RectI32 r = place(w);
    ASSERT_GT(r.right, r.left);
    EXPECT_FALSE((*w.try_borrow())->chrome_visible());
    EXPECT_FALSE(simhost::display::close_box(host_window())) << "no host chrome at start";

    struct Step {
        const char* name;
        int x, y;
        bool chrome;
    };
    // The edges are tested from both sides: 9 pixels beyond a side still counts as near and 10
    // does not; above the top, where the title bar goes, 41 counts and 42 does not. The chrome
    // goes on, stays on, then goes off, on and off, so four of the five steps change it and the
    // second must keep its host window.
    const Step steps[] = {
        { "inside", (r.left + r.right) / 2, (r.top + r.bottom) / 2, true },
        { "one short of the right edge and the title bar", r.right + 9, r.top + 41, true },
        { "10 right of the right edge", r.right + 10, r.top, false },
        { "back near the bottom-left", r.left - 9, r.bottom - 9, true },
        { "42 above the top", r.left, r.top + 42, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The id and the chrome state are read before the frame, since the frame may replace the
        // host window.
        const XPLMWindowID before = host_window();
        const bool had = (*w.try_borrow())->chrome_visible();
        simhost::display::mouse_move(step.x, step.y);
        frame(w);
        const auto& watch = **w.try_borrow();
        EXPECT_EQ(watch.chrome_visible(), step.chrome);
        EXPECT_EQ(simhost::display::close_box(host_window()).has_value(), step.chrome) << "the host decoration";
        EXPECT_EQ((*watch.background().try_borrow())->colour()[3], step.chrome ? 1.0f : 0.5f)
            << "the panel opaque only with the chrome";
        EXPECT_EQ(place(w), r) << "in the same place";
        EXPECT_EQ(simhost::display::windows().size(), 1u) << "the old host window is gone";
        // Tests both directions: a change without a new window fails, and so does a new window
        // without a change.
        EXPECT_EQ(host_window() != before, had != step.chrome) << "a new host window exactly on a change";
    }

    // Popped out, the chrome stays as it is wherever the mouse goes.
    simhost::display::user_pop_out(host_window());
    // Taken after the pop-out, so the comparison below covers only what the mouse move and the
    // frame do.
    const XPLMWindowID popped = host_window();
    // The last step left the chrome off. This is the point that switched it on in the first step,
    // so a popped-out window that still followed the mouse would fail here.
    simhost::display::mouse_move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    frame(w);
    EXPECT_FALSE((*w.try_borrow())->chrome_visible());
    EXPECT_EQ(host_window(), popped);
}

TEST_F(Watch, AWindowTheHostHidIsShownAgainAtTheNextFrameInItsPlace)
{
    watch(hand_dataref("sim/a"));
    auto w = window();
    frame(w);
    simhost::display::mouse_move(1, 1); // far away
    const RectI32 r = place(w);
    // With an INSET of 3 on both sides this is 160 + 6 = 166.
    EXPECT_EQ(r.width(), 160u + 2 * INSET) << "the logo at a twentieth of its height, the panel's inset";
    // Hides the host window from the host's side; the watch window is not told to close, and the
    // next frame has to bring it back.
    simhost::display::user_close(host_window());
    frame(w);
    EXPECT_TRUE((*w.try_borrow())->is_open());
    auto toolkit = (*w.try_borrow())->get_window();
    EXPECT_TRUE((*toolkit.try_borrow())->is_visible());
    EXPECT_EQ(place(w), r);
    EXPECT_FALSE((*w.try_borrow())->chrome_visible());
}

TEST_F(Watch, LinesSortByLowerCaseNameThenWatchOrderAndACommandHasNoValueText)
{
    // Watched as b, a, A. In lower case "sim/a" and "sim/A" are equal, so their watch order
    // decides and a comes before A; a plain byte comparison would put "sim/A" and "sim/Cmd" ahead
    // of both others.
    for (const char* name : { "sim/b", "sim/a", "sim/A" })
        watch(hand_dataref(name));
    watch(hand_command("sim/Cmd"));
    auto w = window();
    frame(w);
    std::vector<std::string> names;
    for (const auto& line : (*w.try_borrow())->lines())
        names.push_back(search::record_name((*line.try_borrow())->record()));
    EXPECT_EQ(names, (std::vector<std::string> { "sim/a", "sim/A", "sim/b", "sim/Cmd" }));
    // The sorted order gives the indexes used below: 0 is a dataref and 3 is the command.
    const auto& lines = (*w.try_borrow())->lines();
    EXPECT_GT((*lines[0].try_borrow())->value_string().vertex_count(), 0u) << "a dataref shows its value";
    EXPECT_EQ((*lines[3].try_borrow())->value_string().vertex_count(), 0u) << "a command shows none";
    // Starts at 19 + 6 = 25 and adds the least height of each line, so the window may have neither
    // spare room nor a line cut off.
    std::uint32_t height = 19 + 2 * INSET; // the logo, the panel's inset
    for (const auto& line : lines)
        height += (*line.try_borrow())->get_size_constraints().min_size.height;
    EXPECT_EQ(place(w).height(), height) << "the window grows with its lines";
}

TEST_F(Watch, TheTitleCountsTheLinesAfterTheWatchListGrows)
{
    watch(hand_dataref("sim/a"));
    auto w = window();
    frame(w);
    EXPECT_EQ(simhost::display::window_title(host_window()), "Quorvex watch (1)");
    watch(hand_dataref("sim/b"));
    watch(hand_command("sim/c"));
    // One frame takes in both additions, so the title goes from 1 straight to 3.
    frame(w);
    EXPECT_EQ(simhost::display::window_title(host_window()), "Quorvex watch (3)");
}

TEST_F(Watch, OnlyTheMouseUpOnALineAsksForTheRecordsWindow)
{
    watch(hand_dataref("sim/a"));
    auto w = window();
    frame(w);
    auto line = (*w.try_borrow())->lines().front();
    // Set up before the first click so that a failure to open the record's window is counted.
    zqxp::testing::LogCapture log;
    const auto windows_before = simhost::display::windows().size();
    // What the request left: the record's window, or the line's report that it could not open.
    const auto requests = [&] {
        return log.count("Error opening ref window for sim/a: ")
               + static_cast<int>(simhost::display::windows().size() - windows_before);
    };
    struct Step {
        const char* name;
        zqxp::xplane_ui::MouseStatus status;
        int requests;
    };
    // The expected numbers are running totals, not counts for each step: nothing after press and
    // drag, one after the release.
    const Step steps[] = {
        { "press", zqxp::xplane_ui::MouseStatus::Down, 0 },
        { "drag", zqxp::xplane_ui::MouseStatus::Drag, 0 },
        { "release", zqxp::xplane_ui::MouseStatus::Up, 1 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // `evaluate` runs the actions the click deferred; without it the release would leave no
        // request to count.
        EXPECT_TRUE(std::move((*line.try_borrow_mut())->left_click(5, 5, step.status)).evaluate()) << "handled";
        EXPECT_EQ(requests(), step.requests);
    }
}

TEST_F(Watch, AValueIsRenderedAgainOnlyWhenItsChangeStampMoves)
{
    auto record = hand_dataref("sim/a", { 1.0f });
    watch(record);
    auto w = window();
    frame(w);
    auto line = (*w.try_borrow())->lines().front();
    // Counted after the first frame, so the first rendering of the value is not part of the
    // comparison.
    const auto renders = (*line.try_borrow())->value_renders();
    frame(w);
    frame(w);
    EXPECT_EQ((*line.try_borrow())->value_renders(), renders) << "unchanged";
    // Moves the record's stamp; the one frame after it must render exactly once more.
    search::testing::stamp(record, search::Clock::now(), std::nullopt);
    frame(w);
    EXPECT_EQ((*line.try_borrow())->value_renders(), renders + 1);
}

TEST_F(Watch, ToggleOpensTheWindowAndRemovingTheLastRecordClosesItKeepingItsPlace)
{
    struct Case {
        const char* name;
        bool pop_out;
    };
    // Both cases share one plug-in object, so the second starts with the rectangle the first
    // saved. Finding none afterwards shows that closing wrote the preferences anew.
    for (const Case c : { Case { "in the simulator", false }, Case { "popped out", true } }) {
        SCOPED_TRACE(c.name);
        auto record = hand_dataref("sim/a");
        object().toggle_watch(record);
        auto w = object().live_watch_window();
        ASSERT_TRUE(w) << "toggling an unwatched record opens the window";
        frame(*w);
        // The size is read before the pop-out, because `place` only understands a position in the
        // simulator.
        const auto [width, height] = place(*w).size();
        // The vertical axis points up, so the bottom is the top less the height. A width of 166
        // would give a right edge of 466.
        const RectI32 moved { 300, 600, 300 + static_cast<int>(width), 600 - static_cast<int>(height) };
        (*(*w->try_borrow())->get_window().try_borrow_mut())->set_position(WindowPosition::Simulator { moved });
        if (c.pop_out)
            simhost::display::user_pop_out(host_window());

        // The same call as above now takes the record off, which empties the list.
        object().toggle_watch(record);
        EXPECT_FALSE((*w->try_borrow())->is_open()) << "closed with the last record";
        // The test's own handle would keep the window alive, so it is dropped before asking
        // whether the object still has one.
        w.reset();
        EXPECT_FALSE(object().live_watch_window()) << "released once its opener lets go";
        const auto saved = (*object().get_prefs().try_borrow())->watch_window;
        ASSERT_TRUE(saved);
        if (c.pop_out)
            EXPECT_FALSE(saved->window) << "no rectangle for a popped-out window";
        else
            EXPECT_EQ(saved->window, (prefs::QVXWatchWindowPosition { 300, 600, moved.right, moved.bottom }));
    }
}

TEST_F(Watch, TheFrameFollowsTheWatchListAndReopensAtTheSavedCorner)
{
    auto record = hand_dataref("sim/a");
    watch(record);
    // The record went onto the list without `toggle_watch`, so it is left to the object's frame to
    // notice it and open the window.
    object().every_frame();
    auto w = object().live_watch_window();
    ASSERT_TRUE(w) << "opened by the frame";
    frame(*w);
    const auto [width, height] = place(*w).size();
    // A place of the test's own choosing, at the window's present size, so that a default position
    // cannot pass for the saved one.
    const RectI32 moved { 200, 500, 200 + static_cast<int>(width), 500 - static_cast<int>(height) };
    (*(*w->try_borrow())->get_window().try_borrow_mut())->set_position(WindowPosition::Simulator { moved });

    (void)(*testing::catalogue_of(*plugin).try_borrow_mut())->unwatch(record);
    // Let go first, so that the frame's closing can release the window and `live_watch_window`
    // finds none.
    w.reset();
    object().every_frame();
    EXPECT_FALSE(object().live_watch_window()) << "closed by the frame when the list is empty";

    watch(record);
    object().every_frame();
    w = object().live_watch_window();
    ASSERT_TRUE(w);
    // The same single record gives the same size, so the whole rectangle can be compared and not
    // just the corner.
    EXPECT_EQ(place(*w), moved) << "at the saved corner, at its own size";
}

TEST_F(Watch, AWindowThatCannotBeMadeIsLoggedOnceWhileTheFramesRetry)
{
    zqxp::testing::LogCapture log;
    watch(hand_dataref("sim/a"));
    // Three failures in a row stand for three frames that retry; the log must hold one line for
    // them.
    for (int i = 0; i < 3; ++i)
        object().open_watch_window("not an svg document");
    EXPECT_EQ(log.count("Error creating watch window: "), 1);
    EXPECT_FALSE(object().live_watch_window());
    // A successful opening ends the run of failures, so that the next one is logged again.
    object().open_watch_window();
    ASSERT_TRUE(object().live_watch_window());
    // Closed so that the next call has to make a window again and can fail.
    object().close_watch_window();
    object().open_watch_window("not an svg document");
    EXPECT_EQ(log.count("Error creating watch window: "), 2) << "a new failure after a success is logged";
}

} // namespace
} // namespace qvxplugin::ui::watch_window
