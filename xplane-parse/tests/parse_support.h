// What the particle-system and sound-file tests share: running one element's parse in both
// modes, reading a fixture, and capturing the diagnostic lines the grammars write to
// standard error.
#pragma once

#include "xplane-parse/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace xplane_parse::test {

// `T::parse` over the text in both modes; they must agree (test_support.h).
template<class T>
Run<T> parse_both(std::string_view text)
{
    return run_both<T>(text, [](auto& s, T& value) { return T::parse(s, value); });
}

inline const char* outcome_name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok: return "Ok";
    case Outcome::Error: return "Error";
    case Outcome::Failure: return "Failure";
    case Outcome::Incomplete: return "Incomplete";
    }
    return "?";
}

// One row of a table of texts for one element: what the parse must end with and, on
// success, the text it must leave.
struct Case {
    const char* name;
    std::string text;
    Outcome outcome;
    std::string_view rest = "";
};

template<class T>
void expect_cases(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = parse_both<T>(c.text);
        EXPECT_STREQ(outcome_name(run.outcome), outcome_name(c.outcome)) << c.text;
        if (run.outcome == Outcome::Ok && c.outcome == Outcome::Ok) {
            EXPECT_EQ(run.rest, c.rest);
        }
    }
}

inline std::string read_fixture(std::string_view name)
{
    const char* dir = std::getenv("QUORVEX_SOURCE_DIR");
    const std::filesystem::path root = dir ? std::filesystem::path(dir) : std::filesystem::current_path();
    std::ifstream in(root / "xplane-parse" / "tests" / "fixtures" / name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines written to standard error while `body` runs.
template<class F>
std::string stderr_of(F&& body)
{
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

} // namespace xplane_parse::test
