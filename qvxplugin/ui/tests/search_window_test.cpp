// The search window over the substitute host's datarefs and commands, against a plug-in
// object of the tests' own: the title at parameter changes only, the selection kept and
// scrolled back as lines come, a name that is both a dataref and a command through the type
// filter, the restore of a saved window, and the window's own keys.
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/ui/search_window/window.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "simhost/display.h"
#include "simhost/fixtures.h"
#include "zqxp/clipboard/memory_clipboard.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"

#include <gtest/gtest.h>

namespace qvxplugin::ui::search_window {
namespace {

namespace display = simhost::display;
using search::ChangeFilterType;
using search::CommandDatarefFilterType;
using zqxp::xplane_ui::WindowPosition;
using K = UIHandlerResponse::Kind;

// Each test drives a real SearchWindow with key presses sent through the host and with frames it
// runs by hand, then reads back the title, the list, the bar and the parameters. Names reach the
// window by way of the catalogue: add offers them to the live searches, and the next frame brings
// them into the list. The fixture owns the plug-in object, the clipboard and a handle on each
// opened window, and the windows have to go before the plug-in and the fonts. Widgets are shared
// handles with checked borrows, so work returned by a widget is evaluated in a later statement,
// once the borrow that produced it has ended.
constexpr int CONTROL = xplm_ControlFlag;
constexpr int OPTION = xplm_OptionAltFlag;
constexpr int SHIFT = xplm_ShiftFlag;

// TearDown empties opened and plugin before the members are destroyed, so the clipboard handles
// and the GL recorder outlive the windows that use them.
class Search : public simhost::testing::HostFixture {
protected:
    // A failed ASSERT here leaves plugin empty and the test body is skipped, but TearDown still
    // runs, so TearDown has to cope with an empty plugin and no windows.
    void SetUp() override
    {
        auto config = simhost::testing::test_config();
        // As many commands as the scrolling test adds by name, with indexes 0 to 299; with fewer,
        // the last names would stand for nothing in the host.
        config.synthetic_commands = 300;
        start_host(config);
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
        plugin = testing::make_plugin_object();
    }
    void TearDown() override
    {
        // A window that is still borrowed elsewhere gives no mutable borrow, and its close is then
        // skipped.
        for (auto& w : opened)
            if (auto b = w.try_borrow_mut())
                (*b)->close();
        opened.clear();
        plugin.reset();
        zqxp::font::release_fonts();
    }
    // Dereferences plugin, so it can be called only between SetUp and TearDown.
    support::Shared<search::RefRecords> catalogue() const { return testing::catalogue_of(*plugin); }
    // Names into the catalogue, offered to its live searches as a frame would.
    void add(std::vector<std::string> names) const
    {
        // One mutable borrow covers both the adding and the search update and ends on return. The
        // result of adding is dropped, so a name that was not taken shows only as a wrong line
        // count later.
        auto c = catalogue().try_borrow_mut();
        (void)(*c)->add(names, search::RefSource { search::RefSource::Quorvex {} });
        (*c)->update_search({});
    }
    // The names go in with a single call, so the live searches are updated once and not once per
    // name.
    void add_synthetic_commands(int count) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(simhost::synthetic_command_name(i));
        add(std::move(names));
    }
    // Without a saved state the window starts with its defaults. The second handle in opened keeps
    // the window alive when a test drops its own, so a test that wants to see a window die must
    // clear opened first.
    support::Shared<SearchWindow> open(const std::optional<prefs::QVXWindowPref>& saved = std::nullopt)
    {
        auto window = SearchWindow::create_with_clipboard(catalogue(), *plugin, saved, clipboard.handle);
        EXPECT_TRUE(window) << window.error().full();
        opened.push_back(*window);
        return *window;
    }
    static void frame(const support::Shared<SearchWindow>& w) { (*w.try_borrow_mut())->update_every_frame(); }
    // Reads whichever window is last in the host's list, so the tests call it while one window is
    // open. A window without a title gives "?", which no expected title equals.
    static std::string title() { return display::window_title(display::windows().back()).value_or("?"); }
    static support::Shared<zqxp::xplane_ui::window::Window> toolkit(const support::Shared<SearchWindow>& w)
    {
        return (*w.try_borrow())->get_window();
    }
    // The host's keyboard focus on the window, no widget holding it.
    static void focus_window(const support::Shared<SearchWindow>& w)
    {
        // The root is fetched in a statement of its own, so the borrow of the search window is
        // over before the focus changes.
        const auto root = zqxp::xplane_ui::SharedWidget((*w.try_borrow())->root());
        (*toolkit(w).try_borrow_mut())->set_keyboard_focus_to_widget(root);
    }
    // Each call focuses the field again and adds to the text already there: "fixture/f" followed
    // by " -array" leaves "fixture/f -array".
    static void type(const support::Shared<SearchWindow>& w, std::string_view text)
    {
        const auto field = zqxp::xplane_ui::SharedWidget((*w.try_borrow())->search_field());
        (*toolkit(w).try_borrow_mut())->set_keyboard_focus_to_widget(field);
        for (char c : text)
            display::press_key(static_cast<unsigned char>(c), 0, 0);
    }
    static std::vector<support::Shared<search::RefRecord>> shown(const support::Shared<SearchWindow>& w)
    {
        std::vector<support::Shared<search::RefRecord>> records;
        for (const auto& line : (*(*w.try_borrow())->list().try_borrow())->items())
            records.push_back((*line.try_borrow())->record());
        return records;
    }

