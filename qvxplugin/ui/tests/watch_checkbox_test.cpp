// The watch check box against a plug-in object: membership by handle or name, the toggle
// after the click, the frame's re-sync, and a plug-in object that is gone.
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "qvxplugin/ui/watch_checkbox.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"

#include <gtest/gtest.h>

namespace qvxplugin::ui {
namespace {

using search::testing::hand_command;
using search::testing::hand_dataref;
using search::testing::names_of;
using zqxp::xplane_ui::MouseStatus;

// The helpers reach the catalogue through the fixture's `plugin` and unwrap each borrow unchecked,
// so they work only while `plugin` is set and nothing else holds the catalogue for change.
class WatchBox : public testing::PluginObjectTest {
protected:
    std::vector<std::string> watched() const
    {
        return names_of((*testing::catalogue_of(*plugin).try_borrow())->watch_list());
    }
    std::uint64_t generation() const { return (*testing::catalogue_of(*plugin).try_borrow())->watch_list_changes(); }
    // A click in one phase, its deferred actions run: whether it was consumed.
    static bool click(WatchCheckbox& box, MouseStatus status) { return std::move(box.left_click(10, 10, status)).evaluate(); }
};

TEST_F(WatchBox, ChecksWhileTheRecordOrOneOfItsNameIsWatched)
{
    auto record = hand_dataref("sim/a");
    auto same_name = hand_dataref("sim/a");
    watch(same_name);
    // Box and list hold different handles here, so only the comparison by name can check the box.
    auto box = WatchCheckbox::create(*plugin, record);
    EXPECT_EQ(box.checkbox().label(), "Watch");
    EXPECT_TRUE(box.is_checked()) << "another handle of the same name";
    EXPECT_FALSE(WatchCheckbox::create(*plugin, hand_dataref("sim/b")).is_checked());
    EXPECT_FALSE(box.accepts_keyboard_focus());
}

TEST_F(WatchBox, APressTogglesTheWatchListAndOtherBoxesFollowAtTheirUpdate)
{
    auto record = hand_dataref("sim/a");
    auto box = WatchCheckbox::create(*plugin, record);
    auto other = WatchCheckbox::create(*plugin, record);
    // The box and the fixture may have moved the counter already, so the test compares with this
    // value and not with zero.
    const auto before = generation();

    struct Step {
        const char* name;
        MouseStatus status;
        bool checked;
        std::vector<std::string> watched;
    };
    const Step steps[] = {
        { "press: watched", MouseStatus::Down, true, { "sim/a" } },
        { "release: nothing", MouseStatus::Up, true, { "sim/a" } },
        { "drag: nothing", MouseStatus::Drag, true, { "sim/a" } },
        { "press again: unwatched", MouseStatus::Down, false, {} },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(click(box, step.status));
        EXPECT_EQ(box.is_checked(), step.checked);
        EXPECT_EQ(watched(), step.watched);
        // The second box keeps a flag of its own: the first box's click reaches it through the
        // watch list, and only when `update()` reads that list.
        other.update();
        EXPECT_EQ(other.is_checked(), step.checked) << "the second box, after its frame's update";
    }
    // Of the four steps only the two presses change the list, one adding and one removing; a
    // release or drag that toggled too would push the count past 2.
    EXPECT_EQ(generation(), before + 2);
}

TEST_F(WatchBox, TheToggleTakesOffTheRecordItselfNeverAnotherOfTheName)
{
    // A command whose dataref of the same name is watched: nothing changes.
    auto dataref = hand_dataref("sim/both");
    auto command = hand_command("sim/both");
    watch(dataref);
    // The command itself is not on the list; the dataref's equal name is what checks the box.
    auto box = WatchCheckbox::create(*plugin, command);
    EXPECT_TRUE(box.is_checked());
    const auto before = generation();
    // The click is consumed although the list stays as it is: the box flips to unchecked at once,
    // and the toggle then finds neither the command to remove nor a free name to add.
    EXPECT_TRUE(click(box, MouseStatus::Down));
    EXPECT_EQ(watched(), std::vector<std::string> { "sim/both" });
    // The names are equal, so only the handle shows that the dataref was not swapped for the
    // command.
    EXPECT_TRUE((*testing::catalogue_of(*plugin).try_borrow())->watch_list()[0].same_as(dataref));
    EXPECT_EQ(generation(), before);
    box.update();
    EXPECT_TRUE(box.is_checked()) << "the update shows it still watched";
}

TEST_F(WatchBox, WithThePluginObjectGoneAClickOnlyFlipsTheBox)
{
    auto record = hand_dataref("sim/a");
    auto box = WatchCheckbox::create(*plugin, record);
    // The box holds only a weak handle, so from here on its lock finds nothing. `watched()` and
    // `generation()` cannot be used after this.
    plugin.reset();
    EXPECT_FALSE(click(box, MouseStatus::Down)) << "not handled";
    EXPECT_TRUE(box.is_checked());
    // With no membership to read, the update must keep the flipped state and not fall back to
    // unchecked.
    box.update();
    EXPECT_TRUE(box.is_checked()) << "left as it is";
}

} // namespace
} // namespace qvxplugin::ui
