// Error values with a chain of context texts, and the Result alias every fallible
// operation returns.
//
// An Error's chain is held outermost first: the innermost failure is created with its own
// message and every layer that knows more adds a context text in front of it. `message()`
// is the outermost text alone; `full()` joins the whole chain with ": ".
//
//     Result<Prefs> load_prefs(const Path& path) {
//         auto text = QVX_TRY(read_file(path));          // propagate as-is
//         return parse(text).transform_error(
//             [&](Error e) { return std::move(e).context("parsing " + path.string()); });
//     }
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace support {

class Error {
public:
    explicit Error(std::string message) { m_chain.push_back(std::move(message)); }

    // Any small host-wrapper error with a fixed text converts through its `message()`. A
    // wrapper that carries an inner error offers its text as `cause()` (a text, or an
    // optional one when only some kinds have it); it becomes the next link of the chain.
    template<typename E>
        requires requires(const E& e) {
            { e.message() } -> std::convertible_to<std::string_view>;
        } && (!std::same_as<std::remove_cvref_t<E>, Error>)
    static Error from(const E& e)
    {
        Error error(std::string(e.message()));
        if constexpr (requires { e.cause(); }) {
            const auto cause = e.cause();
            if constexpr (std::convertible_to<decltype(cause), std::string_view>)
                error.add_cause(cause);
            else if (cause)
                error.add_cause(*cause);
        }
        return error;
    }

    // Adds a text that says what the caller was doing; it becomes the outermost message.
    [[nodiscard]] Error context(std::string text) &&
    {
        m_chain.insert(m_chain.begin(), std::move(text));
        return std::move(*this);
    }
    [[nodiscard]] Error context(std::string text) const&
    {
        Error copy = *this;
        return std::move(copy).context(std::move(text));
    }

    // The outermost text alone.
    [[nodiscard]] const std::string& message() const { return m_chain.front(); }
    // Outermost first, innermost last.
    [[nodiscard]] const std::vector<std::string>& chain() const { return m_chain; }
    // The whole chain, joined by ": ".
    [[nodiscard]] std::string full() const
    {
        std::string out;
        for (const auto& part : m_chain) {
            if (!out.empty())
                out += ": ";
            out += part;
        }
        return out;
    }

    bool operator==(const Error&) const = default;

private:
    void add_cause(std::string_view cause)
    {
        if (!cause.empty())
            m_chain.emplace_back(cause);
    }

    std::vector<std::string> m_chain;
};

template<typename T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> make_error(std::string message)
{
    return std::unexpected(Error(std::move(message)));
}

// Adds a context text to the error of a result, leaving a value untouched.
template<typename T, typename E>
[[nodiscard]] Result<T> with_context(std::expected<T, E> result, std::string text)
{
    if (result) {
        if constexpr (std::is_void_v<T>)
            return {};
        else
            return std::move(*result);
    }
    if constexpr (std::same_as<E, Error>)
        return std::unexpected(std::move(result.error()).context(std::move(text)));
    else
        return std::unexpected(Error::from(result.error()).context(std::move(text)));
}

} // namespace support

// Yields the value of an expected, or returns its error from the enclosing function.
// A GCC statement expression, so the happy path reads straight down.
#define QVX_TRY(expr)                                                                          \
    ({                                                                                         \
        auto&& qvx_try_result_ = (expr);                                                       \
        if (!qvx_try_result_)                                                                  \
            return std::unexpected(std::move(qvx_try_result_).error());                        \
        std::move(qvx_try_result_).value();                                                    \
    })

// As QVX_TRY for an expected<void, E>.
#define QVX_TRY_VOID(expr)                                                                     \
    do {                                                                                       \
        auto&& qvx_try_result_ = (expr);                                                       \
        if (!qvx_try_result_)                                                                  \
            return std::unexpected(std::move(qvx_try_result_).error());                        \
    } while (0)
