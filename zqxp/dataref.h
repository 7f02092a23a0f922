// Small typed wrappers around one host dataref, for values the toolkit reads by name (the
// VR flag, the view matrices).
#pragma once

#include "xplm-zq/xplm/data_access.h"

#include <expected>
#include <string_view>

namespace zqxp::dataref {

using xplm_zq::xplm::data_access::DataRef;
using xplm_zq::xplm::data_access::DataRefFindError;

// Reading one value of type T: bool (the int value, true when not 0), int, float, double.
template<typename T>
struct DataRefRead {
    // T alone picks the host accessor, at compile time; nothing here compares it with the type the
    // host publishes, so the caller must name the matching T.
    [[nodiscard]] static T get(DataRef dataref)
    {
        namespace da = xplm_zq::xplm::data_access;
        if constexpr (std::is_same_v<T, bool>)
            return da::DataRef::get_data_i(dataref) != 0;
        else if constexpr (std::is_same_v<T, int>)
            return da::DataRef::get_data_i(dataref);
        else if constexpr (std::is_same_v<T, float>)
            return da::DataRef::get_data_f(dataref);
        else {
            // The condition depends on T, so it is checked only when this branch is instantiated:
            // bool, int and float have been taken above, and a type such as long stops the build
            // here instead of being read as a double.
            static_assert(std::is_same_v<T, double>, "unsupported dataref value type");
            return da::DataRef::get_data_d(dataref);
        }
    }
};

template<typename T>
class DataRefReadOnly {
public:
    // The constructor is private, so an object starts from a successful lookup here and get()
    // needs no check for a missing dataref; a failed lookup hands its error on unchanged.
    [[nodiscard]] static std::expected<DataRefReadOnly, DataRefFindError> find(std::string_view name)
    {
        auto found = DataRef::find(name);
        if (!found)
            return std::unexpected(found.error());
        return DataRefReadOnly(*found);
    }
    [[nodiscard]] T get() const { return DataRefRead<T>::get(m_dataref); }
    [[nodiscard]] DataRef dataref() const { return m_dataref; }

private:
    explicit DataRefReadOnly(DataRef dataref)
        : m_dataref(dataref)
    {
    }
    DataRef m_dataref;
};

template<typename T>
class DataRefReadWrite {
public:
    [[nodiscard]] static std::expected<DataRefReadWrite, DataRefFindError> find(std::string_view name)
    {
        auto found = DataRef::find(name);
        if (!found)
            return std::unexpected(found.error());
        return DataRefReadWrite(*found);
    }
    [[nodiscard]] T get() const { return DataRefRead<T>::get(m_dataref); }
    // Writes through to the host and leaves this object's own member alone, which is why it can be
    // const. A bool is stored as int 1 or 0, matching the int that get() tests against 0.
    void set(T value) const
    {
        namespace da = xplm_zq::xplm::data_access;
        if constexpr (std::is_same_v<T, bool>)
            da::DataRef::set_data_i(m_dataref, value ? 1 : 0);
        else if constexpr (std::is_same_v<T, int>)
            da::DataRef::set_data_i(m_dataref, value);
        else if constexpr (std::is_same_v<T, float>)
            da::DataRef::set_data_f(m_dataref, value);
        else
            da::DataRef::set_data_d(m_dataref, value);
    }
    [[nodiscard]] DataRef dataref() const { return m_dataref; }

private:
    explicit DataRefReadWrite(DataRef dataref)
        : m_dataref(dataref)
    {
    }
    DataRef m_dataref;
};

} // namespace zqxp::dataref
