/*
 * Makes up datarefs and commands from nothing but an index: names, types, lengths, values and
 * texts. No state is kept, so the same index gives the same answer on each call and a test can
 * work out the expected value on its own. synthetic_dataref() and synthetic_value() both choose by
 * index % 10, and their cases must change together or values stop fitting their types.
 */
#include "simhost/fixtures.h"

#include <array>
#include <string_view>

namespace simhost {
namespace {

// The parts of a synthetic name, the way X-Plane's own names are built: a tree, then a
// system, then a quantity with its unit. The index picks one of each, and ends the name.
constexpr std::array<std::string_view, 8> TREES {
    "cockpit2", "flightmodel2", "aircraft", "weather", "operation", "multiplayer", "graphics", "time",
};
constexpr std::array<std::string_view, 12> SYSTEMS {
    "engine", "electrical", "radios", "autopilot", "gauges", "controls",
    "hydraulics", "fuel", "lights", "annunciators", "switches", "position",
};
constexpr std::array<std::string_view, 16> QUANTITIES {
    "N1_percent",    "EGT_deg_C",      "fuel_flow_kg_sec", "battery_amps",    "bus_volts",       "frequency_hz",
    "heading_deg",   "throttle_ratio", "deploy_ratio",     "pressure_psi",    "temperature_deg", "rpm",
    "torque_ft_lbs", "switch_on",      "indicator_lit",    "needle_position",
};
constexpr std::array<std::string_view, 8> COMMAND_GROUPS {
    "autopilot", "engines", "electrical", "radios", "lights", "flight_controls", "view", "operation",
};
constexpr std::array<std::string_view, 10> COMMAND_ACTIONS {
    "heading_up", "heading_down", "toggle",  "on",        "off",
    "increase",   "decrease",     "select", "start_run", "reset",
};

// Element counts for the array types and a byte count for the data type; scalar datarefs keep the
// default length.
constexpr std::size_t FLOAT_ARRAY_LENGTH = 8;
constexpr std::size_t INT_ARRAY_LENGTH = 4;
constexpr std::size_t BYTE_LENGTH = 32;

template<std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& words, std::size_t index)
{
    // Wraps round, so an index past the end of the list is fine.
    return words[index % N];
}

} // namespace

SyntheticDataref synthetic_dataref(int index)
{
    auto i = static_cast<std::size_t>(index);
    SyntheticDataref d;
    d.name = "sim/";
    d.name += pick(TREES, i);
    d.name += '/';
    // The index is split like digits of mixed base: the tree changes fastest, then the system,
    // then the quantity. Index 100 gives tree 100 % 8 = 4, system 12 % 12 = 0 and quantity 100 /
    // 96 = 1, so sim/operation/engine/EGT_deg_C_100.
    d.name += pick(SYSTEMS, i / TREES.size());
    d.name += '/';
    d.name += pick(QUANTITIES, i / (TREES.size() * SYSTEMS.size()));
    // The words repeat after 8 * 12 * 16 = 1536 names; the index at the end keeps each name
    // unique.
    d.name += '_';
    d.name += std::to_string(index);
    // Every third dataref is read-only: 0, 3, 6 and so on.
    d.writable = index % 3 != 0;
    switch (index % 10) {
    case 0:
    case 1:
    case 2: d.type = xplmType_Float; break;
    case 3:
    case 4:
    case 5: d.type = xplmType_Int; break;
    case 6: d.type = xplmType_Double; break;
    case 7:
        d.type = xplmType_FloatArray;
        d.length = FLOAT_ARRAY_LENGTH;
        break;
    case 8:
        d.type = xplmType_IntArray;
        d.length = INT_ARRAY_LENGTH;
        break;
    default:
        d.type = xplmType_Data;
        d.length = BYTE_LENGTH;
        break;
    }
    return d;
}

// Whole numbers for the integer types, a half added for the others so that lost fractions show.
// Array elements count up from the index: index 17, element 2 gives 19, while index 12 gives 12.5.
double synthetic_value(int index, std::size_t element)
{
    switch (index % 10) {
    case 3:
    case 4:
    case 5: return index;
    case 7:
    case 8: return index + static_cast<double>(element);
    default: return index + 0.5;
    }
}

std::string synthetic_text(int index) { return "synthetic " + std::to_string(index); }

std::string synthetic_command_name(int index)
{
    auto i = static_cast<std::size_t>(index);
    std::string name = "sim/";
    name += pick(COMMAND_GROUPS, i);
    name += '/';
    // Same scheme as the dataref names: index 19 gives group 19 % 8 = 3 and action 19 / 8 = 2, so
    // sim/radios/toggle_19.
    name += pick(COMMAND_ACTIONS, i / COMMAND_GROUPS.size());
    name += '_';
    name += std::to_string(index);
    return name;
}

std::string synthetic_command_description(int index) { return "Synthetic command " + std::to_string(index); }

} // namespace simhost
