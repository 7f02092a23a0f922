// Reference records: one dataref or one command the plug-in knows by name, with its value.
//
// Records are made only by the catalogue and live behind `support::Shared` handles (main
// thread only), held at once by the catalogue, live search results, the watch list, the
// command log and the windows. A record's name, lower-case name, phase and the kind of its
// value never change; what changes sits in the value's own cells (`DatarefState`,
// `CommandState`), each a `support::Shared` that refuses a second access while one is in
// progress. Nothing here holds a cell across a call that can re-enter it, except the host
// reads, which do not call back.
//
//     auto record = RefRecord::make_dataref_from_name("sim/time/total_running_time_sec",
//                                                     RefSource::XplaneNotification {});
//     UpdateStructures scratch;
//     bool changed = RefRecord::update_value(*record, Clock::now(), scratch);
//
// Order: records sort by the bytes of their lower-case names, ties by the bytes of their
// names; two records of one name are equal (a dataref and a command of one name included),
// so a sorted set holds at most one record per name.
#pragma once

#include "qvxplugin/search/ref_source.h"
#include "support/error.h"
#include "support/shared.h"
#include "xplm-zq/xplm/command.h"
#include "xplm-zq/xplm/data_access.h"

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qvxplugin::search {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

class CommandLog;
class RefRecord;

// ---- Values -------------------------------------------------------------------------

// A dataref's current value by type.
struct DataRefValueData {
    using Float = float;
    using Double = double;
    using Int = std::int32_t;
    using FloatArray = std::vector<float>;
    using IntArray = std::vector<std::int32_t>;
    using Data = std::vector<std::uint8_t>;
    // Withheld because the name came from an ignore list; read only on request.
    struct Ignored {
        bool operator==(const Ignored&) const = default;
    };
    using Variant = std::variant<Float, Double, Int, FloatArray, IntArray, Data, Ignored>;
    Variant value;

    bool operator==(const DataRefValueData&) const = default;
    [[nodiscard]] bool is_ignored() const { return std::holds_alternative<Ignored>(value); }
};

// A dataref record's changing part.
struct DatarefState {
    DataRefValueData value;
    std::optional<Instant> last_change;     // empty until the value first changes
    std::optional<Instant> last_big_change; // a change of more than 1 %
};

// Owns the host command handler that stamps a command record's activity into the record
// and the command log. Its callback holds both only weakly, so the watch keeps neither
// alive; releasing it unregisters the handler.
class CommandWatch {
public:
    [[nodiscard]] static CommandWatch create(xplm_zq::xplm::command::CommandRef command,
                                             support::Weak<RefRecord> record, support::Weak<CommandLog> log);

    // What the handler does for one host phase (0 begin, 1 continue, 2 end). Never consumes
    // the command: returns false, so the host goes on to its other handlers.
    static bool on_phase(const support::Weak<RefRecord>& record, const support::Weak<CommandLog>& log, int phase);

private:
    explicit CommandWatch(xplm_zq::xplm::command::CommandHandler handler)
        : m_handler(std::move(handler))
    {
    }
    xplm_zq::xplm::command::CommandHandler m_handler;
};

// A command record's changing part.
struct CommandState {
    std::optional<Instant> last_activation; // stamped at every phase
    std::optional<CommandWatch> watch;      // installed when the record is made
    bool active = false;                    // between a begin (or continue) and an end
};

struct RefValue {
    struct Dataref {
        xplm_zq::xplm::data_access::DataRef dataref;
        std::uint32_t types = 0; // the host's type bits (1 int, 2 float, 4 double, 8, 16, 32)
        support::Shared<DatarefState> state;
    };
    // A name X-Plane's list of deprecated datarefs gives: never looked up or read.
    struct Deprecated { };
    struct Command {
        xplm_zq::xplm::command::CommandRef command;
        support::Shared<CommandState> state;
    };
    using Variant = std::variant<Dataref, Deprecated, Command>;
    Variant value;

    [[nodiscard]] bool is_dataref() const { return std::holds_alternative<Dataref>(value); }
    [[nodiscard]] bool is_deprecated() const { return std::holds_alternative<Deprecated>(value); }
    [[nodiscard]] bool is_command() const { return std::holds_alternative<Command>(value); }

    // For a command: begins, ends or triggers it once; for anything else: does nothing. Run
    // them holding neither the command log nor the record's cell: the watch takes both.
    [[nodiscard]] std::function<void()> get_command_begin_action() const;
    [[nodiscard]] std::function<void()> get_command_end_action() const;
    [[nodiscard]] std::function<void()> get_command_once_action() const;
};

// Scratch lists lent to every value read of a refresh pass, so array reads stop allocating
// once the lists are large enough. They only grow (zero-filled), never shrink.
struct UpdateStructures {
    std::vector<float> floats;
    std::vector<std::int32_t> ints;
    std::vector<std::uint8_t> bytes;
};

// Reads a dataref's value by its first type bit in the order double, float, int, float
// array, int array, data; the error "Dataref is missing a type: <name>" when it has none,
// and "Reading <name> failed: <what>" when the accessor throws. Marks the read for the crash
// guard and clears the mark on every path.
[[nodiscard]] support::Result<DataRefValueData>
make_datarefvalue_from_info(const xplm_zq::xplm::data_access::DataRefInfo& info);

// Reads a withheld value (or re-reads any value) in the dataref's type and stamps both
// change instants with now; on error the value stays as it was.
[[nodiscard]] support::Result<void> load_ignored(DatarefState& state, xplm_zq::xplm::data_access::DataRef dataref);

// ---- Records ------------------------------------------------------------------------

class RefRecord {
public:
    std::string name;       // exactly as registered
    std::string name_lower; // full Unicode lower case
    RefValue value;
    float phase = 0; // the place in the paced refresh cycle, in [0, 1); 0 for commands

    // A dataref record. From `DeprecatedDatarefList`, a deprecated record without asking the
    // host; otherwise the host's dataref of that name, read at once unless an ignore list
    // gave the name. No record when the host knows no such dataref (nothing logged) or its
    // value cannot be read (an ERROR line).
    [[nodiscard]] static std::optional<RefRecord> make_dataref_from_name(std::string_view name,
                                                                         const RefSource& source);
    // A dataref record from the host's description of a dataref (value withheld for an
    // ignore list, a deprecated record for the deprecation list, else read at once).
    [[nodiscard]] static support::Result<RefRecord>
    make_dataref_from_info(const xplm_zq::xplm::data_access::DataRefInfo& info, const RefSource& source);
    // A command record with its watch installed; none when the host knows no such command.
    [[nodiscard]] static std::optional<support::Shared<RefRecord>>
    make_command(std::string_view name, const support::Shared<CommandLog>& command_log);

    // Re-reads a dataref record's value; true when it changed. Stamps `last_change`, and
    // `last_big_change` when some value moved by more than 1 % of its old magnitude (every
    // change of byte data is big). Leaves the crash guard's mark on this record: the refresh
    // pass clears it after its last record. A record whose cell is in use, or whose accessor
    // throws, is skipped (a DEBUG line) and reports no change.
    static bool update_value(const RefRecord& record, Instant now, UpdateStructures& scratch);

    // ---- Value text (value_text.cpp) ----
    // What the windows show and edit. None of these reads the host except `set_value`'s
    // write; a value cell in use gives the empty text (or false) with a DEBUG line.

    // The current value as text: "deprecated", "active" / "inactive" for a command, "ignored"
    // for a withheld value, arrays as "[1,2,3]". With `fit`, floats and doubles are trimmed
    // to `max_width` in the main font and arrays elided to it ("[1,2,3…,…]"); ints, byte data
    // and the fixed words are never shortened.
    [[nodiscard]] static std::string get_display_string(const RefRecord& record, bool fit, float max_width);
    // The number of edit fields: an array's element count, byte data's byte count, 1 for a
    // scalar, 0 for a withheld value, a command or a deprecated record.
    [[nodiscard]] static std::size_t get_array_length(const RefRecord& record);
    // The text one edit field starts with: element `index` (0 when absent; below
    // `get_array_length` for arrays) of an array, the scalar, or all of byte data; never
    // shortened.
    [[nodiscard]] static std::string get_array_element_edit_string(const RefRecord& record,
                                                                   std::optional<std::size_t> index);
    // Whether `set_value` would accept the text by the value's type (always for byte data and
    // deprecated records, never for commands and withheld values).
    [[nodiscard]] static bool check_parseable_element(const RefRecord& record, std::string_view text);
    // Parses the text by the value's type and writes it to the host: a scalar without an
    // index, an array element with one, byte data either way (the text up to any NUL, then
    // one zero byte). True when something was written. The stored value is not touched: the
    // next refresh reads what the host kept.
    static bool set_value(const RefRecord& record, std::string_view text, std::optional<std::size_t> index);

    // Lower-case name first, then name, by unsigned bytes.
    friend std::strong_ordering operator<=>(const RefRecord& a, const RefRecord& b);
    friend bool operator==(const RefRecord& a, const RefRecord& b) { return a.name == b.name; }
};

// The catalogue order on shared handles, for sorted lists and sets of records.
struct RecordOrder {
    bool operator()(const support::Shared<RefRecord>& a, const support::Shared<RefRecord>& b) const;
};

// A record's name through its handle (a record is never borrowed exclusively, so this
// always succeeds).
[[nodiscard]] std::string record_name(const support::Shared<RefRecord>& record);

} // namespace qvxplugin::search
