// The command window on a command of the host's Commands.txt, watched by the catalogue's
// command log: the Active field and the history as the command is held, released and run
// once; the title; the held command ended by a closing window; Control+W.
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/ui/command_window.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "simhost/display.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"

#include <gtest/gtest.h>

namespace qvxplugin::ui {
namespace {

using zqxp::xplane_ui::MouseStatus;

// Its last part, `pause_toggle`, is what the title checks below compare with, so another command
// here means other titles there.
constexpr const char* PAUSE = "sim/operation/pause_toggle";

// One record and one log serve every window a test opens, so a press made through a window's
// button can be checked three ways: on the command's own state, in the Active field and in the
// history.
class CommandWindowTest : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        // The host comes up before anything that uses it. TearDown undoes these steps in reverse:
        // windows, record, plug-in object, fonts, host.
        HostTest::SetUp();
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
        plugin = testing::make_plugin_object();
        // The record gets the catalogue's own log, the one the windows read their history from.
        // With another log the presses would not show in the tabs.
        auto made = search::RefRecord::make_command(PAUSE, log());
        ASSERT_TRUE(made);
        record = *made;
    }
    void TearDown() override
    {
        // A window that the test has already closed is still in the list, so `close` can run here
        // a second time on the same window.
        for (auto& w : opened)
            if (auto b = w.try_borrow_mut())
                (*b)->close();
        opened.clear();
        record.reset();
        plugin.reset();
        zqxp::font::release_fonts();
        HostTest::TearDown();
    }
    support::Shared<search::CommandLog> log() const { return (*testing::catalogue_of(*plugin).try_borrow())->command_log(); }
    // The strong handle kept in `opened` lets TearDown reach the window and lets a test question
    // it after it has closed. A test about the window's lifetime has to clear the list first.
    support::Shared<CommandWindow> open()
    {
        auto window = CommandWindow::create(*plugin, testing::catalogue_of(*plugin), *record);
        EXPECT_TRUE(window) << window.error().full();
        opened.push_back(*window);
        return *window;
    }
    // Runs one window's update alone, without the plug-in object's frame loop. The labels are
    // compared only after this call, because a click by itself does not promise a new text.
    static void frame(const support::Shared<CommandWindow>& window) { (*window.try_borrow_mut())->update_every_frame(); }
    static std::string active(const support::Shared<CommandWindow>& window)
    {
        // The borrows last to the end of this statement, so the string is copied out while they
        // still hold.
        return (*(*window.try_borrow())->parts().active.try_borrow())->text();
    }
    static std::string history_label(const support::Shared<CommandWindow>& window)
    {
        // Tab 1 is the history, between Command at 0 and Sources at 2. The fresh window test
        // checks those two neighbours.
        return (*(*window.try_borrow())->parts().tabs.try_borrow())->tabs()[1].label;
    }
    static void click(const support::Shared<zqxp::xplane_ui::widgets::ButtonWidget>& button, MouseStatus status)
    {
        // The borrow of the button ends with this statement, before the response is evaluated, so
        // the deferred action runs while the button is free to be borrowed again.
        auto response = (*button.try_borrow_mut())->left_click(1, 1, status);
        (void)std::move(response).evaluate();
    }
    // Reads the state in the record, not the window's label, so it is right even before a frame
    // has refreshed the text.
    bool held() const
    {
        auto r = (*record).try_borrow();
        return (*std::get<search::RefValue::Command>((*r)->value.value).state.try_borrow())->active;
    }

    zqxp::testing::GlRecorder gl;
    // Optional because both can be made only once the host runs, and must be gone before it stops.
    std::optional<support::Shared<QVXPlugin>> plugin;
    std::optional<support::Shared<search::RefRecord>> record;
    std::vector<support::Shared<CommandWindow>> opened;
};

TEST_F(CommandWindowTest, AFreshWindowShowsUnknownThenNever)
{
    auto window = open();
    // The question mark stands until the first frame. Only the update turns it into Never, which
    // is why the same field is read again after `frame`.
    EXPECT_EQ(active(window), "Active: ?");
    EXPECT_EQ(history_label(window), "History (0)");
    EXPECT_EQ(simhost::display::window_title(simhost::display::windows().back()), "Command pause_toggle");
    frame(window);
    EXPECT_EQ(active(window), "Active: Never");
    EXPECT_EQ((*(*window.try_borrow())->parts().last_active.try_borrow())->text().text(), "never");
    EXPECT_EQ(history_label(window), "History (0)");
    const auto& tabs = (*(*window.try_borrow())->parts().tabs.try_borrow())->tabs();
    EXPECT_EQ(tabs[0].label, "Command");
    EXPECT_EQ(tabs[2].label, "Sources (0)");
}

TEST_F(CommandWindowTest, TheTitleShowsTheNameAfterItsLastSlash)
{
    // The three cases of the cut: text after the last slash, no slash at all, which leaves the
    // name whole, and a slash at the end, which leaves an empty string.
    EXPECT_EQ(command_short_name("sim/operation/pause_toggle"), "pause_toggle");
    EXPECT_EQ(command_short_name("plain"), "plain");
    EXPECT_EQ(command_short_name("sim/ends/"), "");
}

