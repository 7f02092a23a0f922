#include "zqxp/font/font.h"

#include "support/log.h"
#include "xplm-zq/xplm/graphics.h"
#include "zqgeometry/ucstring.h"
#include "zqxp/gl_loader.h"

#include <GL/glext.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

namespace zqxp::font {
namespace {

namespace log = support::log;

// The font's lines carry its module's target, the same from the atlas code beside it.
constexpr std::string_view LOG_TARGET = "zqxp::font::font";

using zqgeometry::geometry::RectGeneric;
using zqgeometry::geometry::SizeGeneric;

// Accented capitals and lower case for Spanish, the punctuation and symbols the windows
// show, then letters and digits. Some appear twice; each is rasterised once.
constexpr char32_t CHARACTERS[] = {
    U'\u00E1', U'\u00E9', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00C1', U'\u00C9', U'\u00CD', U'\u00D3', U'\u00DA',
    U' ', U'(', U')', U'/', U'%', U'\u2022', U'\u00B0', U',', U'.', U'|', U'\n', U' ', U';', U':', U'*', U'-',
    U'+', U'=', U'_', U'!', U'@', U'#', U'$', U'%', U'^', U'&', U'*', U'\u00D7', U'(', U')', U'_', U'+', U'{',
    U'}', U'[', U']', U'\'', U'"', U'<', U'>', U'?', U'`', U'~', U'\\', U'\u00A9', U'\u2026', U'\u2190',
    U'\u2191', U'\u2192', U'\u2193', U'\u2194', U'\u2195', U'\u03BC', U'\u23F5', U'\u23F9', U'\u21BB',
    U'\u23FB', U'\u23FC', U'\u23FD', U'\u2B58', U'\u2517', U'\u2523', U'\u25A1', U'\u2068', U'\u2069',
    U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o', U'p', U'q', U'r',
    U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J',
    U'K', U'L', U'M', U'N', U'O', U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'0', U'1',
    U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9',
};

constexpr char32_t WHITE_SQUARE = U'\u25A1';

// Laid out as an empty box: a line feed, and control characters, which no face draws.
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The largest texture when the driver cannot say: every GPU since 2008 handles this much.
constexpr std::uint32_t FALLBACK_MAX_TEXTURE_SIZE = 2048;

std::uint32_t max_texture_size()
{
    GLint size = 0;
    if (gl_loader::gl().glGetIntegerv)
        gl_loader::gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    if (size <= 0) {
        log::write_to(log::Level::Warn, LOG_TARGET, "OpenGL did not report GL_MAX_TEXTURE_SIZE; assuming {}",
                      FALLBACK_MAX_TEXTURE_SIZE);
        return FALLBACK_MAX_TEXTURE_SIZE;
    }
    return static_cast<std::uint32_t>(size);
}

// How many different characters the set holds.
constexpr std::size_t DISTINCT_COUNT = [] {
    std::array<char32_t, std::size(CHARACTERS)> all {};
    std::copy(std::begin(CHARACTERS), std::end(CHARACTERS), all.begin());
    std::sort(all.begin(), all.end());
    return static_cast<std::size_t>(std::unique(all.begin(), all.end()) - all.begin());
}();
static_assert(DISTINCT_COUNT == 130);

// A character's place among the set's distinct characters (sorted), which indexes the
// kerning memo; -1 outside the set.
int set_index(char32_t c)
{
    static const std::vector<char32_t> distinct = [] {
        std::vector<char32_t> v(std::begin(CHARACTERS), std::end(CHARACTERS));
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }();
    auto at = std::lower_bound(distinct.begin(), distinct.end(), c);
    return at != distinct.end() && *at == c ? static_cast<int>(at - distinct.begin()) : -1;
}

// Kerning between two characters of the set, in font units, remembered per pair: it does not
// depend on the size, and the face's GPOS lookup is by far the dearest step of a layout.
// Every font uses the embedded face, so one memo serves them all. Entries are written at most
// once with the value the face gives, relaxed atomics keep a second reader thread sound.
class KerningMemo {
public:
    static constexpr std::int32_t UNKNOWN = std::numeric_limits<std::int32_t>::min();
    KerningMemo()
    {
        for (auto& entry : m_entries)
            entry.store(UNKNOWN, std::memory_order_relaxed);
    }
    template<typename Compute>
    __attribute__((always_inline)) int get(int left, int right, Compute&& compute)
    {
        auto& entry = m_entries[static_cast<std::size_t>(left) * DISTINCT_COUNT + static_cast<std::size_t>(right)];
        std::int32_t value = entry.load(std::memory_order_relaxed);
        if (value == UNKNOWN) [[unlikely]] {
            value = compute();
            entry.store(value, std::memory_order_relaxed);
        }
        return value;
    }
    // The remembered value, or UNKNOWN.
    [[nodiscard]] __attribute__((always_inline)) int peek(int left, int right) const
    {
        return m_entries[static_cast<std::size_t>(left) * DISTINCT_COUNT + static_cast<std::size_t>(right)].load(
            std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<std::int32_t>, DISTINCT_COUNT * DISTINCT_COUNT> m_entries;
};

KerningMemo KERNING_MEMO;

// At most this much of the text goes into a warning: enough to tell where the character came
// from, never a whole pasted clipboard.
constexpr std::size_t WARNED_TEXT_BYTES = 80;

std::string_view text_excerpt(std::string_view text, bool& cut)
{
    cut = text.size() > WARNED_TEXT_BYTES;
    if (!cut)
        return text;
    std::size_t end = WARNED_TEXT_BYTES;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end; // back to the start of a UTF-8 sequence
    return text.substr(0, end);
}

// Out of the layout loop: a character the atlas lacks is rare.
[[gnu::noinline, gnu::cold]] void warn_not_in_atlas(char32_t c, std::string_view text, detail::WarnedCharacters& warned)
{
    if (!warned.first_time(c))
        return;
    bool cut = false;
    const std::string_view excerpt = text_excerpt(text, cut);
    log::write_to(log::Level::Warn, LOG_TARGET,
                  "Character not found in atlas: U+{:x} while rendering string {}{} (logged once per character "
                  "and font)",
                  static_cast<std::uint32_t>(c), excerpt, cut ? "\u2026" : "");
}

[[gnu::noinline, gnu::cold]] void warn_nothing_to_draw(char32_t c, detail::WarnedCharacters& warned)
{
    if (warned.first_time(c))
        log::write_to(log::Level::Warn, LOG_TARGET, "Could not find a character to render for U+{:x}",
                      static_cast<std::uint32_t>(c));
}

} // namespace

std::span<const char32_t> font_characters() { return CHARACTERS; }

ZQXPFont::ZQXPFont(Face face, float px, float scale)
    : m_face(std::move(face))
    , m_px(px)
    , m_scale(scale)
{
    cache_metrics();
}

support::Result<ZQXPFont> ZQXPFont::create(float px, float scale)
{
    auto face = QVX_TRY(Face::embedded());
    return ZQXPFont(std::move(face), px, scale);
}

ZQXPFont::Metrics ZQXPFont::measure_glyph(char32_t c) const
{
    Metrics m;
    m.glyph = m_face.glyph_index(c);
    m.set_index = set_index(c);
    m.advance = static_cast<float>(m_face.advance(m.glyph)) * m_device_scale;
    const GlyphBox box = m_face.box(m.glyph, m_device_scale);
    m.x0 = static_cast<float>(box.x0);
    m.y0 = static_cast<float>(box.y0);
    m.width = static_cast<float>(box.width());
    m.height = static_cast<float>(box.height());
    return m;
}

void ZQXPFont::cache_metrics()
{
    m_device_scale = m_face.scale_for(m_px * m_scale);
    m_other_metrics.clear();
    for (char32_t c = 0; c < m_ascii_metrics.size(); ++c)
        m_ascii_metrics[c] = measure_glyph(c);
    for (char32_t c : CHARACTERS) {
        if (c < m_ascii_metrics.size())
            continue;
        auto at = std::lower_bound(m_other_metrics.begin(), m_other_metrics.end(), c,
                                   [](const auto& item, char32_t key) { return item.first < key; });
        if (at == m_other_metrics.end() || at->first != c)
            m_other_metrics.insert(at, { c, measure_glyph(c) });
    }
}

inline const ZQXPFont::Metrics& ZQXPFont::metrics_of(char32_t c, Metrics& scratch) const
{
    if (c < m_ascii_metrics.size()) [[likely]]
        return m_ascii_metrics[c];
    auto at = std::lower_bound(m_other_metrics.begin(), m_other_metrics.end(), c,
                               [](const auto& item, char32_t key) { return item.first < key; });
    if (at != m_other_metrics.end() && at->first == c)
        return at->second;
    scratch = measure_glyph(c);
    return scratch;
}

inline int ZQXPFont::kerning(int left_glyph, int left_set_index, const Metrics& right) const
{
    auto compute = [&] { return m_face.kerning(left_glyph, right.glyph); };
    if (left_set_index < 0 || right.set_index < 0) [[unlikely]]
        return compute();
    return KERNING_MEMO.get(left_set_index, right.set_index, compute);
}

// Printable ASCII of the set whose kerning is remembered and which on_char takes without a
// call (most of what is drawn), from state.pos on. A function of its own, and without calls,
// so that its running floats stay in registers: any call left in the layout loop sends them
// all to the stack and every glyph then waits on reloading them.
template<typename OnChar>
[[gnu::noinline]] void ZQXPFont::lay_out_plain_run(std::string_view text, LayoutState& state, OnChar& on_char) const
{
    const float k = m_device_scale;
    const float to_ui = 1.0f / m_scale;
    const float baseline = state.baseline;
    float pen = state.pen;
    int previous_set_index = state.previous_set_index;
    int previous_glyph = state.previous_glyph;
    std::size_t pos = state.pos;
    OnChar sink = on_char;
    while (pos < text.size()) {
        const char32_t c = static_cast<unsigned char>(text[pos]);
        if (c < 0x20 || c >= 0x7F) [[unlikely]]
            break;
        const Metrics& m = m_ascii_metrics[c];
        const auto plain = sink.plain(c);
        if (m.set_index < 0 || !plain) [[unlikely]]
            break;
        float kerned = pen;
        if (previous_set_index != -2) {
            if (previous_set_index < 0) [[unlikely]]
                break;
            const int kern = KERNING_MEMO.peek(previous_set_index, m.set_index);
            if (kern == KerningMemo::UNKNOWN) [[unlikely]]
                break;
            kerned += static_cast<float>(kern) * k;
        }
        ++pos;
        const float left = kerned + m.x0;
        const float top = baseline - m.y0;
        sink.plain_char(plain, left * to_ui, (top - m.height) * to_ui, (left + m.width) * to_ui, top * to_ui);
        pen = kerned + m.advance;
        previous_glyph = m.glyph;
        previous_set_index = m.set_index;
    }
    on_char = sink;
    state.pen = pen;
    state.previous_set_index = previous_set_index;
    state.previous_glyph = previous_glyph;
    state.pos = pos;
}

template<typename OnChar>
__attribute__((always_inline)) inline int ZQXPFont::lay_out(std::string_view text, OnChar& on_char) const
{
    const LineMetrics& line = m_face.metrics();
    const float k = m_device_scale;
    const float to_ui = 1.0f / m_scale;
    int lines = 1;
    // Kerning needs only the glyph and set index of the previous glyph; none: set index -2.
    LayoutState state { .pen = 0, .baseline = -static_cast<float>(line.ascent) * k };
    Metrics scratch;
    for (;;) {
        lay_out_plain_run(text, state, on_char);
        if (state.pos >= text.size())
            break;
        // Any other character, one at a time.
        char32_t c = static_cast<unsigned char>(text[state.pos]);
        if (c < 0x80) {
            ++state.pos;
        } else {
            const auto decoded = zqgeometry::ucstring::decode_at(text, state.pos);
            state.pos += decoded.length;
            c = decoded.value;
        }
        if (is_control(c)) {
            on_char(c, state.pen * to_ui, state.baseline * to_ui, state.pen * to_ui, state.baseline * to_ui);
            state.previous_set_index = -2;
            if (c == U'\n') {
                ++lines;
                state.pen = 0;
                state.baseline -= static_cast<float>(line.line_advance()) * k;
            }
            continue;
        }
        const Metrics& m = metrics_of(c, scratch);
        if (state.previous_set_index != -2)
            state.pen += static_cast<float>(kerning(state.previous_glyph, state.previous_set_index, m)) * k;
        const float left = state.pen + m.x0;
        const float top = state.baseline - m.y0;
        on_char(c, left * to_ui, (top - m.height) * to_ui, (left + m.width) * to_ui, top * to_ui);
        state.pen += m.advance;
        state.previous_glyph = m.glyph;
        state.previous_set_index = m.set_index;
    }
    return lines;
}

float ZQXPFont::block_height(int lines) const
{
    const LineMetrics& line = m_face.metrics();
    const float k = m_px / static_cast<float>(line.units_per_em);
    return static_cast<float>(line.ascent - line.descent + (lines - 1) * line.line_advance()) * k;
}

float ZQXPFont::single_line_height() const { return block_height(1); }

support::Result<void> ZQXPFont::build_with_scale_factor(float scale)
{
    QVX_TRY_VOID(build_atlas(scale, max_texture_size()));
    upload_atlas();
    return {};
}

bool detail::WarnedCharacters::first_time(char32_t c)
{
    std::lock_guard lock(mutex);
    auto at = std::lower_bound(characters.begin(), characters.end(), c);
    if (at != characters.end() && *at == c)
        return false;
    characters.insert(at, c);
    return true;
}

support::Result<void> ZQXPFont::build_atlas(float scale, std::uint32_t max_size)
{
    // A new build: a character still missing from it is worth one line again.
    m_warned = std::make_shared<detail::WarnedCharacters>();
    if (scale != m_scale) {
        m_scale = scale;
        cache_metrics();
    }
    m_atlas = QVX_TRY(zqxp::font::build_atlas(m_face, CHARACTERS, m_px * m_scale, max_size));
    return {};
}

void ZQXPFont::upload_atlas()
{
    namespace graphics = xplm_zq::xplm::graphics;
    const auto& g = gl_loader::gl();
    auto texture = std::make_shared<const gl_objects::Texture>(gl_objects::Texture::generate());
    graphics::bind_texture_2d(texture->id(), 0);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(m_atlas.width),
                   static_cast<GLsizei>(m_atlas.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, m_atlas.pixels.data());
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_texture = std::move(texture);
}

namespace {

// The running state of a render, held by value so that, once the layout is inlined, it lives
// in registers: captured references to floats would have to be reloaded after every store of
// a vertex, which might alias them.
struct QuadWriter {
    TextVertex* next;
    float* caret;
    const GlyphLookup* lookup;
    const GlyphEntry* square;
    std::string_view text;
    detail::WarnedCharacters* warned;
    float least_left = std::numeric_limits<float>::infinity();
    float greatest_right = -std::numeric_limits<float>::infinity();
    float previous_right = 0;
    bool first = true;

