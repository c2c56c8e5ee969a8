#include "platform/core/page_boxes.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "dialog_args.hpp"
#include "platform/core/service_requests.hpp"

namespace platform::core {

bool shows_page_boxes(const Services& services, const CommandAuthority& authority,
                      const Caller& caller) {
    return services.features(authority, caller).value("dialog", false);
}

PageRequest page_box_request(PageBoxKind kind, std::string_view message) {
    // A toolkit lays a box's text out whole on the UI thread: megabytes of it would hold the
    // window.
    return PageRequest{0, std::string(kind == PageBoxKind::alert ? dialog_args::message_key
                                                                   : dialog_args::confirm_key),
                       nlohmann::json{{"message", box_message(message)}}, std::nullopt};
}

bool page_box_accepted(std::string_view reply) {
    const auto answer = nlohmann::json::parse(reply, nullptr, false);
    return answer.is_object() && answer.value("ok", nlohmann::json()) == true;
}

}  // namespace platform::core
