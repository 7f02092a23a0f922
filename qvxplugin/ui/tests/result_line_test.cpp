// The search window's result line against a plug-in object of the tests' own: when its value
// is rendered again, its colours, the copies, Return, W, and Space on a host command, which
// must reach the host as exactly one Begin and one End however the key is held or let go.
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/ui/ref_color.h"
#include "qvxplugin/ui/search_window/result_line.h"
#include "qvxplugin/ui/selectable_list.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "zqxp/clipboard/memory_clipboard.h"
#include "zqxp/tests/log_capture.h"

#include <gtest/gtest.h>

#include <array>

namespace qvxplugin::ui::search_window {
namespace {

using search::testing::hand_command;
using search::testing::hand_dataref;
using search::testing::hand_deprecated;
using K = UIHandlerResponse::Kind;

// These bits have the values of XPLM's key flags and are joined with |, so a press of Control with
// a key is 8 | 4 = 12.
constexpr int DOWN = 8;
constexpr int UP = 16;
constexpr int SHIFT = 1;
constexpr int OPTION = 2;
constexpr int CONTROL = 4;
constexpr const char* PAUSE = "sim/operation/pause_toggle";

// Keys go straight to the line and bypass the list, except in the part about losing the focus.
class Line : public testing::PluginObjectTest {
protected:
    // The line gets a downgraded handle, so it does not keep the plug-in object alive and a test
    // can release the object under it.
    support::Shared<ResultLine> line(support::Shared<search::RefRecord> record, int width = 400)
    {
        auto made = support::Shared<ResultLine>::make(std::move(record), plugin->downgrade(), clipboard.handle);
        // The layout is computed before the bounds are set, because the height comes from the
        // resulting minimum size: the top is at 100 and the bottom that much lower.
        auto l = made.try_borrow_mut();
        (*l)->recompute_layout();
        (*l)->set_bounds({ 0, 100, width, 100 - static_cast<int>((*l)->get_size_constraints().min_size.height) });
        return made;
    }
    static K key(const support::Shared<ResultLine>& line, int flags, std::uint8_t vk)
    {
        // The mutable borrow ends with this statement, so the deferred action below runs with the
        // line free to be borrowed again.
        auto response = (*line.try_borrow_mut())->key_press(0, flags, vk);
        // Read first, because evaluating the response consumes it.
        const K kind = response.kind();
        (void)std::move(response).evaluate();
        return kind;
    }
    // A host command watched by the object's catalogue; its phases counted as the host runs them.
    support::Shared<search::RefRecord> host_command()
    {
        // The counts are taken where the host runs the command, so they show what reached it and
        // not what the line believes it sent. Returning 1 lets the host go on with its own
        // handling.
        host->set_xplane_command_handler(PAUSE, [this](XPLMCommandPhase phase) {
            ++phases[static_cast<std::size_t>(phase)];
            return 1;
        });
        auto log = (*testing::catalogue_of(*plugin).try_borrow())->command_log();
        auto made = search::RefRecord::make_command(PAUSE, log);
        EXPECT_TRUE(made);
        return *made;
    }