TEST_F(CommandWindowTest, HoldAndReleaseThenOnce)
{
    auto window = open();
    // A copy, so no borrow of the window stays open while `frame` borrows it mutably.
    const auto parts = (*window.try_borrow())->parts();
    frame(window);

    click(parts.hold_button, MouseStatus::Down);
    EXPECT_TRUE(held()) << "begun on the press";
    frame(window);
    EXPECT_EQ(active(window), "Active: Yes");
    EXPECT_EQ(history_label(window), "History (1)");
    EXPECT_NE((*parts.last_active.try_borrow())->text().text(), "never");

    // The release ends the run that the press began and adds no entry of its own: the history
    // stays at 1.
    click(parts.hold_button, MouseStatus::Up);
    EXPECT_FALSE(held());
    frame(window);
    EXPECT_EQ(active(window), "Active: No");
    EXPECT_EQ(history_label(window), "History (1)");

    // Both halves of the click come before the frame, so Active never reads Yes here. The run
    // shows only in the count, which goes from 1 to 2.
    click(parts.once_button, MouseStatus::Down);
    click(parts.once_button, MouseStatus::Up);
    frame(window);
    EXPECT_EQ(active(window), "Active: No");
    EXPECT_EQ(history_label(window), "History (2)");
    EXPECT_EQ((*parts.history.try_borrow())->row_count(), 2u);
}

TEST_F(CommandWindowTest, AWindowClosedWhileItsButtonHoldsTheCommandEndsIt)
{
    auto window = open();
    click((*window.try_borrow())->parts().hold_button, MouseStatus::Down);
    ASSERT_TRUE(held());
    // The close box: the host hides the window, and the next frame closes it.
    simhost::display::user_close(simhost::display::windows().back());
    frame(window);
    // The handles in the test and in `opened` keep the object alive after its close, so it can
    // still be asked.
    EXPECT_FALSE((*window.try_borrow())->is_open());
    EXPECT_FALSE(held()) << "the command's end ran";
    EXPECT_FALSE((*window.try_borrow())->is_holding());
    // The release that comes later ends nothing twice.
    click((*window.try_borrow())->parts().hold_button, MouseStatus::Up);
    EXPECT_FALSE(held());
}

TEST_F(CommandWindowTest, ControlWClosesAtTheNextFrameAndControlShiftWDoesNot)
{
    // Held only weakly, as the plug-in object holds it: only its own hold keeps it.
    support::Weak<CommandWindow> weak = open().downgrade();
    opened.clear();
    // Locks for one frame only. A strong handle kept across frames would hold the window alive and
    // spoil the last check.
    const auto frame_weak = [&] {
        if (auto w = weak.lock())
            frame(*w);
    };
    XPLMTakeKeyboardFocus(simhost::display::windows().back());

    // The combination that must not close comes first, since the window has to survive it to
    // receive the second key.
    simhost::display::press_key('w', 0x57, xplm_ControlFlag | xplm_ShiftFlag);
    frame_weak();
    ASSERT_TRUE(weak.lock()) << "Control+Shift+W";

    // The key only hides the window: the host window outlives its own key callback (the
    // host would report its destruction there).
    simhost::display::press_key('w', 0x57, xplm_ControlFlag);
    ASSERT_TRUE(weak.lock());
    frame_weak();
    EXPECT_FALSE(weak.lock()) << "closed and released by the next frame's driver";
}

TEST_F(CommandWindowTest, ReturnOnAHistoryRowOpensItsRecordsWindow)
{
    // Counts by title, so the 0 before Return and the 1 after it speak of this command's window
    // alone.
    const auto titled = [] {
        int count = 0;
        for (XPLMWindowID id : simhost::display::windows())
            count += simhost::display::window_title(id) == "Command pause_toggle" ? 1 : 0;
        return count;
    };
    // Return on a selected row of a selectable history, as the command log shows it.
    (*log().try_borrow_mut())->add(*record, 2, search::Clock::now());
    auto made = command_history_table::CommandHistoryTable::create(*plugin, log(), std::nullopt, true);
    ASSERT_TRUE(made);
    auto& history = *made;
    // The rows come from the log entry just added, and the layout needs both the rows and the
    // bounds. Only after these three calls does row 0 have a place that can be clicked.
    history.update({});
    history.set_bounds({ 0, 400, 400, 0 });
    history.recompute_layout();
    auto rows = history.table().rows();
    // The click lands one unit inside the top left corner. Heights grow upwards, so inside is `top
    // - 1`.
    const auto row = (*rows.try_borrow())->row(0).get_bounds();
    (void)std::move((*rows.try_borrow_mut())->left_click(row.left + 1, row.top - 1, MouseStatus::Down)).evaluate();
    (*rows.try_borrow_mut())->give_keyboard_focus();
    // Selecting the row with a click opens nothing; Return does.
    EXPECT_EQ(titled(), 0);
    EXPECT_TRUE(std::move((*rows.try_borrow_mut())->key_press(U'\r', 8, 13)).evaluate());
    EXPECT_EQ(titled(), 1) << "opened through the plug-in object";
}

} // namespace
} // namespace qvxplugin::ui
