#pragma once

// Texts put together at compile time from words and the numbers the code enforces, so that an
// error a command's row lists and the one its handler answers are one constant, and a changed
// limit changes both: `text("at most ") + number<max_channels> + text(" channels are kept")`.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace platform::core {

template <std::size_t N>
struct FixedText {
    std::array<char, N> chars{};

    constexpr std::string_view view() const { return {chars.data(), N}; }
    constexpr operator std::string_view() const { return view(); }  // NOLINT(*-explicit-*)
};

// A literal's characters, without its terminating zero.
template <std::size_t N>
consteval FixedText<N - 1> text(const char (&literal)[N]) {
    FixedText<N - 1> out;
    std::copy_n(literal, N - 1, out.chars.begin());
    return out;
}

template <std::size_t N, std::size_t M>
consteval FixedText<N + M> operator+(const FixedText<N>& left, const FixedText<M>& right) {
    FixedText<N + M> out;
    std::ranges::copy(left.chars, out.chars.begin());
    std::ranges::copy(right.chars, out.chars.begin() + N);
    return out;
}

consteval std::size_t decimal_digits(std::size_t value) {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}

// The value in decimal digits.
template <std::size_t value>
inline constexpr FixedText<decimal_digits(value)> number = [] {
    FixedText<decimal_digits(value)> out;
    std::size_t rest = value;
    for (auto digit = out.chars.rbegin(); digit != out.chars.rend(); ++digit, rest /= 10) {
        *digit = static_cast<char>('0' + rest % 10);
    }
    return out;
}();

}  // namespace platform::core
