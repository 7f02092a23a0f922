// The source list: its rows for sources with and without a file, the scrolling from four
// sources on, and the Show button against the test's own session bus (and without one).
#include "qvxplugin/ui/source_list.h"
#include "simhost/testing/host_test.h"
#include "simhost/testing/session_bus.h"
#include "support/testing/test_folder.h"
#include "zqxp/file_manager/show_file.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/text.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qvxplugin::ui {
namespace {

namespace xui = zqxp::xplane_ui;
using search::RefSource;
using simhost::testing::FakeFileManager;
using simhost::testing::NoSessionBus;
using simhost::testing::SessionBus;
using xui::FlexboxContainer;
using xui::MouseStatus;
using xui::widgets::ButtonWidget;
using xui::widgets::ScrollContainer;
using xui::widgets::TextWidget;

// One row of a built list, read back.
struct Row {
    std::string description;
    xui::ChromeColor color;
    // Empty when the row has no second text, as for a source without a file.
    std::optional<std::string> path;
    // A handle on the live button, so that press can work it after the row has been read.
    std::optional<xui::SharedWidget> button;
};

// Reads the row by position, so a change to the row's layout has to be followed here. The casts to
// references throw std::bad_cast when a child is of another type, which fails the test.
Row read_row(const xui::SharedWidget& row_widget)
{
    Row row;
    // The borrow is kept in a variable because container refers into it; c and t are kept for the
    // same reason.
    auto r = *row_widget.try_borrow();
    const auto& container = dynamic_cast<const FlexboxContainer&>(*r);
    auto c = *container.child(0).try_borrow();
    const auto& column = dynamic_cast<const FlexboxContainer&>(*c);
    {
        auto t = *column.child(0).try_borrow();
        const auto& text = dynamic_cast<const TextWidget&>(*t);
        row.description = text.text();
        row.color = text.color();
    }
    if (column.child_count() > 1) {
        auto t = *column.child(1).try_borrow();
        const auto& text = dynamic_cast<const TextWidget&>(*t);
        EXPECT_EQ(text.font_size(), zqxp::font::FontSize::Small);
        row.path = text.text();
    }
    // The button is the third child, so a row with two children has none.
    if (container.child_count() > 2)
        row.button = container.child(2);
    return row;
}

// The rows of a list, and whether it came inside a scroll container.
std::pair<std::vector<Row>, bool> read_list(const xui::SharedWidget& list)
{
    xui::SharedWidget column = list;
    bool scrolls = false;
    {
        auto w = *list.try_borrow();
        // A cast to a pointer, because a list without a scroll container is a valid answer here
        // and must give null instead of throwing.
        if (const auto* scroll = dynamic_cast<const ScrollContainer*>(&*w)) {
            scrolls = true;
            column = scroll->contents();
        }
    }
    std::vector<Row> rows;
    // For a list that does not scroll this is the list itself, borrowed again after the block
    // above has let go of it.
    auto c = *column.try_borrow();
    const auto& container = dynamic_cast<const FlexboxContainer&>(*c);
    for (std::size_t i = 0; i < container.child_count(); ++i)
        rows.push_back(read_row(container.child(i)));
    return { std::move(rows), scrolls };
}

// A press and release on the button, its action run.
void press(const xui::SharedWidget& button)
{
    // One press and one release together cause a single action: two buttons pressed this way lead
    // to two calls in the file manager test.
    for (auto status : { MouseStatus::Down, MouseStatus::Up }) {
        auto response = (*button.try_borrow_mut())->left_click(1, 1, status);
        (void)std::move(response).evaluate();
    }
}

class SourceList : public simhost::testing::HostTest {
protected:
    // The base class sets up first, and TearDown runs the other way round, with the base class
    // last.
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
    }
    void TearDown() override
    {
        // Dropped after each test, because one test brings a session bus of its own and another
        // has none.
        zqxp::file_manager::release_file_manager();
        zqxp::font::release_fonts();
        HostTest::TearDown();
    }
    // Lies inside the sample X-Plane folder, which is why its row shows a path relative to that
    // folder.
    std::filesystem::path ignore_file() const { return simhost::testing::sample_xplane() / "Resources" / "plugins" / "qvx_ignore.txt"; }

    zqxp::testing::GlRecorder gl;
    zqxp::testing::LogCapture log;
};