    zqxp::testing::GlRecorder gl;
    zqxp::clipboard::MemoryClipboardHandles clipboard;
    // Optional because the object can be made only once the host has started, and because TearDown
    // must drop it before the fonts are released.
    std::optional<support::Shared<QVXPlugin>> plugin;
    std::vector<support::Shared<SearchWindow>> opened;
};

// An empty term matches the three names. "fixture/f" matches float alone, since int and double
// have another letter after the slash.
TEST_F(Search, TheTitleCountsTheResultsWhenTheSearchChangesAndOnlyThen)
{
    add({ "simhost/fixture/int", "simhost/fixture/float", "simhost/fixture/double" });
    auto w = open();
    // The names are already in the catalogue, but no frame has run, so the count is still 0. With
    // an empty term the title falls back to the product name.
    EXPECT_EQ(title(), "Quorvex (0)");
    frame(w);
    EXPECT_EQ(title(), "Quorvex (3)");
    EXPECT_EQ(shown(w).size(), 3u);

    type(w, "fixture/f");
    frame(w);
    EXPECT_EQ(title(), "fixture/f (1)");
    EXPECT_EQ(search::testing::names_of(shown(w)), std::vector<std::string> { "simhost/fixture/float" });

    // This name contains "fixture/f" too, so the results go from 1 to 2 while the parameters stay
    // as they are.
    add({ "simhost/fixture/float_array" }); // a scan brings a matching name
    frame(w);
    EXPECT_EQ(shown(w).size(), 2u) << "the list grows";
    EXPECT_EQ(title(), "fixture/f (1)") << "the title keeps the count of the last change";

    // The space starts a second term and the minus excludes names with "array", which leaves
    // float. The count is 1 as before, so it is the term in the title that shows the update.
    type(w, " -array");
    frame(w);
    EXPECT_EQ(title(), "fixture/f -array (1)");
}

// With regular expressions on, "[" does not compile. The valid term "int" before it would keep one
// of the two names, yet both are listed: while the expression is invalid, the text narrows
// nothing.
TEST_F(Search, AnInvalidLastTermShowsTheErrorLookAndListsWhatPassesTheFilters)
{
    add({ "simhost/fixture/int", "simhost/fixture/float" });
    auto w = open();
    // The shortcut for regular expressions works only while no widget has the focus, so it is
    // pressed before type moves the focus to the field.
    focus_window(w);
    display::press_key('r', 0x52, CONTROL | OPTION); // regular expressions
    type(w, "int [");
    frame(w);
    EXPECT_TRUE((*w.try_borrow())->params().invalid_regex);
    EXPECT_TRUE((*(*w.try_borrow())->search_field().try_borrow())->is_invalid());
    EXPECT_EQ(shown(w).size(), 2u);
}

TEST_F(Search, TheSelectedLineStaysSelectedAndIsScrolledBackIntoViewAsLinesCome)
{
    add_synthetic_commands(300);
    auto w = open();
    // The first frame fills the list. The lines have bounds to compare only after the second.
    frame(w);
    frame(w); // laid out
    auto list = (*w.try_borrow())->list();
    {
        // Selecting returns work still to be done. It is evaluated after the mutable borrow of the
        // list has ended, so the work can borrow the list itself.
        auto response = (*list.try_borrow_mut())->select_last();
        (void)std::move(response).evaluate();
    }
    // Keeps the line and not its index, because the check below is on identity: a new line made
    // for the same name would fail it.
    const auto selected = *(*list.try_borrow())->selection();
    auto scroll = (*w.try_borrow())->scroll();
    (*scroll.try_borrow_mut())->set_scroll_fraction(0.0f);
    // Y grows upwards, so top is the larger number. The whole line has to lie in the band: in a
    // band from 100 to 40, a line from 50 to 40 is in view and one from 45 to 35 is not.
    auto in_view = [&] {
        const auto band = (*scroll.try_borrow())->get_visible_bounds();
        const auto line = (*selected.try_borrow())->get_bounds();
        return line.top <= band.top && line.bottom >= band.bottom;
    };
    // Guards the final check, which would prove nothing if the line had been in view from the
    // start.
    ASSERT_FALSE(in_view());

    // The list grows from 300 to 302 lines below the selected one. Nothing in that moves the line
    // into view by itself, so the window has to scroll to it.
    add({ "simhost/fixture/int", "simhost/fixture/float" }); // sorted after every synthetic name
    frame(w);
    ASSERT_TRUE((*list.try_borrow())->selection());
    EXPECT_TRUE((*list.try_borrow())->selection()->same_as(selected)) << "the same line, still selected";
    EXPECT_EQ(shown(w).size(), 302u);
    EXPECT_TRUE(in_view());
}

TEST_F(Search, ANameThatIsBothADatarefAndACommandShowsTheKindTheTypeFilterLets)
{
    // Registered before the name is added, so that the dataref and the command both exist when the
    // catalogue takes it.
    host->set_xplane_command_handler("simhost/fixture/float", [](XPLMCommandPhase) { return 1; });
    add({ "simhost/fixture/float", "simhost/fixture/int" });
    auto w = open();
    frame(w);
    // A name without a line gives "none", so a vanished line fails the comparison with a readable
    // value.
    auto kind_of_float = [&] {
        for (const auto& record : shown(w))
            if (search::record_name(record) == "simhost/fixture/float")
                return (*record.try_borrow())->value.is_command() ? std::string("command") : std::string("dataref");
        return std::string("none");
    };
    EXPECT_EQ(kind_of_float(), "dataref");
    auto list = (*w.try_borrow())->list();
    {
        auto response = (*list.try_borrow_mut())->select_last(); // simhost/fixture/int
        (void)std::move(response).evaluate();
        // The first response has been evaluated by now; assigning over it earlier would have lost
        // its work.
        response = (*list.try_borrow_mut())->prev_selection(); // the float dataref
        (void)std::move(response).evaluate();
    }

    focus_window(w);
    // The filter text is just a label for the trace. Each step presses the shortcut once, so the
    // rows must stay in the order in which the filter cycles.
    struct Step {
        const char* filter;
        std::string kind;
        std::size_t lines;
    };
    // One name has one line at a time. The command filter leaves float alone, as int is no
    // command; the other two settings list both names and show float as a dataref.
    const Step steps[] = { { "dat", "dataref", 2 }, { "com", "command", 1 }, { "all", "dataref", 2 } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.filter);
        display::press_key('s', 0x53, CONTROL | OPTION);
        frame(w);
        EXPECT_EQ(kind_of_float(), step.kind);
        EXPECT_EQ(shown(w).size(), step.lines);
    }
    // The line is a dataref again at the end, but it is a new line, and the selection is not found
    // again by name.
    EXPECT_FALSE((*list.try_borrow())->selection()) << "the replaced line took the selection with it";
    EXPECT_TRUE((*w.try_borrow())->has_bar()) << "the bar stays until the next selection";
}

