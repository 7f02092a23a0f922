// XPLMDataAccess: the dataref registry and the API on top of it.
#include "simhost/data_access.h"

#include "simhost/context.h"
#include "simhost/registries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

namespace simhost {
namespace {

// 1,048,576 elements; the limit holds for a single dimension and for the product.
constexpr std::size_t MAX_ARRAY_LENGTH = 1 << 20;
// A byte array listed without a length ("byte[]": paths, CDU text lines) is as long as the
// running simulator makes it; this is room for any of them.
constexpr std::size_t UNSIZED_BYTES = 256;

// The dimensions of "[56][2][2]" multiplied, as X-Plane publishes such an array flat;
// nullopt for anything else, or a length no simulator dataref has (a broken line, not an
// allocation to attempt).
std::optional<std::size_t> flat_length(std::string_view dimensions)
{
    // Starts at 1 as the neutral factor: "[56][2][2]" goes 56, 112, 224.
    std::size_t length = 1;
    while (!dimensions.empty()) {
        auto close = dimensions.find(']');
        if (!dimensions.starts_with('[') || close == std::string_view::npos)
            return std::nullopt;
        auto digits = dimensions.substr(1, close - 1);
        std::size_t n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // from_chars stops at the first character that is no digit, so the end must be compared
        // too: "[8x]" would otherwise pass as 8. An empty pair of brackets and a negative number
        // fail here as well.
        if (digits.empty() || ec != std::errc {} || end != digits.data() + digits.size())
            return std::nullopt;
        // Divides instead of multiplying, so an oversized product is caught before it can
        // overflow. With length 1024, n = 2048 gives 1048576 / 2048 = 512, less than 1024, and is
        // refused. The test for zero keeps "[0]" from dividing by zero; such an array is accepted
        // with length 0.
        if (n > MAX_ARRAY_LENGTH || (n != 0 && length > MAX_ARRAY_LENGTH / n))
            return std::nullopt;
        length *= n;
        dimensions.remove_prefix(close + 1);
    }
    return length;
}

// "int", "float", "double", "float[8]", "int[56][10]", "byte[260]", "byte[]" → type bits and
// (flat) array length.
std::optional<std::pair<XPLMDataTypeID, std::size_t>> parse_type(std::string_view text)
{
    // Without a bracket find gives npos, and substr then takes the whole text as the base name.
    auto bracket = text.find('[');
    std::string_view base = text.substr(0, bracket);
    bool array = bracket != std::string_view::npos;
    std::size_t length = 0;
    // Just "byte[]" may leave out its length; "int[]" or "string[]" goes to flat_length, which
    // refuses empty brackets.
    if (array && base == "byte" && text.substr(bracket) == "[]") {
        length = UNSIZED_BYTES;
    } else if (array) {
        auto flat = flat_length(text.substr(bracket));
        if (!flat)
            return std::nullopt;
        length = *flat;
    }
    if (base == "int")
        return std::pair { array ? xplmType_IntArray : xplmType_Int, length };
    if (base == "float")
        return std::pair { array ? xplmType_FloatArray : xplmType_Float, length };
    // There is no type bit for an array of doubles, so "double[4]" falls through to nullopt.
    if (base == "double" && !array)
        return std::pair { xplmType_Double, std::size_t { 0 } };
    // "byte" or "string" without brackets is still byte data and gets room for 64 bytes.
    if (base == "byte" || base == "string")
        return std::pair { xplmType_Data, array ? length : std::size_t { 64 } };
    return std::nullopt;
}

// Keeps empty fields, so positions stay fixed: "a\t\tb" gives "a", "" and "b", and a line without
// tabs gives one field. The views point into the caller's line and must not outlive it.
std::vector<std::string_view> split_tabs(std::string_view line)
{
    std::vector<std::string_view> out;
    while (true) {
        auto tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return out;
        line.remove_prefix(tab + 1);
    }
}

// Copies up to `max` items of `source` from `offset` into `out`; the count copied.
template<typename T>
int copy_out(const T* source, std::size_t length, T* out, int offset, int max)
{
    // A null buffer asks for the length. This comes before the range checks, so the question works
    // with any offset and max.
    if (!out)
        return static_cast<int>(length);
    // The sign is tested before the cast, which would turn a negative offset into a huge one.
    if (offset < 0 || max <= 0 || static_cast<std::size_t>(offset) >= length)
        return 0;
    // Cuts the request at the end of the array: length 8, offset 6 and max 10 copy two items.
    auto n = std::min<std::size_t>(static_cast<std::size_t>(max), length - static_cast<std::size_t>(offset));
    std::memcpy(out, source + offset, n * sizeof(T));
    return static_cast<int>(n);
}

template<typename T>
void copy_in(T* target, std::size_t length, const T* values, int offset, int count)
{
    // The array does not grow. With length 4, offset 3 and count 5 one item is written and the
    // rest are dropped; an offset at or past the end writes nothing.
    if (!values || offset < 0 || count <= 0 || static_cast<std::size_t>(offset) >= length)
        return;
    auto n = std::min<std::size_t>(static_cast<std::size_t>(count), length - static_cast<std::size_t>(offset));
    std::memcpy(target + offset, values, n * sizeof(T));
}

// The active host's registry. Without a host (the display side's own tests run without
// one) a process-wide registry with no simulator datarefs stands in, so datarefs that X-Plane
// itself publishes still work.
DataRegistry& registry()
{
    // Built on the first call and kept for the process, so names registered without a host persist
    // between calls.
    static DataRegistry STANDALONE;
    auto* active = active_datarefs();
    // Chosen anew on each call. A handle encodes an index, so it has meaning just in the registry
    // that gave it out.
    return active ? *active : STANDALONE;
}

// Treats an unknown handle and an orphaned dataref alike: the getters built on it return 0 and the
// setters do nothing.
DataRefEntry* live_entry(const char*, XPLMDataRef ref)
{
    auto* e = registry().entry(ref);
    if (!e || e->orphaned)
        return nullptr;
    return e;
}

bool can_write(const DataRefEntry& e) { return e.writable && !e.orphaned; }

// Calls one of the owner's accessors with the owner as the current plug-in, even when the
// owner is the caller (X-Plane re-enters it the same way).
template<typename F, typename... Args>
auto call_owner(const DataRefEntry& e, F accessor, Args... args)
{
    // The guard puts the previous plug-in back when the accessor returns. Array arguments are
    // passed as plain pointers, so the owner reads or fills the caller's own buffer.
    CallingPlugin calling(e.owner);
    return accessor(args...);
}

} // namespace

void DataRegistry::load_simulator_datarefs(const std::filesystem::path& datarefs_txt, bool fixtures)
{
    std::ifstream in(datarefs_txt);
    // Not fatal: the loop below then reads nothing, and the fixtures can still be added.
    if (!in)
        report("cannot read " + datarefs_txt.string() + ": no simulator datarefs");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so reported numbers match the file.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1 || line.empty()) // the first line is the file's version and date
            continue;
        auto fields = split_tabs(line);
        // The field count is tested first because fields 1 and 2 are read by index.
        auto type = fields.size() >= 3 ? parse_type(fields[1]) : std::nullopt;
        // find makes a repeated name count as a bad line, so the first definition stays.
        if (!type || fields[0].empty() || find(fields[0])) {
            report(datarefs_txt.filename().string() + " line " + std::to_string(number)
                   + ": skipped, not `name<TAB>type<TAB>y/n…`: " + line);
            continue;
        }
        // Anything but exactly "y" in the third field makes the dataref read-only.
        add_simulator(std::string(fields[0]), type->first, fields[2] == "y", type->second);
    }
    if (!fixtures)
        return;

    // Fixtures: one per type bit, combined and unknown bits, arrays of every shape, byte
    // data, read-only and writable values and one orphan.
    auto set = [&](XPLMDataRef ref, double value) { entry(ref)->scalar = value; };
    set(add_simulator("simhost/fixture/int", xplmType_Int, true), 42);
    set(add_simulator("simhost/fixture/int_read_only", xplmType_Int, false), 7);
    set(add_simulator("simhost/fixture/float", xplmType_Float, true), 1.5);
    set(add_simulator("simhost/fixture/double", xplmType_Double, true), 2.25);
    set(add_simulator("simhost/fixture/float_double", xplmType_Float | xplmType_Double, true), 3.5);
    set(add_simulator("simhost/fixture/high_bit", xplmType_Float | 0x40, false), 0.25);
    auto ints = add_simulator("simhost/fixture/int_array", xplmType_IntArray, true, 8);
    // The assignment replaces the vector, so the length of this list becomes the array's length
    // and has to agree with the 8 registered above.
    entry(ints)->ints = { 1, 2, 3, 4, 5, 6, 7, 8 };
    auto floats = add_simulator("simhost/fixture/float_array", xplmType_FloatArray, true, 4);
    entry(floats)->floats = { 0.5f, 1.5f, 2.5f, 3.5f };
    // Ten elements: the first length at which a window scrolls its elements.
    auto floats_10 = add_simulator("simhost/fixture/float_array_10", xplmType_FloatArray, true, 10);
    entry(floats_10)->floats = { 0.25f, 1.25f, 2.25f, 3.25f, 4.25f, 5.25f, 6.25f, 7.25f, 8.25f, 9.25f };
    auto growing = add_simulator("simhost/fixture/growing_array", xplmType_FloatArray, false, 1);
    // Remembers the index for on_frame, which resizes this array and has nothing to do when the
    // fixtures are not loaded.
    m_growing_array = m_by_name.at("simhost/fixture/growing_array");
    entry(growing)->floats = { 0.0f };
    // Length 0 is a valid array: a read with a null buffer answers 0, the same as a failed read.
    add_simulator("simhost/fixture/empty_array", xplmType_IntArray, true, 0);
    auto bytes = add_simulator("simhost/fixture/bytes", xplmType_Data, true, 16);
    // Fills 7 of the 16 bytes; resize zeroed the others, so the text ends in a zero byte.
    std::memcpy(entry(bytes)->bytes.data(), "simhost", 7);
    auto orphan = add_simulator("simhost/fixture/orphan", xplmType_Int, true);
    // Marked after creation, so the name can still be found while reads through its handle give 0.
    entry(orphan)->orphaned = true;
}

