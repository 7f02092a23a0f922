/*
 * Wraps the host's dataref calls and publishes datarefs whose values come from callbacks. Host
 * datarefs are looked up by name or index, and the handle is then passed straight to the host for
 * each read, write or query. For an owned dataref, the callbacks move into a heap record and the
 * host gets that record's address plus one C function for each callback present; a host access
 * then runs through the C function to the record and on to the callback. Both the lookup and the
 * registration report failure as error values, and release() ends a registration before its record
 * is freed.
 */
#include "xplm-zq/xplm/data_access.h"

#include "support/barrier.h"

#include <fmt/format.h>

#include <utility>

namespace xplm_zq::xplm::data_access {

// ---- Errors ------------------------------------------------------------------------

std::string DataRefFindError::message() const
{
    // std::visit needs an overload for each alternative, so a new alternative in Variant does not
    // compile until a text is added here.
    struct Visitor {
        std::string operator()(const NotFound& e) const { return "Could not find dataref: " + e.name; }
        std::string operator()(const support::conversion::Utf8Error& e) const
        {
            return "Error converting dataref name to UTF8: " + e.message();
        }
        std::string operator()(const support::conversion::NulError&) const { return "Null byte in dataref name"; }
    };
    return std::visit(Visitor {}, m_value);
}

// NotFound has no inner error and gives nullopt; the two conversion errors pass on their own text.
std::optional<std::string> DataRefFindError::cause() const
{
    if (auto* e = std::get_if<support::conversion::Utf8Error>(&m_value))
        return e->message();
    if (auto* e = std::get_if<support::conversion::NulError>(&m_value))
        return e->message();
    return std::nullopt;
}

std::string DataRefFindError::debug() const
{
    struct Visitor {
        std::string operator()(const NotFound& e) const { return fmt::format("NotFound(\"{}\")", e.name); }
        std::string operator()(const support::conversion::Utf8Error& e) const
        {
            return "Utf8ConversionError(" + e.debug() + ")";
        }
        std::string operator()(const support::conversion::NulError& e) const { return "NulError(" + e.debug() + ")"; }
    };
    return std::visit(Visitor {}, m_value);
}

std::string DatarefRegisterAccessorError::message() const
{
    if (auto* e = std::get_if<RegisterDataAccessor>(&m_value))
        return "Could not register dataref: " + e->name;
    return "Could convert dataref name";
}

std::optional<std::string> DatarefRegisterAccessorError::cause() const
{
    if (auto* e = std::get_if<support::conversion::NulError>(&m_value))
        return e->message();
    return std::nullopt;
}

std::string DatarefRegisterAccessorError::debug() const
{
    if (auto* e = std::get_if<RegisterDataAccessor>(&m_value))
        return fmt::format("RegisterDataAccessor(\"{}\")", e->name);
    // Variant has two alternatives, so once RegisterDataAccessor is ruled out, std::get finds the
    // NulError. A third alternative would make this call throw.
    return "DatarefNameConversion(" + std::get<support::conversion::NulError>(m_value).debug() + ")";
}

// ---- Host datarefs -----------------------------------------------------------------

DataRefInfo DataRefInfo::from_name_and_dataref(std::string_view name, DataRef dataref)
{
    // The name is the caller's own, while types and writability are asked of the host now. The
    // mask keeps the six known bits: a host value of 0x46 becomes 0x06, float and double.
    return DataRefInfo {
        .name = std::string(name),
        .dataref = dataref.handle(),
        .types = XPLMGetDataRefTypes(dataref.handle()) & TYPE_MASK,
        .writable = XPLMCanWriteDataRef(dataref.handle()) != 0,
        .owner = std::nullopt,
    };
}

std::expected<DataRef, DataRefFindError> DataRef::find(std::string_view name)
{
    auto c_name = support::conversion::to_c_string(name);
    // The conversion error is wrapped as it is, so cause() can still give its text; the host is
    // not asked.
    if (!c_name)
        return std::unexpected(DataRefFindError(c_name.error()));
    XPLMDataRef handle = XPLMFindDataRef(c_name->c_str());
    if (!handle)
        return std::unexpected(DataRefFindError(DataRefFindError::NotFound { std::string(name) }));
    return DataRef(handle);
}

DataRefInfo DataRef::get_dataref_info(DataRef dataref)
{
    // Some host releases write only part of the record: zero all of it first.
    XPLMDataRefInfo_t info {};
    // The host reads structSize to learn how large a record it may fill, so it must be set after
    // the zeroing and before the call.
    info.structSize = sizeof(XPLMDataRefInfo_t);
    XPLMGetDataRefInfo(dataref.handle(), &info);
    // A record whose name stayed null gives an empty name. Other names are converted lossily, so
    // odd bytes in a name do not make the whole description fail.
    return DataRefInfo {
        .name = info.name ? support::conversion::string_from_bytes_lossy(info.name) : std::string(),
        .dataref = dataref.handle(),
        .types = info.type & TYPE_MASK,
        .writable = info.writable != 0,
        .owner = info.owner,
    };
}

std::vector<XPLMDataRef> DataRef::get_datarefs_by_index(int first, int count)
{
    // A negative count would turn into a huge size in the cast below, so it is answered like 0,
    // with an empty vector and no host call.
    if (count <= 0)
        return {};
    std::vector<XPLMDataRef> handles(static_cast<std::size_t>(count), nullptr);
    XPLMGetDataRefsByIndex(first, count, handles.data());
    // The vector is not shortened to what the host filled: with a count of 10 and 3 handles
    // written, it has 10 entries and 7 are null. Callers must check each handle.
    return handles;
}

int DataRef::count_datarefs() { return XPLMCountDataRefs(); }
bool DataRef::can_write(DataRef d) { return XPLMCanWriteDataRef(d.handle()) != 0; }
int DataRef::types(DataRef d) { return XPLMGetDataRefTypes(d.handle()) & TYPE_MASK; }
// The scalar getters neither check nor convert the type; the caller picks the one that fits the
// bits from types().
int DataRef::get_data_i(DataRef d) { return XPLMGetDatai(d.handle()); }
float DataRef::get_data_f(DataRef d) { return XPLMGetDataf(d.handle()); }
double DataRef::get_data_d(DataRef d) { return XPLMGetDatad(d.handle()); }

// An empty span may have a null data pointer, which the host reads as "tell me the length":
// the answer would then be taken for a count of values copied into a buffer that has none.
// Such a read goes to the host with a non-null pointer and a maximum of 0 instead.
namespace {
template<typename T>
T* destination(std::span<T> out, T& placeholder)
{
    return out.empty() ? &placeholder : out.data();
}
} // namespace

// The span's size is the maximum: with an offset of 2 and a span of 4, the host is asked for
// elements 2 to 5. The placeholder need only live for this call, since a maximum of 0 means
// nothing is stored in it.
int DataRef::get_data_vf(DataRef d, int offset, std::span<float> out)
{
    float placeholder = 0;
    return XPLMGetDatavf(d.handle(), destination(out, placeholder), offset, static_cast<int>(out.size()));
}

int DataRef::get_data_vi(DataRef d, int offset, std::span<int> out)
{
    int placeholder = 0;
    return XPLMGetDatavi(d.handle(), destination(out, placeholder), offset, static_cast<int>(out.size()));
}

int DataRef::get_data_b(DataRef d, int offset, std::span<std::uint8_t> out)
{
    std::uint8_t placeholder = 0;
    return XPLMGetDatab(d.handle(), destination(out, placeholder), offset, static_cast<int>(out.size()));
}

// The null pointer is intended here, unlike in the reads above: it makes the host answer with the
// length and copy nothing.
int DataRef::get_data_vf_length(DataRef d) { return XPLMGetDatavf(d.handle(), nullptr, 0, 0); }
int DataRef::get_data_vi_length(DataRef d) { return XPLMGetDatavi(d.handle(), nullptr, 0, 0); }
int DataRef::get_data_b_length(DataRef d) { return XPLMGetDatab(d.handle(), nullptr, 0, 0); }

void DataRef::set_data_i(DataRef d, int value) { XPLMSetDatai(d.handle(), value); }
void DataRef::set_data_f(DataRef d, float value) { XPLMSetDataf(d.handle(), value); }
void DataRef::set_data_d(DataRef d, double value) { XPLMSetDatad(d.handle(), value); }

// Writing starts at offset 0 and covers as many bytes as the span holds.
void DataRef::set_data_b(DataRef d, std::span<const std::uint8_t> bytes)
{
    // The host's declaration takes a mutable pointer but only reads through it.
    XPLMSetDatab(d.handle(), const_cast<std::uint8_t*>(bytes.data()), 0, static_cast<int>(bytes.size()));
}

// The by-value parameter serves as an array of one element: its address is the source, the index
// is the offset and the count is 1, so neighbouring elements are left alone.
void DataRef::set_data_vf_element(DataRef d, float value, int index) { XPLMSetDatavf(d.handle(), &value, index, 1); }
void DataRef::set_data_vi_element(DataRef d, int value, int index) { XPLMSetDatavi(d.handle(), &value, index, 1); }

// ---- Owned datarefs ----------------------------------------------------------------
//
// One C callback per accessor kind. Each is registered only when its callback exists;
// a null reference constant (never produced by us) does nothing and reads 0.

namespace {

// The cast holds only because registration passes the address of an OwnedDataRefData as both
// reference constants; changing what is registered there means changing this too.
OwnedDataRefData* data_of(void* refcon) { return static_cast<OwnedDataRefData*>(refcon); }

// The host calls this through a C function pointer, so the callback runs inside the barrier. The 0
// given to the barrier matches the answer for a missing callback, and its type matches the return
// type, as in the reads below.
int owned_read_i(void* refcon)
{
    return support::behind_barrier("dataref int read", 0, [&] {
        auto* d = data_of(refcon);
        return d && d->read_i ? d->read_i() : 0;
    });
}

float owned_read_f(void* refcon)
{
    return support::behind_barrier("dataref float read", 0.0f, [&] {
        auto* d = data_of(refcon);
        return d && d->read_f ? d->read_f() : 0.0f;
    });
}

double owned_read_d(void* refcon)
{
    return support::behind_barrier("dataref double read", 0.0, [&] {
        auto* d = data_of(refcon);
        return d && d->read_d ? d->read_d() : 0.0;
    });
}

// Destination, offset and max reach the callback unchecked, so read_b itself must handle a null
// destination and keep within max. Its result goes back to the host as the count or length.
int owned_read_b(void* refcon, void* destination, int offset, int max)
{
    return support::behind_barrier("dataref data read", 0, [&] {
        auto* d = data_of(refcon);
        return d && d->read_b ? d->read_b(destination, offset, max) : 0;
    });
}

int owned_read_vf(void* refcon, float* destination, int offset, int max)
{
    return support::behind_barrier("dataref float array read", 0, [&] {
        auto* d = data_of(refcon);
        return d && d->read_vf ? d->read_vf(destination, offset, max) : 0;
    });
}

int owned_read_vi(void* refcon, int* destination, int offset, int max)
{
    return support::behind_barrier("dataref int array read", 0, [&] {
        auto* d = data_of(refcon);
        return d && d->read_vi ? d->read_vi(destination, offset, max) : 0;
    });
}

// A write returns nothing, so this form of the barrier takes no fallback value, and a write
// without a callback is dropped.
void owned_write_i(void* refcon, int value)
{
    support::behind_barrier("dataref int write", [&] {
        if (auto* d = data_of(refcon); d && d->write_i)
            d->write_i(value);
    });
}

void owned_write_f(void* refcon, float value)
{
    support::behind_barrier("dataref float write", [&] {
        if (auto* d = data_of(refcon); d && d->write_f)
            d->write_f(value);
    });
}

void owned_write_d(void* refcon, double value)
{
    support::behind_barrier("dataref double write", [&] {
        if (auto* d = data_of(refcon); d && d->write_d)
            d->write_d(value);
    });
}

// The host's signature has a mutable source, but write_b receives it as const, so callbacks treat
// the host's buffer as read-only.
void owned_write_b(void* refcon, void* source, int offset, int count)
{
    support::behind_barrier("dataref data write", [&] {
        if (auto* d = data_of(refcon); d && d->write_b)
            d->write_b(source, offset, count);
    });
}

void owned_write_vf(void* refcon, float* source, int offset, int count)
{
    support::behind_barrier("dataref float array write", [&] {
        if (auto* d = data_of(refcon); d && d->write_vf)
            d->write_vf(source, offset, count);
    });
}

void owned_write_vi(void* refcon, int* source, int offset, int count)
{
    support::behind_barrier("dataref int array write", [&] {
        if (auto* d = data_of(refcon); d && d->write_vi)
            d->write_vi(source, offset, count);
    });
}

// Gives the host a null function for a missing callback, so it can tell that this kind of access
// is not offered. F is deduced from the C function, which keeps each slot's exact signature.
template<typename F, typename C>
F slot(const C& callback, F c_function)
{
    return callback ? c_function : nullptr;
}

} // namespace

// The types and the writable flag go to the host as given; nothing here compares them with the
// callbacks, so the caller has to keep them in step.
std::expected<OwnedDataRef, DatarefRegisterAccessorError>
OwnedDataRef::register_data_accessor(std::string_view name, int types, bool writable, OwnedDataRefData callbacks)
{
    auto c_name = support::conversion::to_c_string(name);
    if (!c_name)
        return std::unexpected(DatarefRegisterAccessorError(c_name.error()));
    // The callbacks must be in their final place on the heap before registration, because the host
    // is given their address. From here on they are read through d, as the parameter has been
    // moved from.
    auto data = std::make_unique<OwnedDataRefData>(std::move(callbacks));
    const OwnedDataRefData& d = *data;
    // The host's slots come in read/write pairs per type: int, float, double, int array,
    // float array, data.
    XPLMDataRef handle = XPLMRegisterDataAccessor(c_name->c_str(), types, writable ? 1 : 0,
        slot(d.read_i, &owned_read_i), slot(d.write_i, &owned_write_i),
        slot(d.read_f, &owned_read_f), slot(d.write_f, &owned_write_f),
        slot(d.read_d, &owned_read_d), slot(d.write_d, &owned_write_d),
        slot(d.read_vi, &owned_read_vi), slot(d.write_vi, &owned_write_vi),
        slot(d.read_vf, &owned_read_vf), slot(d.write_vf, &owned_write_vf),
        slot(d.read_b, &owned_read_b), slot(d.write_b, &owned_write_b),
        data.get(), data.get());
    // On this path the record is freed on return, and no OwnedDataRef exists that could unregister
    // anything.
    if (!handle)
        return std::unexpected(DatarefRegisterAccessorError(
            DatarefRegisterAccessorError::RegisterDataAccessor { std::string(name) }));
    // Moving the unique_ptr does not move the record, so the address the host holds stays valid.
    return OwnedDataRef(std::move(data), handle);
}

OwnedDataRef::OwnedDataRef(std::unique_ptr<OwnedDataRefData> data, XPLMDataRef handle)
    : m_data(std::move(data))
    , m_handle(handle)
{
}

// The source's handle becomes null, so its destructor has nothing to unregister; the host still
// points at the same record, now owned here.
OwnedDataRef::OwnedDataRef(OwnedDataRef&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_handle(std::exchange(other.m_handle, nullptr))
{
}

OwnedDataRef& OwnedDataRef::operator=(OwnedDataRef&& other) noexcept
{
    // Without this check, a self-move would unregister the dataref and free its callbacks. For a
    // different source, the old registration must end before its record is replaced.
    if (this != &other) {
        release();
        m_data = std::move(other.m_data);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

OwnedDataRef::~OwnedDataRef() { release(); }

void OwnedDataRef::release()
{
    // The host lets go first, so no accessor can run on freed callbacks.
    if (m_handle)
        XPLMUnregisterDataAccessor(std::exchange(m_handle, nullptr));
    // Runs also when there was no handle, as after a move, where m_data is already null and the
    // reset does nothing. Calling release() again is therefore harmless.
    m_data.reset();
}

} // namespace xplm_zq::xplm::data_access