TEST_F(Search, TheBarFollowsTheSelectionAndItsWatchBoxChangesMadeElsewhere)
{
    add({ "simhost/fixture/float", "simhost/fixture/int" });
    auto w = open();
    frame(w);
    frame(w);
    auto list = (*w.try_borrow())->list();
    {
        auto response = (*list.try_borrow_mut())->select_first();
        (void)std::move(response).evaluate();
    }
    ASSERT_TRUE((*w.try_borrow())->has_bar());
    // The root has two children without a bar and three with one, so the count also shows that a
    // bar was not added twice.
    EXPECT_EQ((*(*w.try_borrow())->root().try_borrow())->child_count(), 3u);
    // The bar refers to its box weakly; the locked handle keeps the box readable in the checks
    // that follow.
    const auto box = (*w.try_borrow())->bar()->watch.lock();
    ASSERT_TRUE(box);
    EXPECT_FALSE((*box->try_borrow())->is_checked());
    // The watch is set on the catalogue, past the box, so the box can learn of it only when the
    // window's frame refreshes it.
    const auto record = (*(*list.try_borrow())->selection()->try_borrow())->record();
    (*catalogue().try_borrow_mut())->watch(record); // as another window's box would
    frame(w);
    EXPECT_TRUE((*box->try_borrow())->is_checked()) << "refreshed by the window's frame";

    {
        auto response = (*list.try_borrow_mut())->next_selection();
        (void)std::move(response).evaluate();
    }
    EXPECT_EQ((*(*w.try_borrow())->root().try_borrow())->child_count(), 3u) << "one bar, replaced";
    {
        auto response = (*list.try_borrow_mut())->remove_selection();
        (void)std::move(response).evaluate();
    }
    EXPECT_FALSE((*w.try_borrow())->has_bar());
    EXPECT_EQ((*(*w.try_borrow())->root().try_borrow())->child_count(), 2u);
}

