// Runs one rule in both modes over a text, for the tables of good and bad lines.
#pragma once

#include "xplane-parse/util/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace xplane_parse::test {

using util::Detailed;
using util::Input;
using util::Outcome;
using util::Quick;

template<class V>
struct Run {
    Outcome outcome;
    std::string_view rest; // of the text, on success
    V value {};
};

// Runs `rule(s, value)` in both modes and checks that they agree on the outcome, on what
// they consumed and (through ==, where V has it) on the value; returns the quick run.
template<class V, class Rule>
Run<V> run_both(std::string_view text, Rule&& rule)
{
    Input<Quick> quick {text};
    V quick_value {};
    const auto quick_status = rule(quick, quick_value);
    Input<Detailed> detailed {text};
    V detailed_value {};
    const auto detailed_status = rule(detailed, detailed_value);
    EXPECT_EQ(quick_status.outcome(), detailed_status.outcome()) << "modes disagree on: " << text;
    if (quick_status.is_ok() && detailed_status.is_ok()) {
        EXPECT_EQ(quick.rest.data(), detailed.rest.data()) << "modes consumed differently: " << text;
        if constexpr (requires { quick_value == detailed_value; }) {
            EXPECT_TRUE(quick_value == detailed_value) << "modes built different values: " << text;
        }
    }
    return {quick_status.outcome(), quick.rest, std::move(quick_value)};
}

} // namespace xplane_parse::test