void DataRegistry::add_ticking_fixtures(const TickingFixtures& schedules)
{
    auto add = [&](const char* name, XPLMDataTypeID type, const TickSchedule& schedule) {
        add_simulator(name, type, true, type == xplmType_FloatArray ? TICKING_ARRAY_LENGTH : 0);
        // add_simulator appends, so the last index is the entry just made.
        m_ticking.push_back({ m_entries.size() - 1, schedule });
    };
    add("simhost/fixture/ticking_int", xplmType_Int, schedules.int_value);
    add("simhost/fixture/ticking_float", xplmType_Float, schedules.float_value);
    add("simhost/fixture/ticking_double", xplmType_Double, schedules.double_value);
    add("simhost/fixture/ticking_array", xplmType_FloatArray, schedules.array);
}

void DataRegistry::add_synthetic(int count)
{
    for (int index = 0; index < count; ++index) {
        auto d = synthetic_dataref(index);
        // A name already present is left alone and keeps its values.
        if (find(d.name))
            continue;
        auto& e = *entry(add_simulator(std::move(d.name), d.type, d.writable, d.length));
        e.scalar = synthetic_value(index);
        // This loop and the next run over whatever storage the type bits created; for other types
        // the vectors are empty and nothing happens.
        for (std::size_t k = 0; k < e.ints.size(); ++k)
            e.ints[k] = static_cast<int>(synthetic_value(index, k));
        for (std::size_t k = 0; k < e.floats.size(); ++k)
            e.floats[k] = static_cast<float>(synthetic_value(index, k));
        auto text = synthetic_text(index);
        // Cuts the text to the room there is. Entries without byte data have none, so nothing is
        // copied.
        std::copy_n(text.begin(), std::min(text.size(), e.bytes.size()), e.bytes.begin());
    }
}

