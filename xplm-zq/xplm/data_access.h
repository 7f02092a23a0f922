// Host datarefs: finding, describing, reading and writing them, enumerating the host's
// datarefs by index, and publishing datarefs of our own whose values come from callbacks.
//
// Main thread only. The host calls an owned dataref's accessors synchronously whenever
// anyone reads or writes it, also while we are inside a host call ourselves, so accessors
// must not rely on state held across such a call.
#pragma once

#include "support/conversion.h"
#include "xplm/sdk/xplm_sdk.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace xplm_zq::xplm::data_access {

// The host's type bits; a dataref may have several.
enum TypeBits : int {
    TYPE_INT = 1,
    TYPE_FLOAT = 2,
    TYPE_DOUBLE = 4,
    TYPE_FLOAT_ARRAY = 8,
    TYPE_INT_ARRAY = 16,
    TYPE_DATA = 32,
};
// Every type value taken from the host is masked with this: higher bits mean nothing to us.
inline constexpr int TYPE_MASK = 0x3f;

class DataRefFindError {
public:
    struct NotFound {
        std::string name;
    };
    using Variant = std::variant<NotFound, support::conversion::Utf8Error, support::conversion::NulError>;

    explicit DataRefFindError(Variant v)
        : m_value(std::move(v))
    {
    }
    [[nodiscard]] const Variant& value() const { return m_value; }
    [[nodiscard]] bool is_not_found() const { return std::holds_alternative<NotFound>(m_value); }
    [[nodiscard]] std::string message() const;
    // The inner error's text, when there is one.
    [[nodiscard]] std::optional<std::string> cause() const;
    [[nodiscard]] std::string debug() const;

private:
    Variant m_value;
};

class DataRef;

struct DataRefInfo {
    std::string name;
    XPLMDataRef dataref = nullptr;
    int types = 0;
    bool writable = false;
    std::optional<XPLMPluginID> owner;

    // Describes a dataref we found by name; the owner is not asked for.
    [[nodiscard]] static DataRefInfo from_name_and_dataref(std::string_view name, DataRef dataref);
};

// One host dataref handle. It owns nothing; the host keeps handles valid for the whole run.
class DataRef {
public:
    DataRef() = default;
    explicit DataRef(XPLMDataRef handle)
        : m_handle(handle)
    {
    }
    [[nodiscard]] XPLMDataRef handle() const { return m_handle; }
    bool operator==(const DataRef&) const = default;

    [[nodiscard]] static std::expected<DataRef, DataRefFindError> find(std::string_view name);
    [[nodiscard]] static DataRefInfo get_dataref_info(DataRef dataref);
    // `count` handles from index `first`; slots the host leaves unfilled stay null.
    [[nodiscard]] static std::vector<XPLMDataRef> get_datarefs_by_index(int first, int count);
    [[nodiscard]] static int count_datarefs();
    [[nodiscard]] static bool can_write(DataRef dataref);
    [[nodiscard]] static int types(DataRef dataref);

    [[nodiscard]] static int get_data_i(DataRef dataref);
    [[nodiscard]] static float get_data_f(DataRef dataref);
    [[nodiscard]] static double get_data_d(DataRef dataref);
    // Copies from `offset` into `out` (at most its size); returns how many elements the host
    // copied.
    static int get_data_vf(DataRef dataref, int offset, std::span<float> out);
    static int get_data_vi(DataRef dataref, int offset, std::span<int> out);
    static int get_data_b(DataRef dataref, int offset, std::span<std::uint8_t> out);
    // The array's length (bytes for data).
    [[nodiscard]] static int get_data_vf_length(DataRef dataref);
    [[nodiscard]] static int get_data_vi_length(DataRef dataref);
    [[nodiscard]] static int get_data_b_length(DataRef dataref);

    static void set_data_i(DataRef dataref, int value);
    static void set_data_f(DataRef dataref, float value);
    static void set_data_d(DataRef dataref, double value);
    static void set_data_b(DataRef dataref, std::span<const std::uint8_t> bytes);
    static void set_data_vf_element(DataRef dataref, float value, int index);
    static void set_data_vi_element(DataRef dataref, int value, int index);

private:
    XPLMDataRef m_handle = nullptr;
};

// The twelve optional accessors of an owned dataref. A read's destination is null when the
// host asks only for the length; offsets and counts are passed on as the host gives them.
struct OwnedDataRefData {
    std::function<int()> read_i;
    std::function<float()> read_f;
    std::function<double()> read_d;
    std::function<int(void* destination, int offset, int max)> read_b;
    std::function<int(float* destination, int offset, int max)> read_vf;
    std::function<int(int* destination, int offset, int max)> read_vi;
    std::function<void(int)> write_i;
    std::function<void(float)> write_f;
    std::function<void(double)> write_d;
    std::function<void(const void* source, int offset, int count)> write_b;
    std::function<void(const float* source, int offset, int count)> write_vf;
    std::function<void(const int* source, int offset, int count)> write_vi;
};

class DatarefRegisterAccessorError {
public:
    struct RegisterDataAccessor {
        std::string name;
    };
    using Variant = std::variant<RegisterDataAccessor, support::conversion::NulError>;

    explicit DatarefRegisterAccessorError(Variant v)
        : m_value(std::move(v))
    {
    }
    [[nodiscard]] const Variant& value() const { return m_value; }
    [[nodiscard]] std::string message() const;
    [[nodiscard]] std::optional<std::string> cause() const;
    [[nodiscard]] std::string debug() const;

private:
    Variant m_value;
};

// A dataref we publish. Registered by the factory, unregistered by the destructor; a move
// transfers the registration. The accessors live at a stable heap address that the host
// holds as both reference constants, and are freed only after the host has let go.
class OwnedDataRef {
public:
    [[nodiscard]] static std::expected<OwnedDataRef, DatarefRegisterAccessorError>
    register_data_accessor(std::string_view name, int types, bool writable, OwnedDataRefData callbacks);

    OwnedDataRef(OwnedDataRef&& other) noexcept;
    OwnedDataRef& operator=(OwnedDataRef&& other) noexcept;
    OwnedDataRef(const OwnedDataRef&) = delete;
    OwnedDataRef& operator=(const OwnedDataRef&) = delete;
    ~OwnedDataRef();

    [[nodiscard]] DataRef dataref() const { return DataRef(m_handle); }

private:
    OwnedDataRef(std::unique_ptr<OwnedDataRefData> data, XPLMDataRef handle);
    void release();

    std::unique_ptr<OwnedDataRefData> m_data;
    XPLMDataRef m_handle = nullptr;
};

} // namespace xplm_zq::xplm::data_access
