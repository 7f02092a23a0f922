// The table: column widths, the rows' layout, keys and clicks with the selection, culling,
// and the selection-change response evaluated only once the window has let go.
#include "simhost/testing/host_test.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"
#include "zqxp/xplane_ui/tests/fake_window_host.h"
#include "zqxp/xplane_ui/tests/probe_widget.h"
#include "zqxp/xplane_ui/widgets/table/table.h"
#include "zqxp/xplane_ui/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zqxp::xplane_ui::widgets::table {
namespace {

using xplane_ui::testing::Events;
using xplane_ui::testing::ProbeWidget;
using Kind = UIHandlerResponse::Kind;
using Row = TableRow<4, int>;
using Rows = TableRows<4, int>;
using Table = TableWidget<4, int>;
using Probe = support::Shared<ProbeWidget>;

// Alignment for the tests that do not vary it. With Left a cell starts at its column's left edge,
// and the expected bounds count on that: with 50 wide columns and no gap, the cell of column 1
// starts at 50.
constexpr std::array<ColumnAlignment, 4> LEFT4 { ColumnAlignment::Left, ColumnAlignment::Left, ColumnAlignment::Left,
                                                 ColumnAlignment::Left };

TEST(TableColumns, SpareWidthIsSharedFromTheFirstColumnIn64Bits)
{
    // `available` is the whole width of the rows, gaps included. In "spare 7 with gaps" the 63
    // pixels lose 26 of minima and three gaps of 10, which leaves 7, and 7/4, 6/3, 4/2 and 2/1
    // hand out 1, 2, 2 and 2.
    struct Case {
        const char* name;
        std::array<std::uint32_t, 4> min;
        std::uint32_t available, gap;
        std::array<std::uint32_t, 4> widths;
    };
    const Case cases[] = {
        { "spare 7", { 10, 10, 10, 10 }, 47, 0, { 11, 12, 12, 12 } },
        { "spare 3", { 10, 10, 10, 10 }, 43, 0, { 10, 11, 11, 11 } },
        { "spare 7 with gaps", { 5, 20, 0, 1 }, 26 + 30 + 7, 10, { 6, 22, 2, 3 } },
        { "narrower than the minima and gaps", { 10, 10, 10, 10 }, 45, 5, { 10, 10, 10, 10 } },
        // 100 - 8e9 wraps to a large positive spare in 32 bits.
        { "minima beyond 32 bits", { 4000000000u, 4000000000u, 0, 0 }, 100, 0, { 4000000000u, 4000000000u, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The widths start out as the minima, just as compute_col_widths prepares them. In the two
        // cases without spare width the expected result is therefore this starting value.
        std::array<std::uint32_t, 4> widths = c.min;
        detail::share_spare_width(widths, c.min, c.available, c.gap);
        EXPECT_EQ(widths, c.widths);
    }
}

// Fixture that builds rows from probe cells and keeps a handle to each probe. A test can then
// change a cell's size or answer after its row was built, and read from the cell or from `events`
// what reached it.
class Tables : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        // The host comes up before the fonts, and TearDown releases them in the reverse order. The
        // header's labels and the text for an empty table take their size from the fonts.
        HostTest::SetUp();
        ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 1.0f));
    }
    void TearDown() override
    {
        font::release_fonts();
        HostTest::TearDown();
    }

    // Four probe cells named "<name>0" to "<name>3", each `width` x `height`.
    std::array<Probe, 4> cells(const std::string& name, std::uint32_t width, std::uint32_t height)
    {
        // The probes decline what they are asked to handle, so a click on a cell falls through to
        // its row. A test that wants a cell to take the click sets that probe's answer to Handled.
        auto probe = [&](int c) {
            Probe p = Probe::make(name + std::to_string(c), events, SizeConstraints { { width, height } });
            get(p).answer = ProbeWidget::Answer::NotHandled;
            return p;
        };
        return { probe(0), probe(1), probe(2), probe(3) };
    }
    // The row gets handles to the same probes, not copies of them, so a later change to a probe's
    // constraints is a change to the row's cell.
    static Row row(int value, const std::array<Probe, 4>& c) { return Row::create(value, { c[0], c[1], c[2], c[3] }); }
    // The borrow ends with the return statement, so the reference does not keep the probe borrowed
    // and the row can borrow its cell afterwards. A probe that is still borrowed elsewhere makes
    // value() throw.
    static ProbeWidget& get(const Probe& p) { return *p.try_borrow_mut().value(); }
    // Rows of the given heights from the top, 50 x h cells, laid out in (0, 1000, 400, 0);
    // row i's cells are "r<i>c0" to "r<i>c3", in `cells_of(i)`.
    support::Shared<Rows> laid_out_rows(TableProps props, std::initializer_list<std::uint32_t> heights)
    {
        auto rows = support::Shared<Rows>::make(Rows::create(std::make_shared<const TableProps>(props), LEFT4));
        // This mutable borrow lasts until the function returns, so the caller can borrow the rows
        // itself.
        auto r = rows.try_borrow_mut().value();
        std::vector<std::uint32_t> hs(heights);
        // push_front puts the newest row on top, so the rows go in from last to first and row 0
        // ends up uppermost with value 0. The condition tests i before lowering it, which lets an
        // unsigned index run down to 0 and makes an empty list add nothing.
        for (std::size_t i = hs.size(); i-- > 0;)
            r->push_front(row(static_cast<int>(i), probes.emplace_back(cells("r" + std::to_string(i) + "c", 50, hs[i]))));
        // Widths and bounds come before the layout, which places the cells from both. The
        // rectangle reads left, top, right, bottom with y growing upwards, so the first row starts
        // at 1000 and the later ones have smaller y.
        r->set_column_widths({ 50, 50, 50, 50 }, { 50, 50, 50, 50 });
        r->set_bounds({ 0, 1000, 400, 0 });
        r->recompute_layout();
        return rows;
    }

    // Probes are appended as rows are pushed to the front, so the newest entry belongs to row 0:
    // after three rows, cells_of(0) is probes[2]. The index follows later additions too; one more
    // push_front and the old row 2 is cells_of(3). This holds while `probes` has exactly one entry
    // per row, so a test that builds rows afresh clears it first.
    std::array<Probe, 4>& cells_of(std::size_t row) { return probes[probes.size() - 1 - row]; }

    zqxp::testing::GlRecorder gl;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    // A reference from emplace_back or cells_of is used up within its own statement, because the
    // next emplace_back may move the arrays.
    std::vector<std::array<Probe, 4>> probes;
};

