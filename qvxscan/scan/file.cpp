// PERF NOTES (bench/scan_bench.cpp). Every candidate holds a "/", so the scan jumps from
// slash to slash with memchr and widens each one to its run; bytes between runs that hold
// no slash are only seen by memchr. The widening classifies sixteen bytes at a time where
// the processor has SSE2, so a long name costs a few steps. A piece is first cut where its
// last run starts, so that every run widened inside the piece ends inside it; only that
// last run is carried into the next piece. The file is read through one buffer small
// enough to stay in cache. Candidates repeat a lot in real binaries: each distinct one is
// kept once, in one arena with a hash index, instead of one string per find. Names share
// long prefixes ("sim/cockpit2/gauges/"), so the sort at the end compares sixteen bytes at
// a time as numbers, each candidate's bytes read once per sixteen of its shared prefix;
// the reads that jump about the arena are fetched ahead.
#include "qvxscan/scan/file.h"

#include "qvxscan/scan/guard.h"
#include "support/regular_file.h"
#include "qvxscan/scan/stop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvxscan::scan::file {
namespace {

constexpr std::size_t MIN_LENGTH = 9;

constexpr std::array<bool, 256> NAME_CHARACTERS = [] {
    std::array<bool, 256> table {};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (unsigned char c : std::string_view("_+-./"))
        table[c] = true;
    return table;
}();

inline bool is_name_character(char c)
{
    return NAME_CHARACTERS[static_cast<unsigned char>(c)];
}

#if defined(__SSE2__)
// A bit for each of the sixteen bytes at `p`, set where the byte is not a name character.
inline unsigned non_name_mask16(const char* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // x - lo <= hi - lo as unsigned bytes: one compare per range.
    const auto in_range = [](__m128i x, char lo, char hi) {
        const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
    };
    // Setting 0x20 folds "A"-"Z" onto "a"-"z" and brings no other byte into that range.
    const __m128i letters = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i digits_and_minus_dot_slash = in_range(v, '-', '9');
    const __m128i plus = _mm_cmpeq_epi8(v, _mm_set1_epi8('+'));
    const __m128i underscore = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
    const __m128i name = _mm_or_si128(_mm_or_si128(letters, digits_and_minus_dot_slash), _mm_or_si128(plus, underscore));
    return ~static_cast<unsigned>(_mm_movemask_epi8(name)) & 0xFFFFu;
}
#endif

// The start of the run that holds data[at]: no earlier than `floor`, which follows a byte
// that ends runs (or is where the bytes start).
inline std::size_t run_start(const char* data, std::size_t floor, std::size_t at)
{
    std::size_t start = at;
#if defined(__SSE2__)
    while (start >= floor + 16) {
        if (const unsigned others = non_name_mask16(data + start - 16))
            return start - 15 + static_cast<std::size_t>(31 - __builtin_clz(others));
        start -= 16;
    }
#endif
    while (start > floor && is_name_character(data[start - 1]))
        --start;
    return start;
}

// The end of the run that holds data[at]; a byte that ends it comes before `size`.
inline std::size_t run_end(const char* data, std::size_t size, std::size_t at)
{
    std::size_t end = at + 1;
#if defined(__SSE2__)
    while (end + 16 <= size) {
        if (const unsigned others = non_name_mask16(data + end))
            return end + static_cast<std::size_t>(__builtin_ctz(others));
        end += 16;
    }
#endif
    while (is_name_character(data[end]))
        ++end;
    return end;
}

// The rules besides holding a "/", which the caller knows or tests.
bool passes_length_start_and_ending(std::string_view run)
{
    if (run.size() < MIN_LENGTH || run.size() > MAX_NAME_LENGTH || run.front() == '/')
        return false;
    const std::string_view ending = run.substr(run.size() - 4);
    return ending != ".obj" && ending != ".png" && ending != ".txt";
}

std::uint64_t load8(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

std::uint64_t hash_bytes(std::string_view bytes)
{
    // Eight bytes at a time, each word folded in with a multiply and a shift that brings the
    // product's high bits down; the last word overlaps the one before it (a candidate has at
    // least nine bytes). A 64-bit finaliser mixes every byte into the low bits the table uses.
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = bytes.size() * K;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        h = (h ^ load8(bytes.data() + i)) * K;
        h ^= h >> 32;
    }
    if (i < bytes.size()) {
        h = (h ^ load8(bytes.data() + bytes.size() - 8)) * K;
        h ^= h >> 32;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

// The eight bytes of a candidate from `depth` as a number that orders like the bytes, zero
// past its end. No read leaves the candidate: one that ends within the eight is read from
// its last eight bytes (it has at least nine) and shifted into place.
std::uint64_t sort_key_at(const char* data, std::size_t length, std::size_t depth)
{
    static_assert(MIN_LENGTH >= 8);
    if (depth + 8 <= length)
        return __builtin_bswap64(load8(data + depth));
    if (depth >= length)
        return 0;
    const std::size_t left = length - depth; // 1 to 7
    return __builtin_bswap64(load8(data + length - 8)) << (8 * (8 - left));
}

// How many candidates ahead the sort and the copy-out fetch bytes.
constexpr std::size_t PREFETCH_AHEAD = 8;

// std::sort in steps that each cost no more than a pass over their range, so that the stop
// token is looked at often even when millions of candidates are sorted: a large range is
// split at its median (std::nth_element leaves every smaller element before it and every
// larger one after), and the halves are sorted the same way, down to ranges small enough
// for one std::sort. False once a stop is requested.
template<typename It, typename Less>
bool sort_unless_stopped(It first, It last, Less less, const std::stop_token& stop)
{
    constexpr std::ptrdiff_t SMALL = std::ptrdiff_t { 1 } << 15;
    if (last - first <= SMALL) {
        std::sort(first, last, less);
        return true;
    }
    std::vector<std::pair<It, It>> ranges { { first, last } };
    while (!ranges.empty()) {
        if (stop.stop_requested())
            return false;
        const auto [begin, end] = ranges.back();
        ranges.pop_back();
        if (end - begin <= SMALL) {
            std::sort(begin, end, less);
            continue;
        }
        const It middle = begin + (end - begin) / 2;
        std::nth_element(begin, middle, end, less);
        ranges.push_back({ middle, end });
        ranges.push_back({ begin, middle });
    }
    return true;
}

} // namespace

std::uint64_t NameScanner::slot_value(std::uint64_t hash, std::size_t index)
{
    return (hash & 0xFFFFFFFF00000000ull) | (index + 1);
}

void NameScanner::grow_slots()
{
    std::vector<std::uint64_t> slots(m_slots.empty() ? 4096 : m_slots.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::size_t slot = m_entries[i].hash & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = slot_value(m_entries[i].hash, i);
    }
    m_slots = std::move(slots);
}

void NameScanner::consider(std::string_view run)
{
    if (!passes_length_start_and_ending(run))
        return;
    if (2 * (m_entries.size() + 1) > m_slots.size())
        grow_slots();
    const std::uint64_t hash = hash_bytes(run);
    const std::uint64_t high = hash & 0xFFFFFFFF00000000ull;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    while (const std::uint64_t value = m_slots[slot]) {
        if ((value & 0xFFFFFFFF00000000ull) == high) {
            const Entry& entry = m_entries[(value & 0xFFFFFFFFull) - 1];
            if (entry.length == run.size() && std::memcmp(m_arena.data() + entry.offset, run.data(), run.size()) == 0)
                return; // seen before
        }
        slot = (slot + 1) & mask;
    }
    m_slots[slot] = slot_value(hash, m_entries.size());
    m_entries.push_back({ hash, m_arena.size(), run.size() });
    m_arena.append(run);
}

void NameScanner::feed(std::string_view bytes)
{
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = 0;

    if (!m_open_run.empty()) {
        while (pos < size && is_name_character(data[pos]))
            ++pos;
        if (m_open_run.size() <= MAX_NAME_LENGTH)
            m_open_run.append(data, std::min(pos, MAX_NAME_LENGTH + 1 - m_open_run.size()));
        if (pos == size)
            return; // still open
        if (m_open_run.find('/') != std::string::npos)
            consider(m_open_run);
        m_open_run.clear();
        ++pos; // the byte that ended it
    }

    // The run that reaches the end of this piece, if any, is carried.
    std::size_t tail = size;
    while (tail > pos && is_name_character(data[tail - 1]))
        --tail;

    // In [pos, tail) every run ends at a byte before `tail`, and the byte before `pos` (if
    // any) ended the previous run, so widening needs no bounds checks beyond `pos`.
    while (pos < tail) {
        const auto* slash = static_cast<const char*>(std::memchr(data + pos, '/', tail - pos));
        if (!slash)
            break;
        const std::size_t at = static_cast<std::size_t>(slash - data);
        const std::size_t start = run_start(data, pos, at);
        const std::size_t end = run_end(data, size, at);
        consider(std::string_view(data + start, end - start));
        pos = end + 1;
    }

    if (tail < size)
        m_open_run.assign(data + tail, std::min(size - tail, MAX_NAME_LENGTH + 1));
}

std::vector<std::string> NameScanner::finish() &&
{
    return *std::move(*this).finish(std::stop_token {}); // cannot stop
}

support::Result<std::vector<std::string>> NameScanner::finish(const std::stop_token& stop) &&
{
    // Sorted sixteen bytes at a time: a group of candidates that share their first `depth`
    // bytes is sorted by the next sixteen as one number (zero bytes past a candidate's end,
    // which no candidate holds, so a proper prefix sorts first), and each run of equal
    // numbers in it is sorted again from `depth + 16`. The candidates are distinct, so two
    // of them that tie go on past the sixteen bytes. An explicit stack: a long shared prefix
    // must not mean deep recursion.
    struct Sorted {
        unsigned __int128 key;
        const char* data;
        std::size_t length;
    };
    std::vector<Sorted> order;
    order.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        order.push_back({ 0, m_arena.data() + entry.offset, entry.length });

    struct Group {
        std::size_t begin, end, depth;
    };
    std::vector<Group> groups { { 0, order.size(), 0 } };
    while (!groups.empty()) {
        QVX_TRY_VOID(unless_stopped(stop));
        const Group group = groups.back();
        groups.pop_back();
        // Past the first level the candidates' bytes are read in sorted order, which jumps
        // about the arena: each is fetched ahead so that the misses overlap.
        for (std::size_t i = group.begin; i < group.end; ++i) {
            if (i + PREFETCH_AHEAD < group.end) {
                const Sorted& ahead = order[i + PREFETCH_AHEAD];
                __builtin_prefetch(ahead.data + std::min(group.depth, ahead.length - 1));
            }
            Sorted& s = order[i];
            s.key = (static_cast<unsigned __int128>(sort_key_at(s.data, s.length, group.depth)) << 64)
                | sort_key_at(s.data, s.length, group.depth + 8);
        }
        const auto first = order.begin() + static_cast<std::ptrdiff_t>(group.begin);
        const auto last = order.begin() + static_cast<std::ptrdiff_t>(group.end);
        if (!sort_unless_stopped(first, last, [](const Sorted& a, const Sorted& b) { return a.key < b.key; }, stop))
            return std::unexpected(stopped_error());
        for (std::size_t i = group.begin; i < group.end;) {
            std::size_t j = i + 1;
            while (j < group.end && order[j].key == order[i].key)
                ++j;
            if (j - i > 1)
                groups.push_back({ i, j, group.depth + 16 });
            i = j;
        }
    }

    QVX_TRY_VOID(unless_stopped(stop));
    std::vector<std::string> names;
    names.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + PREFETCH_AHEAD < order.size())
            __builtin_prefetch(order[i + PREFETCH_AHEAD].data);
        names.emplace_back(order[i].data, order[i].length);
    }
    return names;
}