TEST_F(Search, ASavedWindowComesBackWithItsTextFiltersAndPlaceAndItsResultsAtOnce)
{
    add({ "simhost/fixture/int", "simhost/fixture/float", "simhost/fixture/double" });
    // The expression wants an f or a d after the slash, so float and double match and int does
    // not. The rectangle is left, top, right, bottom: 500 wide and 400 high.
    prefs::QVXWindowPref saved { .search_term = "fixture/(f|d)",
                                 .regex = true,
                                 .case_sensitive = true,
                                 .datarefs_commands = CommandDatarefFilterType::Dataref,
                                 .change_filter = ChangeFilterType::All,
                                 .position = WindowPosition::Simulator { { 200, 700, 700, 300 } } };
    auto w = open(saved);
    EXPECT_EQ(title(), "fixture/(f|d) (2)") << "before any frame";
    EXPECT_EQ(shown(w).size(), 2u);
    // The whole state is compared, place included, so saving a restored window again changes
    // nothing.
    const auto state = (*w.try_borrow())->saved_state();
    EXPECT_EQ(state, saved);
    EXPECT_EQ((*(*w.try_borrow())->search_field().try_borrow())->contents(), "fixture/(f|d)");

    // A place off every monitor is moved onto one.
    saved.position = WindowPosition::Simulator { { -5000, 700, -4500, 300 } };
    auto moved = open(saved);
    // std::get throws when the position is of another kind, so this also requires a window in the
    // simulator to stay one after the move.
    const auto rect = std::get<WindowPosition::Simulator>((*moved.try_borrow())->saved_state().position.value).rect;
    EXPECT_GE(rect.left, 0);
}