void DataRegistry::on_frame(std::int64_t frame)
{
    if (m_growing_array) {
        // Length cycles 1, 2, 3, 4, 5, 1, … with element i = i.
        auto& e = *m_entries[*m_growing_array];
        // Frame 7 gives 7 % 5 + 1 = 3 elements: 0, 1 and 2.
        e.floats.resize(static_cast<std::size_t>(frame % 5) + 1);
        for (std::size_t i = 0; i < e.floats.size(); ++i)
            e.floats[i] = static_cast<float>(i);
    }
    for (auto& t : m_ticking) {
        // A period of zero or less means no ticking, and testing it first also keeps the remainder
        // from dividing by zero. A period of 3 ticks on frames 0, 3 and 6.
        if (t.schedule.period <= 0 || frame % t.schedule.period != 0)
            continue;
        ++t.ticks;
        auto& e = *m_entries[t.entry];
        // An int's step is rounded so the stored double stays a whole number: 1.6 adds 2, while
        // 0.4 adds nothing. The array type is left out because its values are in `floats`.
        if (e.types == xplmType_Int)
            e.scalar += std::round(t.schedule.step);
        else if (e.types != xplmType_FloatArray)
            e.scalar += t.schedule.step;
        // Element i moves on each (i + 1)th tick, so neighbours change at different rates: after
        // six ticks element 0 has moved six times, element 1 three times and element 2 twice. The
        // scalar types have no elements here.
        for (std::size_t i = 0; i < e.floats.size(); ++i)
            if (t.ticks % static_cast<std::int64_t>(i + 1) == 0)
                e.floats[i] += static_cast<float>(t.schedule.step);
    }
}

