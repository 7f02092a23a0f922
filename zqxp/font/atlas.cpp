/*
 * Rasterises a set of characters, packs the glyphs into one RGBA image and records where each one
 * lies. build_atlas renders the bitmaps first, then packs their rectangles, enlarging the image
 * and packing again until they fit, and copies the pixels last, since texture coordinates depend
 * on the final size. GlyphLookup holds the positions, in a direct table for characters below 128
 * and a sorted list for the rest; the binary search rests on that order.
 */
#include "zqxp/font/atlas.h"

#include "support/log.h"

#include <stb_rect_pack.h>

#include <algorithm>
#include <map>

namespace zqxp::font {
namespace {

namespace log = support::log;

// The atlas is a part of the font: its lines carry the font's target.
constexpr std::string_view LOG_TARGET = "zqxp::font::font";

constexpr std::uint32_t START_SIZE = 128;
constexpr std::uint32_t GROWTH = 128;

struct Packing {
    std::uint32_t width = START_SIZE;
    std::uint32_t height = START_SIZE;
};

// Packs every rectangle into width x height; true when all fit.
bool pack(std::vector<stbrp_rect>& rects, std::uint32_t width, std::uint32_t height)
{
    // stb_rect_pack needs at least as many nodes as the target is wide to pack at full horizontal
    // resolution. The positions are written into `rects`, and an empty list counts as packed.
    std::vector<stbrp_node> nodes(width);
    stbrp_context context {};
    stbrp_init_target(&context, static_cast<int>(width), static_cast<int>(height), nodes.data(),
                      static_cast<int>(nodes.size()));
    return stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1;
}

// The next size: the smaller side (the height on a tie) grows by 128, capped at `max_size`;
// nothing when both sides are at the cap.
std::optional<Packing> grown(Packing size, std::uint32_t max_size)
{
    // `size` is a copy, so the references alter the value returned, not the caller's. From 128x128
    // the steps are 128x256, 256x256, 256x384; with a cap of 300, a side of 256 goes to 300.
    std::uint32_t& side = size.width < size.height ? size.width : size.height;
    std::uint32_t& other = size.width < size.height ? size.height : size.width;
    if (side < max_size)
        side = std::min(side + GROWTH, max_size);
    else if (other < max_size)
        other = std::min(other + GROWTH, max_size);
    else
        return std::nullopt;
    return size;
}

} // namespace

void GlyphLookup::insert(char32_t character, GlyphEntry entry)
{
    if (character < m_ascii.size()) {
        // Counts a character at its first insertion alone: the negated optional adds 1 while the
        // slot is empty and 0 when an entry is replaced.
        m_size += !m_ascii[character];
        m_ascii[character] = entry;
        return;
    }
    auto at = std::lower_bound(m_others.begin(), m_others.end(), character,
                               [](const auto& item, char32_t c) { return item.first < c; });
    if (at != m_others.end() && at->first == character) {
        at->second = entry;
        return;
    }
    m_others.insert(at, { character, entry });
    ++m_size;
}

// Handles characters from 128 up, as find() answers the others itself. The pointer leads into
// m_others, so a later insert can invalidate it.
const GlyphEntry* GlyphLookup::find_other(char32_t character) const
{
    auto at = std::lower_bound(m_others.begin(), m_others.end(), character,
                               [](const auto& item, char32_t c) { return item.first < c; });
    return at != m_others.end() && at->first == character ? &at->second : nullptr;
}

support::Result<GlyphAtlas> build_atlas(const Face& face, std::span<const char32_t> characters,
                                        float pixels_per_em, std::uint32_t max_size)
{
    const float scale = face.scale_for(pixels_per_em);
    // A map does not move its elements, so `order` below can hold pointers to them until the
    // pixels are copied.
    std::map<char32_t, GlyphBitmap> bitmaps;
    for (char32_t c : characters)
        bitmaps.insert_or_assign(c, face.rasterise(face.glyph_index(c), scale));
    log::write_to(log::Level::Trace, LOG_TARGET, "Rendered characters done {}", bitmaps.size());

    // One rectangle per glyph with pixels, its id the glyph's place in `order`.
    std::vector<const std::pair<const char32_t, GlyphBitmap>*> order;
    std::vector<stbrp_rect> rects;
    for (const auto& item : bitmaps) {
        const GlyphBitmap& bitmap = item.second;
        if (bitmap.width <= 0 || bitmap.height <= 0)
            continue;
        stbrp_rect rect {};
        rect.id = static_cast<int>(order.size());
        rect.w = bitmap.width + 1;
        rect.h = bitmap.height + 1;
        rects.push_back(rect);
        order.push_back(&item);
    }

    Packing size;
    size.width = std::min(size.width, max_size);
    size.height = std::min(size.height, max_size);
    while (!pack(rects, size.width, size.height)) {
        auto next = grown(size, max_size);
        if (!next)
            return support::make_error(fmt::format(
                "The glyphs of a {} px font do not fit the largest texture, {}x{}", pixels_per_em, max_size,
                max_size));
        size = *next;
        log::write_to(log::Level::Trace, LOG_TARGET, "Font atlas: resizing to {}x{}; {} characters contained: ",
                      size.width, size.height, bitmaps.size());
    }

    GlyphAtlas atlas;
    atlas.width = size.width;
    atlas.height = size.height;
    atlas.pixels.assign(static_cast<std::size_t>(size.width) * size.height * 4, 0);
    // Gives every character an entry first, so that a blank glyph such as a space is found with
    // has_rect false, while a character outside the set yields null.
    for (const auto& item : bitmaps)
        atlas.lookup.insert(item.first, GlyphEntry {});
    const auto w = static_cast<float>(size.width);
    const auto h = static_cast<float>(size.height);
    for (const stbrp_rect& rect : rects) {
        const auto& [character, bitmap] = *order[static_cast<std::size_t>(rect.id)];
        const auto x0 = static_cast<std::size_t>(rect.x);
        const auto y0 = static_cast<std::size_t>(rect.y);
        for (std::size_t j = 0; j < static_cast<std::size_t>(bitmap.height); ++j) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(bitmap.width); ++i) {
                // Four bytes per pixel, row by row: a glyph at x0 = 10, y0 = 2 in an image 128
                // wide starts at (2 * 128 + 10) * 4 = 1064.
                std::uint8_t* pixel = &atlas.pixels[((y0 + j) * size.width + x0 + i) * 4];
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = bitmap.coverage[j * static_cast<std::size_t>(bitmap.width) + i];
            }
        }
        // Replaces the empty entry made above. The right and bottom edges use the bitmap's own
        // size without the spare pixel: 12 wide at x = 10 in 128 gives 10/128 to 22/128.
        atlas.lookup.insert(character, GlyphEntry {
                                           .has_rect = true,
                                           .uv_left = static_cast<float>(rect.x) / w,
                                           .uv_top = static_cast<float>(rect.y) / h,
                                           .uv_right = static_cast<float>(rect.x + bitmap.width) / w,
                                           .uv_bottom = static_cast<float>(rect.y + bitmap.height) / h,
                                       });
    }
    log::write_to(log::Level::Trace, LOG_TARGET, "Rendered font has {} characters in atlas lookup",
                  atlas.lookup.size());
    return atlas;
}

} // namespace zqxp::font
