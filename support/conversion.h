// Text crossing the C boundary: host C strings into checked or lossy UTF-8 text, and our
// text into NUL-terminated C strings.
//
// The host hands out C strings that are usually UTF-8 but need not be (another plug-in's
// description, a path on an odd file system). Strict conversion refuses them with a
// `Utf8Error`; lossy conversion replaces every invalid sequence by U+FFFD. Going the other
// way, a text that holds a NUL byte cannot be passed as a C string and gives a `NulError`.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace support::conversion {

// Where strict UTF-8 decoding stopped.
struct Utf8Error {
    std::size_t valid_up_to = 0;
    // Length of the invalid sequence; 0 when the input ended inside a sequence.
    std::size_t error_len = 0;

    [[nodiscard]] std::string message() const;
    [[nodiscard]] std::string debug() const;
    bool operator==(const Utf8Error&) const = default;
};

// A text meant for the host contains a NUL byte at `position`.
struct NulError {
    std::size_t position = 0;

    [[nodiscard]] std::string message() const;
    [[nodiscard]] std::string debug() const;
    bool operator==(const NulError&) const = default;
};

// The first invalid position of `bytes`, or nothing when they are valid UTF-8.
[[nodiscard]] std::expected<void, Utf8Error> validate_utf8(std::string_view bytes);

// The bytes as text when they are valid UTF-8.
[[nodiscard]] std::expected<std::string, Utf8Error> string_from_bytes(std::string_view bytes);

// Reads up to the NUL byte and accepts only valid UTF-8. A null pointer reads as "".
[[nodiscard]] std::expected<std::string, Utf8Error> string_from_cstr(const char* text);

// The bytes with every invalid UTF-8 sequence replaced by U+FFFD.
[[nodiscard]] std::string string_from_bytes_lossy(std::string_view bytes);

// The bytes of a zero-filled host buffer before its first NUL (the whole buffer when the
// host filled it completely).
[[nodiscard]] std::string_view bytes_before_nul(const char* buffer, std::size_t size);

// Success, or the NUL error when the text contains a NUL byte.
[[nodiscard]] std::expected<void, NulError> check_c_string(std::string_view text);

// The text as an owned C string (std::string keeps the terminating NUL).
[[nodiscard]] std::expected<std::string, NulError> to_c_string(std::string_view text);

} // namespace support::conversion