    // The character's entry when it draws without a warning (a call the plain run avoids),
    // else none.
    [[nodiscard]] __attribute__((always_inline)) const GlyphEntry* plain(char32_t c) const
    {
        const GlyphEntry* entry = lookup->find(c);
        return entry && (entry->has_rect || c == U' ') ? entry : nullptr;
    }

    __attribute__((always_inline)) void next_caret(float left, float right)
    {
        least_left = std::min(least_left, left);
        greatest_right = std::max(greatest_right, right);
        if (!first)
            *caret++ = (previous_right + left) * 0.5f;
        first = false;
        previous_right = right;
    }

    // The glyph's two triangles: (left, top), (right, top), (left, bottom), then (right, top),
    // (right, bottom), (left, bottom), z 0. Composed in SSE registers and stored 16 bytes at
    // a time: the 30 floats stored one by one cost more than all the layout's arithmetic.
    __attribute__((always_inline)) void quad(const GlyphEntry& e, float left, float bottom, float right, float top)
    {
#if defined(__SSE__)
        const __m128 p = _mm_setr_ps(left, top, right, bottom);
        const __m128 u = _mm_setr_ps(e.uv_left, e.uv_top, e.uv_right, e.uv_bottom);
        const __m128 zero = _mm_setzero_ps();
        const __m128 zero_ul_zero_vt = _mm_unpacklo_ps(zero, u);
        const __m128 zero_ur_zero_vb = _mm_unpackhi_ps(zero, u);
        const __m128 zero_r_vt_b = _mm_unpackhi_ps(zero_ul_zero_vt, p);
        const __m128 l_zero_t_zero = _mm_unpacklo_ps(p, zero);
        const __m128 r_zero_b_zero = _mm_unpackhi_ps(p, zero);
        const __m128 ur_r_vb_b = _mm_unpackhi_ps(u, p);
        const __m128 vb_vb_l_l = _mm_shuffle_ps(u, p, _MM_SHUFFLE(0, 0, 3, 3));
        float* out = &next->x;
        _mm_storeu_ps(out + 0, _mm_shuffle_ps(p, zero_ul_zero_vt, _MM_SHUFFLE(1, 0, 1, 0)));   // L T 0 uL
        _mm_storeu_ps(out + 4, _mm_shuffle_ps(zero_r_vt_b, l_zero_t_zero, _MM_SHUFFLE(1, 2, 1, 2))); // vT R T 0
        _mm_storeu_ps(out + 8, _mm_shuffle_ps(u, p, _MM_SHUFFLE(3, 0, 1, 2)));                 // uR vT L B
        _mm_storeu_ps(out + 12, _mm_shuffle_ps(zero_ul_zero_vt, ur_r_vb_b, _MM_SHUFFLE(1, 2, 1, 0))); // 0 uL vB R
        _mm_storeu_ps(out + 16, _mm_shuffle_ps(l_zero_t_zero, u, _MM_SHUFFLE(1, 2, 1, 2)));    // T 0 uR vT
        _mm_storeu_ps(out + 20, _mm_shuffle_ps(p, zero_ur_zero_vb, _MM_SHUFFLE(1, 0, 3, 2)));  // R B 0 uR
        _mm_storeu_ps(out + 24, _mm_shuffle_ps(vb_vb_l_l, r_zero_b_zero, _MM_SHUFFLE(1, 2, 2, 0))); // vB L B 0
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 28), _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 0, 3, 0))); // uL vB
#else
        next[0] = { left, top, 0.0f, e.uv_left, e.uv_top };
        next[1] = { right, top, 0.0f, e.uv_right, e.uv_top };
        next[2] = { left, bottom, 0.0f, e.uv_left, e.uv_bottom };
        next[3] = { right, top, 0.0f, e.uv_right, e.uv_top };
        next[4] = { right, bottom, 0.0f, e.uv_right, e.uv_bottom };
        next[5] = { left, bottom, 0.0f, e.uv_left, e.uv_bottom };
#endif
        next += 6;
    }

