// Resources: handles to host objects a page holds. No command granted today gives one out (images,
// menus and tray icons would), so every release names a handle the page does not have.
#include "platform/core/services.hpp"

namespace platform::core {

void Services::resources(const Call& call, std::string_view command) {
    if (command != "release") {
        not_available(call);
        return;
    }
    const auto rid = Args(call).integer("rid");
    if (!rid) {
        return;
    }
    if (resources_.erase(*rid) == 0) {
        call->reject("no resource with id " + std::to_string(*rid));
        return;
    }
    call->resolve(nullptr);
}

}  // namespace platform::core
