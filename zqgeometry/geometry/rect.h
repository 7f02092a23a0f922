// A rectangle (left, top, right, bottom), generic over the number type.
//
// Host convention: x grows to the right and y upwards, so a well-formed rectangle has
// left <= right and bottom <= top. Widget bounds, window geometry and monitors are
// `RectI32`; layout results, glyph quads and drawing geometry are `RectF32`. A rectangle of
// four zeros is what widgets hold before their first layout.
//
// An inverted rectangle (right < left or top < bottom, from a hand-edited preferences file
// or a flex child shrunk below zero) is never an error: its width or height is 0.
#pragma once

#include "zqgeometry/geometry/size.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <span>

namespace zqgeometry::geometry {

template<typename T>
struct RectGeneric {
    T left {};
    T top {};
    T right {};
    T bottom {};

    bool operator==(const RectGeneric&) const = default;

    // right - left, or 0 when the rectangle is inverted. Never wraps: the difference of two
    // 32-bit edges always fits the unsigned 32-bit range.
    [[nodiscard]] std::uint32_t width() const
        requires std::same_as<T, std::int32_t>
    {
        return right > left ? static_cast<std::uint32_t>(std::int64_t { right } - left) : 0;
    }
    // top - bottom, or 0 when the rectangle is inverted.
    [[nodiscard]] std::uint32_t height() const
        requires std::same_as<T, std::int32_t>
    {
        return top > bottom ? static_cast<std::uint32_t>(std::int64_t { top } - bottom) : 0;
    }
    [[nodiscard]] SizeGeneric<std::uint32_t> size() const
        requires std::same_as<T, std::int32_t>
    {
        return { width(), height() };
    }

    // Every edge raised to the next whole number on its own, then converted with saturation
    // to the signed 32-bit range; NaN gives 0. (10.2, 40.0, 20.5, 30.7) gives (11, 40, 21, 31).
    [[nodiscard]] RectGeneric<std::int32_t> ceil_to_i32() const
        requires std::floating_point<T>;

    // The same rectangle with left <= right and bottom <= top, each pair swapped if needed.
    [[nodiscard]] RectGeneric normalized() const
    {
        return { std::min(left, right), std::max(top, bottom), std::max(left, right), std::min(top, bottom) };
    }

    // The point lies strictly inside: a point on an edge belongs to no rectangle.
    [[nodiscard]] bool contains(T x, T y) const { return left < x && x < right && bottom < y && y < top; }

    // The interiors overlap; rectangles that only touch along an edge do not.
    [[nodiscard]] bool overlaps(const RectGeneric& other) const
    {
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }

    // (max of the lefts, min of the tops, min of the rights, max of the bottoms); meaningful
    // when the two overlap.
    [[nodiscard]] RectGeneric intersection(const RectGeneric& other) const
    {
        return { std::max(left, other.left), std::min(top, other.top), std::min(right, other.right),
                 std::max(bottom, other.bottom) };
    }

    template<typename U>
    [[nodiscard]] RectGeneric<U> cast() const
    {
        return { static_cast<U>(left), static_cast<U>(top), static_cast<U>(right), static_cast<U>(bottom) };
    }
};

using RectI32 = RectGeneric<std::int32_t>;
using RectF32 = RectGeneric<float>;

namespace detail {

// ceil(v) as a signed 32-bit number, saturating; NaN gives 0.
[[nodiscard]] inline std::int32_t ceil_to_i32(double v)
{
    if (std::isnan(v))
        return 0;
    double c = std::ceil(v);
    if (c >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (c <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(c);
}

} // namespace detail

template<typename T>
RectGeneric<std::int32_t> RectGeneric<T>::ceil_to_i32() const
    requires std::floating_point<T>
{
    return { detail::ceil_to_i32(left), detail::ceil_to_i32(top), detail::ceil_to_i32(right),
             detail::ceil_to_i32(bottom) };
}

// The smallest rectangle holding them all: the least left, the greatest top, the greatest
// right, the least bottom. An empty list gives (0, 0, 0, 0).
[[nodiscard]] inline RectI32 containing(std::span<const RectI32> rects)
{
    if (rects.empty())
        return {};
    RectI32 out = rects.front();
    for (const auto& r : rects.subspan(1)) {
        out.left = std::min(out.left, r.left);
        out.top = std::max(out.top, r.top);
        out.right = std::max(out.right, r.right);
        out.bottom = std::min(out.bottom, r.bottom);
    }
    return out;
}

} // namespace zqgeometry::geometry