    __attribute__((always_inline)) void plain_char(const GlyphEntry* entry, float left, float bottom, float right,
                                                   float top)
    {
        next_caret(left, right);
        if (entry->has_rect)
            quad(*entry, left, bottom, right, top);
    }

    __attribute__((always_inline)) void operator()(char32_t c, float left, float bottom, float right, float top)
    {
        next_caret(left, right);
        if (is_control(c))
            return;
        const GlyphEntry* entry = lookup->find(c);
        if (!entry) [[unlikely]] {
            warn_not_in_atlas(c, text, *warned);
            entry = square;
        }
        if (entry && entry->has_rect)
            quad(*entry, left, bottom, right, top);
        else if (c != U' ') {
            warn_nothing_to_draw(c, *warned);
        }
    }
};

struct Extent {
    float least_left = std::numeric_limits<float>::infinity();
    float greatest_right = -std::numeric_limits<float>::infinity();

    [[nodiscard]] static bool plain(char32_t) { return true; }
    __attribute__((always_inline)) void plain_char(bool, float left, float, float right, float)
    {
        least_left = std::min(least_left, left);
        greatest_right = std::max(greatest_right, right);
    }
    __attribute__((always_inline)) void operator()(char32_t, float left, float, float right, float)
    {
        least_left = std::min(least_left, left);
        greatest_right = std::max(greatest_right, right);
    }
};

} // namespace

