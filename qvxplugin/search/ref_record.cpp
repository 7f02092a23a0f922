#include "qvxplugin/search/ref_record.h"

#include "qvxplugin/search/command_log.h"
#include "qvxplugin/search/crash_guard.h"
#include "qvxplugin/search/lower_case.h"
#include "support/barrier.h"
#include "support/log.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <span>

#include <sys/random.h>

namespace qvxplugin::search {

namespace da = xplm_zq::xplm::data_access;
namespace command = xplm_zq::xplm::command;

namespace {

// ---- The refresh phase --------------------------------------------------------------

// A multiple of 2^-24 in [0, 1): the top 24 bits of one 32-bit draw.
float random_phase()
{
    static thread_local std::mt19937 generator = [] {
        // Seeded from the kernel: getrandom needs nothing newer of the C library than the
        // oldest system X-Plane runs on.
        std::uint32_t seed = 0;
        if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed))
            seed = static_cast<std::uint32_t>(Clock::now().time_since_epoch().count());
        return std::mt19937(seed);
    }();
    const std::uint32_t draw = static_cast<std::uint32_t>(generator());
    return static_cast<float>(draw >> 8) * 5.9604645e-08f;
}

// ---- Reading the host ---------------------------------------------------------------

// Clears the crash guard's mark when a first read ends, on every path.
struct ReadMark {
    explicit ReadMark(std::string_view name) { signal_handler::mark_read(name); }
    ~ReadMark() { signal_handler::clear_read(); }
    ReadMark(const ReadMark&) = delete;
    ReadMark& operator=(const ReadMark&) = delete;
};

// The host's array reads by element type: float arrays, int arrays and byte data.
template<typename T>
struct ArrayRead;
template<>
struct ArrayRead<float> {
    static int length(da::DataRef d) { return da::DataRef::get_data_vf_length(d); }
    static int read(da::DataRef d, std::span<float> out) { return da::DataRef::get_data_vf(d, 0, out); }
};
template<>
struct ArrayRead<std::int32_t> {
    static int length(da::DataRef d) { return da::DataRef::get_data_vi_length(d); }
    static int read(da::DataRef d, std::span<std::int32_t> out) { return da::DataRef::get_data_vi(d, 0, out); }
};
template<>
struct ArrayRead<std::uint8_t> {
    static int length(da::DataRef d) { return da::DataRef::get_data_b_length(d); }
    static int read(da::DataRef d, std::span<std::uint8_t> out) { return da::DataRef::get_data_b(d, 0, out); }
};

// The array's current length, negative lengths read as empty.
template<typename T>
std::size_t array_length(da::DataRef d)
{
    return static_cast<std::size_t>(std::max(ArrayRead<T>::length(d), 0));
}

// Fills `out` from element 0. A host that copies fewer elements than asked leaves the rest
// zero rather than whatever an earlier read (of another dataref, say) left there.
template<typename T>
void read_array(da::DataRef d, std::span<T> out)
{
    if (out.empty())
        return;
    const int copied = std::clamp(ArrayRead<T>::read(d, out), 0, static_cast<int>(out.size()));
    std::fill(out.begin() + copied, out.end(), T {});
}

template<typename T>
std::span<T> grown(std::vector<T>& scratch, std::size_t n)
{
    if (scratch.size() < n)
        scratch.resize(n); // zero-filled
    return std::span<T>(scratch.data(), n);
}

template<typename T>
std::vector<T>& scratch_for(UpdateStructures& scratch)
{
    if constexpr (std::is_same_v<T, float>)
        return scratch.floats;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return scratch.ints;
    else
        return scratch.bytes;
}

// ---- Change detection ---------------------------------------------------------------

// How far a value moved, against the old value's magnitude: a change from a stored zero is
// always big (+infinity), a NaN ratio never is.
bool is_big(float old_value, float new_value) { return std::fabs(new_value - old_value) / std::fabs(old_value) > 0.01f; }
bool is_big(double old_value, double new_value)
{
    return std::fabs(new_value - old_value) / std::fabs(old_value) > 0.01;
}
bool is_big(std::int32_t old_value, std::int32_t new_value)
{
    // The exact distance of two 32-bit values fits an unsigned 32-bit number.
    const auto a = static_cast<std::uint32_t>(old_value), b = static_cast<std::uint32_t>(new_value);
    const std::uint32_t distance = old_value < new_value ? b - a : a - b;
    return static_cast<float>(distance) / std::fabs(static_cast<float>(old_value)) > 0.01f;
}

template<typename T>
bool scalar_update(T& stored, T fresh, DatarefState& state, Instant now)
{
    if (fresh == stored) // a NaN on either side is unequal: "changed" at every read
        return false;
    state.last_change = now;
    if (is_big(stored, fresh))
        state.last_big_change = now;
    stored = fresh;
    return true;
}

