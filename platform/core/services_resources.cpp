// Resources: a page releases a handle it holds (see resources.hpp).
#include "service_handlers.hpp"

namespace platform::core {

void resource_release(ServiceState& state, const Call& call) {
    const auto rid = Args(call).integer("rid");
    if (!rid) {
        return;
    }
    // A handle another page holds is answered as one that does not exist.
    if (!state.resources.release(*rid, call->caller())) {
        call->reject("no resource with id " + std::to_string(*rid));
        return;
    }
    refresh_menu_bars(state);  // a released menu or entry leaves the menu bar it was in
    call->resolve(nullptr);
}

}  // namespace platform::core