TEST_F(Tables, RowsStackDownwardsAtTheirTallestCellWithTheirCellsAlignedInTheirColumns)
{
    for (std::uint32_t gap : { 0u, 5u }) {
        SCOPED_TRACE("row gap " + std::to_string(gap));
        probes.clear();
        auto rows = laid_out_rows({ .row_gap = gap }, { 20, 18, 22 });
        auto r = rows.try_borrow().value();
        std::vector<std::pair<int, int>> spans;
        for (std::size_t i = 0; i < 3; ++i)
            spans.emplace_back(r->row(i).get_bounds().top, r->row(i).get_bounds().bottom);
        const int g = static_cast<int>(gap);
        // Heights 20, 18 and 22 with a gap of 5 give 1000 to 980, 975 to 957 and 952 to 930: a row
        // is shifted by one gap for each row above it.
        EXPECT_THAT(spans, ::testing::ElementsAre(std::pair(1000, 980), std::pair(980 - g, 962 - g),
                                                  std::pair(962 - 2 * g, 940 - 2 * g)));
        // Gaps count between rows and not after the last, so three rows have two: 60 without a
        // gap, 70 with a gap of 5.
        EXPECT_EQ(r->get_size_constraints().min_size.height, 60 + 2 * gap);
    }

    // A column 30 wide holding a cell 21 wide, beside columns 10 apart.
    const std::array<ColumnAlignment, 4> align { ColumnAlignment::Left, ColumnAlignment::Right,
                                                 ColumnAlignment::Center, ColumnAlignment::Left };
    auto c = cells("a", 21, 10);
    Row placed = row(0, c);
    placed.set_bounds_with_column_widths({ 0, 100, 150, 90 }, { 30, 30, 30, 30 }, align, 10);
    std::vector<std::pair<int, int>> xs;
    for (const Probe& p : c)
        xs.emplace_back(get(p).bounds.left, get(p).bounds.right);
    // The columns start at 0, 40, 80 and 120. Right alignment ends the cell at 40 + 30 = 70.
    // Centring leaves 9 spare pixels, 4.5 on either side; the edges 84.5 and 105.5 come out as 84
    // and 106, so that cell is placed one pixel wider than its 21.
    EXPECT_THAT(xs, ::testing::ElementsAre(std::pair(0, 21), std::pair(49, 70), std::pair(84, 106),
                                           std::pair(120, 141)));
    // The row's own right edge is that of its last cell, 141, and not the 150 it was given.
    EXPECT_EQ(placed.get_bounds(), (RectI32 { 0, 100, 141, 90 }));
}

