// The command log window in the substitute host, clicked and typed at through its host window
// as the user would: the empty table, the title, the bar that follows the selection (a click,
// a drag, a key, a click below the rows), Return, Control+W, the saved place, the bar after
// the plug-in object has gone, and the bar's refresh each frame.
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/ui/command_log_window/window.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "simhost/display.h"
#include "zqxp/clipboard/memory_clipboard.h"
#include "zqxp/xplane_ui/widgets/table/rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace qvxplugin::ui {
namespace {

namespace display = simhost::display;
using command_log_window::CommandLogWindow;

constexpr const char* PAUSE = "sim/operation/pause_toggle";
constexpr const char* QUIT = "sim/operation/quit";
constexpr const char* FLAPS = "sim/flight_controls/flaps_down";

class CommandLog : public testing::PluginObjectTest {
protected:
    void TearDown() override
    {
        for (auto& w : opened)
            if (auto b = w.try_borrow_mut())
                (*b)->close();
        opened.clear();
        records.clear();
        PluginObjectTest::TearDown();
    }
    support::Shared<search::CommandLog> log() const
    {
        return (*testing::catalogue_of(*plugin).try_borrow())->command_log();
    }
    support::Shared<search::RefRecord> command(const char* name)
    {
        auto made = search::RefRecord::make_command(name, log());
        EXPECT_TRUE(made) << name;
        records.push_back(*made);
        return *made;
    }
    // One action of the command: begun and ended at once.
    void run_once(const support::Shared<search::RefRecord>& record)
    {
        (*record.try_borrow())->value.get_command_once_action()();
    }
    support::Shared<CommandLogWindow> open()
    {
        auto window = CommandLogWindow::create_with_clipboard(*plugin, log(), clipboard.handle);
        EXPECT_TRUE(window) << window.error().full();
        opened.push_back(*window);
        return *window;
    }
    static void frame(const support::Shared<CommandLogWindow>& window)
    {
        (*window.try_borrow_mut())->update_every_frame();
    }
    static XPLMWindowID host_window() { return display::windows().back(); }
    static std::string title() { return display::window_title(host_window()).value_or(""); }
    static std::size_t root_children(const support::Shared<CommandLogWindow>& window)
    {
        return (*(*window.try_borrow())->root().try_borrow())->child_count();
    }
    // The record of the bar shown, or none.
    static std::optional<std::string> bar_record(const support::Shared<CommandLogWindow>& window)
    {
        const auto& bar = (*window.try_borrow())->action_bar();
        if (!bar)
            return std::nullopt;
        return search::record_name(bar->record);
    }
    using Rows = command_history_table::CommandHistoryTable::Table::Rows;
    static support::Shared<Rows> rows_of(const support::Shared<CommandLogWindow>& window)
    {
        return (*(*window.try_borrow())->history().try_borrow())->table().rows();
    }
    // The middle of row `index` (0 the newest), in the host window's coordinates.
    static std::pair<int, int> row_point(const support::Shared<CommandLogWindow>& window, std::size_t index)
    {
        const auto r = (*rows_of(window).try_borrow())->row(index).get_bounds();
        return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }

    zqxp::clipboard::MemoryClipboardHandles clipboard;
    std::vector<support::Shared<search::RefRecord>> records;
    std::vector<support::Shared<CommandLogWindow>> opened;
};

TEST_F(CommandLog, AnEmptyLogShowsTheTableAloneWithItsEmptyText)
{
    auto window = open();
    frame(window);
    EXPECT_EQ(root_children(window), 1u);
    const auto& empty = (*rows_of(window).try_borrow())->empty_widget();
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ((*empty->try_borrow())->text(), "No commands used");
    EXPECT_EQ(title(), "Command history (0)");
}

TEST_F(CommandLog, TheTitleCountsTheEventsThenTheRows)
{
    auto pause = command(PAUSE);
    const auto now = search::Clock::now();
    for (std::uint8_t phase : { 0, 1, 1, 2 })
        (*log().try_borrow_mut())->add(pause, phase, now);
    run_once(pause);
    auto window = open();
    EXPECT_EQ(title(), "Command history (6)") << "begin, two continues, end, then once's begin and end";
    frame(window);
    EXPECT_EQ(title(), "Command history (2)") << "one row per action";
    run_once(command(QUIT));
    frame(window);
    EXPECT_EQ(title(), "Command history (3)");
}

TEST_F(CommandLog, TheBarFollowsTheSelectionByClickDragKeyAndClickBelow)
{
    auto pause = command(PAUSE);
    auto quit = command(QUIT);
    run_once(pause);
    run_once(quit); // newest first: row 0 quit, row 1 pause
    auto window = open();
    frame(window);
    ASSERT_EQ(root_children(window), 1u);

    // Each step goes through the host window, so a handler that took the window or its
    // root while the event held them would break the toolkit's contract and stop the test.
    const auto [x0, y0] = row_point(window, 0);
    const auto [x1, y1] = row_point(window, 1);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::optional<std::string> bar;
    };
    const Step steps[] = {
        { "click on a row", [&] { display::click(x0, y0); }, QUIT },
        { "another row replaces the bar", [&] { display::click(x1, y1); }, PAUSE },
        { "a drag across rows",
          [&] {
              display::mouse_down(x1, y1);
              display::mouse_drag(x0, y0);
              display::mouse_up(x0, y0);
          },
          QUIT },
        { "a key moves it", [&] { display::press_key(0, 40); }, PAUSE },
        { "a click below the rows removes it", [&] {
              const auto r = (*rows_of(window).try_borrow())->get_bounds();
              display::click(x1, r.bottom + 5);
          },
          std::nullopt },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        frame(window);
        EXPECT_EQ(bar_record(window), step.bar);
        EXPECT_EQ(root_children(window), step.bar ? 2u : 1u) << "never two bars";
    }
}

TEST_F(CommandLog, ReturnOnARowOpensItsCommandWindow)
{
    run_once(command(PAUSE));
    auto window = open();
    frame(window);
    const auto [x, y] = row_point(window, 0);
    display::click(x, y);
    const std::size_t before = display::windows().size();
    display::press_key('\r', 13);
    ASSERT_EQ(display::windows().size(), before + 1);
    EXPECT_EQ(title(), "Command pause_toggle") << "opened through the plug-in object, which closes it as it goes";
}

TEST_F(CommandLog, ControlWClosesAtTheNextFrame)
{
    // Held only weakly, as the plug-in object holds it.
    support::Weak<CommandLogWindow> weak = open().downgrade();
    opened.clear();
    XPLMTakeKeyboardFocus(host_window());
    const auto frame_weak = [&] {
        if (auto w = weak.lock())
            frame(*w);
    };
    display::press_key('w', 0x57, xplm_ControlFlag | xplm_OptionAltFlag);
    frame_weak();
    ASSERT_TRUE(weak.lock()) << "Control+Option+W";
    // The key only hides the window: destroying it inside its own key callback would make the
    // host report it, which fails the test.
    display::press_key('w', 0x57, xplm_ControlFlag);
    ASSERT_TRUE(weak.lock());
    frame_weak();
    EXPECT_FALSE(weak.lock()) << "closed and released by the next frame's driver";
}

TEST_F(CommandLog, ASavedRectangleIsAppliedInTheSimulatorWindow)
{
    auto window = open();
    const auto before = display::window_geometry(host_window());
    (*window.try_borrow_mut())->deserialize(std::nullopt);
    (*window.try_borrow_mut())->deserialize(prefs::QVXCommandLogWindowPrefs {});
    EXPECT_EQ(display::window_geometry(host_window()), before) << "nothing saved, nothing moves";

    (*window.try_borrow_mut())->deserialize(prefs::QVXCommandLogWindowPrefs { { { 100, 700, 600, 300 } } });
    const auto position = (*(*window.try_borrow())->get_window().try_borrow())->get_position();
    const auto* in_sim = std::get_if<zqxp::xplane_ui::WindowPosition::Simulator>(&position.value);
    ASSERT_NE(in_sim, nullptr);
    EXPECT_EQ(in_sim->rect.left, 100);
    EXPECT_EQ(in_sim->rect.top, 700);
}