// Arrays and byte data: the new elements replace the stored ones when they differ. For
// numbers a change is big when one of the positions both lists have moved by more than 1 %;
// every change of byte data is big.
template<typename T>
bool array_update(std::vector<T>& stored, std::span<const T> fresh, DatarefState& state, Instant now)
{
    if (fresh.empty()) {
        const bool had = !stored.empty();
        stored.clear();
        return had;
    }
    if (stored.size() == fresh.size() && std::equal(stored.begin(), stored.end(), fresh.begin()))
        return false;
    state.last_change = now;
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        state.last_big_change = now;
    } else {
        const std::size_t common = std::min(stored.size(), fresh.size());
        for (std::size_t i = 0; i < common; ++i)
            if (is_big(stored[i], fresh[i])) {
                state.last_big_change = now;
                break;
            }
    }
    stored.assign(fresh.begin(), fresh.end());
    return true;
}

struct Reread {
    da::DataRef dataref;
    DatarefState& state;
    Instant now;
    UpdateStructures& scratch;

    bool operator()(DataRefValueData::Float& v) const
    {
        return scalar_update(v, da::DataRef::get_data_f(dataref), state, now);
    }
    bool operator()(DataRefValueData::Double& v) const
    {
        return scalar_update(v, da::DataRef::get_data_d(dataref), state, now);
    }
    bool operator()(DataRefValueData::Int& v) const
    {
        return scalar_update(v, static_cast<std::int32_t>(da::DataRef::get_data_i(dataref)), state, now);
    }
    template<typename T>
    bool operator()(std::vector<T>& v) const
    {
        auto out = grown(scratch_for<T>(scratch), array_length<T>(dataref));
        read_array(dataref, out);
        return array_update(v, std::span<const T>(out), state, now);
    }
    bool operator()(DataRefValueData::Ignored&) const { return false; }
};

} // namespace

// ---- Values -------------------------------------------------------------------------

namespace {

support::Result<DataRefValueData> read_by_type(const da::DataRefInfo& info)
{
    const da::DataRef dataref(info.dataref);
    const int types = info.types;
    // Scalars before arrays, and the most precise scalar first.
    if (types & da::TYPE_DOUBLE)
        return DataRefValueData { da::DataRef::get_data_d(dataref) };
    if (types & da::TYPE_FLOAT)
        return DataRefValueData { da::DataRef::get_data_f(dataref) };
    if (types & da::TYPE_INT)
        return DataRefValueData { static_cast<std::int32_t>(da::DataRef::get_data_i(dataref)) };
    const auto whole = [&]<typename T>(std::vector<T> values) {
        values.resize(array_length<T>(dataref));
        read_array(dataref, std::span<T>(values));
        return DataRefValueData { std::move(values) };
    };
    if (types & da::TYPE_FLOAT_ARRAY)
        return whole(std::vector<float> {});
    if (types & da::TYPE_INT_ARRAY)
        return whole(std::vector<std::int32_t> {});
    if (types & da::TYPE_DATA)
        return whole(std::vector<std::uint8_t> {});
    return support::make_error("Dataref is missing a type: " + info.name);
}

} // namespace

support::Result<DataRefValueData> make_datarefvalue_from_info(const da::DataRefInfo& info)
{
    const ReadMark mark(info.name);
    // Another plug-in's accessor that throws fails this one read; whoever is reading many
    // datarefs goes on with the next.
    try {
        return read_by_type(info);
    } catch (const std::exception& e) {
        return support::make_error("Reading " + info.name + " failed: " + e.what());
    } catch (...) {
        return support::make_error("Reading " + info.name + " failed: unknown exception");
    }
}

support::Result<void> load_ignored(DatarefState& state, da::DataRef dataref)
{
    const auto info = da::DataRef::get_dataref_info(dataref);
    auto value = QVX_TRY(make_datarefvalue_from_info(info));
    state.value = std::move(value);
    const Instant now = Clock::now();
    state.last_change = now;
    state.last_big_change = now;
    return {};
}

namespace {

std::function<void()> command_action(const RefValue& value, void (command::CommandRef::*call)() const)
{
    const auto* c = std::get_if<RefValue::Command>(&value.value);
    if (!c)
        return [] { };
    return [command = c->command, call] { (command.*call)(); };
}

} // namespace

std::function<void()> RefValue::get_command_begin_action() const
{
    return command_action(*this, &command::CommandRef::begin);
}
std::function<void()> RefValue::get_command_end_action() const
{
    return command_action(*this, &command::CommandRef::end);
}
std::function<void()> RefValue::get_command_once_action() const
{
    return command_action(*this, &command::CommandRef::once);
}

// ---- Records ------------------------------------------------------------------------

namespace {

RefRecord dataref_record(std::string name, RefValue value)
{
    std::string lower = to_lower(name);
    return RefRecord { std::move(name), std::move(lower), std::move(value), random_phase() };
}

} // namespace

support::Result<RefRecord> RefRecord::make_dataref_from_info(const da::DataRefInfo& info, const RefSource& source)
{
    if (source.is<RefSource::DeprecatedDatarefList>())
        return dataref_record(info.name, RefValue { RefValue::Deprecated {} });
    DataRefValueData value { DataRefValueData::Ignored {} };
    if (!source.is_ignore_list())
        value = QVX_TRY(make_datarefvalue_from_info(info));
    return dataref_record(info.name,
                          RefValue { RefValue::Dataref { da::DataRef(info.dataref), static_cast<std::uint32_t>(info.types),
                                                         support::Shared<DatarefState>::make(
                                                             DatarefState { std::move(value), {}, {} }) } });
}