RenderedText ZQXPFont::render_string_internal(std::string_view text) const
{
    RenderedText out;
    // Room for every character (a byte is at most one) written through a pointer, then cut
    // to what was drawn: cheaper per glyph than growing the lists element by element.
    out.vertices.resize(6 * text.size());
    out.carets.resize(text.size() + 1);
    QuadWriter writer { .next = out.vertices.data(),
                        .caret = out.carets.data(),
                        .lookup = &m_atlas.lookup,
                        .square = m_atlas.lookup.find(WHITE_SQUARE),
                        .text = text,
                        .warned = m_warned.get() };
    *writer.caret++ = 0.0f;
    const int lines = lay_out(text, writer);
    if (!writer.first) {
        *writer.caret++ = writer.previous_right;
    } else {
        writer.least_left = writer.greatest_right = 0;
    }
    out.vertices.resize(static_cast<std::size_t>(writer.next - out.vertices.data()));
    out.carets.resize(static_cast<std::size_t>(writer.caret - out.carets.data()));
    const LineMetrics& line = m_face.metrics();
    const float k = m_px / static_cast<float>(line.units_per_em);
    out.bounds = RectGeneric<float> {
        .left = writer.least_left,
        .top = static_cast<float>(line.ascent) * k,
        .right = writer.greatest_right,
        .bottom = static_cast<float>(line.descent - (lines - 1) * line.line_advance()) * k,
    };
    return out;
}

ZQXPFontString ZQXPFont::render_string(std::string_view text) const
{
    RenderedText r = render_string_internal(text);
    return ZQXPFontString::create(m_texture, r.vertices, std::move(r.carets), r.bounds);
}

void ZQXPFont::render_string_update(std::string_view text, ZQXPFontString& target) const
{
    RenderedText r = render_string_internal(text);
    target.update(m_texture, r.vertices, std::move(r.carets), r.bounds);
}

ZQXPFontString ZQXPFont::render_default() const
{
    ZQXPFontString string;
    string.update_with_size(m_texture, {}, { 0.0f }, 0.0f, single_line_height());
    return string;
}

SizeGeneric<float> ZQXPFont::measure_string(std::string_view text) const
{
    Extent extent;
    const int lines = lay_out(text, extent);
    const float width = extent.least_left <= extent.greatest_right ? extent.greatest_right - extent.least_left : 0.0f;
    return { .width = width, .height = block_height(lines) };
}

} // namespace zqxp::font
