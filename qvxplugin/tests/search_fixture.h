// What the record, source, command-log and crash-guard host tests share: the host fixture
// with the plug-in's logger writing into its Log.txt, and a dataref whose type and values
// (and misbehaviour) a test sets.
#pragma once

#include "simhost/host.h"
#include "simhost/testing/host_test.h"
#include "xplm-zq/xplm/data_access.h"
#include "zqxp/xplog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace qvxplugin::search::testing {

namespace da = xplm_zq::xplm::data_access;

// A dataref of any type bits whose values the test sets. `length` overrides the array
// length the host reports (a negative one included); `copy_limit` makes reads copy at most
// that many elements while still claiming the full length.
struct ProgrammableValues {
    double scalar = 0;
    std::vector<float> floats;
    std::vector<int> ints;
    std::vector<std::uint8_t> bytes;
    std::optional<int> length;
    std::optional<int> copy_limit;
};

class ProgrammableDataref {
public:
    ProgrammableDataref(const char* name, int types)
        : m_values(std::make_shared<ProgrammableValues>())
        , m_dataref(register_it(name, types, m_values))
    {
    }
    ProgrammableValues& values() { return *m_values; }
    [[nodiscard]] da::DataRef dataref() const { return m_dataref.dataref(); }

private:
    template<typename T>
    static int read_array(const std::vector<T>& from, const ProgrammableValues& v, T* out, int offset, int max)
    {
        const int length = v.length.value_or(static_cast<int>(from.size()));
        if (!out)
            return length;
        int n = std::clamp(static_cast<int>(from.size()) - offset, 0, max);
        if (v.copy_limit)
            n = std::min(n, *v.copy_limit);
        if (n > 0)
            std::memcpy(out, from.data() + offset, static_cast<std::size_t>(n) * sizeof(T));
        return n;
    }

    static da::OwnedDataRef register_it(const char* name, int types, std::shared_ptr<ProgrammableValues> v)
    {
        da::OwnedDataRefData data;
        data.read_i = [v] { return static_cast<int>(v->scalar); };
        data.read_f = [v] { return static_cast<float>(v->scalar); };
        data.read_d = [v] { return v->scalar; };
        data.read_vf = [v](float* out, int offset, int max) { return read_array(v->floats, *v, out, offset, max); };
        data.read_vi = [v](int* out, int offset, int max) { return read_array(v->ints, *v, out, offset, max); };
        data.read_b = [v](void* out, int offset, int max) {
            return read_array(v->bytes, *v, static_cast<std::uint8_t*>(out), offset, max);
        };
        return std::move(da::OwnedDataRef::register_data_accessor(name, types, true, std::move(data)).value());
    }

    std::shared_ptr<ProgrammableValues> m_values;
    da::OwnedDataRef m_dataref;
};

class SearchHostTest : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        (void)zqxp::xplog::init_xplog("Quorvex");
    }
};

} // namespace qvxplugin::search::testing