TEST_F(Search, TheWindowsOwnKeysActOnlyWhileNoWidgetHoldsTheFocus)
{
    add({ "simhost/fixture/int" });
    auto w = open();
    frame(w);
    focus_window(w);
    // The lambda returns a copy, so no borrow of the window is held while keys are pressed.
    const auto params = [&] { return (*w.try_borrow())->params(); };
    struct Row {
        const char* what;
        char key;
        std::uint8_t vk;
        int flags;
        std::function<bool(const search::SearchParams&)> holds;
    };
    // The rows run in order on one window and build on each other: three presses of C go from All
    // through AllChanges and BigChanges back to All. The last row expects the type filter where
    // the row before left it.
    const Row rows[] = {
        { "Control+Option+C: ch", 'c', 0x43, CONTROL | OPTION,
          [](const auto& p) { return p.change_filter == ChangeFilterType::AllChanges; } },
        { "Control+Option+C: CH", 'c', 0x43, CONTROL | OPTION,
          [](const auto& p) { return p.change_filter == ChangeFilterType::BigChanges; } },
        { "Control+Option+C: back to Ch", 'c', 0x43, CONTROL | OPTION,
          [](const auto& p) { return p.change_filter == ChangeFilterType::All; } },
        { "Control+Option+I: case sensitive", 'i', 0x49, CONTROL | OPTION,
          [](const auto& p) { return p.case_sensitive; } },
        { "Control+Option+R: regular expressions", 'r', 0x52, CONTROL | OPTION, [](const auto& p) { return p.regex; } },
        { "Control+Option+S: datarefs", 's', 0x53, CONTROL | OPTION,
          [](const auto& p) { return p.datarefs_commands == CommandDatarefFilterType::Dataref; } },
        { "Shift+Control+Option+S is not one", 's', 0x53, SHIFT | CONTROL | OPTION,
          [](const auto& p) { return p.datarefs_commands == CommandDatarefFilterType::Dataref; } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A shortcut that acted on the key up as well would step twice, and the first row would
        // find BigChanges.
        display::press_key(static_cast<unsigned char>(row.key), row.vk, row.flags); // a down and an up
        frame(w);
        EXPECT_TRUE(row.holds(params()));
    }

    // Control+N, with no clipboard for a new window here: the error is logged.
    zqxp::testing::LogCapture log;
    display::press_key('n', 0x4E, CONTROL);
    EXPECT_TRUE(log.contains("ERROR - Error opening search window: Error creating clipboard"));

    // Control+F, then the field has the focus and takes the keys; Control+F again is its own.
    display::press_key('f', 0x46, CONTROL);
    EXPECT_TRUE((*(*w.try_borrow())->search_field().try_borrow())->has_keyboard_focus());
    // Called directly, because with the field focused a press through the host would go to the
    // field.
    auto answer = (*w.try_borrow_mut())->keyboard_shortcut_handler('f', CONTROL | xplm_UpFlag, 0x46);
    EXPECT_EQ(answer.kind(), K::Handled) << "a listed key's up is taken";
    answer = (*w.try_borrow_mut())->keyboard_shortcut_handler('q', CONTROL | xplm_DownFlag, 0x51);
    EXPECT_EQ(answer.kind(), K::NotHandled);

    // With the list focused, Control+W is the list's (not handled) and the window stays.
    const auto list = zqxp::xplane_ui::SharedWidget((*w.try_borrow())->list());
    (*toolkit(w).try_borrow_mut())->set_keyboard_focus_to_widget(list);
    display::press_key('w', 0x57, CONTROL);
    // A close is completed by the frame, so is_open is checked after one has run.
    frame(w);
    EXPECT_TRUE((*w.try_borrow())->is_open());

    // Control+W with no widget focused: hidden after the key, closed at the next frame.
    focus_window(w);
    // Once opened is cleared and w holds another window, the test keeps no strong handle on the
    // first, so the weak one shows whether it is really gone.
    const support::Weak<SearchWindow> weak = w.downgrade();
    opened.clear();
    w = open(); // lets go of the first handle
    // Opening the second window has not taken the keyboard focus, so the key still reaches the
    // first.
    display::press_key('w', 0x57, CONTROL);
    auto first = weak.lock();
    ASSERT_TRUE(first) << "never inside the key callback";
    frame(*first);
    // The locked handle would itself keep the window alive, so it must go before the expiry check.
    first.reset();
    EXPECT_TRUE(weak.expired());
}

} // namespace
} // namespace qvxplugin::ui::search_window
