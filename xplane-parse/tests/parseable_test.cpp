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
    static inline Observation seen;

    obj::Obj8File file;

    template<class I>
    static util::StatusOf<I> parse(I& s, ObservedFile& out)
    {
        constexpr bool QUICK = util::IS_QUICK<I>;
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

} // namespace
} // namespace xplane_parse
