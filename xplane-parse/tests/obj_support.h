// Parsing whole OBJ8 texts in both modes for the tests.
#pragma once

#include "xplane-parse/obj/model.h"
#include "xplane-parse/parseable.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace xplane_parse::test {

inline constexpr std::string_view HEADER = "A\n800\nOBJ\n\n";

inline std::string obj_file(std::string_view body) { return std::string(HEADER) + std::string(body); }

// How a whole text came out of the file rule.
enum class FileOutcome {
    Parses, // whole text consumed
    Stops,  // the body ended early: left-over text, reported as Eof
    Fails,  // a fatal failure
};

inline const char* name_of(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::Parses: return "Parses";
    case FileOutcome::Stops: return "Stops";
    case FileOutcome::Fails: return "Fails";
    }
    return "?";
}

struct FileRun {
    FileOutcome outcome;
    obj::Obj8File file;
};

inline bool holds_nan_word(std::string_view text)
{
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        if ((text[i] | 0x20) == 'n' && (text[i + 1] | 0x20) == 'a' && (text[i + 2] | 0x20) == 'n')
            return true;
    }
    return false;
}

// Runs the file rule in both modes; they must agree on the outcome, on how far they got
// and on the model they built.
inline FileRun run_file(std::string_view text)
{
    util::Input<util::Quick> quick {text};
    obj::Obj8File quick_file;
    const auto quick_status = obj::Obj8File::parse(quick, quick_file);
    util::Input<util::Detailed> detailed {text};
    obj::Obj8File detailed_file;
    const auto detailed_status = obj::Obj8File::parse(detailed, detailed_file);

    EXPECT_EQ(quick_status.outcome(), detailed_status.outcome()) << "modes disagree on:\n" << text;
    FileRun run {FileOutcome::Fails, {}};
    if (quick_status.is_ok()) {
        EXPECT_EQ(quick.rest.data(), detailed.rest.data()) << "modes stopped apart on:\n" << text;
        // A NaN never equals itself, so a model holding one cannot be compared by value.
        if (!holds_nan_word(text)) {
            EXPECT_TRUE(quick_file == detailed_file) << "modes built different models from:\n" << text;
        }
        run.outcome = quick.rest.empty() ? FileOutcome::Parses : FileOutcome::Stops;
        run.file = std::move(quick_file);
    } else if (quick_status.is_error()) {
        run.outcome = FileOutcome::Stops; // only the header can err: nothing of the body read
    }
    return run;
}

} // namespace xplane_parse::test