TEST_F(Tables, KeysMoveTheSelectionOnlyOnAPlainKeyDown)
{
    constexpr int DOWN = KEY_FLAG_DOWN;
    struct Case {
        const char* name;
        bool selectable;
        std::optional<std::size_t> before;
        std::uint8_t key;
        int flags;
        std::optional<std::size_t> after;
        Kind answer;
        // Defaulted and last, so that cases which activate nothing can leave it out. Where it is
        // given it equals the selected index, since laid_out_rows numbers the values from the top.
        std::optional<int> activated = std::nullopt;
    };
    // Home, End, the moving keys and Escape are consumed even when the selection cannot move, as
    // with Up on the top row or Home in a table that is not selectable. Return is declined when no
    // row is selected. A key with a modifier, a release or an unknown key is declined and leaves
    // the selection alone.
    const Case cases[] = {
        { "Home", true, std::nullopt, VK_HOME, DOWN, 0, Kind::Handled },
        { "End", true, 0, VK_END, DOWN, 2, Kind::Handled },
        { "Up", true, 1, VK_UP, DOWN, 0, Kind::Handled },
        { "J moves up", true, 2, VK_J, DOWN, 1, Kind::Handled },
        { "Up on the top row", true, 0, VK_UP, DOWN, 0, Kind::Handled },
        { "Up without a selection", true, std::nullopt, VK_UP, DOWN, std::nullopt, Kind::Handled },
        { "Down", true, 1, VK_DOWN, DOWN, 2, Kind::Handled },
        { "K moves down", true, 0, VK_K, DOWN, 1, Kind::Handled },
        { "Down on the bottom row", true, 2, VK_DOWN, DOWN, 2, Kind::Handled },
        { "Escape", true, 1, VK_ESCAPE, DOWN, std::nullopt, Kind::Handled },
        { "Return", true, 1, VK_RETURN, DOWN, 1, Kind::Handled, 1 },
        { "Enter", true, 2, VK_ENTER, DOWN, 2, Kind::Handled, 2 },
        { "Return without a selection", true, std::nullopt, VK_RETURN, DOWN, std::nullopt, Kind::NotHandled },
        { "Shift+Down", true, 1, VK_DOWN, DOWN | KEY_FLAG_SHIFT, 1, Kind::NotHandled },
        { "Control+Home", true, 1, VK_HOME, DOWN | KEY_FLAG_CONTROL, 1, Kind::NotHandled },
        { "Option+Up", true, 1, VK_UP, DOWN | KEY_FLAG_OPTION, 1, Kind::NotHandled },
        { "Down released", true, 1, VK_DOWN, KEY_FLAG_UP, 1, Kind::NotHandled },
        { "another key", true, 1, 65, DOWN, 1, Kind::NotHandled },
        { "Home, not selectable", false, std::nullopt, VK_HOME, DOWN, std::nullopt, Kind::Handled },
        { "End, not selectable", false, std::nullopt, VK_END, DOWN, std::nullopt, Kind::Handled },
        { "Escape, not selectable", false, 1, VK_ESCAPE, DOWN, std::nullopt, Kind::Handled },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probes.clear();
        auto rows = laid_out_rows({ .selectable = c.selectable }, { 20, 20, 20 });
        auto r = rows.try_borrow_mut().value();
        std::optional<int> activated;
        r->set_activation_action([&](const Row& row) {
            activated = row.value();
            return UIHandlerResponse::handled();
        });
        r->give_keyboard_focus();
        // Evaluating uses up the response, hence the move. The result is dropped because this step
        // only sets the starting selection.
        if (c.before)
            (void)std::move(r->select_index_unchecked(*c.before)).evaluate();
        // The character passed is 0, so the outcome rests on the virtual key and the flags.
        EXPECT_EQ(r->key_press(0, c.flags, c.key).kind(), c.answer);
        EXPECT_EQ(r->selected(), c.after);
        EXPECT_EQ(r->has_highlight(), c.after.has_value());
        EXPECT_EQ(activated, c.activated);
    }
}

