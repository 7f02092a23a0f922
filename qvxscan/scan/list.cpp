/*
 * Reads a file in blocks of 8192 bytes and collects the leading tokens of its lines. The three
 * load functions differ only in the mode they give read_list, which cuts the blocks into lines and
 * joins a line that spans blocks. ListReader takes one whole line at a time, checks and filters
 * it, and keeps the names and the file offset. The offset may move on only after a line was
 * handled, since an error adds its position within the line to it.
 */
#include "qvxscan/scan/list.h"

#include "qvxscan/scan/guard.h"
#include "qvxscan/scan/path_text.h"
#include "support/regular_file.h"
#include "qvxscan/scan/stop.h"
#include "support/conversion.h"
#include "support/log.h"

#include <array>
#include <cstring>

namespace qvxscan::scan::list {
namespace {

// One code point starting at `text[i]` and the bytes it takes. The text need not be valid:
// a stray byte counts as one code point that is no white space.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

// `i` must lie inside the text. Only the lead byte, the length and the continuation marks are
// tested, so this splits text into characters but does not validate it.
CodePoint decode_at(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    // The lead byte gives the length; 0 marks a continuation byte (0x80 to 0xBF), which cannot
    // start a character.
    std::size_t length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size())
        return { 0xFFFD, 1 };
    // The shifted mask keeps the lead byte's own bits. For C2 A0 the length is 2 and the mask
    // 0x1F, which leaves 2; the loop then makes (2 << 6) | 0x20 = 0xA0, the no-break space.
    char32_t value = length == 1 ? b0 : b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        // A broken sequence uses up one byte only, so white space right behind a broken lead byte
        // is still seen.
        if ((byte(i + k) & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    return { value, length };
}

// The code point that ends at `text[end - 1]`, walking back over continuation bytes.
CodePoint decode_before(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    // `end` must be at least 1. Three steps back are enough, as a character has at most four
    // bytes.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const CodePoint c = decode_at(text, start);
    // The character must end exactly at `end`. For "a" and a stray 0x80 the walk reaches "a",
    // whose length 1 falls short of 2, so the stray byte counts by itself.
    if (start + c.length != end)
        return { 0xFFFD, 1 };
    return c;
}

enum class Lines { All, Deprecated, AllSkippingBad };

class ListReader {
public:
    explicit ListReader(Lines lines) : m_lines(lines) { }

    support::Result<void> line(std::string_view text)
    {
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // The check needs the whole line: a block may end in the middle of a character, which
        // would then look invalid. It also comes before the DEPRECATED filter, so a bad line fails
        // that read even if it lacks the word.
        if (auto valid = support::conversion::validate_utf8(text); !valid) {
            if (m_lines != Lines::AllSkippingBad)
                return std::unexpected(support::invalid_utf8_error(m_offset + valid.error().valid_up_to));
            ++m_skipped;
            return {};
        }
        if (m_lines == Lines::Deprecated && text.find("DEPRECATED") == std::string_view::npos)
            return {};
        // The token is a view into the caller's buffer, which is reused, so it is stored as a
        // string of its own.
        if (const auto name = string_at_line_start(text); !name.empty())
            m_names.emplace_back(name);
        return {};
    }

    void advance(std::size_t bytes) { m_offset += bytes; }
    [[nodiscard]] std::size_t skipped() const { return m_skipped; }
    std::vector<std::string> take() && { return std::move(m_names); }

private:
    Lines m_lines;
    std::size_t m_offset = 0; // of the current line in the file, for the error text
    std::size_t m_skipped = 0; // lines that were not UTF-8, with AllSkippingBad
    std::vector<std::string> m_names;
};

support::Result<std::vector<std::string>> read_list(const std::filesystem::path& path, Lines lines,
                                                    const std::stop_token& stop)
{
    auto file = QVX_TRY(support::RegularFile::open(path));
    ListReader reader(lines);
    std::array<char, 8192> buffer {};
    std::string partial; // the start of a line that the buffer cut
    while (true) {
        QVX_TRY_VOID(unless_stopped(stop));
        const std::size_t n = QVX_TRY(file.read(buffer));
        if (n == 0)
            break;
        std::string_view chunk(buffer.data(), n);
        while (!chunk.empty()) {
            const auto* lf = static_cast<const char*>(std::memchr(chunk.data(), '\n', chunk.size()));
            if (!lf) {
                // No line feed is left in this block. A line longer than a block passes here
                // several times and keeps growing `partial`.
                partial.append(chunk);
                break;
            }
            const std::size_t length = static_cast<std::size_t>(lf - chunk.data());
            if (partial.empty()) {
                QVX_TRY_VOID(reader.line(chunk.substr(0, length)));
            } else {
                partial.append(chunk.substr(0, length));
                QVX_TRY_VOID(reader.line(partial));
                // Adds the part from earlier blocks; the advance below adds the rest and the line
                // feed. With 5 bytes kept and 3 new ones, this is 8 - 3 = 5 and the next 3 + 1,
                // together 9.
                reader.advance(partial.size() - length);
                partial.clear();
            }
            reader.advance(length + 1);
            chunk.remove_prefix(length + 1);
        }
    }
    // The last line need not end in a line feed.
    if (!partial.empty())
        QVX_TRY_VOID(reader.line(partial));
    if (reader.skipped() > 0)
        QVX_WARN("Skipped {} {} of {}: not valid UTF-8 text", reader.skipped(), reader.skipped() == 1 ? "line" : "lines",
                 path_text(path));
    return std::move(reader).take();
}

} // namespace

bool is_white_space(char32_t c)
{
    // 0x09 to 0x0D runs from tab to carriage return.
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
        c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view string_at_line_start(std::string_view line)
{
    std::size_t i = 0;
    // Broken bytes decode to U+FFFD, which is no white space, so they stay part of the token.
    while (i < line.size()) {
        const CodePoint c = decode_at(line, i);
        if (is_white_space(c.value))
            break;
        i += c.length;
    }
    return line.substr(0, i);
}

std::string_view trim_white_space(std::string_view text)
{
    while (!text.empty()) {
        const CodePoint c = decode_at(text, 0);
        if (!is_white_space(c.value))
            break;
        text.remove_prefix(c.length);
    }
    while (!text.empty()) {
        const CodePoint c = decode_before(text, text.size());
        if (!is_white_space(c.value))
            break;
        text.remove_suffix(c.length);
    }
    return text;
}

support::Result<std::vector<std::string>> load_list_file(const std::filesystem::path& path,
                                                         const std::stop_token& stop)
{
    return guarded("Reading a list file", [&] { return read_list(path, Lines::All, stop); });
}

support::Result<std::vector<std::string>> load_own_list_file(const std::filesystem::path& path,
                                                             const std::stop_token& stop)
{
    return guarded("Reading a list file", [&] { return read_list(path, Lines::AllSkippingBad, stop); });
}

support::Result<std::vector<std::string>> load_deprecated_datarefs_txt(const std::filesystem::path& path,
                                                                       const std::stop_token& stop)
{
    return guarded("Reading a list file", [&] { return read_list(path, Lines::Deprecated, stop); });
}

} // namespace qvxscan::scan::list
