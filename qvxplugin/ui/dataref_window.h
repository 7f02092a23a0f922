// DatarefWindow: one dataref (or deprecated name) shown and edited in a window of its own.
//
//     column
//       name (large)
//       value line                                   "Value: 1.5", or the array's text
//       [type, writable or not]  …  [Owner: …]
//       Last change: [since]  …  Last big change: [since]
//       [Watch]                                      only for two elements or more
//       tabs: Value | Sources (n)
//
// The Value tab holds one edit field per element ("  0:" … labels from two elements on,
// scrolling from ten), the watch box beside a single field, or, for a deprecated or withheld
// value, why there is none and a button that loads it. The tree is built when the window
// opens and stays, except when the catalogue replaces the record (loading the deprecated
// datarefs makes a new record of the name): the window then builds itself again in place
// for the new record, so it never shows a record the catalogue has let go of.
//
// Control+W hides the window in a deferred action, after the key's callback; the per-frame
// driver sees it hidden at the next frame and closes it (a host window must not be destroyed
// inside its own callback). The fields share one clipboard, or, with no X display, one that
// tells why at every cut, copy and paste: the window opens either way.
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/ui/dataref_edit_field.h"
#include "qvxplugin/ui/duration_text.h"
#include "qvxplugin/ui/watch_checkbox.h"
#include "support/error.h"
#include "support/shared.h"
#include "zqxp/clipboard/clipboard.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/fs_window.h"
#include "zqxp/xplane_ui/widgets/text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui {

// The type text's type: the first of the record's type bits in the order double, float,
// int, float[n], int[n], data[n]; empty for no bit or a record that is not a dataref.
[[nodiscard]] std::string dataref_type_name(const search::RefRecord& record);
// "  0:": the index right-aligned in three characters, then a colon.
[[nodiscard]] std::string index_label(std::size_t index);
// The title's name: what follows the last "/".
[[nodiscard]] std::string short_name(std::string_view name);

class DatarefWindow final : public zqxp::xplane_ui::FSWindow {
public:
    [[nodiscard]] static support::Result<support::Shared<DatarefWindow>>
    create(const support::Shared<QVXPlugin>& plugin, support::Shared<search::RefRecords> catalogue,
           support::Shared<search::RefRecord> record);

    [[nodiscard]] support::Shared<zqxp::xplane_ui::window::Window> get_window() const override { return *m_window; }
    void update() override;
    void close() override { m_keep_alive.reset(); }

    // What tests read.
    [[nodiscard]] const support::Shared<search::RefRecord>& record() const { return m_record; }
    [[nodiscard]] const std::vector<support::Shared<DatarefEditField>>& edit_fields() const { return m_edit_fields; }
    [[nodiscard]] const support::Shared<zqxp::xplane_ui::FlexboxContainer>& root() const { return m_root; }
    [[nodiscard]] std::string value_text() const;

private:
    struct Key { };

public:
    DatarefWindow(Key, support::Weak<QVXPlugin> plugin, support::Shared<search::RefRecords> catalogue,
                  support::Shared<search::RefRecord> record, zqxp::clipboard::SharedClipboard clipboard,
                  support::Shared<zqxp::xplane_ui::FlexboxContainer> root);

private:
    // Fills the root for the record; the error leaves the root empty.
    [[nodiscard]] support::Result<void> build(const support::Shared<QVXPlugin>& plugin);
    // The record the catalogue now holds under this name, when it replaced ours.
    [[nodiscard]] std::optional<support::Shared<search::RefRecord>> replacement() const;
    void render_value_line(std::int32_t width);

    support::Weak<QVXPlugin> m_plugin;
    support::Shared<search::RefRecords> m_catalogue;
    support::Shared<search::RefRecord> m_record;
    zqxp::clipboard::SharedClipboard m_clipboard;
    support::Shared<zqxp::xplane_ui::FlexboxContainer> m_root;
    std::optional<support::Shared<zqxp::xplane_ui::window::Window>> m_window; // from the end of create on
    std::vector<support::Shared<DatarefEditField>> m_edit_fields;
    std::optional<support::Shared<WatchCheckbox>> m_watch_checkbox;
    std::optional<support::Shared<zqxp::xplane_ui::widgets::TextWidget>> m_value_text;
    std::optional<support::Shared<DurationTextWidget>> m_last_change_text;
    std::optional<support::Shared<DurationTextWidget>> m_last_big_change_text;
    std::optional<search::Instant> m_last_change_seen;
    std::int32_t m_value_text_width = 140;
    std::optional<support::Shared<DatarefWindow>> m_keep_alive;
};

} // namespace qvxplugin::ui
