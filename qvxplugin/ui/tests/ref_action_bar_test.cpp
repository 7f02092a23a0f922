// The action bar over the substitute host's datarefs and commands, through a plug-in object:
// what it holds for each kind of record and in Spanish, its copy, load and open buttons, the
// command Activate holds (ended when the bar goes), and the owner's per-frame refresh.
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/ui/ref_action_bar.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "simhost/display.h"
#include "zqxp/clipboard/memory_clipboard.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/widgets/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvxplugin::ui {
namespace {

namespace xui = zqxp::xplane_ui;
using search::RefSource;
using xui::MouseStatus;
using xui::widgets::ButtonStyle;
using xui::widgets::ButtonWidget;

// Commands are made from this name through make_command, which can fail, so it has to be one that
// the substitute host accepts.
constexpr const char* PAUSE = "sim/operation/pause_toggle";
// Marks the place of the edit field in a list of labels. It has to differ from the real labels, or
// a button could pass for the field.
constexpr const char* FIELD = "[field]";

// The bar's two groups as the user reads them: button labels, the box's label, "[field]".
struct Contents {
    // The labels stand in child order, so comparing the vectors checks the order of the widgets as
    // well as their presence.
    std::vector<std::string> left;
    std::vector<std::string> right;
    // The three flags start true and can only be lowered, so a group without buttons, such as one
    // holding just the field, leaves them as they are.
    bool left_secondary = true;  // every left button in the second colour set
    bool right_primary = true;   // every right button in the first
    bool buttons_90_wide = true; // no button narrower than 90 pixels
};

// Reads one group from its live widgets. Labels go into the returned list, while the style and
// width findings are folded into the two flags the caller passes in.
std::vector<std::string> group(const xui::SharedWidget& widget, bool& style_ok, ButtonStyle style, bool& wide)
{
    std::vector<std::string> labels;
    // The guard has to stay alive for the whole loop, because `row` is a reference into the widget
    // it borrows. The cast by reference throws if the group is not a flexbox.
    auto box = *widget.try_borrow();
    const auto& row = dynamic_cast<const xui::FlexboxContainer&>(*box);
    for (std::size_t i = 0; i < row.child_count(); ++i) {
        auto child = *row.child(i).try_borrow();
        // This check stands apart from the chain below on purpose: a button is measured here and
        // then still falls through to the last branch, which collects its label.
        if (const auto* button = dynamic_cast<const ButtonWidget*>(&*child)) {
            // The old value is part of each condition, so one wrong button keeps the flag false
            // whatever the later ones are.
            style_ok = style_ok && button->style() == style;
            wide = wide && button->get_size_constraints().min_size.width >= 90;
        }
        if (dynamic_cast<const DatarefEditField*>(&*child)) {
            labels.push_back(FIELD);
        } else if (const auto* box = dynamic_cast<const WatchCheckbox*>(&*child)) {
            labels.push_back(box->checkbox().label());
        } else {
            // Children that are neither field nor watch box give their text through describe(), so
            // no cast to each kind of widget is needed.
            xui::WidgetDescription d;
            child->describe(d);
            labels.push_back(d.text);
        }
    }
    return labels;
}

// Takes the bar apart into its left and right group. The result holds copies of the labels, so it
// stays valid after the bar is gone.
Contents contents_of(const ActionBar& bar)
{
    Contents c;
    auto outer = *bar.widget.try_borrow();
    const auto& row = dynamic_cast<const xui::FlexboxContainer&>(*outer);
    // An EXPECT is needed here because the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_EQ(row.child_count(), 2u);
    // The width flag is shared by both calls: the second starts from what the first left, so one
    // narrow button on either side is enough to clear it.
    c.left = group(row.child(0), c.left_secondary, ButtonStyle::Secondary, c.buttons_90_wide);
    c.right = group(row.child(1), c.right_primary, ButtonStyle::Primary, c.buttons_90_wide);
    return c;
}

// The button of the bar with this label.
xui::SharedWidget button_of(const ActionBar& bar, std::string_view label)
{
    // The outer and inner guards keep both containers borrowed while their children are searched.
    // The handle is returned by value, so it is copied before the guards let go and the caller can
    // click the button with the containers free.
    auto outer = *bar.widget.try_borrow();
    const auto& row = dynamic_cast<const xui::FlexboxContainer&>(*outer);
    for (std::size_t g = 0; g < row.child_count(); ++g) {
        auto inner = *row.child(g).try_borrow();
        const auto& groupbox = dynamic_cast<const xui::FlexboxContainer&>(*inner);
        for (std::size_t i = 0; i < groupbox.child_count(); ++i) {
            const xui::SharedWidget& child = groupbox.child(i);
            auto b = *child.try_borrow();
            // The null check has to come before label(), since the watch box and the edit field
            // fail this cast.
            if (const auto* button = dynamic_cast<const ButtonWidget*>(&*b); button && button->label() == label)
                return child;
        }
    }
    // The failure is recorded, and the caller gets a button that belongs to no bar, so its clicks
    // have something to land on and the test can run to its end.
    ADD_FAILURE() << "no button " << label;
    return support::Shared<ButtonWidget>::make(ButtonWidget::create(xui::widgets::ButtonKind::Click));
}

// One phase of a click on the button, its deferred action run.
void click(const xui::SharedWidget& button, MouseStatus status)
{
    (void)std::move((*button.try_borrow_mut())->left_click(1, 1, status)).evaluate();
}

// The action of each phase is run before the next phase is sent, so whatever the press started is
// in effect when the release arrives.
void press_and_release(const xui::SharedWidget& button)
{
    click(button, MouseStatus::Down);
    click(button, MouseStatus::Up);
}

// Each test calls start() itself instead of relying on SetUp, because the language has to be
// chosen before the host starts.
class ActionBarTest : public simhost::testing::HostFixture {
protected:
    // The order matters: the configuration is complete before the host starts, the fonts are built
    // on the running host, and the plug-in object comes last.
    void start(int language = xplm_Language_English)
    {
        auto config = simhost::testing::test_config();
        config.language = language;
        start_host(config);
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
        plugin = testing::make_plugin_object();
    }
    void TearDown() override
    {
        // The object goes before the fonts, as its windows close with it. After a test that has
        // already dropped it, this call does nothing.
        drop_plugin();
        zqxp::font::release_fonts();
    }
    // The object released, closing the windows it opened.
    void drop_plugin() { plugin.reset(); }
    // Dereferences the optional, so it may be called only between start() and drop_plugin().
    support::Shared<search::RefRecords> catalogue() const { return testing::catalogue_of(*plugin); }
    // The source decides what the record holds at first: with the default its value is read, while
    // the ignore list and the deprecated list leave it to be loaded on request.
    support::Shared<search::RefRecord> record(const std::string& name,
                                              const RefSource& source = RefSource::XplaneNotification {})
    {
        auto made = (*catalogue().try_borrow_mut())->add(std::vector { name }, source);
        EXPECT_EQ(made.size(), 1u) << name;
        return made.at(0);
    }
    // Makes the command directly instead of adding it to the catalogue, but hands it the
    // catalogue's log, so events() counts its begins and ends.
    support::Shared<search::RefRecord> command(const char* name)
    {
        auto made = search::RefRecord::make_command(name, (*catalogue().try_borrow())->command_log());
        EXPECT_TRUE(made) << name;
        return *made;
    }
    // The caller must keep the returned bar for as long as it uses the field or watch references,
    // which do not keep their widgets alive.
    ActionBar bar(const support::Shared<search::RefRecord>& r)
    {
        auto made = make_action_bar(r, clipboard.handle, *plugin);
        EXPECT_TRUE(made) << made.error().full();
        return std::move(*made);
    }
    // For command records only: std::get throws if the record holds a dataref value.
    static bool held(const support::Shared<search::RefRecord>& r)
    {
        auto record = r.try_borrow();
        return (*std::get<search::RefValue::Command>((*record)->value.value).state.try_borrow())->active;
    }
    // A begin and an end each add one event, so a complete press and release raises the count by
    // two.
    std::size_t events() const
    {
        return (*(*catalogue().try_borrow())->command_log().try_borrow())->events().size();
    }
    static std::size_t titled(std::string_view title)
    {
        // Counts the matches instead of stopping at the first, so a window opened twice would be
        // noticed. A window without a title compares as an empty one.
        std::size_t n = 0;
        for (XPLMWindowID id : simhost::display::windows())
            n += simhost::display::window_title(id).value_or("") == title ? 1 : 0;
        return n;
    }

