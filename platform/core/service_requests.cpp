// Reading the dialog commands' arguments into the requests every backend shows.
#include "platform/core/service_requests.hpp"

#include <string>
#include <tuple>
#include <utility>

#include "dialog_args.hpp"

namespace platform::core {

namespace {

namespace arg = dialog_args;

// Names match exactly, in lower case; any other gives nullopt, which read_message_box turns into
// the rejection.
std::optional<MessageKind> box_kind(std::string_view name) {
    if (name == "info") {
        return MessageKind::information;
    }
    if (name == "warning") {
        return MessageKind::warning;
    }
    if (name == "error") {
        return MessageKind::error;
    }
    return std::nullopt;
}

// The box's labels as the page gives them, accept first.
std::optional<std::vector<std::string>> button_labels(const Args& args, BoxButtons buttons) {
    // The specs are held by pointer because Args::declared compares addresses. The ok row's
    // decline pair is not read; it is there so that the three tuples have one type.
    const auto [accept_key, accept, decline_key, decline] =
        buttons == BoxButtons::yes_no ? std::tuple(&arg::yes, "Yes", &arg::no, "No")
        : buttons == BoxButtons::ok   ? std::tuple(&arg::message_ok, "OK", &arg::cancel, "Cancel")
                                      : std::tuple(&arg::confirm_ok, "OK", &arg::cancel, "Cancel");
    const auto accept_label = args.text_or(*accept_key, accept);
    // A box with one button stops here with one label, and its decline argument is never looked
    // up.
    if (!accept_label || buttons == BoxButtons::ok) {
        return accept_label ? std::optional(std::vector{*accept_label}) : std::nullopt;
    }
    const auto decline_label = args.text_or(*decline_key, decline);
    return decline_label ? std::optional(std::vector{*accept_label, *decline_label}) : std::nullopt;
}

}  // namespace

std::string box_message(std::string_view text) {
    // Without a limit the text's own size is used, so it comes back whole.
    const std::size_t longest = arg::message.max_bytes.value_or(text.size());
    if (text.size() <= longest) {
        return std::string(text);
    }
    constexpr std::string_view ellipsis = "\u2026";
    // The ellipsis takes 3 bytes in UTF-8, so the limit must be at least that. With a limit of 10
    // and characters of 3 bytes, cut starts at 7, inside the third character, and moves back to 6,
    // giving 9 bytes in all.
    std::size_t cut = longest - ellipsis.size();
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0U) == 0x80U) {
        --cut;  // not inside a character
    }
    return std::string(text.substr(0, cut)) + std::string(ellipsis);
}

// Arguments are read one at a time and the first bad one ends the read, so the page hears of one
// fault at a time.
std::optional<MessageBoxRequest> read_message_box(const Call& call, BoxButtons buttons,
                                                  const std::string& default_title) {
    const Args args(call);
    const auto message = args.text(arg::message);
    if (!message) {
        return std::nullopt;
    }
    const auto title = args.text_or(arg::box_title, default_title);
    if (!title) {
        return std::nullopt;
    }
    const auto kind_name = args.text_or(arg::kind, "info");
    if (!kind_name) {
        return std::nullopt;
    }
    const auto kind = box_kind(*kind_name);
    if (!kind) {
        return args.invalid(arg::kind, "expected \"info\", \"warning\" or \"error\"");
    }
    auto labels = button_labels(args, buttons);
    if (!labels) {
        return std::nullopt;
    }
    return MessageBoxRequest{*title, *message, *kind, buttons, std::move(*labels)};
}

namespace {

std::optional<std::vector<FileFilter>> filters_of(const Args& args) {
    const nlohmann::json value = args.value(arg::filters);
    std::vector<FileFilter> filters;
    // No filters is a valid answer, an empty list, and differs from the empty optional that marks
    // a rejected call.
    if (value.is_null()) {
        return filters;
    }
    const auto bad = [&] {
        return args.invalid(arg::filters, "expected a list of {name, extensions: [strings]}");
    };
    if (!value.is_array()) {
        return bad();
    }
    for (const auto& item : value) {
        // The contains tests must come before the reads by key: reading a missing key of a const
        // object is undefined in nlohmann::json.
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
            !item.contains("extensions") || !item["extensions"].is_array()) {
            return bad();
        }
        FileFilter filter{item["name"].get<std::string>(), {}};
        for (const auto& extension : item["extensions"]) {
            if (!extension.is_string()) {
                return bad();
            }
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

}  // namespace

std::optional<FileDialogRequest> read_file_dialog(const Call& call, bool save) {
    const Args args(call);
    // The reads below would all accept raw bytes for a save dialog, since text_or falls back and
    // the flags are skipped. An open dialog needs no check here, because flag_or refuses them.
    if (save && call->args() == nullptr) {
        return args.invalid(arg::dialog_title, "expected an argument object");
    }
    const auto title = args.text_or(arg::dialog_title, save ? "Save" : "Open");
    if (!title) {
        return std::nullopt;
    }
    // A save dialog never takes a folder or several files, and reads neither.
    const auto directory = save ? std::optional(false) : args.flag_or(arg::directory, false);
    if (!directory) {
        return std::nullopt;
    }
    const auto multiple = save ? std::optional(false) : args.flag_or(arg::multiple, false);
    if (!multiple) {
        return std::nullopt;
    }
    // An omitted path reaches the request as an empty string.
    const auto default_path = args.text_or(arg::default_path, "");
    if (!default_path) {
        return std::nullopt;
    }
    auto filters = filters_of(args);
    if (!filters) {
        return std::nullopt;
    }
    return FileDialogRequest{save,   *directory,    *multiple,
                             *title, *default_path, std::move(*filters)};
}

}  // namespace platform::core
