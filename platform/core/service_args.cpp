// Reading a call's arguments, and the shapes of the window commands' answers.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/core/command_table.hpp"
#include "platform/core/services.hpp"

namespace platform::core {

namespace {

std::string_view type_name(const nlohmann::json& value) {
    return value.type_name();
}

}  // namespace

bool Args::declared(const ArgSpec& arg) const {
    const CommandSpec* command = find_command(call_->name());
    // The match is by address, not by name: a handler must pass the very ArgSpec its command
    // lists, and a copy with the same name is refused.
    if (command != nullptr &&
        std::ranges::find(command->arguments, &arg) != command->arguments.end()) {
        return true;
    }
    invalid(arg, "the command does not declare this argument");
    return false;
}

// Null for raw bytes, for a payload that is not an object and for a missing key; a key holding
// JSON null still gives a pointer.
const nlohmann::json* Args::value_of(std::string_view name) const {
    const nlohmann::json* args = call_->args();
    if (args == nullptr || !args->is_object()) {
        return nullptr;
    }
    const auto found = args->find(name);
    return found == args->end() ? nullptr : &*found;
}

const nlohmann::json* Args::required(const ArgSpec& arg, std::string_view if_raw) const {
    if (!declared(arg)) {
        return nullptr;
    }
    // Raw bytes have no keys, so a caller that gives if_raw gets that reason instead of the
    // missing-key message.
    if (call_->args() == nullptr && !if_raw.empty()) {
        invalid(arg, if_raw);
        return nullptr;
    }
    const nlohmann::json* value = value_of(arg.name);
    if (value == nullptr) {
        invalid(arg, "missing required key " + std::string(arg.name));
    }
    return value;
}

const nlohmann::json* Args::find(const ArgSpec& arg) const {
    return declared(arg) ? value_of(arg.name) : nullptr;
}

// JSON null counts as absent here, so text_or and flag_or take the fallback for it, while text and
// flag reject it as the wrong type.
bool Args::present(const ArgSpec& arg) const {
    const nlohmann::json* value = find(arg);
    return value != nullptr && !value->is_null();
}

// Rejects the call and returns nullopt, so a reader can do both in one return. An empty result
// from the readers therefore means the call is already answered and the handler has only to stop.
std::nullopt_t Args::invalid(const ArgSpec& arg, std::string_view reason) const {
    call_->reject("invalid args `" + std::string(arg.name) + "` for command `" +
                  std::string(call_->name()) + "`: " + std::string(reason));
    return std::nullopt;
}

std::optional<std::string> Args::text(const ArgSpec& arg) const {
    const nlohmann::json* value = required(arg, "expected an argument object, not raw bytes");
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        return invalid(arg, "expected a string, got " + std::string(type_name(*value)));
    }
    return value->get<std::string>();
}

std::optional<std::string> Args::text_or(const ArgSpec& arg, std::string fallback) const {
    // present is false for an undeclared argument too, so without this check such an argument
    // would quietly get the fallback after the rejection.
    if (!declared(arg)) {
        return std::nullopt;
    }
    return present(arg) ? text(arg) : std::optional<std::string>(std::move(fallback));
}

std::optional<bool> Args::flag(const ArgSpec& arg) const {
    const nlohmann::json* value = required(arg);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        return invalid(arg, "expected a boolean, got " + std::string(type_name(*value)));
    }
    return value->get<bool>();
}

std::optional<bool> Args::flag_or(const ArgSpec& arg, bool fallback) const {
    if (!declared(arg)) {
        return std::nullopt;
    }
    if (!present(arg)) {
        // Raw bytes are refused here, whereas text_or answers them with its fallback;
        // read_file_dialog depends on this for open dialogs.
        return call_->args() == nullptr ? invalid(arg, "expected an argument object")
                                        : std::optional<bool>(fallback);
    }
    return flag(arg);
}

