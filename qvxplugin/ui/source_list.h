// The source list: where the plug-in learned a dataref or command name, one row per source,
// with the source's description, the file it came from (relative to the X-Plane folder) and
// a "Show" button that shows that file in the desktop's file manager. The dataref and
// command windows put it into their Sources tab and build it once, when they open.
//
//     column
//       row: [description (orange for ignore and deprecation sources)]  spacer  [Show]
//            [path, small]
//       …
//
// Four sources or more come inside a scroll container; up to three, the column itself.
// Show buttons hold their own copy of the path and nothing of the record or the catalogue.
#pragma once

#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/search/ref_source.h"
#include "support/error.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/widget.h"
#include "zqxp/xplane_ui/widgets/button.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace qvxplugin::ui {

// The description colour of ignore and deprecation sources.
inline constexpr zqxp::xplane_ui::ChromeColor IGNORE_SOURCE_COLOR { 1.0f, 0.3f, 0.0f };

// The sources of one record in order (`RefRecords::sources_of`). The error: no X-Plane folder, or no scroll
// container; the windows add "Building list of dataref sources".
[[nodiscard]] support::Result<zqxp::xplane_ui::SharedWidget> make_source_list(std::span<const search::RefSource> sources);

// A Click button in the Secondary style labelled "Show" that asks the file manager to show
// the file; a failure is logged: "Failed to open file " + path + ": " + error.
[[nodiscard]] support::Shared<zqxp::xplane_ui::widgets::ButtonWidget> make_button_for_pathbuf(std::filesystem::path path);

// The file a source came from; none for the kinds without one.
[[nodiscard]] const std::filesystem::path* source_path(const search::RefSource& source);

} // namespace qvxplugin::ui
