/*
 * Gives a FIFO and a folder to each reader in a table and checks that both are refused, then reads
 * a regular file through a symbolic link and checks how text is validated. The readers return
 * different result types, so an adapter reduces each to success or an error and one loop can drive
 * them all. The raw and the text reader get the same invalid bytes, to show that validation
 * belongs to the text reader.
 */
#include "qvxscan/scan/file.h"
#include "qvxscan/scan/joystick.h"
#include "qvxscan/scan/keyboard.h"
#include "qvxscan/scan/list.h"
#include "qvxscan/scan/obj.h"
#include "qvxscan/scan/pss.h"
#include "qvxscan/scan/snd.h"
#include "qvxscan/scan/regular_file.h"
#include "qvxscan/tests/scan_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qvxscan::scan;
using qvxscan::testing::make_fifo;
using qvxscan::testing::write_file;

// A FIFO without a writer would block a plain open for ever; every reader refuses it at
// once, as it refuses a folder.
TEST(RegularFile, EveryReaderRefusesWhatIsNoRegularFile)
{
    const auto fifo = make_fifo("scripts/x.lua");
    // make_fifo creates this folder on the way, so it serves as the second path to refuse.
    const auto folder = fifo.parent_path();
    struct Reader {
        const char* name;
        std::function<support::Result<void>(const std::filesystem::path&)> read;
    };
    // Drops the value and keeps the error, which gives results of different types the one
    // signature the table needs.
    const auto discard = [](auto result) -> support::Result<void> {
        if (!result)
            return std::unexpected(result.error());
        return {};
    };
    const Reader readers[] = {
        { "read_file", [&](const auto& p) { return discard(read_file(p)); } },
        { "read_text_file", [&](const auto& p) { return discard(read_text_file(p)); } },
        { "load_list_file", [&](const auto& p) { return discard(list::load_list_file(p)); } },
        { "load_deprecated_datarefs_txt", [&](const auto& p) { return discard(list::load_deprecated_datarefs_txt(p)); } },
        { "scan_file_for_dataref_strings", [&](const auto& p) { return discard(file::scan_file_for_dataref_strings(p)); } },
        { "scan_joystick_assignment_file",
          [&](const auto& p) { return discard(joystick::scan_joystick_assignment_file(p)); } },
        { "scan_keyboard_assignment_file",
          [&](const auto& p) { return discard(keyboard::scan_keyboard_assignment_file(p)); } },
        { "scan_obj_file_for_dataref_strings", [&](const auto& p) { return discard(obj::scan_obj_file_for_dataref_strings(p)); } },
        { "scan_pss_file_for_dataref_strings", [&](const auto& p) { return discard(pss::scan_pss_file_for_dataref_strings(p)); } },
        { "scan_snd_file_for_dataref_strings", [&](const auto& p) { return discard(snd::scan_snd_file_for_dataref_strings(p)); } },
    };
    for (const auto& reader : readers) {
        // Puts the reader's name into failure messages, as the checks below are the same for each.
        // A failed ASSERT leaves the whole test, so the readers after it are not tried.
        SCOPED_TRACE(reader.name);
        const auto from_fifo = reader.read(fifo);
        ASSERT_FALSE(from_fifo);
        // Compares the last entry of the chain alone, so a reader may put context of its own
        // before the reason.
        EXPECT_EQ(from_fifo.error().chain().back(), "Not a regular file");
        const auto from_folder = reader.read(folder);
        ASSERT_FALSE(from_folder);
        EXPECT_EQ(from_folder.error().chain().back(), "Is a directory");
    }
    EXPECT_FALSE(points_to_regular_file(fifo));
    EXPECT_FALSE(points_to_regular_file(folder));
    // A path that does not exist must answer false as well, not throw.
    EXPECT_FALSE(points_to_regular_file(folder / "missing"));
}

TEST(RegularFile, ReadsThroughLinksAndChecksText)
{
    const auto target = write_file("a.txt", "caf\xC3\xA9\n");
    const auto link = target.parent_path() / "link.txt";
    // This overload throws if link.txt already exists, so the test needs a folder without one.
    std::filesystem::create_symlink(target, link);
    EXPECT_TRUE(points_to_regular_file(link));
    EXPECT_EQ(read_text_file(link), "caf\xC3\xA9\n");

    const auto latin1 = read_text_file(write_file("b.txt", "caf\xE9\n"));
    ASSERT_FALSE(latin1);
    // "caf" fills bytes 0 to 2, so the lone E9 is at byte 3, counted from zero.
    EXPECT_EQ(latin1.error().message(), "Not valid UTF-8 text (at byte 3)");
    // The same bytes pass through read_file unchanged.
    EXPECT_EQ(read_file(write_file("b.txt", "caf\xE9\n")), "caf\xE9\n");
}