DataRefEntry* DataRegistry::entry(XPLMDataRef ref)
{
    // Decodes HANDLE_BASE plus index and checks the range, so null and foreign values give null.
    // Entries stay in place after an unregister, which keeps old handles valid.
    auto value = reinterpret_cast<std::uintptr_t>(ref);
    if (value < HANDLE_BASE || value - HANDLE_BASE >= m_entries.size())
        return nullptr;
    return m_entries[value - HANDLE_BASE].get();
}

const DataRefEntry* DataRegistry::entry(XPLMDataRef ref) const
{
    // Casting const away is sound because the other overload changes nothing.
    return const_cast<DataRegistry*>(this)->entry(ref);
}

XPLMDataRef DataRegistry::find(std::string_view name) const
{
    // Orphaned datarefs are found too; it is the later reads and writes that treat them as gone.
    auto it = m_by_name.find(std::string(name));
    return it == m_by_name.end() ? nullptr : handle_at(static_cast<int>(it->second));
}

XPLMDataRef DataRegistry::handle_at(int index) const
{
    // A negative index is refused before the cast, which would make it a large positive number.
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return nullptr;
    return reinterpret_cast<XPLMDataRef>(HANDLE_BASE + static_cast<std::uintptr_t>(index));
}

XPLMDataRef DataRegistry::add_simulator(std::string name, XPLMDataTypeID types, bool writable,
                                        std::size_t array_length)
{
    // Does not look for an existing name. For a duplicate, emplace would keep the first index and
    // leave the new entry reachable by handle alone, so callers with names from outside use find
    // first.
    auto e = std::make_unique<DataRefEntry>();
    e->name = std::move(name);
    e->types = types;
    e->writable = writable;
    // Bits are tested one by one, so a dataref with several array types gets storage for each.
    // Scalar types need none, as they share `scalar`.
    if (types & xplmType_IntArray)
        e->ints.resize(array_length);
    if (types & xplmType_FloatArray)
        e->floats.resize(array_length);
    if (types & xplmType_Data)
        e->bytes.resize(array_length);
    // size() is the new entry's index until the push_back below.
    m_by_name.emplace(e->name, m_entries.size());
    m_entries.push_back(std::move(e));
    return handle_at(static_cast<int>(m_entries.size() - 1));
}