std::optional<RefRecord> RefRecord::make_dataref_from_name(std::string_view name, const RefSource& source)
{
    if (source.is<RefSource::DeprecatedDatarefList>())
        return dataref_record(std::string(name), RefValue { RefValue::Deprecated {} });
    auto dataref = da::DataRef::find(name);
    if (!dataref)
        return std::nullopt;
    auto record = make_dataref_from_info(da::DataRefInfo::from_name_and_dataref(name, *dataref), source);
    if (!record) {
        QVX_ERROR("Error creating dataref from info: {}", record.error().full());
        return std::nullopt;
    }
    return std::move(*record);
}

std::optional<support::Shared<RefRecord>> RefRecord::make_command(std::string_view name,
                                                                  const support::Shared<CommandLog>& command_log)
{
    auto command = command::CommandRef::find(name);
    if (!command)
        return std::nullopt;
    auto shared = support::Shared<RefRecord>::make(RefRecord {
        std::string(name), to_lower(name),
        RefValue { RefValue::Command { *command, support::Shared<CommandState>::make() } }, 0.0f });

    auto watch = CommandWatch::create(*command, shared.downgrade(), command_log.downgrade());
    const auto r = shared.try_borrow();
    const auto& state = std::get<RefValue::Command>(r.value()->value.value).state;
    auto cell = state.try_borrow_mut();
    cell.value()->watch.emplace(std::move(watch)); // a fresh cell: nobody else holds it
    return shared;
}

bool RefRecord::update_value(const RefRecord& record, Instant now, UpdateStructures& scratch)
{
    const auto* dataref = std::get_if<RefValue::Dataref>(&record.value.value);
    if (!dataref)
        return false;
    signal_handler::mark_read(record.name);
    auto state = dataref->state.try_borrow_mut();
    if (!state) {
        QVX_DEBUG("Value of {} in use; not read this pass", record.name);
        return false;
    }
    DatarefState& s = **state;
    // Another plug-in's accessor that throws fails this read alone: the value stays as it
    // was, and the pass goes on with the next record.
    try {
        return std::visit(Reread { dataref->dataref, s, now, scratch }, s.value.value);
    } catch (const std::exception& e) {
        QVX_DEBUG("Reading {} failed: {}; not read this pass", record.name, e.what());
    } catch (...) {
        QVX_DEBUG("Reading {} failed: unknown exception; not read this pass", record.name);
    }
    return false;
}

std::strong_ordering operator<=>(const RefRecord& a, const RefRecord& b)
{
    // std::string compares as unsigned bytes, a proper prefix first.
    if (auto c = a.name_lower.compare(b.name_lower); c != 0)
        return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    const int c = a.name.compare(b.name);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

bool RecordOrder::operator()(const support::Shared<RefRecord>& a, const support::Shared<RefRecord>& b) const
{
    const auto ra = a.try_borrow(), rb = b.try_borrow();
    return ra && rb && **ra < **rb;
}

std::string record_name(const support::Shared<RefRecord>& record)
{
    const auto r = record.try_borrow();
    return r ? (*r)->name : std::string();
}

// ---- The command watch --------------------------------------------------------------

CommandWatch CommandWatch::create(command::CommandRef command, support::Weak<RefRecord> record,
                                  support::Weak<CommandLog> log)
{
    auto handler = command::CommandHandler::create(command, /* before */ true,
                                                   [record = std::move(record), log = std::move(log)](int phase) {
                                                       return on_phase(record, log, phase);
                                                   });
    return CommandWatch(std::move(handler));
}

bool CommandWatch::on_phase(const support::Weak<RefRecord>& weak_record, const support::Weak<CommandLog>& weak_log,
                            int phase)
{
    return support::behind_barrier("command watch", false, [&] {
        auto record = weak_record.lock();
        if (!record)
            return false;
        const Instant now = Clock::now();
        {
            const auto r = record->try_borrow();
            const auto* value = r ? std::get_if<RefValue::Command>(&(*r)->value.value) : nullptr;
            if (!value)
                return false;
            if (auto state = value->state.try_borrow_mut()) {
                (*state)->active = phase == 0 || phase == 1;
                (*state)->last_activation = now;
            } else {
                QVX_DEBUG("Command {} in use; phase {} not stamped on it", (*r)->name, phase);
            }
        }
        if (auto log = weak_log.lock()) {
            if (auto l = log->try_borrow_mut())
                (*l)->add(*record, static_cast<std::uint8_t>(phase), now);
            else
                QVX_DEBUG("Command log in use; phase {} of {} not logged", phase, record_name(*record));
        }
        // Never consumed: the host passes the command on to its other handlers.
        return false;
    });
}

} // namespace qvxplugin::search
