#include "xplane-parse/obj/model.h"
#include "xplane-parse/parseable.h"
#include "xplane-parse/tests/obj_support.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

namespace xplane_parse::obj {
namespace {

using test::FileOutcome;
using test::obj_file;
using test::run_file;

std::string report_of(std::string_view text)
{
    // A non-fatal EXPECT is needed because ASSERT returns without a value and so cannot be used
    // here. If the text parses after all, there is no error to read, and the empty string is
    // returned instead.
    auto result = parse_or_error<Obj8File>(text);
    EXPECT_FALSE(result.has_value()) << text;
    return result ? std::string() : result.error().message();
}

TEST(Obj8Header, AcceptsOnlyTheThreeLines)
{
    struct Case {
        std::string_view text;
        FileOutcome outcome;
    };
    // The first line is A or I, and each line may end in LF or CRLF. Blanks are refused before the
    // first line and after A or 800, but a comment may follow OBJ. The byte order mark is a
    // separate literal because the A after it is a hex digit and would otherwise be read as part
    // of the \xBF escape.
    const Case cases[] = {
        {"A\n800\nOBJ\n", FileOutcome::Parses},
        {"I\r\n800\nOBJ", FileOutcome::Parses},
        {"A\r\n800\r\nOBJ # comment\n\n# more\n", FileOutcome::Parses},
        {"A\n800\nOBJ\n#\n#", FileOutcome::Parses},
        {"a\n800\nOBJ\n", FileOutcome::Stops},
        {"\xEF\xBB\xBF" "A\n800\nOBJ\n", FileOutcome::Stops},
        {" A\n800\nOBJ\n", FileOutcome::Stops},
        {"\nA\n800\nOBJ\n", FileOutcome::Stops},
        {"A \n800\nOBJ\n", FileOutcome::Stops},
        {"A\n800 \nOBJ\n", FileOutcome::Stops},
        {"A\n8000\nOBJ\n", FileOutcome::Stops},
        {"A\n700\nOBJ\n", FileOutcome::Stops},
        {"A\n800\nOBJ8\n", FileOutcome::Stops},
        {"", FileOutcome::Stops},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto run = run_file(c.text);
        EXPECT_EQ(test::name_of(run.outcome), test::name_of(c.outcome));
        if (run.outcome == FileOutcome::Parses) {
            EXPECT_TRUE(run.file.body.entries.empty());
        }
    }
}

TEST(Obj8Body, ReadsEntriesBetweenCommentsAndIndentation)
{
    const auto run = run_file(obj_file("#\nTEXTURE a.png\n\t  VT 1 2 3 4 5 6 7 8 # remark\r\n\nIDX 3\n#\nTRIS 0 3"));
    ASSERT_EQ(test::name_of(run.outcome), test::name_of(FileOutcome::Parses));
    // Comments, blank lines and indentation add no entries, so the four are TEXTURE, VT, IDX and
    // TRIS in file order. The count is asserted first, as the lines below index up to 3.
    ASSERT_EQ(run.file.body.entries.size(), 4u);
    EXPECT_TRUE(run.file.body.entries[0].directive());
    EXPECT_TRUE(run.file.body.entries[1].point_data());
    EXPECT_TRUE(run.file.body.entries[2].point_data());
    EXPECT_TRUE(run.file.body.entries[3].command());
}

// The reports reach the host log as they are: their layout is part of the interface.
TEST(Obj8Report, GoldenReports)
{
    struct Case {
        const char* name;
        std::string text;
        std::string report;
    };
    // Entry 0 is the fault itself, and the later ones are the rules around it, from the inside
    // out. In "TRIS 0 4" the count 4 is no multiple of 3: the check points at the blank before the
    // 4, while the labels tris and geometry point at the start of the line. A word that no entry
    // accepts gives just one Eof entry.
    const Case cases[] = {
        {"unknown keyword: one Eof entry at the line",
         obj_file("TEXTURE a.png\nVT 0 0 0 0 0 0 0 0\nBOGUS 1 2\n"),
         "Error parsing file:\n"
         "0: at line 7, in Eof:\nBOGUS 1 2\n^\n\n"},
        {"stray word after a complete entry",
         obj_file("TRIS 0 3 extra\n"),
         "Error parsing file:\n"
         "0: at line 5, in Eof:\nTRIS 0 3 extra\n         ^\n\n"},
        {"count check after the commit point",
         obj_file("TRIS 0 4\n"),
         "Error parsing file:\n"
         "0: at line 5, in Verify:\nTRIS 0 4\n      ^\n\n"
         "1: at line 5, in TRIS count must be a multiple of 3:\nTRIS 0 4\n      ^\n\n"
         "2: at line 5, in tris:\nTRIS 0 4\n^\n\n"
         "3: at line 5, in geometry:\nTRIS 0 4\n^\n\n"
         "4: at line 5, in geometry:\nTRIS 0 4\n^\n\n"},
        {"committed directive value",
         obj_file("RAIN_scale wet\n"),
         "Error parsing file:\n"
         "0: at line 5, in Float:\nRAIN_scale wet\n           ^\n\n"
         "1: at line 5, in Alt:\nRAIN_scale wet\n           ^\n\n"
         "2: at line 5, in RAIN_scale:\nRAIN_scale wet\n^\n\n"},
        {"unknown cursor of a committed manipulator",
         obj_file("ATTR_manip_command bogus sim/cmd tip\n"),
         "Error parsing file:\n"
         "0: at line 5, in Tag:\nATTR_manip_command bogus sim/cmd tip\n                   ^\n\n"
         "1: at line 5, in Alt:\nATTR_manip_command bogus sim/cmd tip\n                   ^\n\n"
         "2: at line 5, in ATTR_manip_command:\nATTR_manip_command bogus sim/cmd tip\n^\n\n"
         "3: at line 5, in manip command:\nATTR_manip_command bogus sim/cmd tip\n^\n\n"},
        {"comment on the IF line",
         obj_file("IF GLOBAL_LIGHTING # c\nTRIS 0 3\nENDIF\n"),
         "Error parsing file:\n"
         "0: at line 5, in Tag:\nIF GLOBAL_LIGHTING # c\n                   ^\n\n"
         "1: at line 5, in Alt:\nIF GLOBAL_LIGHTING # c\n                   ^\n\n"
         "2: at line 5, in Alt:\nIF GLOBAL_LIGHTING # c\n                   ^\n\n"
         "3: at line 5, in Many1:\nIF GLOBAL_LIGHTING # c\n                   ^\n\n"
         "4: at line 5, in if:\nIF GLOBAL_LIGHTING # c\n^\n\n"
         "5: at line 5, in conditional:\nIF GLOBAL_LIGHTING # c\n^\n\n"
         "6: at line 5, in conditional:\nIF GLOBAL_LIGHTING # c\n^\n\n"},
        {"key line of a rotation table carries its own label",
         obj_file("ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_key 0\nANIM_rotate_end\n"),
         "Error parsing file:\n"
         "0: at line 6, in Space:\nANIM_rotate_key 0\n                 ^\n\n"
         "1: at line 6, in ANIM_rotate_key:\nANIM_rotate_key 0\n^\n\n"
         "2: at line 5, in ANIM_rotate_begin/end block:\nANIM_rotate_begin 0 0 1 sim/r\n^\n\n"
         "3: at line 5, in anim command:\nANIM_rotate_begin 0 0 1 sim/r\n^\n\n"},
        {"header in the wrong case",
         "a\n800\nOBJ\n",
         "Error parsing file:\n"
         "0: at line 1, in Tag:\na\n^\n\n"
         "1: at line 1, in Alt:\na\n^\n\n"},
        {"empty text", "",
         "Error parsing file:\n"
         "0: in Tag, got empty input\n\n"
         "1: in Alt, got empty input\n\n"},
        {"an entry at the very end of a non-empty text says it got empty input; the others quote their line",
         obj_file("TRIS 0 3\nLINES"),
         "Error parsing file:\n"
         "0: in Space, got empty input\n\n"
         "1: at line 6, in lines:\nLINES\n^\n\n"
         "2: at line 6, in geometry:\nLINES\n^\n\n"
         "3: at line 6, in geometry:\nLINES\n^\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(report_of(c.text), c.report);
    }
}

// The model's shape: 81 command variants (no unused 82nd), three kinds of file entry.
static_assert(std::variant_size_v<Obj8Command::Variant> == 81);
static_assert(std::variant_size_v<Obj8FileEntry::Variant> == 3);
// Index 80 is the last one. This fails if a command is added after If, even when the count above
// is raised to match.
static_assert(std::is_same_v<std::variant_alternative_t<81 - 1, Obj8Command::Variant>, Obj8Command::If>);

TEST(Obj8Model, CopiesShareNothing)
{
    // The manipulator sits in an IF inside an ANIM block, so the copy has to go through both kinds
    // of nesting to reach its name.
    const auto parsed = parse_or_error<Obj8File>(
        obj_file("ANIM_begin\nIF GLOBAL_LIGHTING\nATTR_manip_push hand 0 1 sim/a/rather/long/dataref/name tip\nENDIF\nANIM_end\n"));
    ASSERT_TRUE(parsed.has_value());
    const Obj8File copy = *parsed;
    EXPECT_TRUE(copy == *parsed);
    // The return type is spelled out to hand back a reference into the file. Plain auto would
    // return a new string each time, and the check on the buffers below would pass whatever the
    // copy did.
    auto name_of = [](const Obj8File& file) -> const std::string& {
        const auto& block = std::get<Obj8Command::AnimBegin>(file.body.entries[0].command()->value);
        const auto& conditional = std::get<Obj8Command::If>(block.commands[0].value).conditional;
        return std::get<Obj8Command::AttrManipPush>(conditional.branches[0].entries[0].command()->value).names[0];
    };
    EXPECT_EQ(name_of(copy), name_of(*parsed));
    // data() gives pointers, so this compares addresses and not text: equal names must live in
    // separate buffers.
    EXPECT_NE(name_of(copy).data(), name_of(*parsed).data());
}

std::string nested_text(int levels)
{
    // Even levels open an ANIM block and odd ones an IF. The second loop counts down, so each
    // block is closed by its own kind: two levels give ANIM_begin, IF, ANIM_show, ENDIF, ANIM_end.
    std::string body;
    for (int i = 0; i < levels; ++i)
        body += i % 2 == 0 ? "ANIM_begin\n" : "IF GLOBAL_LIGHTING\n";
    body += "ANIM_show 0 1 sim/deep\n";
    for (int i = levels - 1; i >= 0; --i)
        body += i % 2 == 0 ? "ANIM_end\n" : "ENDIF\n";
    return obj_file(body);
}

// The parser runs on the scanner thread: deep nesting must end as a clean failure, well
// inside a small stack, in both passes. Sanitizer builds run unoptimised with padded
// frames, so they get a proportionally larger stack for the same depth.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t STACK_SIZE = 4 * 512 * 1024;
#else
// This is 512 KiB; the sanitizer value above is four times as much, 2 MiB. Both are multiples of
// the usual page sizes, which some systems require of a thread's stack size.
constexpr std::size_t STACK_SIZE = 512 * 1024;
#endif

TEST(Obj8Nesting, IsCappedOnASmallStack)
{
    // Filled in by the thread and read only after the join. The checks are made back on the test's
    // own thread.
    struct Outcome {
        bool deep_parsed = false;
        std::string too_deep_message;
    } outcome;
    // The lambda captures nothing, so that it converts to the plain function pointer
    // pthread_create takes; the results go through the void pointer instead.
    auto body = [](void* arg) -> void* {
        auto* out = static_cast<Outcome*>(arg);
        // Nesting of exactly MAX_NESTING must still parse. The result is a temporary, so the
        // nested model is also destroyed on the small stack.
        out->deep_parsed = parse_or_error<Obj8File>(nested_text(util::MAX_NESTING)).has_value();
        auto too_deep = parse_or_error<Obj8File>(nested_text(100000));
        out->too_deep_message = too_deep ? "parsed" : too_deep.error().message();
        return nullptr;
    };
    // std::thread offers no way to choose a stack size, hence the pthread calls.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, STACK_SIZE);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &outcome), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);

    EXPECT_TRUE(outcome.deep_parsed);
    EXPECT_TRUE(outcome.too_deep_message.starts_with("Error parsing file:\n0: at line 134, in Verify:"))
        << outcome.too_deep_message.substr(0, 300);
    EXPECT_NE(outcome.too_deep_message.find(util::NESTING_LABEL), std::string::npos);
}

} // namespace
} // namespace xplane_parse::obj
