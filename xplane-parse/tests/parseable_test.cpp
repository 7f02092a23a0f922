/*
 * Tests `parse_or_error` itself: when it runs the second, detailed pass, how it turns exceptions
 * into error messages and how it obeys a request to stop. `ObservedFile` wraps the OBJ8 file rule,
 * counts the passes by mode and throws where a test asks for it. Its counters and orders sit in
 * one static `Observation`, which each case sets before it parses.
 */
#include "xplane-parse/obj/model.h"
#include "xplane-parse/parseable.h"
#include "xplane-parse/tests/obj_support.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace xplane_parse {
namespace {

using test::obj_file;

enum class Throw { Nothing, OutOfMemory, NotAStdException };

struct Observation {
    int quick_passes = 0;
    int detailed_passes = 0;
    Throw in_quick = Throw::Nothing;
    Throw in_detailed = Throw::Nothing;
};

// An OBJ8 file whose parse counts the passes parse_or_error runs and can throw from one.
struct ObservedFile {
    // Static because `parse` is a static function and `parse_or_error` creates the object itself,
    // so a test has no instance to configure. It outlives a parse: without a reset, counts and
    // throw orders would leak into the next case.
    static inline Observation seen;

    obj::Obj8File file;

    template<class I>
    static util::StatusOf<I> parse(I& s, ObservedFile& out)
    {
        constexpr bool QUICK = util::IS_QUICK<I>;
        // Counted before the throw below, so a pass that ends in an exception is still seen.
        ++(QUICK ? seen.quick_passes : seen.detailed_passes);
        switch (QUICK ? seen.in_quick : seen.in_detailed) {
        case Throw::Nothing: break;
        case Throw::OutOfMemory: throw std::bad_alloc();
        case Throw::NotAStdException: throw 42;
        }
        return obj::Obj8File::parse(s, out.file);
    }
};

TEST(ParseOrError, RunsTheDetailedPassOnlyWhenTheQuickOneFallsShort)
{
    struct Case {
        const char* name;
        std::string text;
        bool parses;
        int detailed_passes;
    };
    // Left-over text and a failing rule each cost one detailed pass, which produces the report; a
    // text read whole costs none.
    const Case cases[] = {
        {"parses whole: read once", obj_file("TEXTURE a.png\nTRIS 0 3\n"), true, 0},
        {"text left over", obj_file("TRIS 0 3\nBOGUS\n"), false, 1},
        {"fails", obj_file("TRIS 0 4\n"), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObservedFile::seen = {};
        const auto result = parse_or_error<ObservedFile>(c.text);
        EXPECT_EQ(result.has_value(), c.parses);
        EXPECT_EQ(ObservedFile::seen.quick_passes, 1);
        EXPECT_EQ(ObservedFile::seen.detailed_passes, c.detailed_passes);
        if (result) {
            // Reached by the first case alone, whose text holds a `TEXTURE` and a `TRIS` line.
            EXPECT_EQ(result->file.body.entries.size(), 2u);
        }
    }
}

// The scanner thread parses whatever it finds; nothing thrown inside a parse may end it.
TEST(ParseOrError, TurnsAnyExceptionIntoAnError)
{
    struct Case {
        const char* name;
        std::string text;
        Observation throws;
        std::string message;
    };
    // The third case needs a text that fails: `TRIS 0 4` makes the quick pass fall short, and only
    // then does the detailed pass run and throw. The first two throw before any text is read, so
    // their valid text plays no part.
    const Case cases[] = {
        {"memory runs out in the quick pass", obj_file("TRIS 0 3\n"), {.in_quick = Throw::OutOfMemory},
         "Error parsing file: std::bad_alloc"},
        {"not a std::exception, in the quick pass", obj_file("TRIS 0 3\n"), {.in_quick = Throw::NotAStdException},
         "Error parsing file: unknown exception"},
        {"not a std::exception, in the detailed pass", obj_file("TRIS 0 4\n"),
         {.in_detailed = Throw::NotAStdException}, "Error parsing file: unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObservedFile::seen = c.throws;
        const auto result = parse_or_error<ObservedFile>(c.text);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), c.message);
    }
}

// A stop the caller asks for ends a long parse within STOP_CHECK_BYTES of text, with no
// report.
TEST(ParseOrError, AStopEndsALongParseSoonAfterItIsAsked)
{
    std::string body;
    // Four times the check distance leaves room for several questions, so the stop at the third
    // one comes well before the end of the text.
    while (body.size() < 4 * util::STOP_CHECK_BYTES)
        body += "VT 0 0 0 0 1 0 0 0\n";
    const std::string text = obj_file(body);
    struct Count {
        int asked = 0;
        int stop_at = 0;
    };
    // With 1 the stop is granted at the first question; with 3 the parse goes on through two
    // refusals before it ends.
    for (const int stop_at : {1, 3}) {
        SCOPED_TRACE(stop_at);
        Count count {.stop_at = stop_at};
        const util::StopCheck check {.requested = [](const void* c) {
                                         // The context arrives as a pointer to const, but `count`
                                         // itself is not const, so casting that away and counting
                                         // through it is well defined.
                                         auto* count = const_cast<Count*>(static_cast<const Count*>(c));
                                         return ++count->asked >= count->stop_at;
                                     },
                                     .context = &count};
        const auto result = parse_or_error<obj::Obj8File>(text, &check);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), STOPPED_MESSAGE);
        // Asked at the start and after each STOP_CHECK_BYTES, then once more for the report.
        EXPECT_EQ(count.asked, stop_at + 1);
    }
    // The same text parses whole when the answer is always no, which shows that the failures above
    // come from the stop and not from the text.
    const util::StopCheck never {.requested = [](const void*) { return false; }};
    EXPECT_TRUE(parse_or_error<obj::Obj8File>(text, &never).has_value());
}

} // namespace
} // namespace xplane_parse
