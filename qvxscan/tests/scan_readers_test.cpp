/*
 * Checks one rule across the list loaders and the scanners: a path that is a FIFO or a folder
 * gives an error, not a blocked call or an empty result. A table pairs a name with a call wrapped
 * to a common signature, and one loop hands both paths to each entry. The table is written by
 * hand, so a new scanner is covered once it has an entry here.
 */
#include "qvxscan/scan/file.h"
#include "qvxscan/scan/joystick.h"
#include "qvxscan/scan/keyboard.h"
#include "qvxscan/scan/list.h"
#include "qvxscan/scan/obj.h"
#include "qvxscan/scan/pss.h"
#include "qvxscan/scan/snd.h"
#include "qvxscan/tests/scan_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qvxscan::scan;
using qvxscan::testing::make_fifo;
using qvxscan::testing::write_file;

// A FIFO without a writer would block a plain open for ever; every scanner refuses it at
// once, as it refuses a folder.
TEST(ScanReaders, EveryReaderRefusesWhatIsNoRegularFile)
{
    const auto fifo = make_fifo("scripts/x.lua");
    // The folder that holds the FIFO exists once the FIFO does, so no second fixture is needed.
    const auto folder = fifo.parent_path();
    struct Reader {
        const char* name;
        std::function<support::Result<void>(const std::filesystem::path&)> read;
    };
    // The scanners' value types differ and do not matter here; what is kept is whether the call
    // failed, and with which error.
    const auto discard = [](auto result) -> support::Result<void> {
        if (!result)
            return std::unexpected(result.error());
        return {};
    };
    const Reader readers[] = {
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
        // Names the scanner in a failure message, since the assertions are shared by the whole
        // table.
        SCOPED_TRACE(reader.name);
        const auto from_fifo = reader.read(fifo);
        // Must stop the test on failure: the next line calls error(), which a successful result
        // does not have.
        ASSERT_FALSE(from_fifo);
        EXPECT_EQ(from_fifo.error().chain().back(), "Not a regular file");
        const auto from_folder = reader.read(folder);
        ASSERT_FALSE(from_folder);
        EXPECT_EQ(from_folder.error().chain().back(), "Is a directory");
    }
}
