#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// What a caller may act on beside the message, so that nobody matches on its text.
enum class ErrorCode {
    unspecified,
    // The web engine the program runs on is not installed.
    web_engine_missing,
};

// A failure crossing the platform boundary: always a readable message, never an exception.
struct Error {
    std::string message;
    ErrorCode code = ErrorCode::unspecified;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message,
                                   ErrorCode code = ErrorCode::unspecified) {
    return std::unexpected<Error>(Error{std::move(message), code});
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