TEST_F(Tables, ClicksSelectTheRowUnlessACellTakesThem)
{
    // Rows of 20 from 1000 down: y 990 hits row 0, 970 row 1, 950 row 2, and 500 lies below them.
    // x 10 falls in column 0, so the first cell of a row is the one asked.
    auto rows = laid_out_rows({ .selectable = true }, { 20, 20, 20 });
    auto r = rows.try_borrow_mut().value();
    zqxp::testing::LogCapture log;

    // No selection-change action: the selection moves and nothing is logged.
    EXPECT_EQ(r->left_click(10, 970, MouseStatus::Down).kind(), Kind::Handled);
    EXPECT_EQ(r->selected(), 1u);
    get(cells_of(0)[0]).answer = ProbeWidget::Answer::Handled;
    EXPECT_EQ(r->left_click(10, 990, MouseStatus::Down).kind(), Kind::Handled);
    EXPECT_EQ(r->selected(), 1u) << "a cell that takes the click keeps the selection";
    EXPECT_EQ(r->left_click(10, 950, MouseStatus::Drag).kind(), Kind::Handled);
    EXPECT_EQ(r->selected(), 2u);
    // A click that hits no row clears the selection and is still declined, so the two results have
    // to be checked separately.
    EXPECT_EQ(r->left_click(10, 500, MouseStatus::Up).kind(), Kind::NotHandled) << "below the last row";
    EXPECT_EQ(r->selected(), std::nullopt);
    EXPECT_FALSE(r->has_highlight());
    EXPECT_FALSE(log.contains("ERROR"));

    // A row added while row 2 is selected: the same row stays selected, one further down.
    EXPECT_EQ(r->left_click(10, 950, MouseStatus::Down).kind(), Kind::Handled);
    r->push_front(row(9, probes.emplace_back(cells("new", 50, 20))));
    // The selection is kept as an index, which has to move along when a row is inserted above it:
    // 2 becomes 3, and the value 2 shows that it is the same row.
    ASSERT_EQ(r->selected(), 3u);
    EXPECT_EQ(r->row(3).value(), 2);

    // With an action, a click on no row still answers NotHandled once the action has run.
    std::vector<std::string> seen;
    r->set_selection_change_action([&](const Row* row) {
        seen.push_back(row ? std::to_string(row->value()) : "none");
        return UIHandlerResponse::handled();
    });
    // The action itself runs inside left_click, so `seen` is filled before anything is evaluated.
    // What comes back wraps the action's response; evaluating it gives false because no row was
    // hit, although the action answered Handled.
    UIHandlerResponse outside = r->left_click(10, 500, MouseStatus::Down);
    EXPECT_EQ(outside.kind(), Kind::Action);
    EXPECT_THAT(seen, ::testing::ElementsAre("none"));
    EXPECT_FALSE(std::move(outside).evaluate());
    EXPECT_FALSE(log.contains("ERROR"));
}

