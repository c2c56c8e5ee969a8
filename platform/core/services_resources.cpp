// Resources: handles to host objects a page holds. No command granted today gives one out (images,
// menus and tray icons would), so every release names a handle the page does not have.
#include "service_handlers.hpp"

namespace platform::core {

void resource_release(ServiceState& state, const Call& call) {
    const auto rid = Args(call).integer("rid");
    if (!rid) {
        return;
    }
    if (state.resources.erase(*rid) == 0) {
        call->reject("no resource with id " + std::to_string(*rid));
        return;
    }
    call->resolve(nullptr);
}

}  // namespace platform::core
