// The two differences of two sorted sequences, in one walk over both.
//
// The search window shows a live result set as lines: when the set changes it needs the
// records to add as lines and the lines to take away, without rebuilding the list. Both
// inputs are sorted by one order (the catalogue's); `first` holds values, `second` items
// that each yield a value (a line gives its record).
//
//     auto [to_add, to_remove] = algo::sorted_set_difference(results, lines,
//                                                            [](const Line& l) { return l.record; },
//                                                            catalogue_compare);
//     sorted_set_difference({a, c, d}, {b, c})  ->  {a, d}, {b}
//
// `compare(x, y)` is a three-way comparison (anything comparable with 0: std::strong_ordering,
// an int). Both outputs come out in the same order. With unsorted inputs the result is
// meaningless, though the walk still ends.
#pragma once

#include <concepts>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace algo {

template<typename T>
struct SetDifference {
    std::vector<T> only_in_first;
    std::vector<T> only_in_second;
};

template<typename T, typename Item, typename ValueOf, typename Compare>
    requires std::convertible_to<std::invoke_result_t<ValueOf&, const Item&>, T>
[[nodiscard]] SetDifference<T> sorted_set_difference(std::span<const T> first, std::span<const Item> second,
                                                     ValueOf value_of, Compare compare)
{
    SetDifference<T> out;
    std::size_t i = 0, j = 0;
    while (i < first.size() && j < second.size()) {
        T other = value_of(second[j]);
        const auto c = compare(first[i], other);
        if (c < 0) {
            out.only_in_first.push_back(first[i++]);
        } else if (c > 0) {
            out.only_in_second.push_back(std::move(other));
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    for (; i < first.size(); ++i)
        out.only_in_first.push_back(first[i]);
    for (; j < second.size(); ++j)
        out.only_in_second.push_back(value_of(second[j]));
    return out;
}

// Both inputs of one type, compared as they are.
template<typename T, typename Compare>
[[nodiscard]] SetDifference<T> sorted_set_difference(std::span<const T> first, std::span<const T> second,
                                                     Compare compare)
{
    return sorted_set_difference<T, T>(first, second, [](const T& v) -> const T& { return v; }, compare);
}

} // namespace algo