// A new name makes an entry, an orphaned name is revived under its old handle, and a name still
// provided gives null, apart from X-Plane taking over its own stored value.
XPLMDataRef DataRegistry::register_accessor(std::string_view name, XPLMDataTypeID types,
                                            bool writable, const Accessors& accessors,
                                            XPLMPluginID owner, bool& added)
{
    // Set first so that the refusal below also leaves it defined; it turns true for a new name
    // alone, not for a revived one.
    added = false;
    XPLMDataRef ref = find(name);
    if (ref) {
        auto& e = *entry(ref);
        // X-Plane itself (the display side) may take over one of its own stored datarefs
        // with accessors; anyone else gets null for a name that is already provided.
        bool takeover = owner == XPLM_PLUGIN_XPLANE && e.owner == XPLM_PLUGIN_XPLANE && e.host_storage;
        if (!e.orphaned && !takeover)
            return nullptr;
    } else {
        // No array length is passed: the owner's accessors answer for the values, so the host's
        // storage stays unused.
        ref = add_simulator(std::string(name), types, writable);
        added = true;
    }
    // From here a new, a revived and a taken-over entry are treated alike. The handle does not
    // change, so whoever kept it from before now reaches the new owner's accessors.
    auto& e = *entry(ref);
    e.owner = owner;
    e.types = types;
    e.writable = writable;
    e.orphaned = false;
    e.host_storage = false;
    e.accessors = accessors;
    return ref;
}

void DataRegistry::unregister(XPLMDataRef ref)
{
    auto* e = entry(ref);
    // Values stored by the host have no accessor to withdraw, and a second unregister changes
    // nothing.
    if (!e || e->host_storage || e->orphaned)
        return;
    e->orphaned = true;
    // Drops the function pointers, so none into the plug-in's code remains; the entry itself stays
    // for those who hold its handle.
    e->accessors = {};
}

// The clean-up for a plug-in that leaves datarefs registered: they are orphaned as by unregister,
// and the names returned tell which ones. Those it unregistered itself are not listed.
std::vector<std::string> DataRegistry::orphan_all_of(XPLMPluginID owner)
{
    std::vector<std::string> names;
    for (auto& e : m_entries) {
        if (e->owner == owner && !e->orphaned && !e->host_storage) {
            names.push_back(e->name);
            e->orphaned = true;
            e->accessors = {};
        }
    }
    return names;
}

} // namespace simhost

using simhost::call_owner;
using simhost::can_write;
using simhost::copy_in;
using simhost::copy_out;
using simhost::live_entry;
using simhost::note_api_call;
using simhost::registry;

extern "C" {

XPLM_API XPLMDataRef XPLMFindDataRef(const char* name)
{
    note_api_call(__func__);
    return name ? registry().find(name) : nullptr;
}

XPLM_API int XPLMCanWriteDataRef(XPLMDataRef ref)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    // An orphan answers 0 here even if it was registered as writable.
    return e && can_write(*e) ? 1 : 0;
}

XPLM_API XPLMDataTypeID XPLMGetDataRefTypes(XPLMDataRef ref)
{
    note_api_call(__func__);
    // Looks the entry up directly, so an orphaned dataref still reports its types; just an unknown
    // handle gives xplmType_Unknown.
    auto* e = registry().entry(ref);
    return e ? e->types : xplmType_Unknown;
}

// The scalar getters share this path: the entry must be live and have the asked type bit, then the
// value comes from the host's storage or from the owner's accessor. Nothing is converted between
// types, so reading a dataref that is float alone gives 0.
XPLM_API int XPLMGetDatai(XPLMDataRef ref)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !(e->types & xplmType_Int))
        return 0;
    if (e->host_storage)
        return static_cast<int>(e->scalar);
    // An owner may declare a type without giving a reader for it; that reads as 0.
    return e->accessors.read_int ? call_owner(*e, e->accessors.read_int, e->accessors.read_refcon) : 0;
}

// A write that is not allowed, or of the wrong type, is dropped without a report, as the function
// has no result to show it.
XPLM_API void XPLMSetDatai(XPLMDataRef ref, int value)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !can_write(*e) || !(e->types & xplmType_Int))
        return;
    if (e->host_storage)
        e->scalar = value;
    else if (e->accessors.write_int)
        call_owner(*e, e->accessors.write_int, e->accessors.write_refcon, value);
}

XPLM_API float XPLMGetDataf(XPLMDataRef ref)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !(e->types & xplmType_Float))
        return 0;
    // The store is a double, so a value may lose precision here that XPLMGetDatad would return.
    if (e->host_storage)
        return static_cast<float>(e->scalar);
    return e->accessors.read_float ? call_owner(*e, e->accessors.read_float, e->accessors.read_refcon) : 0;
}