std::vector<std::string> scan_bytes_for_dataref_strings(std::string_view bytes)
{
    NameScanner scanner;
    scanner.feed(bytes);
    return std::move(scanner).finish();
}

support::Result<std::vector<std::string>> scan_bytes_for_dataref_strings(std::string_view bytes,
                                                                         const std::stop_token& stop)
{
    NameScanner scanner;
    for (std::size_t at = 0; at < bytes.size(); at += PIECE_SIZE) {
        QVX_TRY_VOID(unless_stopped(stop));
        scanner.feed(bytes.substr(at, PIECE_SIZE));
    }
    return std::move(scanner).finish(stop);
}

support::Result<void> feed_file(support::RegularFile& file, NameScanner& scanner, const std::stop_token& stop)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(PIECE_SIZE);
    while (true) {
        QVX_TRY_VOID(unless_stopped(stop));
        const std::size_t n = QVX_TRY(file.read(std::span(buffer.get(), PIECE_SIZE)));
        if (n == 0)
            return {};
        scanner.feed(std::string_view(buffer.get(), n));
    }
}

support::Result<std::vector<std::string>> scan_file_for_dataref_strings(const std::filesystem::path& path,
                                                                        const std::stop_token& stop)
{
    return guarded("Scanning a file", [&]() -> support::Result<std::vector<std::string>> {
        auto file = QVX_TRY(support::RegularFile::open(path));
        NameScanner scanner;
        QVX_TRY_VOID(feed_file(file, scanner, stop));
        return std::move(scanner).finish(stop);
    });
}

} // namespace qvxscan::scan::file