TEST_F(Tables, TheSelectionResponseIsEvaluatedOnlyAfterTheWindowHasLetGo)
{
    auto table = support::Shared<Table>::make(
        Table::create({ .col_gap = 10, .selectable = true }, { "Command", "Duration", "Frames", "Last" }, LEFT4)
            .value());
    // A copy of the handle, so the rows can be borrowed later without borrowing the table.
    auto rows = table.try_borrow().value()->rows();
    for (int i = 3; i-- > 0;)
        table.try_borrow_mut().value()->add_front(row(i, probes.emplace_back(cells("r" + std::to_string(i), 40, 20))));

    xplane_ui::testing::FakeWindowHost host;
    auto window = window::Window::create_with_decoration_and_layer(host, 1, 1, table);
    // The click positions below are read from the rows' bounds, so the window has to be laid out
    // first.
    window.resize_check();
    window.recompute_layout();

    std::vector<std::string> seen;
    zqxp::testing::LogCapture log;
    table.try_borrow_mut().value()->set_selection_change_action([&](const Row* row) {
        seen.push_back(row ? "selected " + std::to_string(row->value()) : "cleared");
        const bool consumed = row != nullptr && row->value() != 0; // row 0's response is not consumed
        // `consumed` is captured by value because it is a local of the outer action, which has
        // returned by the time this runs. The things captured by reference belong to the test and
        // outlive the clicks.
        return UIHandlerResponse::action([&, consumed] {
            // A mutable borrow succeeds only when nobody else holds the object, so these two
            // attempts show whether the click or key handling still has the window or the rows in
            // use. Both borrows end at once.
            const bool window_free = window.internal().try_borrow_mut().has_value();
            const bool rows_free = rows.try_borrow_mut().has_value();
            seen.push_back(std::string("ran") + (window_free && rows_free ? " with all released" : " while held"));
            return consumed ? UIHandlerResponse::handled() : UIHandlerResponse::not_handled();
        });
    });

    // The bounds are copied and the borrow ends with the statement. Holding it into the click
    // would make the check for released rows fail.
    const RectI32 second = rows.try_borrow().value()->row(1).get_bounds();
    auto& callbacks = host.last().callbacks;
    // The click goes in through the host's callback, so it takes the window's whole path. With y
    // growing upwards, top - 5 lies inside the row.
    EXPECT_TRUE(callbacks.left_click(second.left + 5, second.top - 5, MouseStatus::Down));
    EXPECT_THAT(seen, ::testing::ElementsAre("selected 1", "ran with all released"));
    EXPECT_FALSE(log.contains("Error handling selection change action"));

    // Row 0's response is not consumed: the error line, and the click still counts.
    const RectI32 first = rows.try_borrow().value()->row(0).get_bounds();
    seen.clear();
    EXPECT_TRUE(callbacks.left_click(first.left + 5, first.top - 5, MouseStatus::Down));
    EXPECT_THAT(seen, ::testing::ElementsAre("selected 0", "ran with all released"));
    EXPECT_EQ(log.count("ERROR - Error handling selection change action"), 1);

    // Keys: the same, once the key routing has let go.
    seen.clear();
    // The rows need the focus for the window to route End to them. End moves the selection from
    // row 0 to row 2, whose response is consumed.
    window.set_keyboard_focus_to_widget(rows);
    callbacks.key(0, KEY_FLAG_DOWN, VK_END, false);
    EXPECT_THAT(seen, ::testing::ElementsAre("selected 2", "ran with all released"));
    EXPECT_EQ(rows.try_borrow().value()->selected(), 2u);

}