XPLM_API void XPLMSetDataf(XPLMDataRef ref, float value)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !can_write(*e) || !(e->types & xplmType_Float))
        return;
    // float and double views share `scalar`: on simhost/fixture/float_double a value set here is
    // what XPLMGetDatad returns next.
    if (e->host_storage)
        e->scalar = value;
    else if (e->accessors.write_float)
        call_owner(*e, e->accessors.write_float, e->accessors.write_refcon, value);
}

XPLM_API double XPLMGetDatad(XPLMDataRef ref)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !(e->types & xplmType_Double))
        return 0;
    if (e->host_storage)
        return e->scalar;
    // The reader gets the read refcon; writers get the write refcon, which may differ.
    return e->accessors.read_double ? call_owner(*e, e->accessors.read_double, e->accessors.read_refcon) : 0;
}

XPLM_API void XPLMSetDatad(XPLMDataRef ref, double value)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !can_write(*e) || !(e->types & xplmType_Double))
        return;
    // Stored without narrowing, unlike a value that arrives through XPLMSetDataf.
    if (e->host_storage)
        e->scalar = value;
    else if (e->accessors.write_double)
        call_owner(*e, e->accessors.write_double, e->accessors.write_refcon, value);
}

XPLM_API int XPLMGetDatavi(XPLMDataRef ref, int* outValues, int offset, int max)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !(e->types & xplmType_IntArray))
        return 0;
    // For stored arrays a null outValues returns the length, whatever offset and max are.
    if (e->host_storage)
        return copy_out(e->ints.data(), e->ints.size(), outValues, offset, max);
    if (!e->accessors.read_int_array)
        return 0;
    // Offset, max and a null buffer go to the owner unchecked: for its own arrays the owner does
    // the range checks and answers the question for the length.
    return call_owner(*e, e->accessors.read_int_array, e->accessors.read_refcon, outValues, offset, max);
}

XPLM_API void XPLMSetDatavi(XPLMDataRef ref, int* values, int offset, int count)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !can_write(*e) || !(e->types & xplmType_IntArray))
        return;
    // Elements outside the given range keep their values, and a range running past the end is cut.
    if (e->host_storage)
        copy_in(e->ints.data(), e->ints.size(), values, offset, count);
    else if (e->accessors.write_int_array)
        call_owner(*e, e->accessors.write_int_array, e->accessors.write_refcon, values, offset, count);
}

XPLM_API int XPLMGetDatavf(XPLMDataRef ref, float* outValues, int offset, int max)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !(e->types & xplmType_FloatArray))
        return 0;
    // The size is taken at the time of the call. It matters for growing_array, whose length may
    // differ from one frame to the next.
    if (e->host_storage)
        return copy_out(e->floats.data(), e->floats.size(), outValues, offset, max);
    if (!e->accessors.read_float_array)
        return 0;
    return call_owner(*e, e->accessors.read_float_array, e->accessors.read_refcon, outValues, offset, max);
}

XPLM_API void XPLMSetDatavf(XPLMDataRef ref, float* values, int offset, int count)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !can_write(*e) || !(e->types & xplmType_FloatArray))
        return;
    // copy_in also ignores null values; an owner's accessor gets the pointer as the caller passed
    // it.
    if (e->host_storage)
        copy_in(e->floats.data(), e->floats.size(), values, offset, count);
    else if (e->accessors.write_float_array)
        call_owner(*e, e->accessors.write_float_array, e->accessors.write_refcon, values, offset, count);
}

XPLM_API int XPLMGetDatab(XPLMDataRef ref, void* outValue, int offset, int maxBytes)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !(e->types & xplmType_Data))
        return 0;
    // The cast keeps a null pointer null, so asking for the length works for bytes too.
    if (e->host_storage)
        return copy_out(e->bytes.data(), e->bytes.size(), static_cast<std::uint8_t*>(outValue), offset, maxBytes);
    if (!e->accessors.read_data)
        return 0;
    return call_owner(*e, e->accessors.read_data, e->accessors.read_refcon, outValue, offset, maxBytes);
}