TEST_F(CommandLog, WithThePluginObjectGoneASelectionOnlyRemovesTheBar)
{
    auto pause = command(PAUSE);
    auto window = open();
    (*window.try_borrow_mut())->set_selection_available(pause);
    ASSERT_EQ(root_children(window), 2u);
    plugin.reset();
    (*window.try_borrow_mut())->set_selection_available(pause);
    EXPECT_EQ(root_children(window), 1u);
    EXPECT_FALSE(bar_record(window).has_value());
}

TEST_F(CommandLog, EachFrameTheBarFollowsTheWatchList)
{
    auto pause = command(PAUSE);
    auto window = open();
    (*window.try_borrow_mut())->set_selection_available(pause);
    const auto checked = [&] {
        return (*(*(*window.try_borrow())->action_bar()->watch.lock()).try_borrow())->is_checked();
    };
    ASSERT_FALSE(checked());
    watch(pause); // another window's box
    frame(window);
    EXPECT_TRUE(checked());
}

TEST_F(CommandLog, ThePluginObjectOpensOneAndBringsItBack)
{
    const auto open_through_plugin = [&]() -> std::optional<support::Shared<CommandLogWindow>> {
        auto made = (*plugin->try_borrow())->open_command_log_window();
        EXPECT_TRUE(made) << made.error().full();
        return made ? std::optional(*made) : std::nullopt;
    };
    auto first = open_through_plugin();
    ASSERT_TRUE(first);
    const std::size_t windows = display::windows().size();
    auto again = open_through_plugin();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->same_as(*first)) << "at most one";
    EXPECT_EQ(display::windows().size(), windows);
    ASSERT_TRUE((*plugin->try_borrow())->live_command_log_window());

    (*first->try_borrow_mut())->close();
    first.reset();
    again.reset();
    EXPECT_FALSE((*plugin->try_borrow())->live_command_log_window()) << "held only weakly";
    ASSERT_TRUE(open_through_plugin());
    EXPECT_EQ(display::windows().size(), windows) << "a new one in place of the closed one";
}

// The host runs one command once and holds another for 30 frames, as the user's keys would:
// the held row's duration grows while it is held and stops at the release, its frames read
// "30"; Return on a row opens that command's window.
TEST_F(CommandLog, JourneyACommandRunOnceAndAnotherHeldForThirtyFrames)
{
    command(PAUSE);
    command(FLAPS);
    auto window = open();
    ASSERT_TRUE(host->command_once(PAUSE));
    ASSERT_TRUE(host->command_begin(FLAPS));
    const auto cells = [&](std::size_t row) {
        const auto& r = (*(*window.try_borrow())->history().try_borrow())->rows().at(row);
        return std::pair { std::stod((*r.duration_cell().try_borrow())->text().text()),
                           (*r.frames_cell().try_borrow())->text() };
    };
    double held_at_10 = 0;
    for (int frame_number = 1; frame_number <= 30; ++frame_number) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        host->run_frames(1); // a Continue of the held command
        frame(window);
        if (frame_number == 10)
            held_at_10 = cells(0).first;
    }
    ASSERT_TRUE(host->command_end(FLAPS));
    frame(window);
    EXPECT_EQ(title(), "Command history (2)");
    const auto [held_at_end, frames] = cells(0);
    EXPECT_GT(held_at_end, held_at_10) << "growing while held";
    EXPECT_EQ(frames, "30");
    EXPECT_EQ(cells(1).second, "0") << "the one run once";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    host->run_frames(1);
    frame(window);
    EXPECT_EQ(cells(0).first, held_at_end) << "frozen once released";

    const auto [x, y] = row_point(window, 1);
    display::click(x, y);
    display::press_key('\r', 13);
    EXPECT_EQ(title(), "Command pause_toggle");
}

} // namespace
} // namespace qvxplugin::ui