    zqxp::clipboard::MemoryClipboardHandles clipboard;
    std::array<int, 3> phases {}; // begin, continue, end
};

// value_renders() counts the renderings, so an unchanged line can be told from one that was
// rendered again with the same text.
TEST_F(Line, TheValueIsRenderedAgainOnlyWhenItsStampOrWidthMoves)
{
    auto record = hand_dataref("sim/a", { 1.5f });
    auto l = line(record);
    auto renders = [&] { return (*l.try_borrow())->value_renders(); };
    auto update = [&] { (*l.try_borrow_mut())->update(); };
    // The first update renders and the second must not, so the count after both is 1.
    update();
    update();
    EXPECT_EQ(renders(), 1u);
    ASSERT_TRUE((*l.try_borrow())->name_string());
    EXPECT_GT((*l.try_borrow())->value_string()->width(), 0.0f);

    // Only the stamp moves here. The value is still 1.5, so it is the stamp that is compared, not
    // the text.
    search::testing::stamp(record, search::Clock::now(), std::nullopt);
    update();
    EXPECT_EQ(renders(), 2u) << "a new change stamp";
    (*l.try_borrow_mut())->set_bounds({ 0, 100, 600, 85 });
    update();
    EXPECT_EQ(renders(), 3u) << "a wider line";
    update();
    EXPECT_EQ(renders(), 3u);

    // A deprecated name has no value to follow, yet its text takes the same path and has to be
    // kept after the first rendering.
    auto deprecated = line(hand_deprecated("sim/old"));
    (*deprecated.try_borrow_mut())->update();
    (*deprecated.try_borrow_mut())->update();
    EXPECT_EQ((*deprecated.try_borrow())->value_renders(), 1u) << "a deprecated name's text, once";

    auto command = line(hand_command("sim/cmd"));
    (*command.try_borrow_mut())->update();
    EXPECT_TRUE((*command.try_borrow())->name_string());
    EXPECT_FALSE((*command.try_borrow())->value_string()) << "a command shows only its name";
}

TEST_F(Line, ColoursFollowTheRecordAndThePreferencesAtEachDraw)
{
    auto record = hand_dataref("sim/a");
    auto dataref = line(record);
    auto deprecated = line(hand_deprecated("sim/old"));
    EXPECT_EQ((*dataref.try_borrow())->colour(), ref_color(**record.try_borrow(), false));
    EXPECT_EQ((*deprecated.try_borrow())->colour(), (RefColor { 1.0f, 0.3f, 0.3f }));
    (*(*plugin->try_borrow())->get_prefs().try_borrow_mut())->color_scheme = prefs::ColorScheme::Colorblind;
    // No update() comes between the change of the preference and this check, so colour() has to
    // read the preference when it is called.
    EXPECT_EQ((*deprecated.try_borrow())->colour(), (RefColor { 0.8f, 0.4745098f, 0.654902f }));
    plugin.reset();
    EXPECT_EQ((*deprecated.try_borrow())->colour(), (RefColor { 1.0f, 0.3f, 0.3f })) << "no object: the normal palette";
}

TEST_F(Line, CopiesOfTheNameAndTheFullValue)
{
    // The line is only 120 wide, too little for a long name with its value, so the copies have to
    // come from the record and not from what fits on the line.
    auto l = line(hand_dataref("sim/flightmodel/position/latitude", { 0.123456789 }), 120);
    struct Row {
        const char* what;
        int flags;
        K kind;
        std::optional<std::string> copied;
    };
    // The flags must match as a set: adding Shift to Control, or leaving Control out, makes the
    // key no copy at all. The key ups are still taken, so they do not travel on to another
    // handler.
    const Row rows[] = {
        { "Control+C copies the name", DOWN | CONTROL, K::Handled, "sim/flightmodel/position/latitude" },
        { "Control+Option+C copies the whole value", DOWN | CONTROL | OPTION, K::Handled, "0.123456789" },
        { "their key ups copy nothing", UP | CONTROL, K::Handled, std::nullopt },
        { "Control+Shift+C is left to the list", DOWN | CONTROL | SHIFT, K::NotHandled, std::nullopt },
        { "Option+C is not a copy", DOWN | OPTION, K::NotHandled, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        (*clipboard.fake.try_borrow_mut())->text.reset();
        EXPECT_EQ(key(l, row.flags, 0x43), row.kind);
        EXPECT_EQ((*clipboard.fake.try_borrow())->text, row.copied);
    }

    zqxp::testing::LogCapture log;
    (*clipboard.fake.try_borrow_mut())->write_error = "no owner";
    // A failed copy still counts as handled; the failure shows only in the log, once for each of
    // the two copies.
    EXPECT_EQ(key(l, DOWN | CONTROL, 0x43), K::Handled);
    EXPECT_EQ(key(l, DOWN | CONTROL | OPTION, 0x43), K::Handled);
    EXPECT_EQ(log.count("ERROR - Failed to set clipboard contents: no owner"), 2);
    EXPECT_EQ(log.target_of("Failed to set clipboard"), "qvxplugin::ui::search_window::result_line");
}

TEST_F(Line, SpaceHoldsAHostCommandWithOneBeginAndOneEnd)
{
    auto record = host_command();
    auto l = line(record);
    // A held key arrives as a series of key downs, so the line has to remember that it is holding
    // and take the repeats without sending another Begin.
    EXPECT_EQ(key(l, DOWN, 0x20), K::Handled);
    EXPECT_EQ(key(l, DOWN, 0x20), K::Handled) << "the key repeat";
    EXPECT_EQ(key(l, DOWN, 0x20), K::Handled);
    EXPECT_EQ(phases[0], 1) << "one Begin";
    EXPECT_TRUE((*l.try_borrow())->is_holding());
    EXPECT_EQ(key(l, UP, 0x20), K::Handled);
    EXPECT_EQ(phases[2], 1);
    // The hold is already over, so this key up is taken but has no Begin left to match.
    EXPECT_EQ(key(l, UP, 0x20), K::Handled) << "a stray key up";
    EXPECT_EQ(phases[2], 1) << "ends nothing more";

    // Held, then the list loses the focus, or the line goes.
    {
        // The list shares the line with the test. When the block ends the line lives on, so the
        // End counted after it came from the focus and not from the line's destruction.
        auto list = SelectableList<ResultLine>::create();
        auto ls = list.try_borrow_mut();
        (*ls)->items().push_back(l);
        (*ls)->items_changed();
        (*ls)->give_keyboard_focus();
        (void)(*ls)->select_first();
        (void)(*ls)->key_press(' ', DOWN, 0x20);
        (*ls)->remove_keyboard_focus();
    }
    EXPECT_EQ(phases[0], 2);
    EXPECT_EQ(phases[2], 2) << "ended by the focus loss";
    // A third hold, started with no list involved and never released by a key.
    EXPECT_EQ(key(l, DOWN, 0x20), K::Handled);
    // The list's handle went with its block, so this assignment drops the last one and destroys
    // the held line.
    l = line(record); // the held line is gone
    EXPECT_EQ(phases[0], 3);
    EXPECT_EQ(phases[2], 3) << "ended by the line's end";

    EXPECT_EQ(key(line(hand_dataref("sim/a")), DOWN, 0x20), K::NotHandled) << "Space on a dataref";
}

// Return yields an action to run later, while W acts within the key press itself; the expected
// kinds tell the two apart.
TEST_F(Line, ReturnOpensTheRecordsWindowAndWTogglesTheWatch)
{
    auto record = host_command();
    auto l = line(record);
    EXPECT_EQ(key(l, DOWN | SHIFT, 0x0D), K::NotHandled);
    // The response carries the opening as an action, and key() evaluates it before returning, so
    // the window can be looked for right after.
    EXPECT_EQ(key(l, DOWN, 0x0D), K::Action);
    EXPECT_TRUE((*plugin->try_borrow())->ref_window_of(record)) << "opened after the key";

    // Asks the catalogue and not the line. It goes through the plug-in object, so it may be used
    // only before the reset below.
    auto watched = [&] { return !(*testing::catalogue_of(*plugin).try_borrow())->watch_list().empty(); };
    EXPECT_EQ(key(l, DOWN | SHIFT, 0x57), K::NotHandled) << "Shift+W";
    EXPECT_EQ(key(l, DOWN, 0x57), K::Handled);
    EXPECT_TRUE(watched());
    EXPECT_EQ(key(l, UP, 0x57), K::Handled);
    EXPECT_TRUE(watched()) << "the key up changes nothing";
    // The second press removes the record from the watch list, which shows that W toggles and does
    // not merely set.
    EXPECT_EQ(key(l, DOWN, 0x57), K::Handled);
    EXPECT_FALSE(watched());

    for (const auto& w : (*plugin->try_borrow())->live_windows())
        (*w.try_borrow_mut())->close();
    // The line's weak handle now leads nowhere, so W has no catalogue to change and the key is
    // passed on.
    plugin.reset();
    EXPECT_EQ(key(l, DOWN, 0x57), K::NotHandled) << "W with the object gone";
}

} // namespace
} // namespace qvxplugin::ui::search_window
