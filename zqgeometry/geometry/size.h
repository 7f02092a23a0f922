// A width and a height, generic over the number type.
//
// Minimum sizes of widgets are `SizeU32`; measured text is `SizeF32`.
#pragma once

#include "support/contract.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace zqgeometry::geometry {

template<typename T>
struct SizeGeneric {
    T width {};
    T height {};

    bool operator==(const SizeGeneric&) const = default;

    // Each component raised to the next whole number and converted with saturation:
    // negative values and NaN give 0, values past the unsigned 32-bit range its maximum.
    [[nodiscard]] SizeGeneric<std::uint32_t> ceil() const
        requires std::floating_point<T>;
};

using SizeU32 = SizeGeneric<std::uint32_t>;
using SizeF32 = SizeGeneric<float>;

namespace detail {

// ceil(v) as an unsigned 32-bit number, saturating; NaN gives 0.
[[nodiscard]] inline std::uint32_t ceil_to_u32(double v)
{
    if (!(v > 0.0)) // negative, zero and NaN
        return 0;
    double c = std::ceil(v);
    if (c >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(c);
}

} // namespace detail

template<typename T>
SizeGeneric<std::uint32_t> SizeGeneric<T>::ceil() const
    requires std::floating_point<T>
{
    return { detail::ceil_to_u32(width), detail::ceil_to_u32(height) };
}

// Each component divided with truncation. A divisor of 0 breaks the caller's contract: the
// size is returned unchanged.
[[nodiscard]] inline SizeU32 operator/(SizeU32 size, std::uint32_t divisor)
{
    if (!QVX_REQUIRE(divisor != 0, "size ({}, {}) divided by 0", size.width, size.height))
        return size;
    return { size.width / divisor, size.height / divisor };
}

} // namespace zqgeometry::geometry
