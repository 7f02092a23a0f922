// The two filters of a search besides its terms: which change stamps a record needs, and
// which kinds of records it lists. Both are saved with every search window in the
// preferences file under their names ("all", "all_changes", …), so the names and the
// numbers here are part of that file's format.
//
//     auto f = from_name<ChangeFilterType>("big_changes");   // ChangeFilterType::BigChanges
//     std::string_view text = name(ChangeFilterType::AllChanges); // "all_changes"
//     names<CommandDatarefFilterType>()                      // {"all", "dataref", "command"}
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qvxplugin::search {

// Which records pass by their change stamps: any record; one whose last change (a command:
// its last activation) is under ten seconds old; one whose last big change (a command: its
// last activation) is.
enum class ChangeFilterType : std::uint8_t { All = 0, AllChanges = 1, BigChanges = 2 };

// Which kinds of records pass: all; datarefs (deprecated names included); commands.
enum class CommandDatarefFilterType : std::uint8_t { All = 0, Dataref = 1, Command = 2 };

namespace detail {

template<typename E>
struct FilterNames;
template<>
struct FilterNames<ChangeFilterType> {
    static constexpr std::array<std::string_view, 3> names { "all", "all_changes", "big_changes" };
};
template<>
struct FilterNames<CommandDatarefFilterType> {
    static constexpr std::array<std::string_view, 3> names { "all", "dataref", "command" };
};

} // namespace detail

template<typename E>
concept FilterType = std::same_as<E, ChangeFilterType> || std::same_as<E, CommandDatarefFilterType>;

// The names in value order (index = value), for error texts that list the valid ones.
template<FilterType E>
[[nodiscard]] constexpr std::span<const std::string_view> names()
{
    return detail::FilterNames<E>::names;
}

// The saved name of a value; a value outside the enumeration (only a bad cast makes one)
// gives "all".
template<FilterType E>
[[nodiscard]] constexpr std::string_view name(E value)
{
    const auto i = static_cast<std::size_t>(value);
    return i < names<E>().size() ? names<E>()[i] : names<E>()[0];
}

// The value of a saved name, spelled exactly (case included); none for any other text.
template<FilterType E>
[[nodiscard]] constexpr std::optional<E> from_name(std::string_view text)
{
    for (std::size_t i = 0; i < names<E>().size(); ++i)
        if (names<E>()[i] == text)
            return static_cast<E>(i);
    return std::nullopt;
}

} // namespace qvxplugin::search
