// TextWidget: one text in one of the three UI font sizes and one colour; takes no input.
//
//     auto title = TextWidget::create_with_text("Search");
//     title.set_font_size(font::FontSize::Large);
//     title.set_color(palette[2]);
//
// The text hangs below the widget's top-left corner. Its minimum size is the rendered text's
// (rounded up), or a fixed minimum the owner sets where that is larger; it never grows.
//
// A text rendered `WhenDrawn` is only measured when it changes and is rendered, into a string
// and vertex buffer of its own, the first time it is drawn (or its string is read): what a
// long list of labels wants, of which few are ever in view.
#pragma once

#include "zqxp/font/font_size.h"
#include "zqxp/font/font_string.h"
#include "zqxp/xplane_ui/style.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

#include <optional>
#include <string>
#include <string_view>

namespace zqxp::xplane_ui::widgets {

class TextWidget final : public LeafWidget {
public:
    enum class Rendering { AtOnce, WhenDrawn };

    // Empty text, Main size, white, layout changed; nothing is rendered.
    [[nodiscard]] static TextWidget create() { return TextWidget(); }
    [[nodiscard]] static TextWidget create_with_text(std::string_view text, Rendering rendering = Rendering::AtOnce);

    // Nothing when the text is the same byte for byte; else stores it, renders it and marks
    // the layout changed.
    void set_text(std::string_view text);
    // Nothing when the size is the same; else stores it, renders and marks the layout.
    void set_font_size(font::FontSize size);
    // Renders the stored text with the current font of the widget's size (WhenDrawn: measures
    // it, and the next draw renders it).
    void render_text();


    void set_color(const ChromeColor& color) { m_color = color; }
    // A fixed minimum, counted where it is larger than the text; marks the layout changed.
    void set_min_size(std::optional<SizeU32> min_size);

    [[nodiscard]] const std::string& text() const { return m_text; }
    // Rendered now if it was left for the first draw.
    [[nodiscard]] const font::ZQXPFontString& font_string() const;
    [[nodiscard]] font::FontSize font_size() const { return m_font_size; }
    [[nodiscard]] const ChromeColor& color() const { return m_color; }

    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    void describe(WidgetDescription& out) const override;
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override { return m_mark.is_set(); }
    void recompute_layout() override { m_mark.clear(); }
    [[nodiscard]] LayoutMarkLink layout_mark() const override { return m_mark.link(); }
    void draw(RectI32 visible) const override;
    void scale_factor_changed() override;
    void font_changed() override;

private:
    explicit TextWidget(Rendering rendering = Rendering::AtOnce);
    // Renders the text into the string when that was left for later.
    void render_pending() const;

    std::string m_text;
    // Empty until first rendered, for a text rendered when drawn.
    mutable std::optional<font::ZQXPFontString> m_font_string;
    SizeF32 m_measured {};
    mutable bool m_pending = false;
    Rendering m_rendering;
    RectI32 m_bounds;
    std::optional<SizeU32> m_min_size;
    ChromeColor m_color { 1.0f, 1.0f, 1.0f };
    LayoutMark m_mark;
    font::FontSize m_font_size = font::FontSize::Main;
};

} // namespace zqxp::xplane_ui::widgets