TEST_F(SourceList, EachSourceARowWithItsFileAndShowButtonScrollingFromFour)
{
    const xui::ChromeColor white { 1.0f, 1.0f, 1.0f };
    // One source of each look, and three is the largest number that still goes without a scroll
    // container.
    const std::vector<RefSource> three { RefSource::IgnoreBuiltin {}, RefSource::IgnoreList { ignore_file() },
                                         RefSource::XplaneNotification {} };
    auto list = make_source_list(three);
    ASSERT_TRUE(list) << list.error().full();
    auto [rows, scrolls] = read_list(*list);
    EXPECT_FALSE(scrolls);
    ASSERT_EQ(rows.size(), 3u);

    SCOPED_TRACE("the built-in ignore list: orange, no file, no button");
    EXPECT_EQ(rows[0].description, RefSource(RefSource::IgnoreBuiltin {}).description("en"));
    EXPECT_EQ(rows[0].color, IGNORE_SOURCE_COLOR);
    EXPECT_FALSE(rows[0].path);
    EXPECT_FALSE(rows[0].button);

    SCOPED_TRACE("the ignore file: orange, its place in the X-Plane folder, a Show button");
    EXPECT_EQ(rows[1].color, IGNORE_SOURCE_COLOR);
    EXPECT_EQ(rows[1].path, "Resources/plugins/qvx_ignore.txt");
    ASSERT_TRUE(rows[1].button);
    {
        auto b = *rows[1].button->try_borrow();
        const auto& button = dynamic_cast<const ButtonWidget&>(*b);
        EXPECT_EQ(button.label(), "Show");
        EXPECT_EQ(button.kind(), xui::widgets::ButtonKind::Click);
        EXPECT_EQ(button.style(), xui::widgets::ButtonStyle::Secondary);
    }

    SCOPED_TRACE("the host's notification: plain, no file");
    EXPECT_EQ(rows[2].color, white);
    EXPECT_FALSE(rows[2].path);
    EXPECT_FALSE(rows[2].button);

    struct Count {
        std::size_t sources;
        bool scrolls;
    };
    // Together with the three rows above, the count of 4 fixes the limit between 3 and 4. No
    // sources at all still give a list, empty and without scrolling.
    for (const Count count : { Count { 0, false }, Count { 4, true } }) {
        SCOPED_TRACE(count.sources);
        std::vector<RefSource> sources;
        for (std::size_t i = 0; i < count.sources; ++i)
            sources.push_back(RefSource::File { "/x/file" + std::to_string(i) });
        auto made = make_source_list(sources);
        ASSERT_TRUE(made) << made.error().full();
        auto [made_rows, made_scrolls] = read_list(*made);
        EXPECT_EQ(made_rows.size(), count.sources);
        EXPECT_EQ(made_scrolls, count.scrolls);
    }
}

TEST_F(SourceList, ShowHandsTheFileManagerThePathIntact)
{
    SessionBus bus;
    ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
    // Declared after the bus it serves on, so it is destroyed before the bus.
    FakeFileManager files(bus);
    ASSERT_TRUE(files.serving());
    const auto folder = support::testing::fresh_test_folder();
    // The space, the apostrophe, the newline and the byte 0xFF each need escaping in a URI, and
    // 0xFF is not valid UTF-8 either. The escape ends at the dot, which is no hex digit.
    const std::filesystem::path odd = folder / "a folder" / "it's a\nname\xFF.obj";
    auto list = make_source_list(std::vector<RefSource> { RefSource::IgnoreList { ignore_file() }, RefSource::File { odd } });
    ASSERT_TRUE(list) << list.error().full();
    auto [rows, scrolls] = read_list(*list);
    ASSERT_EQ(rows.size(), 2u);
    // This path is outside the X-Plane folder and is shown in full. The replacement character has
    // lost the original byte, so the button cannot work from the shown text.
    EXPECT_EQ(rows[1].path, folder.string() + "/a folder/it's a\nname\uFFFD.obj") << "shown lossily";
    press(*rows[0].button);
    press(*rows[1].button);
    // The calls arrive over the bus from another side, so the test waits for both, for at most
    // five seconds.
    auto calls = files.wait_for_calls(2, std::chrono::seconds(5));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].uris, std::vector<std::string> { zqxp::file_manager::file_uri(ignore_file()) });
    // The folder's part comes from file_uri and the rest is spelled out: space to %20, apostrophe
    // to %27, newline to %0A and the raw byte to %FF.
    EXPECT_EQ(calls[1].uris, std::vector<std::string> { zqxp::file_manager::file_uri(folder) + "/a%20folder/it%27s%20a%0Aname%FF.obj" });
    EXPECT_EQ(calls[1].startup_id, "");
    EXPECT_FALSE(log.contains("ERROR"));
}

TEST_F(SourceList, ShowWithoutABusLogsWhyAtOnce)
{
    // Has to stay in scope until the button has been pressed, since the bus is looked for at that
    // point.
    NoSessionBus none;
    auto list = make_source_list(std::vector<RefSource> { RefSource::File { "/x/a b.txt" } });
    ASSERT_TRUE(list) << list.error().full();
    auto [rows, scrolls] = read_list(*list);
    const auto start = std::chrono::steady_clock::now();
    press(*rows[0].button);
    EXPECT_TRUE(log.contains(
        "ERROR - Failed to open file /x/a b.txt: no session bus: DBUS_SESSION_BUS_ADDRESS is not set"));
    // A generous limit for a slow machine, yet short enough to catch a wait for a reply that
    // cannot come.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "no stall";
}

} // namespace
} // namespace qvxplugin::ui
