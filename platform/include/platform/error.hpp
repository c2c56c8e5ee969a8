#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// A failure crossing the platform boundary: always a readable message, never an exception.
struct Error {
    std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

// Runs `next` when `gate` succeeded and gives its result; otherwise passes the error on.
template <class F>
auto then(Result<void> gate, F&& next) -> Result<std::invoke_result_t<F>> {
    if (!gate) {
        return std::unexpected(gate.error());
    }
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        next();
        return {};
    } else {
        return next();
    }
}

}  // namespace platform
