// The dataref window over the substitute host's datarefs, through the plug-in object: its
// layout by kind and length, the owner by host version, Control+W, the record a catalogue
// replaced, one window per name, and a window without a clipboard.
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/ui/dataref_window.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "simhost/display.h"
#include "simhost/messenger/messenger.h"
#include "support/log.h"
#include "zqxp/xplog.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/xplane_ui/widgets/button.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/tab_container.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qvxplugin::ui {
namespace {

namespace xui = zqxp::xplane_ui;
namespace display = simhost::display;
using search::RefSource;
using xui::FlexboxContainer;
using xui::widgets::ButtonWidget;
using xui::widgets::ScrollContainer;
using xui::widgets::TabContainer;
using xui::widgets::TextWidget;

const std::filesystem::path MESSENGER = SIMHOST_MESSENGER_XPL;

// What a window's tree holds, read back depth first.
struct Tree {
    // Kept in the order of the walk. The layout test relies on it when it takes `texts.at(0)` for
    // the dataref's name.
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    std::vector<std::string> tabs;
    int fields = 0;
    bool watch_in_header = false; // a child of the root
    bool watch_beside_field = false;
    // Stays empty when the walk meets no scroll container, which is how a test tells a scrolled
    // layout from a plain one.
    std::optional<std::uint32_t> scroll_min_height;
    std::optional<std::uint32_t> single_field_min_width;

