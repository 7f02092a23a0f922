// What the host publishes besides X-Plane's own lists: the settings of the fixtures whose
// values change, and the synthetic datarefs and commands.
//
// Ticking fixtures (with HostConfig::fixtures), each changing on its own schedule:
//     simhost/fixture/ticking_int       int
//     simhost/fixture/ticking_float     float
//     simhost/fixture/ticking_double    double
//     simhost/fixture/ticking_array     float[8]
// All start at 0 and are writable, so that a written value and the next tick meet.
//
// Synthetic datarefs and commands (HostConfig::synthetic_datarefs, synthetic_commands): tens
// of thousands of names shaped like X-Plane's ("sim/cockpit2/engine/fuel_flow_kg_sec_17"),
// for paced reads, searches and benchmarks. Each is a pure function of its index, so a test
// or a benchmark names what it expects without asking the host.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <cstddef>
#include <string>

namespace simhost {

// When a ticking fixture changes: at every `period`-th frame (0: never), by `step`.
struct TickSchedule {
    int period = 1;
    double step = 1;
};

struct TickingFixtures {
    TickSchedule int_value { 1, 1 };       // by the step rounded to a whole number
    TickSchedule float_value { 1, 0.5 };
    TickSchedule double_value { 1, 0.25 };
    // At the n-th tick, element i grows by the step when n is a multiple of i + 1: element 0
    // changes at every tick, element 7 at every eighth.
    TickSchedule array { 1, 1 };
};

inline constexpr std::size_t TICKING_ARRAY_LENGTH = 8;

struct SyntheticDataref {
    std::string name;
    XPLMDataTypeID type = xplmType_Unknown;
    std::size_t length = 0; // items of an array, bytes of byte data
    bool writable = false;
};

// The synthetic dataref of an index (0, 1, …): of every ten, three floats, three ints, a
// double, a float[8], an int[4] and a byte[32]; two of every three writable.
SyntheticDataref synthetic_dataref(int index);
// Its value: scalars index + 0.5 (ints index), array element k index + k, bytes the text
// "synthetic <index>".
double synthetic_value(int index, std::size_t element = 0);
std::string synthetic_text(int index);

// The synthetic command of an index ("sim/autopilot/heading_up_17") and its description.
std::string synthetic_command_name(int index);
std::string synthetic_command_description(int index);

} // namespace simhost