XPLM_API void XPLMSetDatab(XPLMDataRef ref, void* value, int offset, int length)
{
    note_api_call(__func__);
    auto* e = live_entry(__func__, ref);
    if (!e || !can_write(*e) || !(e->types & xplmType_Data))
        return;
    // Copies bytes and adds no terminator: writing "ab" at offset 0 over "simhost" leaves
    // "abmhost".
    if (e->host_storage)
        copy_in(e->bytes.data(), e->bytes.size(), static_cast<const std::uint8_t*>(value), offset, length);
    else if (e->accessors.write_data)
        call_owner(*e, e->accessors.write_data, e->accessors.write_refcon, value, offset, length);
}

XPLM_API XPLMDataRef XPLMRegisterDataAccessor(
    const char* name, XPLMDataTypeID types, int isWritable, XPLMGetDatai_f readInt,
    XPLMSetDatai_f writeInt, XPLMGetDataf_f readFloat, XPLMSetDataf_f writeFloat,
    XPLMGetDatad_f readDouble, XPLMSetDatad_f writeDouble, XPLMGetDatavi_f readIntArray,
    XPLMSetDatavi_f writeIntArray, XPLMGetDatavf_f readFloatArray, XPLMSetDatavf_f writeFloatArray,
    XPLMGetDatab_f readData, XPLMSetDatab_f writeData, void* readRefcon, void* writeRefcon)
{
    note_api_call(__func__);
    if (!name || !*name)
        return nullptr;
    // Filled by position, so the order here has to follow the order of the fields in Accessors.
    simhost::Accessors accessors { readInt, writeInt, readFloat, writeFloat, readDouble, writeDouble,
                                   readIntArray, writeIntArray, readFloatArray, writeFloatArray,
                                   readData, writeData, readRefcon, writeRefcon };
    bool added = false;
    // The owner is the plug-in the host is calling at this moment, which is how orphan_all_of
    // later finds its datarefs.
    auto ref = registry().register_accessor(name, types, isWritable != 0, accessors,
                                            simhost::current_plugin(), added);
    // Announced for a new name alone. Reviving an orphan or a takeover adds no entry, and a
    // refusal leaves `added` false.
    if (added)
        simhost::queue_message(XPLM_MSG_DATAREFS_ADDED, true);
    return ref;
}

XPLM_API void XPLMUnregisterDataAccessor(XPLMDataRef ref)
{
    note_api_call(__func__);
    registry().unregister(ref);
}

XPLM_API int XPLMCountDataRefs(void)
{
    note_api_call(__func__);
    return registry().count();
}

XPLM_API void XPLMGetDataRefsByIndex(int offset, int count, XPLMDataRef* outDataRefs)
{
    note_api_call(__func__);
    // With a negative offset nothing is filled, not even the slots whose index would be valid.
    if (!outDataRefs || offset < 0 || count <= 0)
        return;
    // Slots past the end are left as the caller set them.
    for (int i = 0; i < count && offset + i < registry().count(); ++i)
        outDataRefs[i] = registry().handle_at(offset + i);
}

XPLM_API void XPLMGetDataRefInfo(XPLMDataRef ref, XPLMDataRefInfo_t* outInfo)
{
    note_api_call(__func__);
    // Orphans are described too: name, type and owner stay readable, and writable becomes 0.
    auto* e = registry().entry(ref);
    if (!e || !outInfo)
        return;
    // Fill only the fields that fit in the caller's structSize.
    auto size = static_cast<std::size_t>(std::max(outInfo->structSize, 0));
    // A field counts when its last byte lies within the caller's size, so nothing is written past
    // a smaller struct. A negative structSize was raised to 0 above and fills nothing.
    auto fits = [&](std::size_t offset, std::size_t width) { return offset + width <= size; };
    // The pointer is lent from the entry's own string and lasts as long as the registry; the
    // caller must not free it.
    if (fits(offsetof(XPLMDataRefInfo_t, name), sizeof(outInfo->name)))
        outInfo->name = e->name.c_str();
    if (fits(offsetof(XPLMDataRefInfo_t, type), sizeof(outInfo->type)))
        outInfo->type = e->types;
    if (fits(offsetof(XPLMDataRefInfo_t, writable), sizeof(outInfo->writable)))
        outInfo->writable = can_write(*e) ? 1 : 0;
    if (fits(offsetof(XPLMDataRefInfo_t, owner), sizeof(outInfo->owner)))
        outInfo->owner = e->owner;
}

} // extern "C"