    [[nodiscard]] bool has_text(std::string_view text) const
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Picks the element labels out of all the texts: the last character is a colon and nothing but
    // digits, spaces and colons comes before it. "12:" passes, "Last change:" fails on its
    // letters. The test for an empty text comes first because `back()` needs a character.
    [[nodiscard]] std::vector<std::string> index_labels() const
    {
        std::vector<std::string> labels;
        for (const auto& t : texts)
            if (!t.empty() && t.back() == ':' && t.find_first_not_of(" 0123456789:") == std::string::npos)
                labels.push_back(t);
        return labels;
    }
};

// The root is read at depth 0, so its direct children have depth 1. That number alone decides
// whether a watch checkbox counts as in the header or beside a field.
void read(const xui::SharedWidget& widget, int depth, Tree& tree)
{
    auto w = *widget.try_borrow();
    // The first type that fits ends the chain. Edit fields and checkboxes are counted but not
    // entered, so texts inside them never reach `texts`; only scroll containers, tabs and boxes
    // are walked further.
    if (const auto* text = dynamic_cast<const TextWidget*>(&*w)) {
        tree.texts.push_back(text->text());
    } else if (const auto* button = dynamic_cast<const ButtonWidget*>(&*w)) {
        tree.buttons.push_back(button->label());
    } else if (dynamic_cast<const DatarefEditField*>(&*w)) {
        ++tree.fields;
    } else if (dynamic_cast<const WatchCheckbox*>(&*w)) {
        (depth == 1 ? tree.watch_in_header : tree.watch_beside_field) = true;
    } else if (const auto* scroll = dynamic_cast<const ScrollContainer*>(&*w)) {
        tree.scroll_min_height = scroll->get_size_constraints().min_size.height;
        read(scroll->contents(), depth + 1, tree);
    } else if (const auto* tabs = dynamic_cast<const TabContainer*>(&*w)) {
        // The content of each tab is read, not just of the one in front, so a text counts as
        // present even when its tab is hidden.
        for (const auto& tab : tabs->tabs()) {
            tree.tabs.push_back(tab.label);
            read(tab.content, depth + 1, tree);
        }
    } else if (const auto* box = dynamic_cast<const FlexboxContainer*>(&*w)) {
        for (std::size_t i = 0; i < box->child_count(); ++i)
            read(box->child(i), depth + 1, tree);
    }
}

// Starting is left to each test, because the host's version and language must be set before the
// host runs. Windows are remembered weakly, so the fixture never keeps one alive that should have
// gone.
class RefWindow : public simhost::testing::HostFixture {
protected:
    void start(int xplane_version = 12100, int language = xplm_Language_English)
    {
        auto config = simhost::testing::test_config();
        config.xplane_version = xplane_version;
        config.language = language;
        // The configuration is complete by now, and the fonts and the plug-in object come after
        // the host they run in.
        start_host(config);
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
        plugin = testing::make_plugin_object();
    }
    // Every window still open is closed: a window keeps itself alive until then.
    void TearDown() override
    {
        // A window that has been closed and released no longer locks and is passed over.
        for (const auto& weak : opened)
            if (auto window = weak.lock())
                (*window->try_borrow_mut())->close();
        // Windows opened through the plug-in object are not in `opened`. The host's close box is
        // used for them, and the frame below then carries out the close.
        for (XPLMWindowID id : display::windows())
            display::user_close(id);
        // Empty when a test has let go of the plug-in object itself, as the owner test does.
        if (plugin)
            (*plugin->try_borrow())->every_frame();
        plugin.reset();
        zqxp::font::release_fonts();
    }
    // The source decides what kind of record the catalogue makes, and with it the layout. If
    // nothing was added, `at` throws and the test ends there.
    support::Shared<search::RefRecord> record(const std::string& name, const RefSource& source = RefSource::XplaneNotification {})
    {
        auto made = (*testing::catalogue_of(*plugin).try_borrow_mut())->add(std::vector { name }, source);
        EXPECT_EQ(made.size(), 1u) << name;
        return made.at(0);
    }
    // Dropping the returned handle does not close the window, so a test may pass the result
    // straight on and still find the window open.
    support::Shared<DatarefWindow> open(const support::Shared<search::RefRecord>& r)
    {
        auto window = DatarefWindow::create(*plugin, testing::catalogue_of(*plugin), r);
        EXPECT_TRUE(window) << window.error().full();
        opened.push_back(window->downgrade());
        return *window;
    }
    // A copy of the state at this moment. After a frame or a rebuild the tree has to be read
    // again.
    static Tree tree_of(const support::Shared<DatarefWindow>& window)
    {
        Tree tree;
        read((*window.try_borrow())->root(), 0, tree);
        return tree;
    }
    // The catalogue's refresh and the window's frame, as the per-frame loop runs them.
    void frame(const support::Shared<DatarefWindow>& window)
    {
        auto catalogue = testing::catalogue_of(*plugin);
        // The values are read under a shared borrow that ends with this line, so the search update
        // can borrow the catalogue mutably. The window comes last and sees the values of this same
        // frame.
        auto changed = (*catalogue.try_borrow())->update_values();
        (*catalogue.try_borrow_mut())->update_search(changed);
        (*window.try_borrow_mut())->update_every_frame();
    }

