/*
 * Turns a span of source records into a column of widgets. `make_source_list` first asks the host
 * for the X-Plane folder, because each row shortens its path against it, then has `source_row`
 * build one row per source in the order given. A row gets its file from `source_path`, and that
 * one pointer decides both whether a path line appears and whether a button is added. The list
 * keeps no link to the records: text is rendered and paths are copied while it is built, so later
 * changes to a source don't reach it.
 */
#include "qvxplugin/ui/source_list.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "support/conversion.h"
#include "support/log.h"
#include "xplm-zq/xplm/utilities.h"
#include "zqxp/file_manager/show_file.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/spacer.h"
#include "zqxp/xplane_ui/widgets/text.h"

namespace qvxplugin::ui {
namespace {

namespace xui = zqxp::xplane_ui;
using search::RefSource;
using xui::AlignContent;
using xui::AlignItems;
using xui::FlexboxContainer;
using xui::FlexboxContainerProps;
using xui::FlexDirection;
using xui::FlexItemProps;
using xui::JustifyContent;
using xui::widgets::ButtonWidget;
using xui::widgets::TextWidget;

// From this many sources on, the list scrolls.
constexpr std::size_t SCROLL_FROM = 4;

// Decides by the kind the source holds, not by its text. A kind not named here keeps the text
// widget's own colour.
bool is_orange(const RefSource& source)
{
    return source.is<RefSource::IgnoreBuiltin>() || source.is<RefSource::IgnoreList>()
        || source.is<RefSource::DeprecatedDatarefList>();
}

// No basis, growth or shrinkage: the item keeps its natural size along the main axis, and callers
// vary only its cross-axis alignment.
FlexItemProps item(AlignItems align) { return { .basis = std::nullopt, .grow = 0.0f, .shrink = 0.0f, .align_self = align }; }

// The path as the user reads it: relative to the X-Plane folder where it lies inside it,
// else whole (a climb of "../../…" out of the folder says less than the path itself); bytes
// that are not UTF-8 shown as U+FFFD.
std::string shown_path(const std::filesystem::path& path, const std::filesystem::path& xplane)
{
    // Works on the text alone, without touching the disk. With /X as the folder,
    // /X/Resources/a.txt becomes Resources/a.txt, while /Y/a.txt becomes ../Y/a.txt and so is
    // shown whole. The result is empty when no relative form exists, as for a relative path
    // against an absolute folder; that test must come first, since an empty path has no first
    // element to read.
    std::filesystem::path relative = path.lexically_relative(xplane);
    if (relative.empty() || *relative.begin() == "..")
        relative = path;
    return support::conversion::string_from_bytes_lossy(relative.native());
}

xui::SharedWidget source_row(const RefSource& source, const std::filesystem::path& xplane, std::string_view lang)
{
    auto column = FlexboxContainer::create({ .gap = 2.0f,
                                             .justify_content = JustifyContent::Start,
                                             .align_items = AlignItems::Auto,
                                             .direction = FlexDirection::Column });
    auto description = TextWidget::create_with_text(source.description(lang));
    if (is_orange(source))
        description.set_color(IGNORE_SOURCE_COLOR);
    column.add(std::move(description), item(AlignItems::Auto));
    // Points into `source`, which outlives this call; the button below is handed a copy, so
    // nothing in the finished row depends on it.
    const std::filesystem::path* path = source_path(source);
    if (path) {
        auto shown = TextWidget::create();
        shown.set_font_size(zqxp::font::FontSize::Small);
        shown.set_text(shown_path(*path, xplane));
        column.add(std::move(shown), item(AlignItems::Auto));
    }
    auto row = FlexboxContainer::create({ .gap = 10.0f,
                                          .justify_content = JustifyContent::SpaceBetween,
                                          .align_items = AlignItems::Auto,
                                          .direction = FlexDirection::Row,
                                          .align_content = AlignContent::Stretch });
    row.add(std::move(column), item(AlignItems::Center));
    // The one item in the row that grows: it takes the free width and pushes the button to the far
    // edge.
    row.add(xui::widgets::SpacerWidget::create(), { .basis = std::nullopt, .grow = 1.0f, .shrink = 0.0f,
                                                    .align_self = AlignItems::Auto });
    if (path)
        row.add_shared(make_button_for_pathbuf(*path), item(AlignItems::Center));
    return support::Shared<FlexboxContainer>::make(std::move(row));
}

} // namespace

// The pointer refers into `source` itself, so it is good only while that source lives and keeps
// the same kind.
const std::filesystem::path* source_path(const RefSource& source)
{
    return std::visit(
        [](const auto& kind) -> const std::filesystem::path* {
            // Chosen at compile time by whether the kind has a member `path`, so a new kind with
            // such a member gets a path line and a button without a change here. The member must
            // be a std::filesystem::path, or the return fails to compile.
            if constexpr (requires { kind.path; })
                return &kind.path;
            else
                return nullptr;
        },
        source.value);
}

support::Shared<ButtonWidget> make_button_for_pathbuf(std::filesystem::path path)
{
    auto button = ButtonWidget::create(xui::widgets::ButtonKind::Click);
    button.set_style(xui::widgets::ButtonStyle::Secondary);
    button.set_label(l10n::qvx::source_show_button(l10n::current_language_tag()));
    // The closure owns the path, which is moved in here, so the parameter must not be read after
    // this statement.
    button.set_action([path = std::move(path)](bool) {
        if (auto shown = zqxp::file_manager::show_in_file_manager(path); !shown)
            QVX_ERROR("Failed to open file {}: {}", support::conversion::string_from_bytes_lossy(path.native()),
                      shown.error().full());
        // The click counts as handled even when showing the file failed; the log line is the only
        // sign of the failure.
        return xui::UIHandlerResponse::handled();
    });
    return support::Shared<ButtonWidget>::make(std::move(button));
}

// An empty span gives an empty column, not an error.
support::Result<xui::SharedWidget> make_source_list(std::span<const RefSource> sources)
{
    auto list = FlexboxContainer::create({ .gap = 10.0f,
                                           .justify_content = JustifyContent::Start,
                                           .align_items = AlignItems::Stretch,
                                           .direction = FlexDirection::Column,
                                           .align_content = AlignContent::Stretch });
    auto xplane = xplm_zq::xplm::utilities::get_system_path();
    if (!xplane)
        return std::unexpected(support::Error::from(xplane.error()));
    // A path ending in a separator has an empty filename, so /X-Plane/ is cut to /X-Plane by
    // parent_path; a folder without the trailing separator passes unchanged.
    std::filesystem::path folder = std::filesystem::path(*xplane).lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path(); // the host's folder ends in a separator

    // Read once, so the descriptions in one list share a language; each button looks up the tag
    // for its own label.
    const std::string_view lang = l10n::current_language_tag();
    for (const auto& source : sources)
        list.add_shared(source_row(source, folder, lang), item(AlignItems::Auto));
    auto shared = support::Shared<FlexboxContainer>::make(std::move(list));
    if (sources.size() < SCROLL_FROM)
        return xui::SharedWidget(shared);
    // A failure here returns from the function with the error, and the rows already built are
    // released.
    auto scroll = QVX_TRY(xui::widgets::ScrollContainer::with_contents(shared));
    return xui::SharedWidget(scroll);
}

} // namespace qvxplugin::ui