std::optional<std::int64_t> Args::integer(const ArgSpec& arg) const {
    const nlohmann::json* value = required(arg);
    if (value == nullptr) {
        return std::nullopt;
    }
    // True for signed and unsigned integers but not for 3.0, which the parser stores as a float.
    if (!value->is_number_integer()) {
        return invalid(arg, "expected an integer, got " + std::string(type_name(*value)));
    }
    // A larger unsigned value would turn negative in the conversion: 9223372036854775808 would
    // become -9223372036854775808.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX) {
        return invalid(arg, "out of range");
    }
    return value->get<std::int64_t>();
}

std::optional<double> Args::number(const ArgSpec& arg) const {
    const nlohmann::json* value = required(arg);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Integers pass as well, so 3 gives 3.0.
    if (!value->is_number()) {
        return invalid(arg, "expected a number, got " + std::string(type_name(*value)));
    }
    return value->get<double>();
}

// A missing argument and an explicit null look the same to the caller, which gets its own copy of
// the value.
nlohmann::json Args::value(const ArgSpec& arg) const {
    const nlohmann::json* value = find(arg);
    return value == nullptr ? nlohmann::json(nullptr) : *value;
}

std::optional<std::vector<std::string>> Args::texts(const ArgSpec& arg) const {
    const nlohmann::json* value = required(arg);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_array()) {
        return invalid(arg, "expected an array of strings, got " + std::string(type_name(*value)));
    }
    std::vector<std::string> out;
    // One item of another type refuses the whole list; an empty array is accepted and gives an
    // empty vector.
    for (const auto& item : *value) {
        if (!item.is_string()) {
            return invalid(arg, "expected an array of strings");
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Replaces the first match only, and leaves the text unchanged if there is none: unknown_image
// with N filled by 7 gives "no image with id 7".
std::string filled(std::string_view text, std::string_view placeholder, std::string_view value) {
    std::string out(text);
    if (const auto at = out.find(placeholder); at != std::string::npos) {
        out.replace(at, placeholder.size(), value);
    }
    return out;
}

std::optional<std::string> read_document(const Call& call, Deliveries& deliveries,
                                         const ArgSpec& frame_spec) {
    const Args args(call);
    auto frame = args.text(frame_spec);
    // The token must also be claimed for the calling page; claim runs only when text has read one,
    // so a call is rejected at most once.
    if (frame && !deliveries.claim(*frame, call->caller())) {
        return args.invalid(frame_spec, "not a document of this page");
    }
    return frame;
}

std::optional<PageCallback> read_callback(const Call& call, Deliveries& deliveries) {
    const auto handler = Args(call).integer(handler_arg);
    if (!handler) {
        return std::nullopt;
    }
    auto frame = read_document(call, deliveries);
    if (!frame) {
        return std::nullopt;
    }
    return PageCallback{std::move(*frame), *handler};
}

// The outer optional is empty when the call was rejected, the inner one when the page gave no
// handler, so callers must test both.
std::optional<std::optional<PageCallback>> read_optional_handler(const Call& call,
                                                                 const ArgSpec& handler_spec,
                                                                 const std::string& frame) {
    const Args args(call);
    if (!args.present(handler_spec)) {
        // The type is spelled out because a plain nullopt would empty the outer optional and read
        // as a rejection.
        return std::optional<PageCallback>();
    }
    const auto handler = args.integer(handler_spec);
    if (!handler) {
        return std::nullopt;
    }
    return std::optional(PageCallback{frame, *handler});
}

// --- answer shapes -----------------------------------------------------------------------------

nlohmann::json point_json(int x, int y) {
    return {{"x", x}, {"y", y}};
}

nlohmann::json size_json(int width, int height) {
    return {{"width", width}, {"height", height}};
}

nlohmann::json monitor_json(const MonitorFacts& monitor) {
    return {
        {"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
        {"position", point_json(monitor.area.x, monitor.area.y)},
        {"size", size_json(monitor.area.width, monitor.area.height)},
        {"work_area",
         {{"position", point_json(monitor.work_area.x, monitor.work_area.y)},
          {"size", size_json(monitor.work_area.width, monitor.work_area.height)}}},
        {"scale_factor", monitor.scale_factor},
    };
}

}  // namespace platform::core
