// Wraps PCRE2's 8-bit library, whose code unit width has to be defined before pcre2.h is included.
// compile() builds the code and a match block, find() runs one match and turns its offsets into
// views, and find_all() repeats find() along the subject. Each find() overwrites the Pattern's one
// match block although it is const, so two threads must not share a Pattern at the same time. The
// returned views point into the subject, which has to outlive them.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "qvxscan/scan/pattern.h"

#include <pcre2.h>

#include <fmt/format.h>

#include <array>

namespace qvxscan::scan {
namespace {

std::string error_text(int code)
{
    // A negative result means an unknown code or a text too long for the buffer; the number is
    // then reported instead.
    std::array<PCRE2_UCHAR, 256> buffer {};
    if (pcre2_get_error_message(code, buffer.data(), buffer.size()) < 0)
        return fmt::format("PCRE2 error {}", code);
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

} // namespace

void Pattern::CodeDeleter::operator()(pcre2_code* code) const
{
    pcre2_code_free(code);
}

void Pattern::MatchDataDeleter::operator()(pcre2_match_data* data) const
{
    pcre2_match_data_free(data);
}

support::Result<Pattern> Pattern::compile(std::string_view pattern, Lines lines)
{
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!context)
        return support::make_error("Out of memory compiling a pattern");
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    std::uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (lines == Lines::Each)
        options |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE offset = 0;
    Pattern out;
    out.m_code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                   &offset, context.get()));
    if (!out.m_code)
        return support::make_error(fmt::format("Invalid pattern {} at {}: {}", pattern, offset, error_text(error)));
    // Sized from the pattern, the block has room for every group, so a match cannot return 0,
    // PCRE2's sign for too little room.
    out.m_match.reset(pcre2_match_data_create_from_pattern(out.m_code.get(), nullptr));
    if (!out.m_match)
        return support::make_error("Out of memory compiling a pattern");
    return out;
}

support::Result<std::optional<Pattern::Groups>> Pattern::find(std::string_view subject, std::size_t start) const
{
    const int rc = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                               PCRE2_NO_UTF_CHECK, m_match.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc < 0)
        return support::make_error("Matching failed: " + error_text(rc));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_match.get());
    std::uint32_t count = 0;
    pcre2_pattern_info(m_code.get(), PCRE2_INFO_CAPTURECOUNT, &count);
    Groups groups(count + 1);
    // `rc` is one more than the highest group that was set. For "(a)|(b)" on "a" it is 2, so group
    // 2 is not visited and stays empty; on "b" it is 3 and group 1 is PCRE2_UNSET.
    for (std::uint32_t i = 0; i <= count && i < static_cast<std::uint32_t>(rc); ++i) {
        if (ovector[2 * i] != PCRE2_UNSET)
            groups[i] = subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
    }
    return groups;
}

support::Result<std::vector<Pattern::Groups>> Pattern::find_all(std::string_view subject) const
{
    std::vector<Groups> matches;
    std::size_t start = 0;
    // The end itself is a valid start, as an empty match can lie there.
    while (start <= subject.size()) {
        // The whole subject is passed with an offset, not a cut-off rest, so "^" and look-behind
        // still see what comes before.
        auto found = QVX_TRY(find(subject, start));
        if (!found)
            break;
        const std::string_view whole = *(*found)[0];
        const std::size_t end = static_cast<std::size_t>(whole.data() - subject.data()) + whole.size();
        matches.push_back(std::move(*found));
        if (whole.empty()) {
            // An empty match: go on after the character that follows it.
            std::size_t next = end + 1;
            // PCRE2_NO_UTF_CHECK requires a start on a character boundary. After an empty match
            // before the two bytes C3 A9, `next` goes from 1 to 2.
            while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80)
                ++next;
            start = next;
        } else {
            start = end;
        }
    }
    return matches;
}

} // namespace qvxscan::scan
