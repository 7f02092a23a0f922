#include "qvxscan/scan/file.h"
#include "qvxscan/tests/scan_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using qvxscan::scan::file::NameScanner;
using qvxscan::scan::file::scan_bytes_for_dataref_strings;
using qvxscan::scan::file::scan_file_for_dataref_strings;
using qvxscan::testing::write_file;
using Names = std::vector<std::string>;
using namespace std::string_literals;

namespace {

// The rule, written as plainly as it reads: one walk over the bytes.
Names byte_walk(std::string_view bytes)
{
    const auto is_name = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '+' ||
            c == '-' || c == '.' || c == '/';
    };
    Names found;
    std::optional<std::size_t> start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (is_name(static_cast<unsigned char>(bytes[i]))) {
            if (!start)
                start = i;
            continue;
        }
        if (start) {
            const std::string_view run = bytes.substr(*start, i - *start);
            const std::string_view end = run.size() >= 4 ? run.substr(run.size() - 4) : run;
            if (run.size() >= 9 && run.size() <= 1024 && run[0] != '/' && run.find('/') != std::string_view::npos &&
                end != ".obj" && end != ".png" && end != ".txt")
                found.emplace_back(run);
            start.reset();
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace

TEST(BinaryScan, Boundaries)
{
    struct Case {
        const char* name;
        std::string bytes;
        Names found;
    };
    const std::string thousand = [] {
        std::string s;
        for (int i = 0; i < 1000; ++i)
            s += "sim/a/b/c\n";
        return s;
    }();
    const Case cases[] = {
        { "between NUL bytes", "\0sim/cockpit2/gauges/airspeed\0"s, { "sim/cockpit2/gauges/airspeed" } },
        { "at the very end", "\0sim/cockpit2/gauges/airspeed"s, {} },
        { "one NUL after the end", "\0sim/cockpit2/gauges/airspeed\0"s, { "sim/cockpit2/gauges/airspeed" } },
        { "9 bytes", " abcd/efgh ", { "abcd/efgh" } },
        { "8 bytes", " abc/efgh ", {} },
        { "9 bytes, slash last", " abcdefgh/ ", { "abcdefgh/" } },
        { "leading slash", " /usr/lib/x86_64 ", {} },
        { "no slash", " abcdefghijklmnop ", {} },
        { "endings", " a/b/c/d.png a/b/c/d.obj a/b/c/d.txt a/b/c/d.PNG a/b/c/d.Obj a/b/c/d.TXT a/b/c/d.jpg ",
          { "a/b/c/d.Obj", "a/b/c/d.PNG", "a/b/c/d.TXT", "a/b/c/d.jpg" } },
        { "plus, minus and dot", " sim/a+b-c.d/e ", { "sim/a+b-c.d/e" } },
        { "split by blank, colon, high byte", "\1sim/aaaa/b x sim/bbbb/c:sim/cccc/d\x80sim/dddd/e\1",
          { "sim/aaaa/b", "sim/bbbb/c", "sim/cccc/d", "sim/dddd/e" } },
        { "once, upper case first", thousand + "Sim/a/b/c ", { "Sim/a/b/c", "sim/a/b/c" } },
        { "empty", "", {} },
        { "a slash alone between runs", "abcdefgh / abcdefgh ", {} },
        { "1,024 bytes", " a/" + std::string(1022, 'b') + " ", { "a/" + std::string(1022, 'b') } },
        { "1,025 bytes", " a/" + std::string(1023, 'b') + " ", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scan_bytes_for_dataref_strings(c.bytes), c.found);
        EXPECT_EQ(byte_walk(c.bytes), c.found);
    }
}

// The slash-jumping scan, fed in pieces of any size, finds what the plain walk finds.
TEST(BinaryScan, MatchesAByteWalkOnRandomInput)
{
    std::mt19937 random(11);
    // Bytes weighted towards name characters and slashes, so that runs are long and varied.
    const std::string alphabet = "abcXYZ019_+-./////\0 :\x80\xff"s;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    const std::string_view endings[] = { ".obj", ".png", ".txt", ".OBJ", "/" };
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 4000)(random);
        while (bytes.size() < size) {
            if (random() % 16 == 0)
                bytes += endings[random() % std::size(endings)];
            else if (random() % 200 == 0)
                bytes.append(1015 + random() % 20, 'n'); // about as long as a name may be
            else if (random() % 4 == 0)
                bytes.append(random() % 40, 'n'); // a long run
            else
                bytes += alphabet[pick(random)];
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << bytes.size() << " bytes");
        NameScanner scanner;
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const std::size_t piece = random() % 3 == 0 ? random() % 4 : random() % 700;
            scanner.feed(std::string_view(bytes).substr(pos, piece));
            pos += piece;
        }
        ASSERT_EQ(std::move(scanner).finish(), byte_walk(bytes));
    }
}

// Many candidates sharing long prefixes, as a large binary holds: the sort splits large
// groups in steps (so that a stop can come between them) and must still order them all.
TEST(BinaryScan, SortsTensOfThousandsOfCandidates)
{
    std::mt19937 random(5);
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back((i % 3 ? "sim/cockpit2/gauges/indicators/" : "sim/flightmodel/") + std::to_string(random()));
    std::string bytes;
    for (const auto& name : names)
        bytes += name + '\0';
    EXPECT_EQ(scan_bytes_for_dataref_strings(bytes), byte_walk(bytes));
}

// Each byte value, anywhere before or after a slash within long runs, ends a run or joins it
// as the plain walk says: the scan classifies many bytes at once when it widens a slash.
TEST(BinaryScan, ClassifiesEveryByteAsTheWalkDoes)
{
    const std::string run = "\0"s + std::string(40, 'a') + "/" + std::string(40, 'Z') + "\0"s;
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 1; at + 1 < run.size(); ++at) {
            std::string bytes = run;
            bytes[at] = static_cast<char>(value);
            SCOPED_TRACE(::testing::Message() << "byte " << value << " at " << at);
            ASSERT_EQ(scan_bytes_for_dataref_strings(bytes), byte_walk(bytes));
        }
    }
}

TEST(BinaryScan, ReadsFiles)
{
    // Several reads long, with a name across every 64 KiB boundary, wherever the reads end.
    std::string bytes;
    Names expected;
    for (std::size_t boundary = 64 * 1024; boundary <= 3 * 1024 * 1024; boundary += 64 * 1024) {
        bytes.resize(boundary - 7, '\0');
        expected.push_back("sim/test/name_" + std::to_string(boundary));
        bytes += expected.back() + '\0';
    }
    std::sort(expected.begin(), expected.end());
    const auto path = write_file("big.bin", bytes);
    EXPECT_EQ(scan_file_for_dataref_strings(path), expected);

    EXPECT_EQ(scan_file_for_dataref_strings(write_file("empty.bin", "")), Names {});

    // A run of megabytes (a base64 blob, say) across many reads is no name, and the name
    // after it is still found.
    const auto blob = write_file("blob.bin", "\0a/"s + std::string(3 * 1024 * 1024, 'Q') + "\0sim/after/blob\0"s);
    EXPECT_EQ(scan_file_for_dataref_strings(blob), Names { "sim/after/blob" });

    const auto missing = scan_file_for_dataref_strings(path.parent_path() / "missing.bin");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "No such file or directory");
}