TEST_F(Tables, ColumnsFollowTheirWidestLabelOrCell)
{
    auto made = Table::create({ .col_gap = 10 }, { "", "", "", "" }, LEFT4);
    ASSERT_TRUE(made);
    Table& table = *made;
    table.set_bounds({ 0, 500, 300, 0 });
    table.recompute_layout();
    // Returns a fresh borrow on each call, which ends with the calling expression. Keeping one
    // across a table call would make hand_out's mutable borrow fail, and the header would silently
    // keep its old widths.
    auto header = [&] { return table.header().try_borrow().value(); };
    EXPECT_EQ(header()->get_size_constraints().min_size.width, 30u) << "empty labels: the gaps alone";

    table.add_front(row(0, probes.emplace_back(cells("a", 20, 10))));
    table.recompute_layout();
    EXPECT_FALSE(table.has_layout_changed());
    // 300 wide: minima 80 and gaps 30 leave 190: 47, 47, 48, 48.
    EXPECT_EQ(table.widths(), (ColumnArray<4> { 67, 67, 68, 68 }));

    auto wide = cells("b", 20, 10);
    wide[1] = Probe::make("wide", events, SizeConstraints { { 120, 10 } });
    // The minima become 20, 120, 20 and 20, and 300 - 180 - 30 leaves 90, shared as 22, 22, 23 and
    // 23. The new widths 42, 142, 43 and 43 differ from the old ones, so add_front hands them out
    // at once and the header is marked before the next layout.
    table.add_front(row(1, probes.emplace_back(wide)));
    EXPECT_TRUE(table.has_layout_changed());
    EXPECT_TRUE(header()->has_layout_changed());
    EXPECT_EQ(table.compute_col_widths().min_widths, (ColumnArray<4> { 20, 120, 20, 20 }));
    table.recompute_layout();
    EXPECT_FALSE(table.has_layout_changed());
    EXPECT_EQ(table.row_count(), 2u);
    // TableWidget does not pass on left_click; clicks find the rows through find_mouse_targets, so
    // a direct call is declined.
    EXPECT_EQ(table.left_click(10, 490, MouseStatus::Down).kind(), Kind::NotHandled);
}

TEST_F(Tables, WithoutRowsTheEmptyTextStandsInAndHearsOfFontAndScaleChanges)
{
    auto rows = support::Shared<Rows>::make(
        Rows::create(std::make_shared<const TableProps>(TableProps { .empty_text = "Never used", .col_gap = 10 }), LEFT4));
    auto r = rows.try_borrow_mut().value();
    auto text = r->empty_widget().value();
    r->set_bounds({ 0, 100, 200, 0 });
    r->recompute_layout();
    EXPECT_EQ(text.try_borrow().value()->get_bounds(), (RectI32 { 0, 100, 200, 0 }));
    EXPECT_EQ(r->get_size_constraints(), text.try_borrow().value()->get_size_constraints());
    EXPECT_GT(r->get_size_constraints().min_size.width, 0u);

    for (bool font : { true, false }) {
        SCOPED_TRACE(font ? "font" : "scale");
        // Lays out first to clear the text's mark, so that the mark seen afterwards comes from the
        // font or scale call of this pass.
        r->recompute_layout();
        ASSERT_FALSE(text.try_borrow().value()->has_layout_changed());
        font ? r->font_changed() : r->scale_factor_changed();
        EXPECT_TRUE(text.try_borrow().value()->has_layout_changed());
    }

    auto none = Rows::create(std::make_shared<const TableProps>(TableProps { .col_gap = 10 }), LEFT4);
    none.set_column_widths({ 5, 5, 5, 5 }, { 5, 5, 5, 5 });
    // Without an empty text the size comes from the columns: four of 5 and three gaps of 10 make
    // 50, with no height.
    EXPECT_EQ(none.get_size_constraints().min_size, (SizeU32 { 50, 0 }));
}

