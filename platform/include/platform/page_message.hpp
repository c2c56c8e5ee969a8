#pragma once

// The messages between a page's command function and the host.
//
// Request, page -> host: one JSON object, UTF-8, written by the page-side API with "id" first:
//   {"id": 7, "cmd": "window:is_fullscreen", "args": {...}}
//   {"id": 8, "cmd": "image:from_encoded", "raw": "<standard Base64 of the bytes>"}
// "id" is an integer from 0 to 2^53 - 1 chosen by the page; "cmd" the command key; "args" an
// object (absent: an empty object); "raw" carries bytes instead of arguments. Other keys are
// ignored.
//
// Reply, host -> page: {"id": 7, "ok": <any JSON value>} or {"id": 7, "error": "<text>"}, with
// "id" null when the request's id could not be read. Replies travel as data: the page-side API
// parses them with JSON.parse; nothing is ever turned into script text.
//
// Kept free of std::expected so that the fuzz targets can build it.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The largest request the host reads: 16 MiB of message text (so an argument of about 16 MB,
// or about 12 MB of raw bytes once Base64-encoded). Larger ones are answered with an error.
inline constexpr std::size_t max_page_message_bytes = std::size_t{16} * 1024 * 1024;
// Deeper nesting of arrays and objects than this is refused before parsing, so that no later
// step that walks the value recursively can run out of stack.
inline constexpr std::size_t max_page_message_depth = 128;
inline constexpr std::size_t max_command_key_bytes = 256;
// JavaScript's largest safe integer: ids beyond it could not be told apart by the page.
inline constexpr std::uint64_t max_page_message_id = (std::uint64_t{1} << 53) - 1;

struct PageRequest {
    std::uint64_t id = 0;
    std::string command;
    // The argument object; unused when `raw` holds bytes.
    nlohmann::json args = nlohmann::json::object();
    std::optional<std::vector<std::uint8_t>> raw;
};

struct ParsedPageMessage {
    std::optional<PageRequest> request;  // set when the message is a valid request
    std::optional<std::uint64_t> id;     // the id, whenever it could be read
    std::string error;                   // why the message is not a valid request
};

// Never throws; every input gives either a request or an error.
ParsedPageMessage parse_page_message(std::string_view text) noexcept;

// Serialised replies. Text that is not valid UTF-8 is replaced, never a failure.
std::string page_reply(std::optional<std::uint64_t> id, nlohmann::json result);
std::string page_error_reply(std::optional<std::uint64_t> id, std::string_view message);

// Strict standard Base64 (padding required, no whitespace); nullopt when malformed.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);
// Standard Base64 with padding.
std::string encode_base64(std::span<const std::uint8_t> bytes);

}  // namespace platform