    zqxp::testing::GlRecorder gl;
    // The bars write through `handle`, and the tests read the text and set errors through `fake`.
    zqxp::clipboard::MemoryClipboardHandles clipboard;
    // Optional because it can be made only once the host runs, and because one test has to release
    // it while bars are still in use.
    std::optional<support::Shared<QVXPlugin>> plugin;
};

// The left group depends on whether the value is held, the right one on whether and how it can be
// edited.
TEST_F(ActionBarTest, HoldsWhatTheRecordAllows)
{
    start();
    const std::string ignore = (simhost::testing::sample_xplane() / "Resources/plugins/qvx_ignore.txt").string();
    struct Row {
        const char* what;
        support::Shared<search::RefRecord> record;
        std::vector<std::string> left;
        std::vector<std::string> right;
    };
    // A value that is not held offers "Load value" where the others offer "Copy value". The field
    // appears only for a writable single number; writable arrays and byte data have just "Edit…",
    // and what cannot be written has "View…". The withheld int shows that the field does not wait
    // for the value to be loaded.
    const std::vector<Row> rows = {
        { "command", command(PAUSE), { "Copy name", "Watch" }, { "Activate", "Details…" } },
        { "deprecated", search::testing::hand_deprecated("sim/cockpit/autopilot/heading"),
          { "Copy name", "Load value", "Watch" }, { "View…" } },
        { "withheld, writable", record("simhost/fixture/int", RefSource::IgnoreList { ignore }),
          { "Copy name", "Load value", "Watch" }, { FIELD, "Edit…" } },
        { "read-only float", record("sim/cockpit2/gauges/indicators/heading_electric_deg_mag_pilot"),
          { "Copy name", "Copy value", "Watch" }, { "View…" } },
        { "writable float", record("simhost/fixture/float"), { "Copy name", "Copy value", "Watch" },
          { FIELD, "Edit…" } },
        { "writable double", record("simhost/fixture/double"), { "Copy name", "Copy value", "Watch" },
          { FIELD, "Edit…" } },
        { "read-only int", record("simhost/fixture/int_read_only"), { "Copy name", "Copy value", "Watch" },
          { "View…" } },
        { "float array", record("simhost/fixture/float_array"), { "Copy name", "Copy value", "Watch" }, { "Edit…" } },
        { "int array", record("simhost/fixture/int_array"), { "Copy name", "Copy value", "Watch" }, { "Edit…" } },
        { "read-only array", record("simhost/fixture/growing_array"), { "Copy name", "Copy value", "Watch" },
          { "View…" } },
        { "byte data", record("simhost/fixture/bytes"), { "Copy name", "Copy value", "Watch" }, { "Edit…" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Kept in a variable for the whole pass, since both references checked below would expire
        // with a temporary bar.
        const ActionBar made = bar(row.record);
        const Contents c = contents_of(made);
        EXPECT_EQ(c.left, row.left);
        EXPECT_EQ(c.right, row.right);
        EXPECT_TRUE(c.left_secondary);
        EXPECT_TRUE(c.right_primary);
        EXPECT_TRUE(c.buttons_90_wide);
        // Derived from the expected labels, so the table stays the one place that says which
        // records have a field.
        const bool has_field = std::find(row.right.begin(), row.right.end(), FIELD) != row.right.end();
        EXPECT_EQ(!made.edit_field.expired(), has_field) << "the field reference is empty exactly without a field";
        EXPECT_FALSE(made.watch.expired());
    }
}

TEST_F(ActionBarTest, SpeaksSpanish)
{
    start(xplm_Language_Spanish);
    // The temporary bar lives to the end of the statement, which is long enough because the labels
    // are compared as copied strings.
    EXPECT_EQ(contents_of(bar(command(PAUSE))).left, (std::vector<std::string> { "Copiar nombre", "Monitorear" }));
    EXPECT_EQ(contents_of(bar(command(PAUSE))).right, (std::vector<std::string> { "Activar", "Detalles…" }));
    const Contents value = contents_of(bar(record("simhost/fixture/float")));
    EXPECT_EQ(value.left, (std::vector<std::string> { "Copiar nombre", "Copiar valor", "Monitorear" }));
    EXPECT_EQ(value.right, (std::vector<std::string> { FIELD, "Editar…" }));
    // Index 1 is the second entry on the left, the place where a value already held has its copy
    // button.
    EXPECT_EQ(contents_of(bar(search::testing::hand_deprecated("sim/cockpit/autopilot/heading"))).left.at(1),
              "Cargar valor");
    EXPECT_EQ(contents_of(bar(record("simhost/fixture/int_read_only"))).right,
              (std::vector<std::string> { "Ver…" }));
}

// Both copies are tried with a working clipboard, then with a failing one, then the name once more
// after the error is cleared.
TEST_F(ActionBarTest, CopiesTheNameAndTheWholeValueAndLogsAFailingClipboard)
{
    start();
    zqxp::testing::LogCapture log;
    const ActionBar made = bar(record("simhost/fixture/float_array"));
    press_and_release(button_of(made, "Copy name"));
    EXPECT_EQ((*clipboard.fake.try_borrow())->text, "simhost/fixture/float_array");
    press_and_release(button_of(made, "Copy value"));
    EXPECT_EQ((*clipboard.fake.try_borrow())->text, "[0.5,1.5,2.5,3.5]") << "never shortened";

    (*clipboard.fake.try_borrow_mut())->write_error = "no owner";
    // Both buttons are pressed under the same error, and each has to log its own message, so the
    // log tells which copy failed.
    press_and_release(button_of(made, "Copy name"));
    press_and_release(button_of(made, "Copy value"));
    EXPECT_TRUE(log.contains("ERROR - Error copying name to clipboard: no owner"));
    EXPECT_TRUE(log.contains("ERROR - Error copying value to clipboard: no owner"));
    EXPECT_EQ(log.target_of("Error copying name"), "qvxplugin::ui::ref_action_bar");
    (*clipboard.fake.try_borrow_mut())->write_error.reset();
    press_and_release(button_of(made, "Copy name"));
    EXPECT_EQ((*clipboard.fake.try_borrow())->text, "simhost/fixture/float_array") << "the bar stays usable";
}

// The same button has two reaches: on a withheld record it reads that value, on a deprecated one
// it loads the whole deprecated group.
TEST_F(ActionBarTest, LoadValueReadsTheWithheldValueOrEveryDeprecatedDataref)
{
    start();
    const std::string ignore = (simhost::testing::sample_xplane() / "Resources/plugins/qvx_ignore.txt").string();
    auto withheld = record("simhost/fixture/int", RefSource::IgnoreList { ignore });
    // The bar is a temporary that lasts until the statement ends, so it is still there while its
    // button is pressed.
    press_and_release(button_of(bar(withheld), "Load value"));
    EXPECT_EQ(search::RefRecord::get_display_string(**withheld.try_borrow(), false, 0.0f), "42");

    const RefSource deprecation = RefSource::DeprecatedDatarefList { "/x/deprecated.txt" };
    auto first = record("simhost/fixture/double", deprecation);
    auto second = record("simhost/fixture/float_double", deprecation);
    // Only the first record's button is pressed; that the second record is loaded too is what
    // shows the wider reach.
    press_and_release(button_of(bar(first), "Load value"));
    for (const char* name : { "simhost/fixture/double", "simhost/fixture/float_double" }) {
        SCOPED_TRACE(name);
        const auto& all = (*catalogue().try_borrow())->records();
        // The records are looked up again by name, so the check holds whether loading changes a
        // record in place or puts another in its place.
        const auto found = std::find_if(all.begin(), all.end(),
                                        [&](const auto& r) { return search::record_name(r) == name; });
        // Has to be an ASSERT, as the next check dereferences the iterator.
        ASSERT_NE(found, all.end());
        EXPECT_TRUE((*found->try_borrow())->value.is_dataref()) << "every deprecated record, not only the bar's";
    }
}

TEST_F(ActionBarTest, OpenButtonsOpenTheRecordsWindowWhileThePluginObjectLives)
{
    start();
    // The three bars are made while the object exists, and the third is left unused until it is
    // gone. This shows that the buttons look for the object when pressed, not just when they are
    // made.
    const ActionBar dataref = bar(record("simhost/fixture/float"));
    const ActionBar cmd = bar(command(PAUSE));
    const ActionBar deprecated = bar(search::testing::hand_deprecated("sim/cockpit/autopilot/heading"));
    press_and_release(button_of(dataref, "Edit…"));
    // The title uses the last part of the name: "simhost/fixture/float" gives "Dataref float".
    EXPECT_EQ(titled("Dataref float"), 1u);
    press_and_release(button_of(cmd, "Details…"));
    EXPECT_EQ(titled("Command pause_toggle"), 1u);

    // Gone: nothing opens and nothing is logged.
    drop_plugin();
    // Capturing starts after the release, so messages from closing the windows cannot be taken for
    // messages from the buttons.
    zqxp::testing::LogCapture log;
    // Counted after the release has closed the windows opened above; a count from before it would
    // differ even if no button opened anything.
    const std::size_t before = simhost::display::windows().size();
    press_and_release(button_of(deprecated, "View…"));
    press_and_release(button_of(deprecated, "Load value"));
    press_and_release(button_of(cmd, "Details…"));
    EXPECT_EQ(simhost::display::windows().size(), before);
    EXPECT_TRUE(log.all().empty()) << ::testing::PrintToString(log.all());
}

// Follows the held state and the number of log events together, since the state alone would not
// show a begin or an end sent twice.
TEST_F(ActionBarTest, ActivateHoldsTheCommandAndABarLetGoOfEndsIt)
{
    start();
    // Made outside the block, so its state can still be read after the bar has gone.
    auto pause = command(PAUSE);
    {
        const ActionBar made = bar(pause);
        // Declared after the bar and therefore destroyed before it, so this extra handle does not
        // keep the button alive past the bar's end.
        const auto activate = button_of(made, "Activate");
        click(activate, MouseStatus::Down);
        EXPECT_TRUE(held(pause)) << "begun on the press";
        click(activate, MouseStatus::Down);
        EXPECT_EQ(events(), 1u) << "a second press while held begins nothing";
        click(activate, MouseStatus::Up);
        EXPECT_FALSE(held(pause)) << "ended on the release";
        EXPECT_EQ(events(), 2u);

        // This press gets no release; leaving the block is what has to end it.
        click(activate, MouseStatus::Down);
        ASSERT_TRUE(held(pause));
    }
    // The owner replaced the bar for another selection while the press lasted.
    EXPECT_FALSE(held(pause)) << "the bar's end ran as it went";
    // Two events from the first press and release, one from the second press and one from the end
    // that the bar sent as it went.
    EXPECT_EQ(events(), 4u);

    // A bar let go of with nothing held ends nothing.
    { const ActionBar idle = bar(pause); }
    EXPECT_EQ(events(), 4u);
}

TEST_F(ActionBarTest, TheOwnersUpdateRefreshesTheWatchBoxAndTheField)
{
    start();
    auto float_record = record("simhost/fixture/float");
    const ActionBar made = bar(float_record);
    // Each call locks the weak reference and reads the widget afresh, so the same helper serves
    // before and after the update.
    const auto text = [&] {
        auto field = made.edit_field.lock();
        return (*(*(*field).try_borrow())->text_field().try_borrow())->contents();
    };
    const auto checked = [&] { return (*(*made.watch.lock()).try_borrow())->is_checked(); };
    ASSERT_EQ(text(), "1.5");
    ASSERT_FALSE(checked());

    (*catalogue().try_borrow_mut())->watch(float_record); // another window's box
    // The host's value is changed behind the bar's back. The new value then has to pass through
    // the catalogue before the bar can see it.
    ASSERT_TRUE(host->set_dataref("simhost/fixture/float", "2.5"));
    // update_values collects the changed records under a shared borrow that ends with this
    // statement; the next one can then borrow the catalogue mutably to pass them on.
    auto changed = (*catalogue().try_borrow())->update_values();
    (*catalogue().try_borrow_mut())->update_search(changed);
    EXPECT_EQ(text(), "1.5") << "nothing moves before the owner's update";
    // A single call has to bring over both changes, the new value and the watch set elsewhere.
    made.update();
    EXPECT_EQ(text(), "2.5");
    EXPECT_TRUE(checked());
}

} // namespace
} // namespace qvxplugin::ui