TEST_F(Tables, UpdateAndDrawReachOnlyTheRowsInView)
{
    // Ten rows of 10 pixels from y 1000 down; the band 975..955 overlaps rows 2 to 4.
    auto rows = laid_out_rows({ .selectable = true }, { 10, 10, 10, 10, 10, 10, 10, 10, 10, 10 });
    auto r = rows.try_borrow_mut().value();
    // Gives the rows whose cells logged `what` since the last call, then empties the log. The set
    // folds the four cells of a row into one entry. A name without a 'c' is kept whole, because
    // find gives npos and substr then takes everything; that is why the cells "rn0" to "rn3" show
    // up one by one below.
    auto cells_reached = [&](const std::string& what) {
        std::set<std::string> out;
        for (const std::string& e : *events)
            if (e.find(" " + what) != std::string::npos) {
                const std::string cell = e.substr(0, e.find(' ')); // "r2c0": row 2
                out.insert(cell.substr(0, cell.find('c')));
            }
        events->clear();
        return out;
    };
    events->clear();
    r->draw({ 0, 975, 400, 955 });
    EXPECT_THAT(cells_reached("draw"), ::testing::ElementsAre("r2", "r3", "r4"));
    r->update({ 0, 975, 400, 955 });
    EXPECT_THAT(cells_reached("update"), ::testing::ElementsAre("r2", "r3", "r4"));
    // An owner that passes an empty rectangle: the rows last drawn.
    r->update({});
    EXPECT_THAT(cells_reached("update"), ::testing::ElementsAre("r2", "r3", "r4"));

    // A row not laid out yet is always reached, and a row in view that grows is noticed.
    r->push_front(row(10, probes.emplace_back(cells("rn", 50, 10))));
    // No layout has run since the insertion, so the old rows still have their old bounds and the
    // band meets the same three.
    r->update({ 0, 975, 400, 955 });
    EXPECT_THAT(cells_reached("update"), ::testing::ElementsAre("r2", "r3", "r4", "rn0", "rn1", "rn2", "rn3"));
    r->recompute_layout();
    EXPECT_FALSE(r->has_layout_changed());
    get(cells_of(3)[2]).constraints.min_size.height = 14; // the old row 2
    // The cell reports no layout change of its own; the update notices its new height by measuring
    // the rows in view. The old row 2 is now row 3, at 970 to 960, and so inside the band.
    r->update({ 0, 975, 400, 955 });
    EXPECT_TRUE(r->has_layout_changed());
    const auto before = r->get_size_constraints().min_size.height;
    // Eleven rows of 10, plus the 4 pixels one of them grew: 114, known before the next layout.
    EXPECT_EQ(before, 11u * 10 + 4);
}

TEST_F(Tables, ALayoutThatMovesNoRowPlacesOnlyTheRowsMeasuredAgain)
{
    auto rows = laid_out_rows({}, { 10, 10, 10, 10, 10, 10, 10, 10, 10, 10 });
    auto r = rows.try_borrow_mut().value();
    r->draw({ 0, 975, 400, 955 });
    // Counts the layout passes of a row's first cell, which stands for how often the row was
    // placed. The changes below are made to other cells of row 3, so this count moves only with
    // the row.
    auto layouts = [&](std::size_t row) { return get(cells_of(row)[0]).layouts; };
    const int first = layouts(0), third = layouts(3), last = layouts(9);

    // A cell in view grows wider within its column: its row alone is placed again.
    get(cells_of(3)[1]).constraints.min_size.width = 40;
    get(cells_of(3)[1]).layout_changed = true;
    r->update({ 0, 975, 400, 955 });
    ASSERT_TRUE(r->has_layout_changed());
    r->recompute_layout();
    EXPECT_FALSE(r->has_layout_changed());
    EXPECT_EQ(layouts(3), third + 1);
    EXPECT_EQ(layouts(0), first) << "a row that did not change is not reached";
    EXPECT_EQ(layouts(9), last);
    // Column 1 starts at 50, and the cell takes its new 40 pixels of the 50 there. The row keeps
    // its place, 970 to 960.
    EXPECT_EQ(get(cells_of(3)[1]).bounds, (RectI32 { 50, 970, 90, 960 }));

    // A cell that grows taller moves every row below it.
    get(cells_of(3)[2]).constraints.min_size.height = 14;
    get(cells_of(3)[2]).layout_changed = true;
    r->update({ 0, 975, 400, 955 });
    r->recompute_layout();
    // Row 0 lies above the taller row and does not move, yet it is placed again too: a changed
    // height ends the shortcut for the whole pass.
    EXPECT_EQ(layouts(0), first + 1);
    // Nine rows lie above, one of them 4 taller, so the last row starts at 906.
    EXPECT_EQ(get(cells_of(9)[0]).bounds.top, 1000 - 9 * 10 - 4);

    // New column widths place every row.
    r->set_column_widths({ 50, 50, 50, 50 }, { 60, 60, 60, 60 });
    r->recompute_layout();
    // With no column gap, column 1 starts where the 60 wide column 0 ends; the last row shows that
    // the new widths reached rows outside the band.
    EXPECT_EQ(get(cells_of(9)[1]).bounds.left, 60);
}

} // namespace
} // namespace zqxp::xplane_ui::widgets::table