    // Declared first, so it is destroyed after the plug-in object and the window handles.
    zqxp::testing::GlRecorder gl;
    std::optional<support::Shared<QVXPlugin>> plugin;
    std::vector<support::Weak<DatarefWindow>> opened;
};

TEST_F(RefWindow, LayoutFollowsTheKindAndLengthOfTheValue)
{
    start();
    const std::string ignore = (simhost::testing::sample_xplane() / "Resources/plugins/qvx_ignore.txt").string();
    struct Row {
        const char* what;
        std::string name;
        RefSource source;
        std::string type_text;
        int fields;
        bool watch_in_header;
        bool watch_beside_field;
        std::vector<std::string> labels;
        bool scrolls;
        std::string value_tab;
    };
    std::vector<std::string> eight, ten;
    // Labels 0 to 7 go into `eight`, 8 and 9 into `ten`. Putting `eight` in front of `ten` below
    // gives 0 to 9 in order.
    for (int i = 0; i < 10; ++i)
        (i < 8 ? eight : ten).push_back(index_label(static_cast<std::size_t>(i)));
    ten.insert(ten.begin(), eight.begin(), eight.end());
    // The pattern in the rows: one field has the watch checkbox beside it and no index label,
    // several fields share one in the header and are labelled, and no field means no checkbox.
    // Eight elements fit without scrolling, ten do not. The type texts are compared whole, so the
    // space at the end of "read-only " counts.
    const Row rows[] = {
        { "scalar", "simhost/fixture/float", RefSource::XplaneNotification {}, "writable float", 1, false, true, {},
          false, "Value" },
        { "double before float", "simhost/fixture/float_double", RefSource::XplaneNotification {}, "writable double", 1,
          false, true, {}, false, "Value" },
        { "array of 1", "simhost/fixture/growing_array", RefSource::XplaneNotification {}, "read-only float[1]", 1,
          false, true, {}, false, "Value" },
        { "array of 8", "simhost/fixture/int_array", RefSource::XplaneNotification {}, "writable int[8]", 8, true,
          false, eight, false, "Value" },
        { "array of 10", "simhost/fixture/float_array_10", RefSource::XplaneNotification {}, "writable float[10]", 10,
          true, false, ten, true, "Value" },
        { "empty array", "simhost/fixture/empty_array", RefSource::XplaneNotification {}, "writable int[0]", 0, false,
          false, {}, false, "Value" },
        { "byte data", "simhost/fixture/bytes", RefSource::XplaneNotification {}, "writable data[16]", 1, false, true,
          {}, false, "Value" },
        { "deprecated", "sim/cockpit/autopilot/heading", RefSource::DeprecatedDatarefList { "/x/deprecated.txt" },
          "read-only ", 0, false, false, {}, false, "Value" },
        { "withheld", "simhost/fixture/int", RefSource::IgnoreList { ignore }, "writable int", 0, false, false, {},
          false, "Value" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto window = open(record(row.name, row.source));
        // The layout is read after a frame, since the first update can still change what the
        // window shows, as the value line of an array does.
        frame(window);
        const Tree tree = tree_of(window);
        EXPECT_EQ(tree.texts.at(0), row.name);
        EXPECT_TRUE(tree.has_text(row.type_text)) << ::testing::PrintToString(tree.texts);
        EXPECT_EQ(tree.fields, row.fields);
        // The window's own list of fields must agree with the fields found in the tree, or some
        // would be updated without being shown, or the reverse.
        EXPECT_EQ((*window.try_borrow())->edit_fields().size(), static_cast<std::size_t>(row.fields));
        EXPECT_EQ(tree.watch_in_header, row.watch_in_header);
        EXPECT_EQ(tree.watch_beside_field, row.watch_beside_field);
        EXPECT_EQ(tree.index_labels(), row.labels);
        EXPECT_EQ(tree.scroll_min_height.has_value(), row.scrolls);
        // The height exists only when a scroll container was found, so it is read only for the
        // rows that expect one.
        if (row.scrolls)
            EXPECT_GE(*tree.scroll_min_height, 130u);
        // Fatal, because the next check indexes the tabs.
        ASSERT_EQ(tree.tabs.size(), 2u);
        EXPECT_EQ(tree.tabs[0], row.value_tab);
        EXPECT_TRUE(tree.has_text("Last change:"));
        (*window.try_borrow_mut())->close();
    }
}

TEST_F(RefWindow, ValueLineTitleAndTheLoadPanels)
{
    // Spanish shows which texts are translated and which are fixed: the value line changes, the
    // withheld record's tab does not.
    start(12100, xplm_Language_Spanish);
    auto scalar = open(record("simhost/fixture/float"));
    EXPECT_EQ((*scalar.try_borrow())->value_text(), "Valor: 1.5");
    // The title has only the part after the last slash, and this is the sole window so far, hence
    // index 0.
    EXPECT_EQ(display::window_title(display::windows().at(0)), "Dataref float");
    auto array = open(record("simhost/fixture/float_array"));
    EXPECT_EQ((*array.try_borrow())->value_text(), "Valor: [0.5,1.5,2.5,3.5]");
    // Before its first frame an array has the label in its value line like a scalar; the frame
    // takes it away.
    frame(array);
    EXPECT_EQ((*array.try_borrow())->value_text(), "[0.5,1.5,2.5,3.5]") << "laid out: the array without its label";

    const std::string ignore = (simhost::testing::sample_xplane() / "Resources/plugins/qvx_ignore.txt").string();
    // The window's handle is gone after this statement, but the tree is a copy and stays readable.
    const Tree withheld = tree_of(open(record("simhost/fixture/int", RefSource::IgnoreList { ignore })));
    EXPECT_EQ(withheld.tabs.at(0), "Value") << "fixed, in every language";
    EXPECT_EQ(withheld.buttons.at(0), "Load value");
    const Tree deprecated = tree_of(open(record("sim/cockpit/autopilot/heading",
                                                RefSource::DeprecatedDatarefList { "/x/deprecated.txt" })));
    // The deprecated record's tab is translated, unlike the withheld one just above.
    EXPECT_EQ(deprecated.tabs.at(0), "Valor");
    EXPECT_EQ(deprecated.buttons.at(0), "Load all deprecated datarefs");
    EXPECT_TRUE(deprecated.has_text("Creador: Desconocido"));
}

TEST_F(RefWindow, TheOwnerIsAskedForFromHostVersion12040)
{
    // The two versions on either side of the limit: 12039 gives Unknown although the same plug-in
    // publishes the dataref, 12040 gives its name.
    for (const auto& [version, owner] : { std::pair { 12039, "Owner: Unknown" }, { 12040, "Owner: Simhost Messenger" } }) {
        SCOPED_TRACE(version);
        start(version);
        // Loaded before the record is made, because this plug-in publishes the dataref that the
        // record names.
        ASSERT_TRUE(host->load_plugin(MESSENGER));
        auto window = open(record(simhost::messenger::FLOATS_DATAREF));
        // No frame has run yet: the owner is already there when the window is created.
        EXPECT_TRUE(tree_of(window).has_text(owner));
        (*window.try_borrow_mut())->close();
        // The next turn starts another host, so the window, the plug-in object and the fonts of
        // this one are let go first.
        plugin.reset();
        zqxp::font::release_fonts();
    }
}

TEST_F(RefWindow, ControlWClosesAtTheNextFrameAndNeverInsideTheKeyCallback)
{
    start();
    struct Row {
        const char* what;
        int flags;
        bool closes;
    };
    // The row that closes must be last, since the window it acts on is gone afterwards.
    const Row rows[] = {
        { "W alone", 0, false },
        { "Control+Shift+W", xplm_ControlFlag | xplm_ShiftFlag, false },
        { "Control+W", xplm_ControlFlag, true },
    };
    auto window = open(record("simhost/fixture/float"));
    const support::Weak<DatarefWindow> weak = window.downgrade();
    {
        // Gives the first window the keyboard, so the keys below reach it and not the window
        // opened next.
        auto top = (*window.try_borrow())->get_window();
        (*top.try_borrow_mut())->set_keyboard_focus_to_widget((*window.try_borrow())->root());
    }
    // The second window stays open throughout. It is the 1 left in the count after Control+W, and
    // shows that the key closed only the window with the focus.
    window = open(record("simhost/fixture/int")); // lets go of the first handle
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        display::press_key('w', 0x57, row.flags);
        auto strong = weak.lock();
        ASSERT_TRUE(strong) << "never inside the key callback";
        frame(*strong);
        // Let go before the check, as this handle alone would keep the window from expiring.
        strong.reset();
        EXPECT_EQ(weak.expired(), row.closes);
        EXPECT_EQ(display::windows().size(), row.closes ? 1u : 2u);
    }
}

TEST_F(RefWindow, AReplacedRecordIsShownInPlace)
{
    start();
    // The handle is kept so that the record shown later can be compared with it.
    auto old = record("sim/cockpit/autopilot/heading", RefSource::DeprecatedDatarefList { "/x/deprecated.txt" });
    auto window = open(old);
    ASSERT_EQ(tree_of(window).buttons.at(0), "Load all deprecated datarefs");
    (*testing::catalogue_of(*plugin).try_borrow_mut())->load_deprecated_datarefs();
    // Loading changed the catalogue only. The window takes up the new record in its own update, so
    // without this frame it would still show the old one.
    frame(window);
    const auto& shown = (*window.try_borrow())->record();
    // Compares identity, not the name, which is the same for both records.
    EXPECT_FALSE(shown.same_as(old));
    EXPECT_TRUE((*shown.try_borrow())->value.is_dataref());
    const Tree tree = tree_of(window);
    EXPECT_EQ(std::count(tree.buttons.begin(), tree.buttons.end(), "Load all deprecated datarefs"), 0);
    // The deprecated layout had no field, so one field proves that the content was built anew for
    // the loaded dataref.
    EXPECT_EQ(tree.fields, 1);
    EXPECT_EQ(display::windows().size(), 1u) << "rebuilt in place";
}

TEST_F(RefWindow, OneWindowPerNameThroughThePluginObject)
{
    start();
    // The host's log, which the scanner thread the frame starts may write beside us.
    ASSERT_TRUE(zqxp::xplog::init_xplog("Quorvex"));
    // The "already open" line is written at Trace level, so a higher limit would leave nothing to
    // count.
    support::log::set_max_level(support::log::Level::Trace);
    auto dataref = record("simhost/fixture/float");
    // Borrows the plug-in object anew for each call, so no borrow is left open from one call to
    // the next.
    auto object = [&] { return *plugin->try_borrow(); };
    ASSERT_TRUE(object()->open_ref_window(dataref));
    EXPECT_EQ(display::windows().size(), 1u);
    // Another record object with the same name, made by hand outside the catalogue. Since it finds
    // the open window, the match must go by name and not by record.
    ASSERT_TRUE(object()->open_ref_window(search::testing::hand_dataref("simhost/fixture/float")));
    EXPECT_EQ(simhost::testing::count_of(host->log_text(), "Quorvex:TRACE - Ref window already open"), 1);
    EXPECT_EQ(display::windows().size(), 1u) << "the same name: raised";

    // Closed (Control+W, then its frame) and let go of before the loop forgets it: nothing
    // opens until the frame has pruned the entry.
    {
        // The block ends the strong handle, so the closed window is really gone before the checks
        // that follow.
        auto window = object()->ref_window_of(dataref);
        ASSERT_TRUE(window);
        (*window->try_borrow_mut())->close();
    }
    EXPECT_FALSE(object()->ref_window_of(dataref));
    EXPECT_EQ(display::windows().size(), 0u);
    // The call succeeds without opening anything: the entry of the closed window still counts as
    // open, and the logged line goes from 1 to 2.
    ASSERT_TRUE(object()->open_ref_window(dataref));
    EXPECT_EQ(display::windows().size(), 0u);
    EXPECT_EQ(simhost::testing::count_of(host->log_text(), "Quorvex:TRACE - Ref window already open"), 2);
    // Prunes the dead entry, after which the same call opens a new window.
    object()->every_frame();
    ASSERT_TRUE(object()->open_ref_window(dataref));
    EXPECT_EQ(display::windows().size(), 1u);
}

TEST_F(RefWindow, OpensWithoutAClipboard)
{
    start();
    const char* display_name = std::getenv("DISPLAY");
    // Copied before `unsetenv`, after which the pointer from `getenv` may no longer be valid.
    const std::string saved = display_name ? display_name : "";
    unsetenv("DISPLAY");
    auto window = open(record("simhost/fixture/int_array"));
    // Put back as soon as the window exists and before the check, so later tests in the process
    // find the display. If it was not set before, it stays unset.
    if (display_name)
        setenv("DISPLAY", saved.c_str(), 1);
    // One field for each of the eight elements, as with a clipboard: failing to open it costs the
    // window nothing of its layout.
    EXPECT_EQ((*window.try_borrow())->edit_fields().size(), 8u);
}

} // namespace
} // namespace qvxplugin::ui
